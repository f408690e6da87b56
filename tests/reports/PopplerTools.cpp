/*
 * Runs the poppler command line tools and turns their output into values that tests can compare.
 * Every call starts a fresh process through runPoppler() and blocks until it ends or a minute has
 * passed. Text results come from standard output, while page pictures go through a temporary file.
 * words(), certificateFrames() and wordsOutside() work together: the first two give boxes in
 * points from the top left corner, and the third compares them.
 */
#include "PopplerTools.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

namespace {
// Output is returned whatever the exit code was, so a caller that must tell failure from an empty
// result has to pass ok. It becomes true only for a normal exit with code 0 within the time limit.
QByteArray runPoppler(const QString& program, const QStringList& arguments, bool* ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}
} // namespace

bool PopplerTools::available()
{
    for (const char* program : {"pdfinfo", "pdftotext", "pdftoppm"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return false;
    }
    return true;
}

int PopplerTools::pageCount(const QString& pdf)
{
    bool ok = false;
    const QString info = QString::fromUtf8(runPoppler(QStringLiteral("pdfinfo"), {pdf}, &ok));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return ok && m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString PopplerTools::pageSize(const QString& pdf)
{
    const QString info = QString::fromUtf8(runPoppler(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([^\\n]+)")).match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QString PopplerTools::text(const QString& pdf)
{
    return QString::fromUtf8(
        runPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
}

QImage PopplerTools::page(const QString& pdf, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    bool ok = false;
    // Equal -f and -l limit the run to one page, and -singlefile leaves the page number out of the
    // file name, so the result is exactly the prefix plus .png. The picture is loaded before the
    // temporary folder is removed on return.
    runPoppler(QStringLiteral("pdftoppm"),
               {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), pdf,
                prefix},
               &ok);
    return ok ? QImage(prefix + QStringLiteral(".png")) : QImage();
}

bool PopplerTools::isBlank(const QImage& page)
{
    // A null picture counts as not blank, so a failed rendering cannot pass for an empty page.
    if (page.isNull())
        return false;
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    // Grey values from 245 to 255 pass as white, which tolerates faint tints; a single darker
    // pixel decides against blank.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 245)
                return false;
    return true;
}

QList<PopplerTools::Word_t> PopplerTools::words(const QString& pdf, int page)
{
    const QString xhtml
        = QString::fromUtf8(runPoppler(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                        QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")}));
    // The four numbers are the left, top, right and bottom edges, in that order, so the rectangle
    // below is built from two corners, not from a corner and a size.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    QList<Word_t> found;
    for (auto it = word.globalMatch(xhtml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found.append({m.captured(5),
                      QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return found;
}

QStringList PopplerTools::wordsOutside(const QList<Word_t>& words, int page, const QList<QRectF>& frames)
{
    QStringList outside;
    // A word must fit completely into one single frame. One that crosses an edge or reaches from
    // one frame into another is reported, and with an empty frame list every word is.
    for (const Word_t& word : words)
        if (std::none_of(frames.cbegin(), frames.cend(), [&](const QRectF& f) { return f.contains(word.box); }))
            outside
                << QStringLiteral("page %1: %2 (%3, %4)").arg(page).arg(word.text).arg(word.box.x()).arg(word.box.y());
    return outside;
}

QList<QRectF> PopplerTools::certificateFrames(int page)
{
    // In pixels of the 1131 x 1600 pictures, which fill the sheet.
    const QList<QRect> pixels = page == 1
        ? QList<QRect>{{QPoint(105, 30), QPoint(1104, 279)},   {QPoint(105, 305), QPoint(724, 634)},
                       {QPoint(745, 305), QPoint(1104, 634)},  {QPoint(105, 655), QPoint(1104, 804)},
                       {QPoint(105, 825), QPoint(1104, 1244)}, {QPoint(105, 1265), QPoint(1104, 1564)}}
        : QList<QRect>{{QPoint(105, 30), QPoint(1104, 1564)}};
    // Scales pixels to A4 points, separately for each direction. QRect includes its bottom right
    // corner, so the first frame is 1104 - 105 + 1 = 1000 pixels wide and 250 high. That gives
    // about 526.3 by 131.5 points at (55.3, 15.8), and after the 2 point inset 522.3 by 127.5 at
    // (57.3, 17.8).
    const double sx = 595.276 / 1131.0, sy = 841.89 / 1600.0;
    QList<QRectF> points;
    for (const QRect& r : pixels)
        points.append(QRectF(r.left() * sx, r.top() * sy, r.width() * sx, r.height() * sy).adjusted(2, 2, -2, -2));
    return points;
}
