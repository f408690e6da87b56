#include "reports/PictureBudget.h"

#include "lib/RegularFile.h"
#include "reports/HtmlLocalFiles.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A reader of the source: the format of the file's suffix alone first, as
// asking every image plugin whether it knows the content costs a good part
// of a start; else any format that knows it.
struct Reader_t
{
    std::unique_ptr<QIODevice> device;
    std::unique_ptr<QImageReader> reader;
};

// Transparent, of the proportions of `natural` and a few pixels: what a
// left-out picture draws where the template placed it.
QPixmap standIn(QSize natural)
{
    const QSize small
        = natural.isEmpty() ? QSize(1, 1) : natural.scaled(QSize(16, 16), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QPixmap pixmap(small);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

bool PictureBudget::beyondAlone(double pixels, double wholeDpi)
{
    const double alone = pixels <= double(pixelBudget) ? 1 : std::sqrt(double(pixelBudget) / pixels);
    return pixels > 0 && wholeDpi > 0 && wholeDpi * alone < leastDpi;
}

double PictureBudget::share(double pixels) const
{
    const double left = double(pixelBudget - usedPixels);
    if (pixels <= left)
        return 1;
    // A little less, for the rounding of the sides.
    return left > 0 ? std::sqrt(left / pixels) * 0.999 : 0;
}

void PictureBudget::reset()
{
    usedPixels = 0;
    decodedPixels = 0;
    headers.clear();
    made.clear();
    readScaled.clear();
    pixmaps.clear();
    documentPictures.clear();
    outcomes.clear();
    namedOutcomes.clear();
    counted = Stats_t();
    dropDecodes();
}

int PictureBudget::Stats_t::mostDecodesOfAFile() const
{
    int most = 0;
    for (const int decodesOfOne : decodesOfFile)
        most = std::max(most, decodesOfOne);
    return most;
}

void PictureBudget::countDecode(const Source_t& source, const QImage& made)
{
    ++counted.decodes;
    ++counted.decodesOfFile[source.key];
    counted.decodedPixels += qint64(made.width()) * made.height();
}

void PictureBudget::dropDecodes()
{
    decodedKey.clear();
    decodedLevels.clear();
}

bool PictureBudget::sourceOf(const QUrl& url, Source_t* source)
{
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        // data:[type][;base64],payload
        const QString text = url.toString(QUrl::FullyEncoded);
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        if (comma < 0)
            return false;
        const QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1).toLatin1());
        const bool base64 = text.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive);
        source->bytes = base64 ? QByteArray::fromBase64(payload) : payload;
        source->isData = true;
        source->key = text;
        return true;
    }
    const QString path = HtmlLocalFiles::localPath(url.toString(), QUrl());
    if (path.isEmpty())
        return false;
    *source = fileSource(path);
    return true;
}

namespace {
bool openReader(const QString& path, const QByteArray& bytes, bool isData, const QByteArray& format, Reader_t* out,
                QString* error)
{
    if (isData) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        out->device = std::move(buffer);
    } else {
        auto file = std::make_unique<QFile>();
        if (!RegularFile::open(*file, path, error, RegularFile::imageSizeCap))
            return false;
        out->device = std::move(file);
    }
    out->reader = std::make_unique<QImageReader>(out->device.get(), format);
    out->reader->setAutoDetectImageFormat(format.isEmpty());
    // The budget bounds what the decoders make (decodeBudget), not Qt's
    // default of 128 MB: a JPEG shown smaller is decoded at a fraction of
    // 1/2, 1/4 or 1/8 and then scaled, and a 30000 x 30000 one takes 225 MB at 1/4.
    out->reader->setAllocationLimit(int(PictureBudget::decodeLimitBytes >> 20));
    return true;
}
} // namespace

