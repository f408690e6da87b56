#pragma once
// The pixels the pictures of one report may take, and the pictures read from
// files (commands, <img> tags, CSS url(...), backgrounds) within them. A file
// is asked for its size first (its header) and decoded at the size it is
// shown at, at most shownDpi on paper, or at less, or not at all, as the
// budget leaves; a picture of a file that asks for nothing decodes nothing.
// A decode is charged with what its decoder holds and works through, as the
// header tells it before anything is decoded: the file's own pixels where the
// decoder cannot make less (a progressive JPEG keeps every coefficient of the
// whole, a PNG is inflated row by row to its end, most formats decode whole),
// the reduced size only where the decoder itself decodes reduced (a JPEG of
// one scan, in eighths of its size). An SVG is drawn at the size printed, its
// elements counted first: each may paint all of the picture.
// A file is decoded once per report: every picture asked of it at another size
// is made from that decode, and asking for the same size again gives the same
// picture, charged once (it is one picture in memory).

#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class PictureBudget
{
public:
    // The pictures of one document (plots, pictures from files, page
    // backgrounds) share this many pixels, 192 MiB as the document holds
    // them: a little more than the landscape graph report's two page-wide
    // graphs at 600 dpi take (45 million), and no more, as drawing and
    // printing them is most of the fill's time. A picture the command asks
    // for can be far larger (300 x 300 mm at 3000 dpi is 1.25 billion pixels,
    // 5 GB) and a template may hold a hundred of them. A picture beyond what
    // is left is made at the resolution that fits, or left out when that is
    // below leastDpi.
    static constexpr qint64 pixelBudget = qint64(48) << 20;
    static constexpr double leastDpi = 72;
    // No picture from a file is made finer than this on paper: printers print
    // no finer, and the plots are drawn at it.
    static constexpr int shownDpi = 600;
    enum PictureFit {
        PictureWhole,
        PictureReduced, // at a lower resolution than asked, to stay within the budget
        PictureLeftOut, // beyond what the pictures before it left of the budget
        PictureFailed,  // could not be made (no picture, no memory for it)
        PictureTooLarge // alone beyond the whole budget at leastDpi, or its file beyond what a report may decode
    };

    struct Picture_t
    {
        QImage image;
        PictureFit fit = PictureFailed;
        // The file's own size; empty when it is no picture that can be read.
        QSize natural;
        // Its resolution on paper; 0 when the size on paper is not known.
        double dpi = 0;
    };

    // ---- the budget ------------------------------------------------------------
    qint64 used() const { return usedPixels; }
    // The share of its resolution a picture of `pixels` gets of what is left:
    // 1 when it fits whole.
    double share(double pixels) const;
    // Whether a picture of `pixels`, at `wholeDpi` on paper when whole (0:
    // not known), stays below leastDpi even with the whole budget to itself.
    static bool beyondAlone(double pixels, double wholeDpi);
    void charge(qint64 pixels) { usedPixels += pixels; }
    // A new report: nothing used, no file read.
    void reset();
    // Lets go of the decodes kept for pictures of other sizes; the pictures made stay.
    void dropDecodes();

    // ---- pictures from files -----------------------------------------------------
    // The file's size from its header; empty, with the reason, when it is no
    // picture that can be read (missing, no regular file, too large, no known format).
    QSize header(const QString& path, QString* error = nullptr);
    // The file's picture for `paper` inches on paper: at most shownDpi there and
    // never larger than the file's own, within what is left. An empty `paper`
    // is the file's own size. `stretch` fits each side on its own (a page
    // background), else the proportions are kept.
    Picture_t picture(const QString& path, QSizeF paper, bool stretch = false);

    // ---- pictures the document itself takes in (tags and CSS) --------------------
    // The picture for `url` (resolved against the document's base), as the
    // document draws it: a pixmap whose size without its device pixel ratio is
    // the file's own, so the layout stays as the template made it; a left-out
    // one is transparent. `shown` gives the size it is shown at in the
    // document's pixels of 1/96 inch (a side 0 when the HTML does not say),
    // asked only the first time the URL is. Invalid when the URL names no
    // picture that can be read (the document's own handling then holds).
    QVariant documentPicture(const QUrl& url, const std::function<QSizeF()>& shown);
    // The size of the picture `url` names (resolved), from its header; empty
    // when it names no picture that can be read.
    QSize documentPictureSize(const QUrl& url);
    // The pictures taken in so far that were not put in whole, by their URL.
    struct Outcome_t
    {
        PictureFit fit;
        QUrl url;
    };
    const QList<Outcome_t>& documentOutcomes() const { return outcomes; }
    // The file `url` names (resolved), whatever name it goes by (its canonical
    // path, or the data URL); empty when it names none.
    static QString documentPictureFile(const QUrl& url);

    // What the decoders did since the last reset, for checks of the work a
    // report costs that do not depend on the machine.
    struct Stats_t
    {
        int decodes = 0;                   // reads of a file's pixels, header reads not counted
        qint64 decodedPixels = 0;          // the pixels those reads made
        qint64 chargedPixels = 0;          // the pixels their decoders held or worked through, as charged
        qint64 paintedPixels = 0;          // of the SVGs drawn: their elements times the pixels drawn
        int beyondDecoding = 0;            // reads not made, as their decoders would do more than is left
        QHash<QString, int> decodesOfFile; // by the file's canonical path (or the data URL)
        int mostDecodesOfAFile() const;
    };
    const Stats_t& stats() const { return counted; }

private:
    // What a format's decoder makes of a read at a smaller size.
    enum Decoder {
        DecodesWhole,   // the whole, then scaled
        ReadsEveryRow,  // the smaller picture only, but every row of the file inflated (PNG)
        DecodesEighths, // the nearest eighths of the whole at least as large (a JPEG of one scan)
        HoldsWhole,     // the smaller picture, with every coefficient of the whole held (a progressive JPEG)
        DrawsVector     // at the size asked, each element painted (SVG)
    };
    struct Header_t
    {
        QSize size;
        QByteArray format;
        QString error;
        Decoder decoder = DecodesWhole;
        // Of an SVG: the elements that paint, each <use> counted as what it draws.
        qint64 elements = 0;
    };
    // The pixels the decoder holds or works through to make `size` of it.
    static qint64 decoderPixels(const Header_t& header, QSize size);
    // The bytes of a data: URL, or the file's path.
    struct Source_t
    {
        QString key;
        QString path;
        QByteArray bytes;
        bool isData = false;
    };
    static bool sourceOf(const QUrl& url, Source_t* source);
    // How the format's decoder reads the source, from its header (an SVG's
    // painting elements to `elements`).
    static Decoder decoderOf(const Source_t& source, const QByteArray& format, qint64* elements);
    static Source_t fileSource(const QString& path);
    Header_t headerOf(const Source_t& source);
    Picture_t pictureOf(const Source_t& source, QSizeF paper, bool stretch);
    // The source decoded at `size` (the file's own size or less); null with
    // `beyond` when that would decode more than decodeBudget in this report.
    QImage decode(const Source_t& source, const Header_t& header, QSize size, bool* beyond);
    void countDecode(const Source_t& source, const QImage& made);

    // The pixels the decoders may make for one report: two budgets' worth,
    // about a second of decoding.
    static constexpr qint64 decodeBudget = 2 * pixelBudget;

public:
    // What the SVGs of one report may paint, each element counted over the
    // whole picture it is drawn in: at worst (half-transparent fills of all
    // of it) about a second and a half of painting.
    static constexpr qint64 paintBudget = 32 * decodeBudget;
    // Past this many elements an SVG is not drawn: reading it again for each
    // size it is drawn at would cost more than drawing it.
    static constexpr qint64 maxSvgElements = 50000;

private:
public:
    // The most one decoder may allocate for a picture: decodeBudget's pixels of 4 bytes.
    static constexpr qint64 decodeLimitBytes = 4 * decodeBudget;

private:
    qint64 usedPixels = 0;
    // Charged to the decoders (decodeBudget) and to the SVGs' painting (paintBudget).
    qint64 decodedPixels = 0;
    qint64 paintedPixels = 0;
    QHash<QString, Header_t> headers;
    // The pictures made, by source and size before the budget.
    QHash<QString, Picture_t> made;
    // The last source decoded whole, and its halvings down to the sizes asked
    // since: a smaller picture is made from the nearest larger one.
    QString decodedKey;
    QList<QImage> decodedLevels;
    // Sources read at a reduced size by their decoder once.
    QSet<QString> readScaled;
    // The pixmaps of the pictures the documents took in, by QImage::cacheKey.
    QHash<qint64, QPixmap> pixmaps;
    QHash<QUrl, QVariant> documentPictures;
    QList<Outcome_t> outcomes;
    QSet<QString> namedOutcomes;
    // Set by decode: what it left out needs more than decodeBudget by itself.
    bool aloneBeyond = false;
    Stats_t counted;
};
