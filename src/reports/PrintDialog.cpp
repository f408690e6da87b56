#include "reports/PrintDialog.h"

#include "lib/Tools.h"
#include "reports/DocumentLengths.h"
#include "reports/DocumentStructure.h"
#include "reports/LinkedStyleSheets.h"
#include "reports/MarkupNesting.h"
#include "reports/ReportDocument.h"
#include "reports/ReportDocumentHolder.h"
#include "reports/RowsKeptWhole.h"
#include "reports/TemplateCommand.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDebug>
#include <QFontMetricsF>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QTextTable>
#include <QTextLayout>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

PrintDialog::PrintDialog(QPrinter* printer, QWidget* parent)
    : QPrintPreviewDialog(printer, parent)
{
    // Its pictures come from the budget, not from Qt reading each URL whole.
    documentHolder = new ReportDocumentHolder(pictureBudget, this);
    documentHolder->hide();
    documentHolder->setContentsMargins(0, 0, 0, 0);
    documentHolder->document()->documentLayout()->setPaintDevice(documentHolder->viewport());
    // Any change of the document drops its print layout.
    connect(documentHolder->document(), &QTextDocument::contentsChanged, this, [this] { printLayoutValid = false; });
    addToolbarControls();
    noticeLabel = new QLabel(this);
    noticeLabel->setObjectName(QStringLiteral("label_print_runTableNotice"));
    noticeLabel->setWordWrap(true);
    // Names of tags stand in it as they read.
    noticeLabel->setTextFormat(Qt::PlainText);
    noticeLabel->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; padding: 4px; }"));
    noticeLabel->hide();
    // The preview's layout holds one window with the tool bar and the pages:
    // the notice goes first, above both.
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->insertWidget(0, noticeLabel);
}

void PrintDialog::setVisible(bool visible)
{
    if (!visible || shownOnce) {
        QPrintPreviewDialog::setVisible(visible);
        return;
    }
    // The base lays out the preview (which fills the report) and then shows
    // the window; a refusal comes in between.
    shownOnce = true;
    refused = false;
    if (auto* pages = findChild<QPrintPreviewWidget*>()) {
        pages->updatePreview();
        if (refused) {
            // Not shown at all; a modal run ends as soon as it starts (hiding
            // ends it: closing a window never shown does not).
            QMetaObject::invokeMethod(
                this,
                [this] {
                    setResult(QDialog::Rejected);
                    hide();
                },
                Qt::QueuedConnection);
            return;
        }
    }
    // Laid out already: the window only.
    QDialog::setVisible(true);
}

void PrintDialog::slot_pageSetUp()
{
    QPrinter* target = printer();
    if (!target)
        return;
    const QPageLayout shown = target->pageLayout();
    target->setPageLayout(requestedPageLayout(shown));
    QPageSetupDialog setUp(target, this);
    if (setUp.exec() != QDialog::Accepted) {
        target->setPageLayout(shown);
        return;
    }
    askedLayout = target->pageLayout();
    printedLayout = QPageLayout();
    // As the preview's own page set-up does: its orientation buttons follow, and it paints anew.
    const bool landscape = target->pageLayout().orientation() == QPageLayout::Landscape;
    for (QAction* action : findChildren<QAction*>())
        if (action->isCheckable()
            && action->text()
                == (landscape ? QPrintPreviewDialog::tr("Landscape") : QPrintPreviewDialog::tr("Portrait")))
            action->setChecked(true);
    if (auto* pages = findChild<QPrintPreviewWidget*>()) {
        if (landscape)
            pages->setLandscapeOrientation();
        else
            pages->setPortraitOrientation();
    }
}

bool PrintDialog::firstToTell(const QString& text)
{
    if (infoShown.contains(text))
        return false;
    infoShown.append(text);
    return true;
}

void PrintDialog::setNotice(const QString& text)
{
    noticeLabel->setText(text);
    noticeLabel->setHidden(text.isEmpty());
}

QString PrintDialog::notice() const
{
    return noticeLabel->isHidden() ? QString() : noticeLabel->text();
}

QPageLayout PrintDialog::requestedPageLayout(const QPageLayout& current) const
{
    return printedLayout.isValid() && current.isEquivalentTo(printedLayout) ? askedLayout : current;
}

void PrintDialog::setPrintedPageLayout(const QPageLayout& requested, const QPageLayout& printed)
{
    askedLayout = requested;
    printedLayout = printed;
}

void PrintDialog::layOutOnPrinter(QTextDocument* copy, QPaintDevice* device, const QPageLayout& layout, QSize size)
{
    // Each change below lays the whole copy out again: at the printer's
    // resolution on a page of the size in points, nested tables would take
    // minutes (every cell wraps at a few characters), so the page size
    // comes first.
    copy->setPageSize(QSizeF(size));
    copy->documentLayout()->setPaintDevice(device);
    setPageMargins(copy, device, layout);
}

qreal PrintDialog::marginUnitsPerPixel(QPaintDevice* device)
{
    // Read back from a layout of one letter on the device: the layout takes a
    // frame margin as pixels of the default (screen) resolution, not of its device.
    constexpr qreal units = 10000;
    QTextDocument probe;
    // An empty document is not laid out again for a new frame format.
    QTextCursor(&probe).insertText(QStringLiteral("x"));
    probe.documentLayout()->setPaintDevice(device);
    QTextFrameFormat format = probe.rootFrame()->frameFormat();
    format.setMargin(0);
    format.setLeftMargin(units);
    format.setBorder(0);
    format.setPadding(0);
    probe.rootFrame()->setFrameFormat(format);
    const qreal pixels = probe.documentLayout()->blockBoundingRect(probe.begin()).left();
    return pixels > 0 ? units / pixels : 1;
}

