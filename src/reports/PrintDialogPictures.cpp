// The pictures a piece of report HTML shows, fitted to their places on the page.
#include "reports/PrintDialog.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace {
struct Shown_t
{
    int position = 0;
    QTextImageFormat format;
    QSizeF asked; // in the document's pixels of 1/96 inch
    QSizeF size;
    QTextTable* outerTable = nullptr;
};

// The pictures of `document`, one entry per character.
QList<Shown_t> shownImages(const QTextDocument* document)
{
    QList<Shown_t> shown;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            for (int i = 0; i < fragment.length(); ++i)
                shown.append({fragment.position() + i, fragment.charFormat().toImageFormat(), {}, {}, nullptr});
        }
    return shown;
}

double sideOf(const QTextCharFormat& cell, int property, double fallback)
{
    return std::abs(cell.hasProperty(property) ? cell.doubleProperty(property) : fallback);
}

// The lengths around `position` across and down: the frames and table cells
// it stands in, and its block's margins and indents. Its outermost table goes to `outer`.
QSizeF lengthsAround(QTextDocument* document, int position, QTextTable** outer)
{
    QTextCursor cursor(document);
    cursor.setPosition(position);
    const QTextBlock block = cursor.block();
    const QTextBlockFormat b = block.blockFormat();
    const double indentWidth = document->indentWidth();
    double across = std::abs(b.leftMargin()) + std::abs(b.rightMargin()) + std::max(0.0, b.textIndent())
        + b.indent() * indentWidth + (block.textList() ? block.textList()->format().indent() * indentWidth : 0);
    double down = std::abs(b.topMargin());
    for (QTextFrame* frame = cursor.currentFrame(); frame && frame != document->rootFrame();
         frame = frame->parentFrame()) {
        const QTextFrameFormat f = frame->frameFormat();
        const double around = 2 * (std::abs(f.border()) + std::abs(f.padding()));
        across += std::abs(f.leftMargin()) + std::abs(f.rightMargin()) + around;
        down += std::abs(f.topMargin()) + std::abs(f.bottomMargin()) + around;
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        *outer = table;
        const QTextTableFormat t = table->format();
        const QTextCharFormat cell = table->cellAt(position).format();
        const double padding = t.cellPadding();
        across += 2 * std::abs(t.cellSpacing()) + sideOf(cell, QTextFormat::TableCellLeftPadding, padding)
            + sideOf(cell, QTextFormat::TableCellRightPadding, padding)
            + sideOf(cell, QTextFormat::TableCellLeftBorder, t.border())
            + sideOf(cell, QTextFormat::TableCellRightBorder, t.border());
        down += 2 * std::abs(t.cellSpacing()) + sideOf(cell, QTextFormat::TableCellTopPadding, padding)
            + sideOf(cell, QTextFormat::TableCellBottomPadding, padding)
            + sideOf(cell, QTextFormat::TableCellTopBorder, t.border())
            + sideOf(cell, QTextFormat::TableCellBottomBorder, t.border());
    }
    return QSizeF(across, down);
}

QSizeF scaledInto(const QSizeF& size, double width, double height)
{
    const double scale = std::min({1.0, std::max(0.0, width) / size.width(), std::max(0.0, height) / size.height()});
    return scale >= 1 ? size : QSizeF(std::max(1.0, size.width() * scale), std::max(1.0, size.height() * scale));
}

void setSizes(QTextDocument* document, const QList<Shown_t>& shown)
{
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const Shown_t& picture : shown) {
        if (picture.size.isEmpty())
            continue;
        QTextImageFormat format = picture.format;
        format.setWidth(picture.size.width());
        format.setHeight(picture.size.height());
        cursor.setPosition(picture.position);
        cursor.setPosition(picture.position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    cursor.endEditBlock();
}

QString tagOf(const QTextImageFormat& format)
{
    QString name = format.name();
    if (name.size() > 80)
        name = name.left(60) + QStringLiteral("\u2026");
    QString tag = QStringLiteral("<img src=\"%1\"").arg(name);
    if (format.hasProperty(QTextFormat::ImageWidth))
        tag += QStringLiteral(" width=\"%1\"").arg(format.width());
    if (format.hasProperty(QTextFormat::ImageHeight))
        tag += QStringLiteral(" height=\"%1\"").arg(format.height());
    return tag + QLatin1Char('>');
}
} // namespace

