#include "reports/PictureBudget.h"

#include "lib/RegularFile.h"
#include "reports/HtmlLocalFiles.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <zlib.h>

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

// The frame of a JPEG, from its markers up to its first scan: whether its
// decoder can decode it reduced without holding the whole. Only a sequential
// frame whose first scan holds every component has no other scan; any other
// (progressive, or components in scans of their own) keeps every coefficient
// of the whole until its last scan.
bool jpegDecodesReduced(QIODevice* device)
{
    const auto byte = [device](int* value) {
        char c = 0;
        if (!device->getChar(&c))
            return false;
        *value = uchar(c);
        return true;
    };
    int first = 0, second = 0;
    if (!byte(&first) || !byte(&second) || first != 0xff || second != 0xd8)
        return false;
    int frame = -1, components = 0;
    // APP segments come first; a file past this many before its scan is none a camera writes.
    for (int segment = 0; segment < 4096; ++segment) {
        int marker = 0;
        do {
            if (!byte(&marker))
                return false;
        } while (marker != 0xff);
        do {
            if (!byte(&marker))
                return false;
        } while (marker == 0xff);
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            continue; // no length
        if (marker == 0xd9)
            return false;
        int high = 0, low = 0;
        if (!byte(&high) || !byte(&low))
            return false;
        const int length = (high << 8 | low) - 2;
        if (length < 0)
            return false;
        const QByteArray payload = device->read(length);
        if (payload.size() != length)
            return false;
        const bool isFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (isFrame && length >= 6) {
            frame = marker;
            components = uchar(payload.at(5));
        }
        if (marker == 0xda) {
            const bool sequential = frame == 0xc0 || frame == 0xc1 || frame == 0xc9;
            return sequential && length >= 1 && uchar(payload.at(0)) == components;
        }
    }
    return false;
}

