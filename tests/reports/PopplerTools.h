#pragma once
// Reads PDF files back through poppler-utils (pdfinfo, pdftotext, pdftoppm).

#include "TestUtil.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace PopplerTools {

// Whether the three programs are on PATH.
bool available();
// -1 when pdfinfo fails.
int pageCount(const QString& pdf);
// Page size in points as pdfinfo prints it ("595.276 x 841.89 pts (A4)").
QString pageSize(const QString& pdf);
// All text, pages separated by form feeds.
QString text(const QString& pdf);
// One page (from 1) at the resolution; null when pdftoppm fails.
QImage page(const QString& pdf, int page, int dpi = 30);

// Whether the picture of a page is white all over.
bool isBlank(const QImage& page);

struct Word_t
{
    QString text;
    QRectF box; // in points from the page's top left corner
};
// The words of one page (from 1) with their boxes, as pdftotext -bbox gives them.
QList<Word_t> words(const QString& pdf, int page);

// The words of page `page` that lie inside none of the frames, as
// "page N: word (x, y)".
QStringList wordsOutside(const QList<Word_t>& words, int page, const QList<QRectF>& frames);

// The frames of the certificate's page backgrounds (page 1, or 2 for every
// later page), in points of an A4 sheet, 2 points inside their outer lines.
QList<QRectF> certificateFrames(int page);

} // namespace PopplerTools

#define VARNIX_REQUIRE_POPPLER()                                                                                       \
    do {                                                                                                               \
        if (!PopplerTools::available())                                                                                \
            VARNIX_MISSING_TOOL("poppler-utils (pdfinfo, pdftotext, pdftoppm) missing; run scripts/install-deps.sh");  \
    } while (false)