QMarginsF PrintDialog::marginPixels(const QPaintDevice* device, const QPageLayout& layout)
{
    // On a full page the device starts at the sheet's corner; otherwise it
    // starts inside the margins already.
    if (!device || layout.mode() != QPageLayout::FullPageMode)
        return QMarginsF();
    // Millimetres: margins(Point) rounds them to whole points.
    const QMarginsF mm = layout.margins(QPageLayout::Millimeter);
    const qreal x = device->logicalDpiX() / 25.4, y = device->logicalDpiY() / 25.4;
    return QMarginsF(mm.left() * x, mm.top() * y, mm.right() * x, mm.bottom() * y);
}

void PrintDialog::setPageMargins(QTextDocument* document, QPaintDevice* device, const QPageLayout& layout)
{
    const QMarginsF pixels = marginPixels(device, layout);
    const qreal unit = device ? marginUnitsPerPixel(device) : 1;
    // The layout centres a table of the root frame as if its left margin were
    // no part of the width: the left margin goes to the right, and whoever
    // draws the layout moves the painter by it.
    QTextFrameFormat frameFormat = document->rootFrame()->frameFormat();
    frameFormat.setTopMargin(pixels.top() * unit);
    frameFormat.setLeftMargin(0);
    frameFormat.setRightMargin((pixels.left() + pixels.right()) * unit);
    frameFormat.setBottomMargin(pixels.bottom() * unit);
    document->rootFrame()->setFrameFormat(frameFormat);
}

std::unique_ptr<QTextDocument> PrintDialog::emptyCopy(bool pictures) const
{
    auto copy = std::make_unique<ReportDocument>(pictures ? pictureBudget : nullptr);
    copy->setBaseUrl(document()->baseUrl());
    copy->setMetaInformation(QTextDocument::DocumentUrl, document()->metaInformation(QTextDocument::DocumentUrl));
    copy->setDefaultFont(document()->defaultFont());
    copy->setDefaultTextOption(document()->defaultTextOption());
    copy->setDefaultStyleSheet(document()->defaultStyleSheet());
    copy->setIndentWidth(document()->indentWidth());
    copy->setUseDesignMetrics(document()->useDesignMetrics());
    copy->setResourceProvider(document()->resourceProvider());
    for (auto it = pictureResources.cbegin(); it != pictureResources.cend(); ++it)
        copy->addResource(QTextDocument::ImageResource, it.key(), it.value());
    copy->rootFrame()->setFrameFormat(document()->rootFrame()->frameFormat());
    return copy;
}

QSizeF PrintDialog::pageOf(const QPrinter* printer)
{
    // The layout takes a length of the document for a pixel of 1/96 inch on any device.
    if (!printer || printer->logicalDpiX() <= 0 || printer->logicalDpiY() <= 0)
        return QSizeF();
    // Within the margins: what a row may take across is what lies between them.
    const QMarginsF margins = marginPixels(printer, printer->pageLayout());
    return QSizeF((printer->width() - margins.left() - margins.right()) * 96.0 / printer->logicalDpiX(),
                  (printer->height() - margins.top() - margins.bottom()) * 96.0 / printer->logicalDpiY());
}

std::unique_ptr<QTextDocument> PrintDialog::boundedPiece(const QString& html, QPrinter* printer, QStringList* changes,
                                                         DocumentStructure::Counts_t* counts,
                                                         QList<FittedTag_t>* shrunk) const
{
    const QSizeF page = pageOf(printer);
    // No layout exists until one is asked for: the lengths are bounded first.
    std::unique_ptr<QTextDocument> piece = emptyCopy();
    // Nor does the parser see what its own time grows with beyond a limit.
    // The style sheets it loads are read first, and charged with its own.
    QList<LinkedStyleSheets::Sheet_t> sheets;
    DocumentStructure::Counts_t made;
    LinkedStyleSheets::read(html, document()->baseUrl(), &sheets, &made.sheetRefused);
    const TemplateCommand::Markup_t markup = TemplateCommand::measure(html, 0, LinkedStyleSheets::texts(sheets));
    made.elementNesting = markup.elementNesting;
    made.styleCost = markup.styleCost;
    if (!DocumentStructure::refusal(made, QString()).isEmpty()) {
        *counts = made;
        return piece;
    }
    ReportDocument::readHtml(piece.get(), html, sheets);
    const QStringList clamped = DocumentLengths::clamp(piece.get(), page);
    *counts = DocumentStructure::count(piece.get());
    counts->elementNesting = made.elementNesting;
    counts->styleCost = made.styleCost;
    // Laid out only within the limits.
    if (!page.isEmpty() && DocumentStructure::refusal(*counts, QString()).isEmpty())
        fitPictures(piece.get(), printer, shrunk);
    if (changes) {
        for (const QString& change : clamped)
            if (!changes->contains(change))
                changes->append(change);
    }
    return piece;
}

