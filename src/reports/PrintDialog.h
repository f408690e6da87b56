#pragma once
// The print preview and the report document it holds. The report engine empties
// the document on every paint request, rebuilds it through the building
// operations below and has it painted page by page on the request's printer.
// Every picture in the document is a temporary PNG file that lives as long as
// the preview; the files are written in the background (the document draws
// the pictures it holds) and are complete once finishPictureFiles returns or
// the preview is gone.
// A plot picture is rendered once per preview: a later paint request (the
// preview's print button, a new page set-up) reuses it while the plot is not
// replotted and its size and the printer's page layout and resolution stay.

#include "reports/DocumentStructure.h"
#include "reports/MarkupNesting.h"
#include "reports/PendingContext.h"
#include "reports/PictureBudget.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QMap>
#include <QPageLayout>
#include <QPixmap>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

class AbstractReportSource;
class LineEditWithHistory;
class QCloseEvent;
class QCustomPlot;
class QLabel;
class QPushButton;
class QTemporaryDir;
class QPrinter;
class QTextBlock;
class QTextDocument;
class QTextEdit;
class QToolBar;

class PrintDialog : public QPrintPreviewDialog
{
    Q_OBJECT
public:
    // Renders a plot laid out for width x height pixels at `scale` times that
    // resolution.
    using PlotRenderer = std::function<QPixmap(int width, int height, double scale)>;

    explicit PrintDialog(QPrinter* printer, QWidget* parent = nullptr);
    ~PrintDialog() override;

    QTextDocument* document() const;
    const QString& pendingText() const { return pendingHtml; }
    const QMap<int, QPixmap>& backgrounds() const { return backgroundImages; }

    // ---- building ---------------------------------------------------------------
    void appendHtml(const QString& html);
    // The same for HTML of a table whose rows are to stay whole on a page;
    // `name` names it where a row cannot (rowsSplit).
    void appendRowsKeptWhole(const QString& html, const QString& name);
    // The rows of such tables that the last print copy leaves over two pages
    // (too tall for one, or not set whole by the layout), each as its table's
    // name and the row.
    QStringList rowsSplit() const;
    // Moves the pending HTML into the document at the cursor. It is read into
    // a document of its own first and its lengths bounded there (DocumentLengths),
    // before anything lays it out.
    void flushHtml();
    // What the bound changed since the document was last emptied, one
    // "name value → value" entry per distinct change.
    const QStringList& clampedLengths() const { return clampedLengthChanges; }
    // A picture the HTML shows (an <img> tag) that was scaled to less than half
    // its size to fit its place: the tag as it reads, its size on paper in mm,
    // and the file it shows (PictureBudget::documentPictureFile).
    struct FittedTag_t
    {
        QString tag;
        QSize millimetres;
        QString file;
    };
    // Those since the document was last emptied, one per file and size (the first tag of it).
    const QList<FittedTag_t>& shrunkTags() const { return shrunkTagList; }
    // Text of the HTML that the parser read and does not print (inside an
    // element that prints nothing, a head or a title left open; in a table
    // outside its cells; after a comment or a quote never closed), the first
    // of each kind in each piece of HTML, since the document was last emptied.
    using HiddenText_t = MarkupNesting::Lost_t;
    const QList<HiddenText_t>& hiddenTexts() const { return hiddenTextList; }
    // What the pieces moved into the document since it was last emptied hold
    // (DocumentStructure), counted before the document laid them out; a piece
    // that takes them beyond a limit, and every one after it, stays out.
    const DocumentStructure::Counts_t& builtCounts() const { return built; }
    // Flushes, then starts a new page.
    void insertPageBreak();
    // The pictures of one document share a budget of pixels (PictureBudget).
    static constexpr qint64 picturePixelBudget = PictureBudget::pixelBudget;
    static constexpr double leastPictureDpi = PictureBudget::leastDpi;
    using PictureFit = PictureBudget::PictureFit;
    static constexpr PictureFit PictureWhole = PictureBudget::PictureWhole;
    static constexpr PictureFit PictureReduced = PictureBudget::PictureReduced;
    static constexpr PictureFit PictureLeftOut = PictureBudget::PictureLeftOut;
    static constexpr PictureFit PictureFailed = PictureBudget::PictureFailed;
    static constexpr PictureFit PictureTooLarge = PictureBudget::PictureTooLarge;