PictureBudget::Header_t PictureBudget::headerOf(const Source_t& source)
{
    const auto known = headers.constFind(source.key);
    if (known != headers.constEnd())
        return *known;
    Header_t header;
    const QByteArray suffix = source.isData ? QByteArray() : QFileInfo(source.path).suffix().toLower().toLatin1();
    for (const QByteArray& format : {suffix, QByteArray()}) {
        if (format.isEmpty() && !header.format.isEmpty())
            break;
        Reader_t reader;
        if (!openReader(source.path, source.bytes, source.isData, format, &reader, &header.error))
            break;
        if (!reader.reader->canRead())
            continue;
        header.format = reader.reader->format();
        header.size = reader.reader->size();
        header.error.clear();
        // A format that does not tell its size in the header is decoded to learn it.
        if (!header.size.isValid() && decodedPixels < decodeBudget) {
            const QImage whole = reader.reader->read();
            decodedPixels += qint64(whole.width()) * whole.height();
            countDecode(source, whole);
            header.size = whole.size();
            if (!whole.isNull()) {
                decodedKey = source.key;
                decodedLevels = {whole};
            }
        }
        break;
    }
    if (header.size.isEmpty()) {
        header.size = QSize();
        if (header.error.isEmpty())
            header.error = QStringLiteral("%1 is not a picture that can be read.")
                               .arg(source.isData ? QStringLiteral("a data URL") : source.path);
    }
    headers.insert(source.key, header);
    return header;
}

PictureBudget::Source_t PictureBudget::fileSource(const QString& path)
{
    Source_t source;
    source.path = path;
    // big.png?1 and big.png?2 are one file, and so are its other names.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    source.key = canonical.isEmpty() ? path : canonical;
    return source;
}

QSize PictureBudget::header(const QString& path, QString* error)
{
    const Header_t found = headerOf(fileSource(path));
    if (error)
        *error = found.error;
    return found.size;
}

QImage PictureBudget::decode(const Source_t& source, const Header_t& header, QSize size, bool* beyond)
{
    *beyond = false;
    // Pictures of files decoded in turn at ever other sizes would each decode
    // their file again: past this much, what needs another decode is left out.
    const auto allowed = [this, beyond](QSize decoded) {
        const qint64 pixels = qint64(decoded.width()) * decoded.height();
        if (decodedPixels + pixels > decodeBudget) {
            *beyond = true;
            // Not for want of what others took: the file alone needs more.
            aloneBeyond = pixels > decodeBudget;
            return false;
        }
        decodedPixels += pixels;
        return true;
    };
    // JPEG and PNG decode at the size asked themselves, the others decode
    // whole: once. A second size of the same file is made from one whole
    // decode too. Reading a PNG scaled costs about a third more of its
    // decoder's time than reading it whole, but never holds the whole: a
    // picture of 25 million pixels shown at one of a million takes 4 MB, not
    // 100 MB of memory that is new to the process on every fill.
    // (A reader opened by the suffix names its format by it: "jpg" too.)
    const bool scalesItself = header.format == "jpeg" || header.format == "jpg" || header.format == "png";
    if (scalesItself && size != header.size && decodedKey != source.key && !readScaled.contains(source.key)) {
        if (!allowed(size))
            return QImage();
        readScaled.insert(source.key);
        Reader_t reader;
        QString error;
        if (!openReader(source.path, source.bytes, source.isData, header.format, &reader, &error))
            return QImage();
        reader.reader->setScaledSize(size);
        const QImage scaled = reader.reader->read();
        countDecode(source, scaled);
        return scaled;
    }
    if (decodedKey != source.key) {
        if (!allowed(header.size))
            return QImage();
        dropDecodes();
        Reader_t reader;
        QString error;
        if (!openReader(source.path, source.bytes, source.isData, header.format, &reader, &error))
            return QImage();
        const QImage whole = reader.reader->read();
        countDecode(source, whole);
        if (whole.isNull()) {
            qDebug().noquote() << Q_FUNC_INFO << "cannot decode" << source.key << reader.reader->errorString();
            return QImage();
        }
        decodedKey = source.key;
        decodedLevels = {whole};
    }
    // From the smallest halving still at least as large; a halving costs a
    // quarter of the one before, scaling a picture of 30 million pixels down
    // to one of a million a tenth of a second.
    for (;;) {
        const QImage& last = decodedLevels.constLast();
        const QSize half = last.size() / 2;
        if (half.width() < size.width() || half.height() < size.height() || half.isEmpty())
            break;
        const QImage smaller = last.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (smaller.isNull())
            break;
        decodedLevels.append(smaller);
    }
    for (auto level = decodedLevels.crbegin(); level != decodedLevels.crend(); ++level)
        if (level->width() >= size.width() && level->height() >= size.height())
            return level->size() == size ? *level
                                         : level->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QImage();
}