qreal PrintDialog::pendingParagraphWidth(QPrinter* printer, qreal* height, bool widest)
{
    if (height)
        *height = 0;
    if (!printer)
        return 0;
    // Only what the place depends on goes in (the style sheets, the elements
    // open at the end and the outermost open table), with a marked paragraph
    // after it, bounded as the document's own pieces are and laid out as the
    // print lays them out. What lies closed before it is not laid out again
    // for every table placed after it.
    pendingContext.update(pendingHtml);
    // The widest place: a paragraph of one-letter words wider than the page,
    // which a table cell that sizes to its content gives all the width the
    // tables around it leave (their borders, padding, spacing and margins
    // off at every level). Else a short one, which gets its own width there.
    QString marker = QStringLiteral("varnixPendingParagraphWidth");
    if (widest) {
        const QSizeF page = pageOf(printer);
        marker = QStringLiteral("v a r n i x");
        for (qreal words = std::max<qreal>(page.width(), page.height()) / 2; words > 0; --words)
            marker += QStringLiteral(" m");
    }
    const QString standIn = pendingContext.standIn(pendingHtml) + QStringLiteral("<p style='white-space: normal'>")
        + marker + QStringLiteral("</p>");
    const PageGeometry_t geometry{printer->pageLayout(), printer->resolution(),
                                  QSize(printer->width(), printer->height())};
    if (!(geometry == probes.geometry)) {
        probes = Probes_t();
        probes.geometry = geometry;
    }
    // Inside a table, a place found before in the same cell is the same
    // place; outside, one under the same open elements and style sheets.
    const QString kind = widest ? QStringLiteral("widest:") : QString();
    const QString place = kind + (pendingContext.inTable() ? pendingContext.cell() : standIn);
    const QString column = kind + pendingContext.column();
    const auto lookUp = [](const QHash<QString, Probe_t>& probed, const QString& key) -> const Probe_t* {
        const auto it = probed.constFind(key);
        return it == probed.constEnd() ? nullptr : &*it;
    };
    const Probe_t* found = lookUp(probes.byPlace, place);
    // Past what a fill lays out for its places: the place of a cell alike,
    // and past four times that, the last place found.
    if (!found && probes.laidOut > maxProbeBytes && pendingContext.inTable())
        found = lookUp(probes.byColumn, column);
    if (!found && probes.laidOut > 4 * maxProbeBytes)
        found = lookUp(probes.byPlace, probes.last);
    if (found) {
        if (height)
            *height = found->height;
        return found->width;
    }
    DocumentStructure::Counts_t counts;
    const std::unique_ptr<QTextDocument> piece = boundedPiece(standIn, printer, nullptr, &counts);
    qreal width = 0, room = 0;
    // The report refuses such pieces once built; laying them out here would take minutes.
    if (DocumentStructure::refusal(counts, QString()).isEmpty()) {
        const std::unique_ptr<QTextDocument> probe = emptyCopy();
        layOutOnPrinter(probe.get(), printer, printer->pageLayout(), QSize(printer->width(), printer->height()));
        QTextCursor(probe.get()).insertFragment(QTextDocumentFragment(piece.get()));
        // The room below is the cell's from its top: a cell that centres what
        // it holds (or sets it at its bottom) would give only part of it.
        for (QTextBlock block = probe->begin(); block.isValid(); block = block.next())
            if (block.text() == marker) {
                QTextTable* table = QTextCursor(block).currentTable();
                QTextTableCell cell = table ? table->cellAt(block.position()) : QTextTableCell();
                if (cell.isValid()) {
                    QTextTableCellFormat format = cell.format().toTableCellFormat();
                    format.setVerticalAlignment(QTextCharFormat::AlignTop);
                    cell.setFormat(format);
                }
                break;
            }
        probe->documentLayout()->documentSize(); // lays it out
        for (QTextBlock block = probe->begin(); block.isValid(); block = block.next())
            if (block.text() == marker && block.layout() && block.layout()->lineCount() > 0) {
                room = roomBelow(block);
                // A place in a table already wider than the page (cells of a
                // huge padding) is no wider for what is put in it: what stands
                // past the sheet is not printed.
                const QMarginsF margins = marginPixels(printer, printer->pageLayout());
                width
                    = std::min(block.layout()->lineAt(0).width(), printer->width() - margins.left() - margins.right());
                break;
            }
    }
    probes.laidOut += standIn.size();
    placeLaidOut += standIn.size();
    probes.byPlace.insert(place, {width, room});
    probes.byColumn.insert(column, {width, room});
    probes.last = place;
    if (height)
        *height = room;
    return width;
}

int PrintDialog::pendingTableDepth()
{
    pendingContext.update(pendingHtml);
    return pendingContext.tableDepth();
}

QSizeF PrintDialog::pendingPictureRoom(QPrinter* printer, const QString& before)
{
    if (!printer || printer->logicalDpiX() <= 0 || printer->logicalDpiY() <= 0)
        return QSizeF();
    qreal rowHeight = 0;
    const qreal width = pendingParagraphWidth(printer, &rowHeight);
    if (width <= 0)
        return QSizeF();
    constexpr qreal mm = 25.4;
    // On a full page too the content keeps the margins (setPageMargins).
    const QPageLayout page = printer->pageLayout();
    qreal height
        = page.fullRect(QPageLayout::Millimeter).marginsRemoved(page.margins(QPageLayout::Millimeter)).height();
    if (rowHeight > 0)
        height = std::min(height, rowHeight * mm / printer->logicalDpiY());
    else if (!pendingContext.inTable())
        height -= blankHeightAbove(printer, before) * mm / printer->logicalDpiY();
    // A picture stands on the line's base line: the type's descent goes below it.
    height -= QFontMetricsF(document()->defaultFont(), printer).descent() * mm / printer->logicalDpiY();
    return QSizeF(width * mm / printer->logicalDpiX(), std::max<qreal>(0, height));
}