    // `size` in whole millimetres; the picture takes that size on the page.
    // `madeDpi` takes the resolution the picture has on the page, when known.
    PictureFit insertImage(const QImage& image, QSize size, int dpi, double* madeDpi = nullptr);
    // A plot laid out at `dpi` and drawn at about 600 dpi, centred. `plot` (the
    // plot or the widget holding it) names the picture for reuse by a later
    // paint request; a replot of the plot drops it. None: rendered every time.
    // Reduced, it is drawn at less than 600 dpi, and below `dpi` laid out at
    // the lower resolution too.
    PictureFit insertPlot(const PlotRenderer& render, QSize size, int dpi, QObject* plot = nullptr,
                          double* madeDpi = nullptr);
    // A colour map's plot, rendered by the plotting library itself.
    PictureFit insertColorMap(QCustomPlot* plot, QSize size, int dpi);
    // At most one background per page (zero-based); a later one replaces it.
    PictureFit setBackgroundImage(const QImage& image, int page);
    // The size of the picture in the file, read from its header; empty, with
    // the reason, when it is no picture that can be read.
    QSize pictureFileSize(const QString& path, QString* error = nullptr);
    // The picture of a file, as insertImage puts it, decoded at the size it
    // takes on the page (PictureBudget). The file is read once per document.
    PictureFit insertImageFile(const QString& path, QSize size, int dpi, double* madeDpi = nullptr);
    // The picture of a file as the background of a page, decoded at the page's size.
    PictureFit setBackgroundFile(const QString& path, int page);
    // The pictures the document took in itself (<img> tags, CSS and
    // attribute backgrounds) that do not stand as the file has them, by
    // their names relative to the document's base.
    QStringList takenInPictures(PictureFit fit) const;
    // The pixels the pictures of the document take so far.
    qint64 picturePixels() const { return pictureBudget->used(); }
    // What decoding the pictures of files took since the document was last emptied.
    const PictureBudget::Stats_t& pictureStats() const { return pictureBudget->stats(); }
    // Empties the document and the backgrounds; pending HTML stays.
    void clearDocument();
    // The width, in the printer's pixels, that a paragraph appended to the
    // pending HTML now would have on the printer's page: the frame a table
    // placed there is to fit. The pending HTML is bounded as flushHtml bounds
    // it. 0 when there is no printer or its tables nest too deep to lay out.
    // `height` takes the height left to it down to the bottom of the table row
    // it is in, when another cell of the row sets that row's height; else 0.
    // `widest` asks for the most a cell that sizes to its content can give it
    // (what the tables around it leave of the page, as far as what they hold
    // so far lets them), not what a short paragraph gets there.
    // Each call lays out only what that place depends on: the style sheets,
    // the elements open at the end of the pending HTML and the outermost
    // table open there; a call with nothing changed since the last lays out
    // nothing.
    qreal pendingParagraphWidth(QPrinter* printer, qreal* height = nullptr, bool widest = false);
    // The characters of HTML those calls laid out, since the preview was made.
    qint64 placeHtmlLaidOut() const { return placeLaidOut; }
    // How many tables are open at the end of the pending HTML.
    int pendingTableDepth();
    // The room, in millimetres, that a picture appended to the pending HTML
    // now may take on the printer's page: the width of its place (as
    // pendingParagraphWidth) and the printable height of the page, or of its
    // table row when another cell sets that. Blank lines above it on its page
    // take their height off, as a taller picture would leave them alone on a
    // page. `before` is the HTML the picture comes after (insertPlot's
    // centring). Empty when the place is not known.
    QSizeF pendingPictureRoom(QPrinter* printer, const QString& before = QString());
    // True the first time this preview is asked about `text`: the paint
    // requests of one report (its preview, a new page set-up, the print) show
    // the box of a change of lengths or words once.
    bool firstToTell(const QString& text);
    // A line above the pages telling what the report could not do as asked;
    // empty hides it.
    void setNotice(const QString& text);
    QString notice() const;
    // The page set-up asked for: `current`, unless it is the one the last paint
    // printed on in place of another.
    QPageLayout requestedPageLayout(const QPageLayout& current) const;
    void setPrintedPageLayout(const QPageLayout& requested, const QPageLayout& printed);
    // The report could not be made (the fill stopped with a box): before the
    // preview first shows, it closes instead of opening empty.
    void setRefused() { refused = true; }
    // Waits for the picture files of the document; a failed one is reported.
    void finishPictureFiles() { finishPictureWrites(true); }

    // ---- output -----------------------------------------------------------------
    void printDocument(QPrinter* printer);
    // The pages the report can have on the printer: no more than Qt's text
    // layout can place on its page height.
    static int maxPages(const QPrinter* printer);
    // The pages the document takes on the printer (laid out as printDocument
    // lays it out, once); -1 when that is more than maxPages.
    int pageCount(QPrinter* printer);
    // An outermost table that stands past the right margin once laid out on
    // the printer, as pageCount lays it out: its columns cannot be narrower.
    struct WideTable_t
    {
        int columns = 0;
        int firstCut = 0;  // the first column (from 1) whose content runs past the margin
        QString firstCell; // the text of its first cell, cut short
    };
    QList<WideTable_t> tablesPastMargin(QPrinter* printer);
    // The whole document, unpaginated, as one white picture at `dpi`.
    QImage renderToImage(int dpi);

