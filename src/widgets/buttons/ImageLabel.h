#pragma once
// Label showing a picture scaled to its size (always from the full-size copy)
// and reporting a local file dropped on it.

#include <QLabel>
#include <QPixmap>

class QTimer;

class ImageLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ImageLabel(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    // Drops the picture and shows the text instead.
    void clearImage(const QString& text);
    QPixmap image() const { return m_image; }

signals:
    void signal_fileDropped(QString filepath);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void slot_updatePreview();

private:
    QPixmap m_image;
    QTimer* m_previewTimer = nullptr;
};
