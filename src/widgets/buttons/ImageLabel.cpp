/*
 * Keeps a full-size picture and shows a copy scaled to the label. Resizing starts a timer that
 * rebuilds the copy, and a dropped local file is reported by signal without being loaded.
 */
#include "widgets/buttons/ImageLabel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

ImageLabel::ImageLabel(QWidget* parent)
    : QLabel(parent)
{
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    connect(m_previewTimer, &QTimer::timeout, this, &ImageLabel::slot_updatePreview);
    setAlignment(Qt::AlignCenter);
    setScaledContents(false);
    // Lets layouts make the label smaller than the picture it shows.
    setMinimumSize(1, 1);
    setAcceptDrops(true);
}

void ImageLabel::setImage(const QImage& image)
{
    m_image.convertFromImage(image);
    slot_updatePreview();
}

void ImageLabel::clearImage(const QString& text)
{
    // Emptying the picture also makes a pending timer harmless: slot_updatePreview() returns early
    // and the text stays.
    m_image = QPixmap();
    setText(text);
}

void ImageLabel::slot_updatePreview()
{
    if (m_image.isNull())
        return;
    setPixmap(m_image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void ImageLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Restarts with each resize, so dragging a window edge costs one smooth scaling, 50 ms after
    // the last step.
    m_previewTimer->start(50);
}

void ImageLabel::dragEnterEvent(QDragEnterEvent* event)
{
    // Without accepting here no drop would ever arrive.
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ImageLabel::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData() ? event->mimeData()->urls() : QList<QUrl>();
    const QString path = urls.isEmpty() ? QString() : urls.first().toLocalFile();
    if (path.isEmpty()) {
        // No URL, or not a local file: nothing a caller could open.
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit signal_fileDropped(path);
}
