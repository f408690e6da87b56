/*
 * Writes a file as a base64 attachment part: headers first, then the content, one chunk in memory
 * at a time. A file that was not open is opened and closed again here; one the caller had open
 * stays open, but its position is moved.
 */
#include "reports/MimeAttachment.h"
#include "lib/RegularFile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

MimeAttachment::MimeAttachment(QFile* file)
    : file(file)
{ }

QString MimeAttachment::fileName() const
{
    return file ? QFileInfo(file->fileName()).fileName() : QString();
}

bool MimeAttachment::write(const Sink& sink) const
{
    if (!file)
        return false;
    const bool wasOpen = file->isOpen();
    QString error;
    if (!wasOpen && !RegularFile::open(*file, file->fileName(), &error)) {
        qDebug().noquote() << Q_FUNC_INFO << "cannot read attachment:" << error;
        return false;
    }
    file->seek(0);
    const QString name = fileName();
    // Goes by the name alone; the content is not examined.
    QByteArray type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toLatin1();
    if (type.isEmpty())
        type = "application/octet-stream";
    // RFC 2231 form for every name: no quoting rules to get wrong, any characters allowed.
    const QByteArray encodedName = QUrl::toPercentEncoding(name);
    sink("Content-Type: " + type
         + "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename*=UTF-8''" + encodedName
         + "\r\n\r\n");
    // 57 bytes make one 76-character line; read many lines at a time.
    constexpr qint64 chunk = 57 * 1024;
    bool ok = true;
    while (!file->atEnd()) {
        const QByteArray data = file->read(chunk);
        // Nothing read before the end means a failed read; without this stop the loop could run
        // forever.
        if (data.isEmpty()) {
            ok = false;
            break;
        }
        // A full chunk is a multiple of 3 bytes, so its base64 has no padding and the chunks join
        // into one text.
        sink(base64Lines(data));
    }
    if (!wasOpen)
        file->close();
    return ok;
}