qreal PrintDialog::blankHeightAbove(QPrinter* printer, const QString& before) const
{
    // The pending HTML starts a page (the report's first, or one after a page
    // break). Text or a picture in it is something to leave on the page
    // above; tags and blanks alone are cheap to look at.
    static const QRegularExpression tagsAndBlanks(QStringLiteral("^(?:\\s|<[^<>]*>)*$"));
    static const QRegularExpression visibleTags(QStringLiteral("<\\s*(?:img|table|hr|li)\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    if (pendingHtml.size() > maxProbeBytes || !tagsAndBlanks.match(pendingHtml).hasMatch()
        || visibleTags.match(pendingHtml).hasMatch())
        return 0;
    const QString marker = QStringLiteral("varnixPendingPictureTop");
    DocumentStructure::Counts_t counts;
    const std::unique_ptr<QTextDocument> piece = boundedPiece(pendingHtml + before + marker, printer, nullptr, &counts);
    // The report refuses such a piece once built: no layout for it here.
    if (!DocumentStructure::refusal(counts, QString()).isEmpty())
        return 0;
    const std::unique_ptr<QTextDocument> probe = emptyCopy();
    layOutOnPrinter(probe.get(), printer, printer->pageLayout(), QSize(printer->width(), printer->height()));
    QTextCursor cursor(probe.get());
    // After a page break the layout keeps the margin below the block before
    // it at the new page's top: that block goes first, on a page of its own.
    const QTextBlock current = documentHolder->textCursor().block();
    const bool afterBreak
        = current.previous().isValid() && current.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    if (afterBreak) {
        cursor.setBlockFormat(current.previous().blockFormat());
        cursor.insertText(QStringLiteral("x"));
        cursor.insertBlock(current.blockFormat());
    }
    cursor.insertFragment(QTextDocumentFragment(piece.get()));
    QAbstractTextDocumentLayout* layout = probe->documentLayout();
    layout->documentSize(); // lays it out
    for (QTextBlock block = probe->begin(); block.isValid(); block = block.next()) {
        const qsizetype at = block.text().indexOf(marker);
        if (at < 0 || !block.layout())
            continue;
        const QTextLine line = block.layout()->lineForTextPosition(int(at));
        if (!line.isValid())
            return 0;
        const qreal top = layout->blockBoundingRect(block).top() + line.y();
        const qreal pageTop = marginPixels(printer, printer->pageLayout()).top() + (afterBreak ? printer->height() : 0);
        // Blank lines above a page long are a page of their own.
        return std::max<qreal>(0, std::fmod(top - pageTop, qreal(printer->height())));
    }
    return 0;
}

qreal PrintDialog::roomBelow(const QTextBlock& block)
{
    // Only a table row whose height another of its cells sets bounds what goes
    // in; everywhere else the place grows with its content.
    QTextTable* table = QTextCursor(block).currentTable();
    if (!table)
        return 0;
    QAbstractTextDocumentLayout* layout = block.document()->documentLayout();
    const QTextTableCell cell = table->cellAt(block.position());
    const QRectF paragraph = layout->blockBoundingRect(block);
    // The tallest content of the other cells that start in the row sets its height.
    qreal tallest = 0;
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell other = table->cellAt(cell.row(), column);
        if (!other.isValid() || other.row() != cell.row() || other.column() != column
            || other.column() == cell.column())
            continue;
        const QTextBlock first = block.document()->findBlock(other.firstPosition());
        const QTextBlock last = block.document()->findBlock(std::max(other.firstPosition(), other.lastPosition() - 1));
        tallest = std::max(tallest, layout->blockBoundingRect(last).bottom() - layout->blockBoundingRect(first).top());
    }
    return tallest > paragraph.height() + 1 ? tallest : 0;
}

// Out of line: the PDF folder's type is complete only here and in PrintDialogFiles.cpp.
PrintDialog::~PrintDialog()
{
    // The temporary files go with the dialog; no writer may still hold one.
    for (QFuture<QString>& write : pictureWrites)
        write.waitForFinished();
}

QTextDocument* PrintDialog::document() const
{
    return documentHolder->document();
}

void PrintDialog::appendHtml(const QString& html)
{
    pendingHtml.append(html);
}

void PrintDialog::appendRowsKeptWhole(const QString& html, const QString& name)
{
    pendingHtml.append(RowsKeptWhole::marked(html, int(rowsWholeNames.size())));
    rowsWholeNames.append(name);
}

QStringList PrintDialog::rowsSplit() const
{
    return splitRows;
}

void PrintDialog::finishPictureWrites(bool wait)
{
    for (auto write = pictureWrites.begin(); write != pictureWrites.end();) {
        if (!wait && !write->isFinished()) {
            ++write;
            continue;
        }
        const QString error = write->result();
        write = pictureWrites.erase(write);
        if (error.isEmpty())
            continue;
        qDebug().noquote() << Q_FUNC_INFO << "cannot write report picture" << error;
        reportPictureWriteFailure(tr("Cannot write report pictures to the temporary folder %1").arg(QDir::tempPath()));
    }
}

void PrintDialog::reportPictureWriteFailure(const QString& message)
{
    if (pictureWriteFailed)
        return;
    pictureWriteFailed = true;
    showError(message, this);
}