// The XML of an SVG, inflated when it is gzipped; empty past `cap`.
QByteArray svgText(const QByteArray& bytes, qint64 cap)
{
    if (bytes.size() < 2 || uchar(bytes.at(0)) != 0x1f || uchar(bytes.at(1)) != 0x8b)
        return bytes.size() <= cap ? bytes : QByteArray();
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return QByteArray();
    QByteArray out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    int status = Z_OK;
    while (status == Z_OK) {
        if (out.size() >= cap) {
            out.clear();
            break;
        }
        const qsizetype at = out.size();
        out.resize(std::min<qint64>(cap, at + (qint64(64) << 10)));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + at);
        stream.avail_out = uInt(out.size() - at);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(out.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

// The elements of an SVG that paint, a <use> counted as all it draws (what it
// names, with the <use>s in that); past `cap`, cap + 1.
qint64 svgElements(const QByteArray& xml, qint64 cap)
{
    static const QSet<QString> painting{QStringLiteral("rect"),    QStringLiteral("circle"), QStringLiteral("ellipse"),
                                        QStringLiteral("line"),    QStringLiteral("path"),   QStringLiteral("polyline"),
                                        QStringLiteral("polygon"), QStringLiteral("text"),   QStringLiteral("image"),
                                        QStringLiteral("textArea")};
    struct Node_t
    {
        qint64 end = 0; // one past the last node inside it, in document order
        QString uses;   // the id a <use> names
    };
    std::vector<Node_t> nodes;
    std::vector<qint64> paintsBefore{0}; // painting nodes before each node
    std::vector<qint64> uses;            // the <use> nodes, in order
    QHash<QString, qint64> ids;
    std::vector<qint64> open;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Deeper than any drawing nests, or more than drawn: not counted on.
            if (open.size() > 256 || qint64(nodes.size()) > 4 * cap)
                return cap + 1;
            const qint64 index = qint64(nodes.size());
            const QString name = reader.name().toString();
            Node_t node;
            if (name == QLatin1String("use")) {
                const QXmlStreamAttributes attributes = reader.attributes();
                QString href
                    = attributes.value(QLatin1String("http://www.w3.org/1999/xlink"), QLatin1String("href")).toString();
                if (href.isEmpty())
                    href = attributes.value(QLatin1String("href")).toString();
                if (href.startsWith(QLatin1Char('#'))) {
                    node.uses = href.mid(1);
                    uses.push_back(index);
                }
            }
            if (const QString id = reader.attributes().value(QLatin1String("id")).toString(); !id.isEmpty())
                ids.insert(id, index);
            nodes.push_back(node);
            paintsBefore.push_back(paintsBefore.back() + (painting.contains(name) ? 1 : 0));
            open.push_back(index);
        } else if (token == QXmlStreamReader::EndElement && !open.empty()) {
            nodes[size_t(open.back())].end = qint64(nodes.size());
            open.pop_back();
        }
    }
    for (const qint64 index : open)
        nodes[size_t(index)].end = qint64(nodes.size());
    // What the nodes [from, to) draw; a <use> at least one.
    QHash<qint64, qint64> drawn;
    QSet<qint64> inProgress;
    std::function<qint64(qint64, qint64, int)> cost = [&](qint64 from, qint64 to, int depth) -> qint64 {
        qint64 total = paintsBefore[size_t(to)] - paintsBefore[size_t(from)];
        for (auto use = std::lower_bound(uses.cbegin(), uses.cend(), from); use != uses.cend() && *use < to; ++use) {
            total += 1;
            const qint64 target = ids.value(nodes[size_t(*use)].uses, -1);
            if (target >= 0 && !inProgress.contains(target)) {
                if (depth > 32)
                    return cap + 1;
                auto known = drawn.constFind(target);
                if (known == drawn.constEnd()) {
                    inProgress.insert(target);
                    known = drawn.insert(target, cost(target, nodes[size_t(target)].end, depth + 1));
                    inProgress.remove(target);
                }
                total += *known;
            }
            if (total > cap)
                return cap + 1;
        }
        return std::min(total, cap + 1);
    };
    return cost(0, qint64(nodes.size()), 0);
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
    paintedPixels = 0;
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
        header.decoder = decoderOf(source, header.format, &header.elements);
        // A format that does not tell its size in the header is decoded to learn it.
        if (!header.size.isValid() && decodedPixels < decodeBudget) {
            const QImage whole = reader.reader->read();
            decodedPixels += qint64(whole.width()) * whole.height();
            counted.chargedPixels += qint64(whole.width()) * whole.height();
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

PictureBudget::Decoder PictureBudget::decoderOf(const Source_t& source, const QByteArray& format, qint64* elements)
{
    // (A reader opened by the suffix names its format by it: "jpg" too.)
    if (format == "png")
        return ReadsEveryRow;
    if (format == "jpeg" || format == "jpg") {
        Reader_t reader;
        QString error;
        if (!openReader(source.path, source.bytes, source.isData, format, &reader, &error))
            return HoldsWhole;
        return jpegDecodesReduced(reader.device.get()) ? DecodesEighths : HoldsWhole;
    }
    if (format == "svg" || format == "svgz") {
        QByteArray bytes = source.bytes;
        QString error;
        if (!source.isData && !RegularFile::read(source.path, &bytes, &error, RegularFile::imageSizeCap))
            bytes.clear();
        const QByteArray xml = svgText(bytes, RegularFile::imageSizeCap);
        // One that cannot be counted is not drawn.
        *elements = xml.isEmpty() ? maxSvgElements + 1 : svgElements(xml, maxSvgElements);
        return DrawsVector;
    }
    return DecodesWhole;
}

qint64 PictureBudget::decoderPixels(const Header_t& header, QSize size)
{
    const qint64 whole = qint64(header.size.width()) * header.size.height();
    switch (header.decoder) {
    case DrawsVector:
        return qint64(size.width()) * size.height();
    case DecodesEighths: {
        // In eighths of the whole, at least as large as asked; then scaled.
        const int largest = std::max(header.size.width(), header.size.height());
        const int asked = std::max(size.width(), size.height());
        if (largest <= 0 || size == header.size)
            return whole;
        const qint64 eighths = std::clamp<qint64>((qint64(asked) * 8 + largest - 1) / largest, 1, 8);
        return ((header.size.width() * eighths + 7) / 8) * ((header.size.height() * eighths + 7) / 8);
    }
    case DecodesWhole:
    case ReadsEveryRow:
    case HoldsWhole:
        break;
    }
    return whole;
}

QString PictureBudget::documentPictureFile(const QUrl& url)
{
    Source_t source;
    return sourceOf(url, &source) ? source.key : QString();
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
    // A read is charged with what its decoder holds or works through.
    const auto allowed = [this, beyond](qint64 pixels) {
        if (decodedPixels + pixels > decodeBudget) {
            *beyond = true;
            ++counted.beyondDecoding;
            // Not for want of what others took: the file alone needs more.
            aloneBeyond = pixels > decodeBudget;
            return false;
        }
        decodedPixels += pixels;
        counted.chargedPixels += pixels;
        return true;
    };
    const auto readAt = [&](QSize scaled) {
        Reader_t reader;
        QString error;
        if (!openReader(source.path, source.bytes, source.isData, header.format, &reader, &error))
            return QImage();
        if (scaled.isValid())
            reader.reader->setScaledSize(scaled);
        const QImage read = reader.reader->read();
        countDecode(source, read);
        if (read.isNull())
            qDebug().noquote() << Q_FUNC_INFO << "cannot decode" << source.key << reader.reader->errorString();
        return read;
    };
    // An SVG is drawn at each size asked: its whole may be far larger than any.
    if (header.decoder == DrawsVector)
        return allowed(decoderPixels(header, size)) ? readAt(size) : QImage();
    // JPEG and PNG decode at the size asked themselves, the others decode
    // whole: once. A second size of the same file is made from one whole
    // decode too. Reading a PNG scaled costs about a third more of its
    // decoder's time than reading it whole, but never holds the whole: a
    // picture of 25 million pixels shown at one of a million takes 4 MB, not
    // 100 MB of memory that is new to the process on every fill.
    const bool scalesItself
        = header.decoder == DecodesEighths || header.decoder == ReadsEveryRow || header.decoder == HoldsWhole;
    if (scalesItself && size != header.size && decodedKey != source.key && !readScaled.contains(source.key)) {
        if (!allowed(decoderPixels(header, size)))
            return QImage();
        readScaled.insert(source.key);
        return readAt(size);
    }
    if (decodedKey != source.key) {
        if (!allowed(decoderPixels(header, header.size)))
            return QImage();
        dropDecodes();
        const QImage whole = readAt(QSize());
        if (whole.isNull())
            return QImage();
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
    double share = this->share(double(asked.width()) * asked.height());
    const double wholeDpi = paper.width() > 0 ? asked.width() / paper.width() : 0;
    bool aloneTooLarge = beyondAlone(double(asked.width()) * asked.height(), wholeDpi);
    // Each element of an SVG may paint all of it: what it paints is bounded
    // before it is drawn, at a lower resolution or not at all.
    const bool vector = header.decoder == DrawsVector;
    const double perPixel = vector ? double(std::max<qint64>(1, header.elements)) : 1;
    if (vector) {
        const double painting = perPixel * asked.width() * asked.height() * std::min(1.0, share) * std::min(1.0, share);
        const double left = double(paintBudget - paintedPixels);
        if (painting > left)
            share = std::min(share, left > 0 ? std::sqrt(left / painting) * std::min(1.0, share) * 0.999 : 0);
        // Even with all of it to itself, below leastDpi or past what may be read.
        const double atLeast = wholeDpi > 0 ? std::min(1.0, leastDpi / wholeDpi) : 1;
        aloneTooLarge = aloneTooLarge || header.elements > maxSvgElements
            || perPixel * asked.width() * asked.height() * atLeast * atLeast > double(paintBudget);
    }
    const QSize size = share >= 1 ? asked : QSize(int(asked.width() * share), int(asked.height() * share));
    picture.dpi = paper.width() > 0 ? size.width() / paper.width() : 0;
    if (size.isEmpty() || (vector && header.elements > maxSvgElements)
        || (share < 1 && picture.dpi > 0 && picture.dpi < leastDpi)) {
        picture.fit = aloneTooLarge ? PictureTooLarge : PictureLeftOut;
    } else {
        bool beyond = false;
        aloneBeyond = false;
        picture.image = decode(source, header, size, &beyond);
        if (picture.image.isNull()) {
            picture.fit = !beyond ? PictureFailed : aloneBeyond ? PictureTooLarge : PictureLeftOut;
        } else {
            picture.fit = share < 1 ? PictureReduced : PictureWhole;
            charge(qint64(picture.image.width()) * picture.image.height());
            if (vector) {
                const qint64 painted = qint64(perPixel * picture.image.width() * picture.image.height());
                paintedPixels += painted;
                counted.paintedPixels += painted;
            }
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