void PrintDialog::fitPictures(QTextDocument* piece, QPrinter* printer, QList<FittedTag_t>* shrunk) const
{
    if (!printer || printer->logicalDpiX() <= 0 || printer->logicalDpiY() <= 0)
        return;
    QList<Shown_t> shown = shownImages(piece);
    if (shown.isEmpty())
        return;
    // The printable area in the document's pixels; a little less, as the
    // layout places pictures on whole pixels of the printer.
    constexpr double pixelsPerMm = 96 / 25.4;
    const QPageLayout layout = printer->pageLayout();
    const QSizeF printable
        = layout.fullRect(QPageLayout::Millimeter).marginsRemoved(layout.margins(QPageLayout::Millimeter)).size()
            * pixelsPerMm
        - QSizeF(0.5, 0.5);
    bool inTables = false;
    for (Shown_t& picture : shown) {
        const QSize natural
            = pictureBudget->documentPictureSize(piece->baseUrl().resolved(QUrl(picture.format.name())));
        // No picture (a spacer of the template, or a file that cannot be read) is left as it is.
        if (natural.isEmpty())
            continue;
        const bool hasWidth = picture.format.hasProperty(QTextFormat::ImageWidth);
        const bool hasHeight = picture.format.hasProperty(QTextFormat::ImageHeight);
        QSizeF asked(hasWidth ? picture.format.width() : 0, hasHeight ? picture.format.height() : 0);
        if (!hasWidth && !hasHeight)
            asked = QSizeF(natural);
        else if (!hasWidth)
            asked.setWidth(asked.height() * natural.width() / natural.height());
        else if (!hasHeight)
            asked.setHeight(asked.width() * natural.height() / natural.width());
        if (asked.width() <= 0 || asked.height() <= 0)
            continue;
        picture.asked = asked;
        const QSizeF around = lengthsAround(piece, picture.position, &picture.outerTable);
        // A picture stands on the line's base line: the type's descent goes below it.
        const double descent = QFontMetricsF(picture.format.font(), printer).descent() * 96 / printer->logicalDpiY();
        picture.size
            = scaledInto(asked, printable.width() - around.width(), printable.height() - around.height() - descent);
        inTables = inTables || picture.outerTable;
    }
    if (inTables) {
        // A table is as wide as its columns' widest unbreakable content: a
        // picture beside others may still take it past the page. The tables
        // holding pictures are laid out on their own without pictures (the
        // budget takes them in at the sizes found here), and each picture that
        // sets its column's width gives up what its table stands past the page.
        const std::unique_ptr<QTextDocument> probe = emptyCopy(false);
        layOutOnPrinter(probe.get(), printer, layout, QSize(printer->width(), printer->height()));
        QTextCursor into(probe.get());
        QList<qsizetype> inProbe; // the pictures of `shown` the probe holds, in order
        for (qsizetype i = 0; i < shown.size(); ++i) {
            QTextTable* table = shown.at(i).outerTable;
            // A long table is left at the page's bound: laying it out again
            // would cost as much as the fill's own layout.
            if (!table || (i > 0 && shown.at(i - 1).outerTable == table)
                || table->lastPosition() - table->firstPosition() > maxProbeBytes)
                continue;
            QTextCursor whole(piece);
            whole.setPosition(table->firstPosition() - 1);
            whole.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
            into.insertFragment(whole.selection());
            into.insertBlock();
            for (qsizetype j = i; j < shown.size() && shown.at(j).outerTable == table; ++j)
                inProbe.append(j);
        }
        QList<Shown_t> laid = shownImages(probe.get());
        if (laid.size() == inProbe.size()) {
            const QMarginsF margins = marginPixels(printer, layout);
            const double right = printer->width() - margins.left() - margins.right();
            const double toDevice = printer->logicalDpiX() / 96.0;
            for (qsizetype i = 0; i < laid.size(); ++i) {
                laid[i].size = shown.at(inProbe.at(i)).size;
                lengthsAround(probe.get(), laid.at(i).position, &laid[i].outerTable);
            }
            QAbstractTextDocumentLayout* probeLayout = probe->documentLayout();
            // Nested tables may need a round for each level.
            for (int round = 0; round < 4; ++round) {
                setSizes(probe.get(), laid);
                probeLayout->documentSize(); // lays it out
                bool changed = false;
                for (Shown_t& picture : laid) {
                    if (!picture.outerTable || picture.size.isEmpty())
                        continue;
                    const double past = probeLayout->frameBoundingRect(picture.outerTable).right() - right;
                    if (past <= 0.5)
                        continue;
                    const QTextBlock block = probe->findBlock(picture.position);
                    // Within two of the document's pixels: the line holds a little more than the picture.
                    if (picture.size.width() * toDevice < probeLayout->blockBoundingRect(block).width() - 2 * toDevice)
                        continue; // something else sets the width of its column
                    const double width = std::max(1.0, picture.size.width() - past / toDevice - 0.5);
                    picture.size = scaledInto(picture.size, width, picture.size.height());
                    changed = true;
                }
                if (!changed)
                    break;
            }
            for (qsizetype i = 0; i < laid.size(); ++i)
                shown[inProbe.at(i)].size = laid.at(i).size;
        }
    }
    QList<Shown_t> fitted;
    for (const Shown_t& picture : std::as_const(shown)) {
        if (picture.size.isEmpty() || picture.size == picture.asked)
            continue;
        fitted.append(picture);
        if (!shrunk || picture.size.width() >= picture.asked.width() / 2)
            continue;
        // A file shown many times at one size, under any of its names, is one line of the notice.
        const QString file = PictureBudget::documentPictureFile(piece->baseUrl().resolved(QUrl(picture.format.name())));
        const QSize millimetres(int(std::floor(picture.size.width() / pixelsPerMm)),
                                int(std::floor(picture.size.height() / pixelsPerMm)));
        const bool named = std::any_of(shrunk->cbegin(), shrunk->cend(), [&](const FittedTag_t& tag) {
            return tag.file == file && tag.millimetres == millimetres;
        });
        if (!named)
            shrunk->append({tagOf(picture.format), millimetres, file});
    }
    setSizes(piece, fitted);
}