void PrintDialog::flushHtml()
{
    // The document draws the pictures it holds, not their files: the writes go on.
    finishPictureWrites(false);
    QTextCursor cursor = documentHolder->textCursor();
    if (!pendingHtml.isEmpty()) {
        // Counted before the document lays it out; nothing more goes in once beyond a limit.
        DocumentStructure::Counts_t counts;
        const std::unique_ptr<QTextDocument> piece
            = boundedPiece(pendingHtml, printer(), &clampedLengthChanges, &counts, &shrunkTagList);
        built.add(counts);
        beyondLimits = beyondLimits || !DocumentStructure::refusal(built, QString()).isEmpty();
        // Text the markup puts outside a table's cells is named only when the
        // parser did drop it.
        const QString printed = piece->toPlainText().simplified();
        for (const MarkupNesting::Lost_t& lost : MarkupNesting::lostText(pendingHtml))
            if (lost.kind != MarkupNesting::Lost_t::OutsideCells || !printed.contains(lost.text))
                hiddenTextList.append(lost);
        if (!beyondLimits) {
            // At the sizes the piece shows them, before any layout asks for them.
            ReportDocument::takeInPictures(document(), pictureBudget.get(), piece.get(), pictureResources);
            RowsKeptWhole::takeMarks(piece.get());
            cursor.insertFragment(QTextDocumentFragment(piece.get()));
        }
    }
    documentHolder->setTextCursor(cursor);
    pendingHtml.clear();
    pendingContext.clear();
    probes = Probes_t();
}

void PrintDialog::insertPageBreak()
{
    flushHtml();
    QTextCursor cursor = documentHolder->textCursor();
    QTextBlockFormat format;
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.insertBlock(format);
    documentHolder->setTextCursor(cursor);
}

QSize PrintDialog::pixelSize(QSize millimetres, int dpi)
{
    return (millimetres * dpi) / 25.4;
}

int PrintDialog::oversampling(int dpi)
{
    if (dpi < 1)
        return 1;
    return std::max(1, 600 / dpi);
}

void PrintDialog::dropStalePlotPictures()
{
    plotPictures.removeIf([this](const PlotPicture_t& kept) { return kept.document != documentNumber; });
}

PrintDialog::PictureFit PrintDialog::insertImage(const QImage& image, QSize size, int dpi, double* madeDpi)
{
    if (image.isNull()) {
        qDebug() << Q_FUNC_INFO << "empty picture left out";
        return PictureFailed;
    }
    dropStalePlotPictures();
    const double share = pictureBudget->share(double(image.width()) * image.height());
    // Its resolution on the page, when its width there is known.
    const double resolution = size.width() > 0 ? image.width() * share * 25.4 / size.width() : 0;
    if (madeDpi)
        *madeDpi = resolution;
    if (share >= 1) {
        pictureBudget->charge(qint64(image.width()) * image.height());
        insertPicture(image, QPixmap::fromImage(image), size, dpi);
        return PictureWhole;
    }
    const QSize reduced(int(image.width() * share), int(image.height() * share));
    if (reduced.isEmpty() || (size.width() > 0 && resolution < leastPictureDpi))
        return PictureBudget::beyondAlone(double(image.width()) * image.height(),
                                          size.width() > 0 ? image.width() * 25.4 / size.width() : 0)
            ? PictureTooLarge
            : PictureLeftOut;
    const QImage made = image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (made.isNull())
        return PictureFailed;
    pictureBudget->charge(qint64(made.width()) * made.height());
    insertPicture(made, QPixmap::fromImage(made), size, dpi);
    return PictureReduced;
}

void PrintDialog::insertPicture(const QImage& image, const QPixmap& drawn, QSize size, int dpi, QString* file)
{
    if (image.isNull()) {
        qDebug() << Q_FUNC_INFO << "empty picture left out";
        return;
    }
    QPaintDevice* device = document()->documentLayout()->paintDevice();
    const int deviceDpi = device ? device->logicalDpiX() : 96;
    const float s = float(dpi) / float(deviceDpi);
    const QSize pixels = pixelSize(size, dpi);

    QString path = file ? *file : QString();
    if (path.isEmpty()) {
        auto* temporary = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/Varnix.XXXXXX.png"), this);
        if (!temporary->open()) {
            qDebug() << Q_FUNC_INFO << "cannot write report picture" << temporary->fileName()
                     << temporary->errorString();
            delete temporary;
            reportPictureWriteFailure(
                tr("Cannot write report pictures to the temporary folder %1").arg(QDir::tempPath()));
            return;
        }
        temporary->close(); // the file stays until the preview goes
        path = temporary->fileName();
        // Encoding a plot picture takes longer than rendering it: the pool writes the
        // pictures while the report goes on (QImage is shared read-only).
        pictureWrites.append(QtConcurrent::run([image, path]() -> QString {
            // Qt's PNG writer takes quality 80 as zlib level 1: the same pixels,
            // written several times faster than at the default level.
            constexpr int pictureQuality = 80;
            QFile out(path);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate) && image.save(&out, "PNG", pictureQuality)
                && out.flush())
                return QString();
            return path + QStringLiteral(": ") + out.errorString();
        }));
        if (file)
            *file = path;
    }
    // The document draws the picture it is given instead of decoding the file
    // again for every layout of the preview and of each print (its copies keep
    // the resources). A pixmap, so that no print converts it again.
    const QUrl name = document()->baseUrl().resolved(QUrl(path));
    const QVariant picture = drawn.isNull() ? QVariant(image) : QVariant(drawn);
    document()->addResource(QTextDocument::ImageResource, name, picture);
    pictureResources.insert(name, picture);
    pendingHtml.append(QStringLiteral("<img src='%1' width='%2' height='%3'>")
                           .arg(path.toHtmlEscaped(), QString::number(pixels.width() / s, 'g'),
                                QString::number(pixels.height() / s, 'g')));
}

