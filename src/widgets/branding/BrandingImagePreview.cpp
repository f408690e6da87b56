/*
 * Loads a branding picture, fades it towards white and shows it as the background of a plot.
 * Setters and setImageFile() store their input and start a timer; slot_updatePreview() then builds
 * the background from the loaded picture, gives it to the background item and emits
 * signal_pixmapChanged. The loaded picture stays unfaded, so a new opacity can be applied without
 * reading the file again.
 */
#include "widgets/branding/BrandingImagePreview.h"

#include "app/paths/PathSaver.h"
#include "lib/Tools.h"
#include "lib/pixmap/EnhancedBackgroundItem.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/PlotStyle.h"
#include "widgets/menu/MyMenu.h"
#include "lib/RegularFile.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QTimer>

BrandingImagePreview::BrandingImagePreview(QWidget* parent)
    : QCustomPlot(parent)
{
    EnhancedPixmap::registerMetaType();
    backgroundItem = new EnhancedBackgroundItem(this);

    // With interval 0 and single shot, several changes made in one go lead to one redraw when
    // control returns to the event loop.
    updateTimer = new QTimer(this);
    updateTimer->setSingleShot(true);
    updateTimer->setInterval(0);
    connect(updateTimer, &QTimer::timeout, this, &BrandingImagePreview::slot_updatePreview);

    setBackground(QBrush(AppColors::windowColor, Qt::SolidPattern));
    styleAxis(xAxis, AppColors::windowTextColor);
    styleAxis(yAxis, AppColors::windowTextColor);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &BrandingImagePreview::slot_contextMenu);
}

const EnhancedPixmap& BrandingImagePreview::enhancedBackground() const
{
    return backgroundItem->pixmap();
}

// Announces a changed name before loading, while imageFile() still returns the old one, so a
// listener should use the argument. If loading fails, an empty name follows: a bad "x.png" emits
// "x.png" and then "". The same name again emits nothing at first but does reload the file.
void BrandingImagePreview::setImageFile(QString newFileName)
{
    if (newFileName != fileName)
        emit signal_imageChanged(newFileName);
    fileName = newFileName;
    loadedPicture = QPixmap();

    // A FIFO named in the settings would stop the start: only a regular file is opened.
    if (const QString refused = RegularFile::refusal(fileName, RegularFile::imageSizeCap);
        !fileName.isEmpty() && !refused.isEmpty()) {
        showError(tr("%1: cannot load %2: %3").arg(objectName(), QDir::toNativeSeparators(fileName), refused));
        fileName.clear();
        emit signal_imageChanged(QString());
    } else if (!fileName.isEmpty()) {
        QImageReader reader(fileName);
        // Applies the orientation stored in the picture, so photos taken sideways appear upright.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull()) {
            loadedPicture = QPixmap::fromImage(image);
        } else {
            showError(tr("%1: cannot load %2: %3")
                          .arg(objectName(), QDir::toNativeSeparators(fileName), reader.errorString()));
            fileName.clear();
            emit signal_imageChanged(QString());
        }
    }
    // Also started for an empty name or a failed load, so that the old picture disappears.
    updateTimer->start();
}

void BrandingImagePreview::slot_updatePreview()
{
    background = loadedPicture;
    if (!background.isNull()) {
        QPainter painter(&background);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Fades by painting white over the picture: opacity 255 gives alpha 0 and leaves it
        // unchanged, 200 gives alpha 55, and 0 covers it completely.
        painter.fillRect(QRect(QPoint(0, 0), background.size()), QColor(255, 255, 255, 255 - opacity));
    }
    slot_setEnhancedBackground(&background);
    emit signal_pixmapChanged(background);
}

void BrandingImagePreview::slot_setEnhancedBackground(EnhancedPixmap* pixmap)
{
    backgroundItem->setPixmap(pixmap ? *pixmap : EnhancedPixmap());
}

void BrandingImagePreview::slot_setOpacity(int value)
{
    // The limits keep the alpha of 255 - opacity within 0 to 255.
    opacity = qBound(0, value, 255);
    updateTimer->start();
}

void BrandingImagePreview::slot_setScaleMode(int mode)
{
    background.scaleMode = mode;
    updateTimer->start();
}

void BrandingImagePreview::slot_setScale(int scale)
{
    background.scale = scale;
    updateTimer->start();
}

void BrandingImagePreview::slot_setHorizontalPosition(int position)
{
    background.horizontalPosition = position;
    updateTimer->start();
}

void BrandingImagePreview::slot_setVerticalPosition(int position)
{
    background.verticalPosition = position;
    updateTimer->start();
}

// Changes nothing in the preview; the redraw serves to emit signal_pixmapChanged again.
void BrandingImagePreview::slot_brandingScopeChanged()
{
    updateTimer->start();
}

void BrandingImagePreview::slot_contextMenu(QPoint pos)
{
    MyMenu menu(this);
    QAction* deleteAction = menu.addAction(tr("Delete"));
    QAction* restoreAction = menu.addAction(tr("Restore default"));
    QAction* loadAction = menu.addAction(tr("Load image"));

    QAction* chosen = menu.exec(mapToGlobal(pos));
    if (chosen == deleteAction) {
        setImageFile(QString());
    } else if (chosen == restoreAction) {
        // Cleared first, so a default picture set in answer to the signal is not wiped afterwards.
        setImageFile(QString());
        emit signal_requestDefaultImage();
    } else if (chosen == loadAction) {
        const QString chosenFile = pathSaver.getOpenFileName(PathSaver::OpenBranding, tr("Select branding image"));
        if (!chosenFile.isEmpty())
            setImageFile(chosenFile);
    }
}

// Accepts any drag; dropEvent() does the sorting out and uses the first URL.
void BrandingImagePreview::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
}

void BrandingImagePreview::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData() ? event->mimeData()->urls() : QList<QUrl>();
    // Only a local file can be a picture; anything else must not drop the current one.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    setImageFile(urls.first().toLocalFile());
    event->acceptProposedAction();
}