    // ---- report files -------------------------------------------------------------
    // The loaded runs the file names come from; none gives the plain names. The
    // customer address field starts with the first run's customer e-mail.
    void setReportSource(const AbstractReportSource* source);
    // "report.png", or the first run's export name with ".png".
    QString defaultImageName() const;
    // "Varnix-report.pdf", or with "-" and the first run's export name.
    QString pdfFileName() const;
    // Prints the document into the report PDF inside a private temporary folder
    // (it holds customer data; the name is what a mail recipient sees) and
    // returns its path; empty, with an error box, when it cannot be written.
    QString printToPdf();
    // The picture of renderToImage at dpi into the file, in the format of its
    // suffix; false with an error box naming the file when it fails.
    bool saveImage(const QString& fileName, int dpi);

    // One or more addresses separated by commas, blanks around the commas and at the end.
    static bool isValidAddressList(const QString& text);

    // Pixel size of a millimetre size at dpi, each side rounded twice as QSize does.
    static QSize pixelSize(QSize millimetres, int dpi);
    // Oversampling of plots: 600 / dpi as a whole number, at least 1.
    static int oversampling(int dpi);

signals:
    void signal_closeEvent();

public slots:
    void slot_sendEmailCustomer();
    void slot_sendEmailYourself();
    void slot_customerEmailChanged(QString email);
    void slot_printToImage();
    // The preview's page set-up: it shows and sets the set-up asked for (the
    // one the notice names and that is stored), not a sheet a template was
    // printed on in its place; accepted, that set-up is the one asked for.
    void slot_pageSetUp();

public:
    // The report is made before the window first shows; a refused one shows none.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addToolbarControls();
    // The height from the block's top to the bottom of its table row; 0 when
    // the block itself sets that height or is in no table.
    static qreal roomBelow(const QTextBlock& block);
    // The height, in the printer's pixels, that the pending HTML takes above
    // what is appended to it, when it shows nothing but blank lines; else 0.
    qreal blankHeightAbove(QPrinter* printer, const QString& before) const;
    // The copy's page, margins and device as the printer's page has them; it
    // is drawn moved right by the left one of marginPixels (setPageMargins).
    static void layOutOnPrinter(QTextDocument* copy, QPaintDevice* device, const QPageLayout& layout, QSize size);
    // The root frame's margins, so that the content on `device`, drawn moved
    // right by the left one of marginPixels, keeps the page layout's margins
    // from the sheet's edges.
    static void setPageMargins(QTextDocument* document, QPaintDevice* device, const QPageLayout& layout);
    // The page layout's margins in the device's pixels from where the device starts.
    static QMarginsF marginPixels(const QPaintDevice* device, const QPageLayout& layout);
    // What a frame margin of one device pixel is in the layout's units.
    static qreal marginUnitsPerPixel(QPaintDevice* device);
    // An empty document with what clone() would carry over (base address,
    // fonts, options, style sheet, pictures, the root frame's format), not laid out.
    // Without `pictures` it takes in no picture (ReportDocument without a budget).
    std::unique_ptr<QTextDocument> emptyCopy(bool pictures = true) const;
    // The printer's page within its margins in the document's pixels of 1/96
    // inch; empty without one.
    static QSizeF pageOf(const QPrinter* printer);
    // `html` read into an emptyCopy with its lengths bounded (against the
    // printer's page too, when there is one) and its pictures fitted to their
    // places there (fitPictures); the changes are added to `changes` and
    // the pictures shrunk below half to `shrunk` when given.
    // `counts` receives what it holds (DocumentStructure); HTML whose markup
    // would cost the parser beyond a limit stays unread, the piece empty.
    std::unique_ptr<QTextDocument> boundedPiece(const QString& html, QPrinter* printer, QStringList* changes,
                                                DocumentStructure::Counts_t* counts,
                                                QList<FittedTag_t>* shrunk = nullptr) const;
    // Scales the pictures of `piece` larger than their place on the printer's
    // page (its printable width and height, less the frames, cells and
    // margins around them; in a table, what the table leaves them within the
    // page) down to it, keeping their proportions. Their sizes come from the
    // HTML or the file's header; nothing is decoded. Adds those made less
    // than half their size to `shrunk`.
    void fitPictures(QTextDocument* piece, QPrinter* printer, QList<FittedTag_t>* shrunk) const;
    void addMailControls(QToolBar* toolbar);
    // The picture into the document and a temporary file; the file is written
    // in the background unless `file` names one of the same picture.
    void insertPicture(const QImage& image, const QPixmap& drawn, QSize size, int dpi, QString* file = nullptr);