PrintDialog::PictureFit PrintDialog::insertPlot(const PlotRenderer& render, QSize size, int dpi, QObject* plot,
                                                double* madeDpi)
{
    const int k = oversampling(dpi);
    const QSize asked = pixelSize(size, dpi);
    const double share = pictureBudget->share(double(asked.width()) * asked.height() * k * k);
    const double resolution = double(dpi) * k * share;
    if (madeDpi)
        *madeDpi = resolution;
    if (resolution < leastPictureDpi)
        return PictureBudget::beyondAlone(double(asked.width()) * asked.height() * k * k, double(dpi) * k)
            ? PictureTooLarge
            : PictureLeftOut;
    // Drawn coarser than asked, and, below the layout's resolution, laid out
    // coarser too (its type then takes a little more of the picture).
    int layoutDpi = dpi;
    double scale = k;
    if (share < 1) {
        if (resolution >= dpi) {
            scale = resolution / dpi;
        } else {
            layoutDpi = int(resolution);
            scale = 1;
        }
    }
    const QSize pixels = pixelSize(size, layoutDpi);
    const QPrinter* target = printer();
    const QPageLayout pageLayout = target ? target->pageLayout() : QPageLayout();
    const int printerResolution = target ? target->resolution() : 0;
    const PictureFit fit = share < 1 ? PictureReduced : PictureWhole;
    if (plot) {
        for (PlotPicture_t& kept : plotPictures) {
            if (kept.plot == plot && kept.pixels == pixels && kept.scale == scale && kept.pageLayout == pageLayout
                && kept.resolution == printerResolution) {
                kept.document = documentNumber;
                pictureBudget->charge(qint64(kept.picture.width()) * kept.picture.height());
                QString file = kept.file;
                pendingHtml.append(QStringLiteral("<center>"));
                insertPicture(kept.picture.toImage(), kept.picture, size, layoutDpi, &file);
                pendingHtml.append(QStringLiteral("</center>"));
                return fit;
            }
        }
    }
    dropStalePlotPictures();
    const QPixmap picture = render ? render(pixels.width(), pixels.height(), scale) : QPixmap();
    if (picture.isNull()) {
        qDebug() << Q_FUNC_INFO << "no picture of" << pixels << "at scale" << scale;
        return PictureFailed;
    }
    pictureBudget->charge(qint64(picture.width()) * picture.height());
    QString file;
    pendingHtml.append(QStringLiteral("<center>"));
    insertPicture(picture.toImage(), picture, size, layoutDpi, &file);
    pendingHtml.append(QStringLiteral("</center>"));
    if (!plot || file.isEmpty())
        return fit;
    // One picture per plot and size: the one of another page set-up goes (and plots that are gone).
    plotPictures.removeIf([&](const PlotPicture_t& kept) {
        return !kept.plot || (kept.plot == plot && kept.pixels == pixels && kept.scale == scale);
    });
    plotPictures.append({plot, pixels, scale, pageLayout, printerResolution, picture, file, documentNumber});
    // A replot shows changed data, axes or size: the next paint request renders anew.
    if (watchedPlots.contains(plot))
        return fit;
    watchedPlots.append(plot);
    QList<QCustomPlot*> plots = plot->findChildren<QCustomPlot*>();
    if (auto* itself = qobject_cast<QCustomPlot*>(plot))
        plots.prepend(itself);
    const QPointer<QObject> guarded(plot);
    for (QCustomPlot* p : std::as_const(plots))
        connect(p, &QCustomPlot::afterReplot, this, [this, guarded] {
            if (guarded)
                forgetPlotPictures(guarded.data());
        });
    return fit;
}

void PrintDialog::forgetPlotPictures(QObject* plot)
{
    // Null: only the pictures of plots that are gone.
    plotPictures.removeIf([plot](const PlotPicture_t& kept) { return !kept.plot || kept.plot == plot; });
}

PrintDialog::PictureFit PrintDialog::insertColorMap(QCustomPlot* plot, QSize size, int dpi)
{
    return insertPlot(
        [plot](int width, int height, double scale) { return plot ? plot->toPixmap(width, height, scale) : QPixmap(); },
        size, dpi, plot);
}

PrintDialog::PictureFit PrintDialog::setBackgroundImage(const QImage& image, int page)
{
    if (image.isNull())
        return PictureFailed;
    dropStalePlotPictures();
    // The one it replaces goes.
    const QPixmap replaced = backgroundImages.take(page);
    pictureBudget->charge(-qint64(replaced.width()) * replaced.height());
    const double share = pictureBudget->share(double(image.width()) * image.height());
    const QSize reduced(int(image.width() * share), int(image.height() * share));
    if (reduced.isEmpty())
        return PictureLeftOut;
    const QPixmap made = QPixmap::fromImage(
        share < 1 ? image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : image);
    if (made.isNull())
        return PictureFailed;
    pictureBudget->charge(qint64(made.width()) * made.height());
    backgroundImages.insert(page, made);
    return share < 1 ? PictureReduced : PictureWhole;
}

QSize PrintDialog::pictureFileSize(const QString& path, QString* error)
{
    return pictureBudget->header(path, error);
}

