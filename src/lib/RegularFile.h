#pragma once
// Reading a file whose name comes from the user's folder, a desktop, a template
// or any other outside text. A FIFO named there blocks the reader until someone
// writes to it, a device is read without end and a socket cannot be opened at
// all, so nothing but a regular file (or a compiled-in resource) of a bounded
// size is opened; the check looks at the name first and opens nothing else.

#include <QByteArray>
#include <QString>

#include <limits>

class QFile;
class QImage;

class RegularFile
{
public:
    // Far above any file the program reads whole (settings, definitions, texts).
    static constexpr qint64 defaultSizeCap = qint64(64) << 20;
    // Pictures: a photo of a few tens of MiB still loads.
    static constexpr qint64 imageSizeCap = qint64(256) << 20;

    // True for a regular file (also through a symbolic link) or a resource.
    static bool isRegular(const QString& path);
    // Why `path` would not be read: empty for a regular file of at most `sizeCap`
    // bytes, else a text naming the path (missing, no regular file, too large).
    static QString refusal(const QString& path, qint64 sizeCap = defaultSizeCap);
    // A size for messages: "12 MiB", "64 KiB" or "100 bytes".
    static QString sizeText(qint64 bytes);

    // Opens the file read-only for a reader that streams it, when it is not
    // refused (no size cap unless given); else false with the reason. The file
    // takes the path as its name either way. The check
    // comes just before the open: only `read` also holds against a FIFO put in
    // the file's place in between.
    static bool open(QFile& file, const QString& path, QString* errorText = nullptr,
                     qint64 sizeCap = std::numeric_limits<qint64>::max());
    // Reads all of the file. False, with the refusal or the open error in
    // `errorText`, when it is refused; then nothing is read.
    static bool read(const QString& path, QByteArray* content, QString* errorText = nullptr,
                     qint64 sizeCap = defaultSizeCap);
    // The picture in the file; a null image when refused (`errorText` says why)
    // or when it does not decode ("... is not a picture that can be read.").
    static QImage readImage(const QString& path, QString* errorText = nullptr, qint64 sizeCap = imageSizeCap);
};