PictureBudget::Picture_t PictureBudget::pictureOf(const Source_t& source, QSizeF paper, bool stretch)
{
    const Header_t header = headerOf(source);
    Picture_t picture;
    picture.natural = header.size;
    if (header.size.isEmpty())
        return picture;
    // The pixels it would have at shownDpi on paper, at most its own.
    QSize asked = header.size;
    if (paper.width() > 0 && paper.height() > 0) {
        const QSize finest(std::max(1, int(std::ceil(paper.width() * shownDpi))),
                           std::max(1, int(std::ceil(paper.height() * shownDpi))));
        if (stretch)
            asked = asked.boundedTo(finest);
        else if (asked.width() > finest.width() || asked.height() > finest.height())
            asked = asked.scaled(finest, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }
    const QString key = source.key + QStringLiteral("|%1x%2").arg(asked.width()).arg(asked.height());
    if (const auto found = made.constFind(key); found != made.constEnd())
        return *found;
    const double share = this->share(double(asked.width()) * asked.height());
    const QSize size = share >= 1 ? asked : QSize(int(asked.width() * share), int(asked.height() * share));
    picture.dpi = paper.width() > 0 ? size.width() / paper.width() : 0;
    if (size.isEmpty() || (share < 1 && picture.dpi > 0 && picture.dpi < leastDpi)) {
        const double wholeDpi = paper.width() > 0 ? asked.width() / paper.width() : 0;
        picture.fit = beyondAlone(double(asked.width()) * asked.height(), wholeDpi) ? PictureTooLarge : PictureLeftOut;
    } else {
        bool beyond = false;
        aloneBeyond = false;
        picture.image = decode(source, header, size, &beyond);
        if (picture.image.isNull()) {
            picture.fit = !beyond ? PictureFailed : aloneBeyond ? PictureTooLarge : PictureLeftOut;
        } else {
            picture.fit = share < 1 ? PictureReduced : PictureWhole;
            charge(qint64(picture.image.width()) * picture.image.height());
        }
    }
    made.insert(key, picture);
    return picture;
}

PictureBudget::Picture_t PictureBudget::picture(const QString& path, QSizeF paper, bool stretch)
{
    return pictureOf(fileSource(path), paper, stretch);
}

QSize PictureBudget::documentPictureSize(const QUrl& url)
{
    Source_t source;
    return sourceOf(url, &source) ? headerOf(source).size : QSize();
}

QVariant PictureBudget::documentPicture(const QUrl& url, const std::function<QSizeF()>& shown)
{
    if (const auto found = documentPictures.constFind(url); found != documentPictures.constEnd())
        return *found;
    QVariant result;
    Source_t source;
    if (sourceOf(url, &source)) {
        const Header_t header = headerOf(source);
        const QSize natural = header.size;
        if (natural.isEmpty()) {
            // Nothing else reads it either (Qt would read the file whole and decode it again).
            qDebug().noquote() << Q_FUNC_INFO << "image not found:" << header.error;
            result = standIn(QSize());
        } else {
            // The layout takes a side it is not given from the picture's proportions.
            QSizeF onPage = shown ? shown() : QSizeF();
            if (onPage.width() <= 0 && onPage.height() <= 0)
                onPage = QSizeF(natural);
            else if (onPage.width() <= 0)
                onPage.setWidth(onPage.height() * natural.width() / natural.height());
            else if (onPage.height() <= 0)
                onPage.setHeight(onPage.width() * natural.height() / natural.width());
            const Picture_t picture = pictureOf(source, onPage / 96.0, false);
            // One pixmap for every URL of the picture: a copy for each would copy its pixels.
            QPixmap pixmap = picture.image.isNull() ? QPixmap() : pixmaps.value(picture.image.cacheKey());
            if (pixmap.isNull()) {
                if (!picture.image.isNull())
                    pixmap = QPixmap::fromImage(picture.image);
                if (pixmap.isNull())
                    pixmap = standIn(natural);
                // Of the file's own size to the layout.
                pixmap.setDevicePixelRatio(double(pixmap.width()) / natural.width());
                if (!picture.image.isNull())
                    pixmaps.insert(picture.image.cacheKey(), pixmap);
            }
            result = pixmap;
            // One picture of a file at one size is named once, under the first of its URLs.
            const QString made = source.key + QStringLiteral("|%1|%2").arg(int(picture.fit)).arg(picture.dpi);
            if (picture.fit != PictureWhole && !namedOutcomes.contains(made)) {
                namedOutcomes.insert(made);
                outcomes.append({picture.fit, url});
            }
        }
    }
    documentPictures.insert(url, result);
    return result;
}