PrintDialog::HeldPicture_t& PrintDialog::held(const QImage& image)
{
    HeldPicture_t& picture = heldPictures[image.cacheKey()];
    if (picture.pixmap.isNull())
        picture.pixmap = QPixmap::fromImage(image);
    return picture;
}

PrintDialog::PictureFit PrintDialog::insertImageFile(const QString& path, QSize size, int dpi, double* madeDpi)
{
    dropStalePlotPictures();
    const QSizeF paper = size.width() > 0 && size.height() > 0 ? QSizeF(size) / 25.4 : QSizeF();
    const PictureBudget::Picture_t picture = pictureBudget->picture(path, paper);
    if (madeDpi)
        *madeDpi = picture.dpi;
    if (picture.image.isNull())
        return picture.fit;
    HeldPicture_t& made = held(picture.image);
    insertPicture(picture.image, made.pixmap, size, dpi, &made.file);
    return picture.fit;
}

PictureBudget::PictureFit PrintDialog::setBackgroundFile(const QString& path, int page)
{
    dropStalePlotPictures();
    // Drawn stretched over the page (printDocument).
    const QPrinter* target = printer();
    const QSizeF paper = target && target->logicalDpiX() > 0 && target->logicalDpiY() > 0
        ? QSizeF(double(target->width()) / target->logicalDpiX(), double(target->height()) / target->logicalDpiY())
        : QSizeF();
    const PictureBudget::Picture_t picture = pictureBudget->picture(path, paper, true);
    if (picture.image.isNull())
        return picture.fit;
    backgroundImages.insert(page, held(picture.image).pixmap);
    return picture.fit;
}

QStringList PrintDialog::takenInPictures(PictureFit fit) const
{
    const QString base = document()->baseUrl().toString();
    QStringList names;
    for (const PictureBudget::Outcome_t& taken : pictureBudget->documentOutcomes()) {
        if (taken.fit != fit)
            continue;
        const QString name = taken.url.toDisplayString();
        names.append(!base.isEmpty() && name.startsWith(base) ? name.mid(base.size()) : name);
    }
    return names;
}

void PrintDialog::clearDocument()
{
    finishPictureWrites(false);
    backgroundImages.clear();
    documentHolder->clear();
    rowsWholeNames.clear();
    splitRows.clear();
    pictureResources.clear();
    // Its copy for the printer holds the pictures too.
    printLayout.reset();
    pictureBudget->reset();
    heldPictures.clear();
    ++documentNumber;
    clampedLengthChanges.clear();
    shrunkTagList.clear();
    hiddenTextList.clear();
    built = DocumentStructure::Counts_t();
    beyondLimits = false;
    printLayoutValid = false;
    pictureWriteFailed = false;
}

int PrintDialog::maxPages(const QPrinter* printer)
{
    // The text layout places everything at positions of 1/64 pixel in 32
    // bits: a document that ends further down has no pages at all (4900 page
    // breaks printed an empty PDF; at 1200 dpi the bound lies a little after
    // 2391 pages of A4). One page is kept for the last block's rounding.
    const int pageHeight = printer ? printer->height() : 0;
    if (pageHeight <= 0)
        return 0;
    constexpr qint64 layoutPixels = std::numeric_limits<int>::max() / 64;
    return int(std::max<qint64>(0, layoutPixels / pageHeight - 1));
}

int PrintDialog::pageCount(QPrinter* printer)
{
    const int most = maxPages(printer);
    // Counted before anything is laid out: the layout of pages beyond the
    // bound is lost work.
    int breaks = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        if (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            ++breaks;
    if (!printer || breaks >= most)
        return -1;
    const QTextDocument* copy = printCopy(printer);
    const int pages = copy->pageCount();
    return pages > most || pages <= breaks ? -1 : pages;
}

QList<PrintDialog::WideTable_t> PrintDialog::tablesPastMargin(QPrinter* printer)
{
    QList<WideTable_t> wide;
    if (!printer || printer->logicalDpiX() <= 0)
        return wide;
    const QTextDocument* copy = printCopy(printer);
    QAbstractTextDocumentLayout* layout = copy->documentLayout();
    // The layout places the content from 0 to the right margin (setPageMargins);
    // half a pixel of 1/96 inch is left to rounding.
    const QMarginsF margins = marginPixels(printer, printer->pageLayout());
    const qreal edge = printer->width() - margins.left() - margins.right() + printer->logicalDpiX() / 192.0;
    for (QTextFrame* frame : copy->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        // A cell's block is as wide as the cell's content (nested tables grow their cells).
        int firstCut = 0;
        for (int row = 0; row < table->rows(); ++row)
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column || (firstCut > 0 && column + 1 >= firstCut))
                    continue;
                if (layout->blockBoundingRect(cell.firstCursorPosition().block()).right() > edge)
                    firstCut = column + 1;
            }
        if (firstCut == 0)
            continue;
        QTextCursor first = table->cellAt(0, 0).firstCursorPosition();
        first.setPosition(table->cellAt(0, 0).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        QString text = first.selectedText().simplified();
        wide.append({table->columns(), firstCut, truncateWithEllipsis(text, 30)});
    }
    return wide;
}

