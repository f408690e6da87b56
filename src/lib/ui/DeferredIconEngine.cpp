/*
 * Postpones reading an image file until the icon is painted or asked for a pixmap or its sizes.
 * Those calls all go through icon(), which reads the file the first time and answers from m_icon
 * afterwards.
 */
#include "lib/ui/DeferredIconEngine.h"

#include <QFile>
#include <QImageReader>
#include <QPixmap>

DeferredIconEngine::DeferredIconEngine(const QString& fileName, const QByteArray& format)
    : m_fileName(fileName)
    , m_format(format)
{ }

const QIcon& DeferredIconEngine::icon()
{
    if (!m_read) {
        // Set before reading, so a file that cannot be read is not tried again and m_icon stays
        // null.
        m_read = true;
        QImageReader reader(m_fileName, m_format);
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            m_icon = QIcon(QPixmap::fromImage(image));
    }
    return m_icon;
}

void DeferredIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QPixmap DeferredIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return icon().pixmap(size, 1.0, mode, state);
}

QSize DeferredIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return icon().actualSize(size, mode, state);
}

QList<QSize> DeferredIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return icon().availableSizes(mode, state);
}

QIconEngine* DeferredIconEngine::clone() const
{
    auto* copy = new DeferredIconEngine(m_fileName, m_format);
    // A clone made after the first use takes over the image; one made earlier reads the file for
    // itself.
    copy->m_icon = m_icon;
    copy->m_read = m_read;
    return copy;
}

QString DeferredIconEngine::key() const
{
    return QStringLiteral("VarnixDeferredIconEngine");
}

bool DeferredIconEngine::isNull()
{
    // An existing but unreadable file therefore counts as non-null until the first use.
    return m_read ? m_icon.isNull() : !QFile::exists(m_fileName);
}
