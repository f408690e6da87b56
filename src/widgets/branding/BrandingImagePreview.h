#pragma once
// Preview of the branding picture that the analysis plots and the reports draw
// behind their curves. A plot itself, whose background shows the picture placed
// the way the plots place it (through EnhancedBackgroundItem). Loads the
// picture from a file (context menu, drop, or the stored setting), fades it by
// an opacity and hands the placed picture on through signal_pixmapChanged.

#include "lib/pixmap/EnhancedPixmap.h"

#include <QPixmap>
#include <QString>
#include <qcustomplot.h>

class EnhancedBackgroundItem;
class QTimer;

class BrandingImagePreview : public QCustomPlot
{
    Q_OBJECT
public:
    explicit BrandingImagePreview(QWidget* parent = nullptr);

    void setImageFile(QString fileName);

    QString imageFile() const { return fileName; }
    const QPixmap& picture() const { return loadedPicture; }
    int opacityValue() const { return opacity; }
    const EnhancedPixmap& shownBackground() const { return background; }
    // What the plot currently draws behind its curves.
    const EnhancedPixmap& enhancedBackground() const;

public slots:
    void slot_updatePreview();
    void slot_setOpacity(int opacity);
    void slot_setScaleMode(int mode);
    void slot_setScale(int scale);
    void slot_setHorizontalPosition(int position);
    void slot_setVerticalPosition(int position);
    void slot_brandingScopeChanged();
    void slot_contextMenu(QPoint pos);
    // The plot-base entry point: takes picture and placement as the background.
    void slot_setEnhancedBackground(EnhancedPixmap* pixmap);

signals:
    void signal_imageChanged(QString filename);
    void signal_pixmapChanged(EnhancedPixmap pixmap);
    void signal_requestDefaultImage();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPixmap loadedPicture;
    QString fileName;
    int opacity = 255;
    EnhancedPixmap background;
    QTimer* updateTimer = nullptr;
    EnhancedBackgroundItem* backgroundItem = nullptr;
};