const QTextDocument* PrintDialog::printCopy(QPrinter* printer)
{
    // The preview's own document keeps its screen layout; pagination happens on
    // a copy, laid out once for the printer's device and page metrics.
    const QPageLayout layout = printer->pageLayout();
    const int W = printer->width();
    const int H = printer->height();
    if (!printLayoutValid || !printLayout || printLayoutDevice != printer || !(printLayoutPage == layout)
        || printLayoutResolution != printer->resolution() || printLayoutSize != QSize(W, H)
        || printLayout->baseUrl() != document()->baseUrl()) {
        // Every change of a laid-out copy lays all of it out again (a paragraph
        // of a megabyte takes a fifth of a second each time; at the printer's
        // resolution on a page of the size in points nested tables took
        // minutes): the copy gets its page, device and margins while empty,
        // then the content, and is laid out once.
        std::unique_ptr<QTextDocument> copy = emptyCopy();
        layOutOnPrinter(copy.get(), printer, layout, QSize(W, H));
        QTextCursor content(copy.get());
        if (document()->isEmpty()) {
            const QTextCursor empty(document());
            content.setBlockFormat(empty.blockFormat());
            content.setBlockCharFormat(empty.blockCharFormat());
        } else {
            content.insertFragment(QTextDocumentFragment(document()));
        }
        // A block forgets its shaped text after the layout and after each
        // drawing: every page of a long paragraph would shape all of it again
        // (a paragraph of a megabyte over a hundred pages took seconds).
        for (QTextBlock block = copy->begin(); block.isValid(); block = block.next())
            block.layout()->setCacheEnabled(true);
        // Laid out here once for all: rows of the tables that keep them whole
        // move below the page breaks they would cross.
        const QMarginsF margins = marginPixels(printer, layout);
        splitRows.clear();

        // Rows counted as the reader counts them: from 1, below the header if there is one.
        for (const RowsKeptWhole::Split_t& split :
             RowsKeptWhole::keepOnPages(copy.get(), H, margins.top(), margins.bottom(), marginUnitsPerPixel(printer)))
            splitRows.append(
                split.row < split.headerRows
                    ? tr("%1, its header row").arg(rowsWholeNames.value(split.mark))
                    : tr("%1, row %2").arg(rowsWholeNames.value(split.mark)).arg(split.row - split.headerRows + 1));
        printLayout = std::move(copy);
        printLayoutDevice = printer;
        printLayoutPage = layout;
        printLayoutResolution = printer->resolution();
        printLayoutSize = QSize(W, H);
        printLayoutValid = true;
    }
    return printLayout.get();
}

void PrintDialog::printDocument(QPrinter* printer)
{
    finishPictureWrites(false);
    // Every picture is made by now.
    pictureBudget->dropDecodes();
    QPainter painter;
    if (!printer || !painter.begin(printer))
        return;
    const QPageLayout layout = printer->pageLayout();
    const int W = printer->width();
    const int H = printer->height();
    const QTextDocument* clone = printCopy(printer);

    int first = printer->fromPage();
    int last = printer->toPage();
    const int pages = clone->pageCount();
    if (first == 0 && last == 0) {
        first = 1;
        last = pages;
    } else if (first < 1) {
        first = 1;
    }
    last = std::min(last, pages);
    if (last < first) {
        qDebug() << Q_FUNC_INFO << "Requested to print page out of range";
        return;
    }

    const qreal shift = marginPixels(painter.device(), layout).left();
    for (int p = first - 1; p <= last - 1; ++p) {
        painter.save();
        painter.translate(0, -p * H);
        const QRectF page(0, qreal(p) * H, W, H);
        const auto background = backgroundImages.constFind(p);
        if (background != backgroundImages.constEnd())
            painter.drawPixmap(page.toRect(), *background);
        // The layout's left margin, moved to the painter (setPageMargins).
        painter.translate(shift, 0);
        const QRectF sheet = page.translated(-shift, 0);
        painter.setClipRect(sheet);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = sheet;
        context.cursorPosition = -1;
        context.palette.setColor(QPalette::Text, Qt::black);
        clone->documentLayout()->draw(&painter, context);
        painter.restore();
        if (p == last - 1)
            break;
        if (!printer->newPage())
            break;
    }
}

QImage PrintDialog::renderToImage(int dpi)
{
    // A printer and a document of the picture's own: the preview's printer and
    // document keep their layout, so a later print or PDF has the pages it had
    // before. Laid out at the printer's resolution, as on paper (type measured
    // at a lower one is wider: the tables ran past the sheet), then drawn at dpi.
    QPrinter* target = printer();
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat); // never begun: only its page metrics are used
    device.setPageLayout(target->pageLayout());
    device.setResolution(target->resolution());
    const qreal scale = device.logicalDpiX() > 0 ? qreal(dpi) / device.logicalDpiX() : 1;
    std::unique_ptr<QTextDocument> doc(document()->clone());
    doc->setBaseUrl(document()->baseUrl());
    doc->documentLayout()->setPaintDevice(&device);
    // The print's margins: the text sits on the first page's background where it sits on paper.
    setPageMargins(doc.get(), &device, device.pageLayout());
    // As wide as the sheet, not paginated.
    doc->setTextWidth(device.width());
    const QSizeF size = doc->size() * scale;
    QImage picture(qRound(size.width()), qRound(size.height()), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.scale(scale, scale);
        const auto background = backgroundImages.constFind(0);
        if (background != backgroundImages.constEnd())
            painter.drawPixmap(QRect(0, 0, device.width(), device.height()), *background);
        painter.translate(marginPixels(&device, device.pageLayout()).left(), 0);
        QAbstractTextDocumentLayout::PaintContext context;
        context.cursorPosition = -1;
        context.palette.setColor(QPalette::Text, Qt::black);
        doc->documentLayout()->draw(&painter, context);
    }
    return picture;
}
