#include "lib/RegularFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString regularFileText(const char* text)
{
    return QCoreApplication::translate("RegularFile", text);
}

QString shownName(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool isResource(const QString& path)
{
    return path.startsWith(QLatin1Char(':'));
}

QString openError(const QString& path, const QString& reason)
{
    return regularFileText("%1 cannot be opened: %2").arg(shownName(path), reason);
}

QString noRegularFile(const QString& path)
{
    return regularFileText("%1 is not a regular file; a FIFO, a device, a socket or a folder is not read.")
        .arg(shownName(path));
}

// Opens a file already checked for reading without ever waiting: a FIFO put in
// its place since the check is opened non-blocking and then refused. The file
// name is not kept (the caller has the path).
bool openChecked(QFile& file, const QString& path, QString* errorText)
{
#ifdef Q_OS_UNIX
    if (!isResource(path)) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            *errorText = openError(path, qt_error_string(errno));
            return false;
        }
        struct stat info;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            *errorText = noRegularFile(path);
            return false;
        }
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            *errorText = openError(path, file.errorString());
            return false;
        }
        return true;
    }
#endif
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *errorText = openError(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

bool RegularFile::isRegular(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString RegularFile::refusal(const QString& path, qint64 sizeCap)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return regularFileText("%1 cannot be found.").arg(shownName(path));
    if (!info.isFile())
        return noRegularFile(path);
    if (info.size() > sizeCap)
        return regularFileText("%1 is too large (%2; files of at most %3 are read).")
            .arg(shownName(path), sizeText(info.size()), sizeText(sizeCap));
    return QString();
}

QString RegularFile::sizeText(qint64 bytes)
{
    // Whole units, rounded down: a cap of 64 KiB must not read "0 MiB".
    if (bytes >= (qint64(1) << 20))
        return regularFileText("%1 MiB").arg(bytes >> 20);
    if (bytes >= 1024)
        return regularFileText("%1 KiB").arg(bytes >> 10);
    return regularFileText("%1 bytes").arg(bytes);
}

bool RegularFile::open(QFile& file, const QString& path, QString* errorText, qint64 sizeCap)
{
    // Named also when refused, so the caller's messages can name it.
    file.setFileName(path);
    QString error = refusal(path, sizeCap);
    if (error.isEmpty()) {
        if (file.open(QIODevice::ReadOnly))
            return true;
        error = openError(path, file.errorString());
    }
    if (errorText)
        *errorText = error;
    return false;
}

bool RegularFile::read(const QString& path, QByteArray* content, QString* errorText, qint64 sizeCap)
{
    QString error = refusal(path, sizeCap);
    QFile file;
    if (error.isEmpty() && openChecked(file, path, &error)) {
        // One byte more than allowed tells a file that grew since the check.
        QByteArray bytes = file.read(sizeCap + 1);
        if (bytes.size() <= sizeCap) {
            if (content)
                *content = std::move(bytes);
            return true;
        }
        error = regularFileText("%1 is too large (files of at most %2 are read).")
                    .arg(shownName(path), sizeText(sizeCap));
    }
    if (errorText)
        *errorText = error;
    return false;
}

QImage RegularFile::readImage(const QString& path, QString* errorText, qint64 sizeCap)
{
    QByteArray bytes;
    if (!read(path, &bytes, errorText, sizeCap))
        return QImage();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format of the suffix is tried alone first: asking every image plugin
    // whether it knows the content costs a good part of a start.
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    QImage image;
    if (!suffix.isEmpty()) {
        QImageReader reader(&buffer, suffix);
        reader.setAutoDetectImageFormat(false);
        image = reader.read();
    }
    if (image.isNull()) {
        buffer.seek(0);
        QImageReader reader(&buffer);
        image = reader.read();
    }
    if (image.isNull() && errorText)
        *errorText = regularFileText("%1 is not a picture that can be read.").arg(shownName(path));
    return image;
}