    // Plot pictures of this preview, by plot, pixel size, oversampling and the
    // printer's page layout and resolution when they were rendered.
    struct PlotPicture_t
    {
        QPointer<QObject> plot;
        QSize pixels;
        double scale = 1;
        QPageLayout pageLayout;
        int resolution = 0;
        QPixmap picture;
        QString file;
        // The document it was last put in (documentNumber then).
        quint64 document = 0;
    };
    QList<PlotPicture_t> plotPictures;
    // Counts the documents built (clearDocument), for the pictures kept.
    quint64 documentNumber = 0;
    // Shared with every document of the preview (ReportDocument): the main
    // one, its pieces, probes and print copies.
    std::shared_ptr<PictureBudget> pictureBudget = std::make_shared<PictureBudget>();
    // The pictures from files in this document, by QImage::cacheKey: one made
    // picture put in several times is drawn from one pixmap and one file.
    struct HeldPicture_t
    {
        QPixmap pixmap;
        QString file;
    };
    QHash<qint64, HeldPicture_t> heldPictures;
    HeldPicture_t& held(const QImage& image);
    // Pictures kept from an earlier document and not put in this one so far
    // go before a new picture is made: the budget holds for all that is kept.
    void dropStalePlotPictures();
    // Plots whose replots drop their pictures.
    QList<QPointer<QObject>> watchedPlots;
    void forgetPlotPictures(QObject* plot);

    // The document laid out for the last printer it was painted on; a print on
    // the same printer with the same page metrics reuses it.
    std::unique_ptr<QTextDocument> printLayout;
    const QTextDocument* printCopy(QPrinter* printer);
    const QPaintDevice* printLayoutDevice = nullptr;
    QPageLayout printLayoutPage;
    int printLayoutResolution = 0;
    QSize printLayoutSize;
    bool printLayoutValid = false;

    const AbstractReportSource* reportSource = nullptr;
    QPageLayout askedLayout, printedLayout;
    bool refused = false;
    bool shownOnce = false;
    // The folder of the last report PDF; a new PDF replaces it.
    std::unique_ptr<QTemporaryDir> pdfFolder;
    QString pendingHtml;
    // The tables whose rows stay whole, by their mark (RowsKeptWhole), and
    // the rows the print copy left split.
    QStringList rowsWholeNames;
    QStringList splitRows;
    // What of the pending HTML the place of a paragraph after it depends on.
    PendingContext pendingContext;
    // The page a place was last found on, and what was found there.
    struct PageGeometry_t
    {
        QPageLayout layout;
        int resolution = 0;
        QSize size;
        bool operator==(const PageGeometry_t& other) const
        {
            return layout == other.layout && resolution == other.resolution && size == other.size;
        }
    };
    struct Probe_t
    {
        qreal width = 0;
        qreal height = 0;
    };
    // The places found since the pending HTML was last flushed, on that page.
    struct Probes_t
    {
        PageGeometry_t geometry;
        QHash<QString, Probe_t> byPlace;
        QHash<QString, Probe_t> byColumn; // by PendingContext::column
        QString last;
        qint64 laidOut = 0; // characters of HTML laid out for them
    };
    Probes_t probes;
    qint64 placeLaidOut = 0;
    // Places inside one open table that holds many tables placed one after
    // another would lay out that table again for each (20 KB of changing
    // scripts in it: 0.2 s each time). Past this much HTML laid out for places
    // since the last flush, a place takes the one found in a cell alike (the
    // same column of tables written alike), and past four times this, the
    // last one found.
    static constexpr qint64 maxProbeBytes = qint64(16) << 10;
    QStringList clampedLengthChanges;
    // The texts firstToTell was asked about.
    QStringList infoShown;
    QList<FittedTag_t> shrunkTagList;
    QList<HiddenText_t> hiddenTextList;
    DocumentStructure::Counts_t built;
    bool beyondLimits = false;
    QTextEdit* documentHolder = nullptr;
    QLabel* noticeLabel = nullptr;
    QMap<int, QPixmap> backgroundImages;
    // The pictures the document holds (its resources), for the print copy.
    QHash<QUrl, QVariant> pictureResources;
    // Present only when e-mail was configured when the preview was built.
    LineEditWithHistory* customerEmail = nullptr;
    QPushButton* emailCustomerButton = nullptr;
    QPushButton* emailYourselfButton = nullptr;
    // One error box per rebuild when the temporary folder refuses a picture.
    bool pictureWriteFailed = false;
    // Pictures being encoded into their temporary files; each gives its error text, empty on success.
    QList<QFuture<QString>> pictureWrites;
    // Reports the writes that are done; with `wait`, waits for all first.
    void finishPictureWrites(bool wait);
    void reportPictureWriteFailure(const QString& message);
};
