// The built-in reports printed from the example runs a new user writes, with the
// run table as it comes (every column shown), on A4 with the printer's default
// margins: what a dyno customer takes home.
#include "../projects/ProjectDatabaseFixture.h"
#include "AnalysisSuiteSetup.h"
#include "ExampleRunWriter.h"
#include "ModalAnswerer.h"
#include "PopplerTools.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AMdiResultTable.h"
#include "analysis/AbstractAMdiWidget.h"
#include "analysis/AMdiResultTableModel.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListField.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/ShowableText.h"
#include "app/MySettings.h"
#include "desktops/DesktopsModule.h"
#include "lib/MessageCapture.h"
#include "reports/PrintDialog.h"
#include "reports/ReportEditor.h"
#include "reports/TemplatePageSetUp.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <qcustomplot.h>

Q_DECLARE_METATYPE(QList<QRectF>)

namespace {
// The loaded runs a report is printed from: as written, with a comment of 300
// or 3000 words or of ideographs, a name of 78 letters without a blank, or
// five more runs.
enum Runs {
    AsWritten,
    Words300,
    Words3000,
    Ideographs,
    SolidName,
    EightRuns
};

struct SetUp_t
{
    QPageSize::PageSizeId size = QPageSize::A4;
    qreal margins = -1; // mm; less than 0 for the printer's own
};
} // namespace

class TestExampleReports : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProjectDatabaseFixture> database;
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;
    std::unique_ptr<QComboBox> master;
    std::unique_ptr<AnalyzeWidget> tab;

    // Prints the template as the preview does on an A4 sheet (portrait unless
    // asked) with the margins a printer has when none were stored, or on the
    // sheet and with the margins (mm) of `setUp`. `pictures` takes the
    // pictures of the document, `printed` the page set-up it was printed on.
    // `above` tells whether the notice, when there is one, stands above the
    // pages of the preview shown.
    // `then` is handed the preview once it is painted.
    QString print(const QString& name, QString* notice = nullptr, bool landscape = false,
                  QList<QImage>* pictures = nullptr, const SetUp_t& setUp = {}, QPageLayout* printed = nullptr,
                  bool* above = nullptr, const std::function<void(PrintDialog&)>& then = {})
    {
        ReportEditor editor;
        editor.setAnalyzeTab(tab.get());
        editor.setCurrentTemplate(name);
        const QString pdf = runDir.filePath(name + QStringLiteral(".pdf"));
        QFile::remove(pdf);
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(setUp.size));
        MySettings::instance().loadPrinterSettings(&printer);
        printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        if (setUp.margins >= 0)
            printer.setPageMargins(QMarginsF(setUp.margins, setUp.margins, setUp.margins, setUp.margins),
                                   QPageLayout::Millimeter);
        printer.setOutputFileName(pdf);
        PrintDialog dialog(&printer);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, &editor, &ReportEditor::slot_fillPrinterDialog);
        MessageCapture capture;
        emit dialog.paintRequested(&printer);
        if (capture.errorCount() != 0)
            return QString();
        if (printed)
            *printed = printer.pageLayout();
        if (notice) {
            const QLabel* label = dialog.findChild<QLabel*>(QStringLiteral("label_print_runTableNotice"));
            *notice = label && !label->isHidden() ? label->text() : QString();
            const auto* pages = dialog.findChild<QPrintPreviewWidget*>();
            if (above && label && pages && !notice->isEmpty()) {
                dialog.resize(1000, 700);
                dialog.show();
                *above = QTest::qWaitForWindowExposed(&dialog)
                    && label->mapTo(&dialog, QPoint(0, label->height())).y() <= pages->mapTo(&dialog, QPoint()).y();
                // Kept to be looked at.
                if (const QString folder = TestUtil::screenshotDir(); !folder.isEmpty())
                    dialog.grab().save(QDir(folder).filePath(QStringLiteral("preview-notice-%1.png").arg(name)));
            }
        }
        if (pictures) {
            const QTextDocument* document = dialog.document();
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QTextCharFormat format = it.fragment().charFormat();
                    if (!format.isImageFormat())
                        continue;
                    const QVariant picture
                        = document->resource(QTextDocument::ImageResource,
                                             document->baseUrl().resolved(QUrl(format.toImageFormat().name())));
                    pictures->append(picture.typeId() == QMetaType::QPixmap ? picture.value<QPixmap>().toImage()
                                                                            : picture.value<QImage>());
                }
        }
        if (then)
            then(dialog);
        return pdf;
    }

    // A template of the body in both orientations, in the user's report folder.
    static bool writeTemplate(const QString& name, const QString& body)
    {
        const QDir folder(MySettings::instance().settingsDir.filePath(QStringLiteral("report")));
        if (!QDir().mkpath(folder.path()))
            return false;
        for (const char* orientation : {"portrait", "landscape"}) {
            QFile file(folder.filePath(QStringLiteral("report_%1_%2.html").arg(name, QLatin1String(orientation))));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || file.write(body.toUtf8()) != body.toUtf8().size())
                return false;
        }
        return true;
    }

    // The texts of the run table whose words must stay whole: the titles of its
    // columns (the axis columns have arrows), the run names and the comments.
    // Those of the columns whose titles `leftOut` holds are not.
    QStringList tableTexts(const QStringList& leftOut = {}) const
    {
        const LoadedRunListModel* model = tab->loadedRuns();
        const auto shown = [&](int column) {
            return !leftOut.contains(
                model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().simplified());
        };
        QStringList texts;
        for (int column = int(LoadedRunListField::LossPower); column <= int(LoadedRunListField::Comment); ++column)
            if (model->isColumnPrinted(column) && model->isColumnVisible(column) && shown(column))
                texts << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        for (int row = 0; row < model->rowCount(); ++row)
            for (LoadedRunListField column : {LoadedRunListField::RunName, LoadedRunListField::Comment})
                if (shown(int(column)))
                    texts << model->index(row, int(column)).data().toString();
        texts.removeAll(QString());
        return texts;
    }

    QStringList runNames() const
    {
        const LoadedRunListModel* model = tab->loadedRuns();
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, int(LoadedRunListField::RunName)).data().toString();
        return names;
    }

    // The words of a page with those set close together on a line joined: the
    // reader gives each ideograph as a word of its own.
    static QStringList joinedWords(const QList<PopplerTools::Word_t>& words)
    {
        QStringList joined;
        QRectF last;
        for (const PopplerTools::Word_t& word : words) {
            const qreal gap = word.box.left() - last.right();
            if (!joined.isEmpty() && std::abs(word.box.top() - last.top()) < 0.5 && gap > -0.5 && gap < 0.3)
                joined.last() += word.text;
            else
                joined << word.text;
            last = word.box;
        }
        return joined;
    }

    // How much of the text the pages show: its words whole, or broken only
    // where a line may end, up to one cut with an ellipsis (anywhere, the
    // table cuts between characters where no such place is left). -1 when a
    // piece of it is on no page: split elsewhere, or lost.
    static qsizetype shownLength(const QString& text, const QSet<QString>& pageWords)
    {
        const QString simple = text.simplified();
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, simple);
        const auto breakAt = [&](qsizetype at) {
            breaks.setPosition(at);
            return breaks.isAtBoundary();
        };
        qsizetype start = 0;
        for (const QString& word : simple.split(QLatin1Char(' '))) {
            // Positions inside the word reached by whole pieces on the pages.
            QList<qsizetype> reached{0};
            bool whole = false;
            for (qsizetype i = 0; i < reached.size() && !whole; ++i) {
                const qsizetype from = reached.at(i);
                for (qsizetype length = word.size() - from; length >= 1; --length) {
                    const QString piece = word.mid(from, length);
                    if (pageWords.contains(piece + QChar(0x2026)))
                        return start + from + length;
                    // A line may end after a blank, so at the word's end.
                    if (!pageWords.contains(piece) || (from + length < word.size() && !breakAt(start + from + length)))
                        continue;
                    if (from + length == word.size())
                        whole = true;
                    else if (!reached.contains(from + length))
                        reached.append(from + length);
                }
            }
            if (!whole)
                return -1;
            start += word.size() + 1;
        }
        return simple.size();
    }

    // Each text that is not on the pages as shownLength reads them; a run name
    // also when the part that tells it from the other runs' names is cut off.
    static QStringList brokenTexts(const QStringList& texts, const QStringList& pageWords,
                                   const QStringList& names = {})
    {
        const QSet<QString> words(pageWords.cbegin(), pageWords.cend());
        QStringList broken;
        for (const QString& text : texts) {
            const qsizetype shown = shownLength(text, words);
            if (shown < 0)
                broken << QStringLiteral("\"%1\" (split)").arg(text.left(80));
            if (!names.contains(text))
                continue;
            qsizetype telling = 0;
            for (const QString& other : names) {
                qsizetype same = 0;
                while (other != text && same < text.size() && same < other.size() && text.at(same) == other.at(same))
                    ++same;
                telling = std::max(telling, same + 1);
            }
            if (shown >= 0 && shown < std::min(telling, text.simplified().size()))
                broken << QStringLiteral("\"%1\" (cut to %2)").arg(text.left(80)).arg(shown);
        }
        return broken;
    }

    // The edges of a picture that its drawing reaches: a plot leaves its outer
    // band of `band` pixels to its background (the colour of its top-left corner).
    static QStringList edgesReached(const QImage& picture, int band)
    {
        const QImage image = picture.convertToFormat(QImage::Format_RGB32);
        const QColor background = image.pixelColor(0, 0);
        const auto inked = [&](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                + std::abs(c.blue() - background.blue())
                > 96;
        };
        const auto reached = [&](const QRect& strip) {
            for (int y = strip.top(); y <= strip.bottom(); ++y)
                for (int x = strip.left(); x <= strip.right(); ++x)
                    if (inked(x, y))
                        return true;
            return false;
        };
        const int w = image.width(), h = image.height();
        QStringList edges;
        if (reached(QRect(0, 0, band, h)))
            edges << QStringLiteral("left");
        if (reached(QRect(w - band, 0, band, h)))
            edges << QStringLiteral("right");
        if (reached(QRect(0, 0, w, band)))
            edges << QStringLiteral("top");
        if (reached(QRect(0, h - band, w, band)))
            edges << QStringLiteral("bottom");
        return edges;
    }

    // The sheet inside the margins of the page set-up, with half a point for the word boxes.
    static QRectF printableArea(const QPageLayout& layout)
    {
        // Not in points: the layout rounds those to whole points.
        constexpr qreal point = 72 / 25.4;
        const QSizeF sheet = layout.fullRect(QPageLayout::Millimeter).size() * point;
        const QMarginsF m = layout.margins(QPageLayout::Millimeter) * point - QMarginsF(0.5, 0.5, 0.5, 0.5);
        return QRectF(m.left(), m.top(), sheet.width() - m.left() - m.right(), sheet.height() - m.top() - m.bottom());
    }

    // The pixels of a picture that are clearly darker than white.
    static QRect inkedArea(const QImage& picture)
    {
        const QImage image = picture.convertToFormat(QImage::Format_RGB32);
        QRect area;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 160)
                    area |= QRect(x, y, 1, 1);
        return area;
    }

private slots:
    void initTestCase()
    {
        database = std::make_unique<ProjectDatabaseFixture>();
        database->buildModels();
        QVERIFY(runDir.isValid());
        setUpAnalysisSuite();
        schema = std::make_unique<RecalcTestSchema>();
        DesktopsModule::install();
        // No margins stored: the printer's own.
        MySettings::instance().remove(QStringLiteral("Printer/Margins"));

        master = std::make_unique<QComboBox>();
        master->setObjectName(QStringLiteral("comboBox_analyze_masterChannel"));
        master->addItems({"Engine speed", "Road speed", "Time"});
        tab = std::make_unique<AnalyzeWidget>();
        tab->setMasterChannelSelector(master.get());
        tab->init();
        tab->resize(1600, 1000);
        // The three runs varnix-example-run writes, a minute apart, opened for analysis.
        const QList<ExampleRunWriter::ExampleRun_t>& runs = ExampleRunWriter::defaultRuns();
        for (int i = 0; i < runs.size(); ++i) {
            const QString path = runDir.filePath(QString::fromLatin1(runs.at(i).fileName));
            const qint64 created = 1700000000000LL + i * 60000LL;
            const auto analysed
                = ExampleRunWriter::analyse(runs.at(i), created, runDir.filePath(QStringLiteral("scratch.h5")));
            QVERIFY(analysed);
            QVERIFY(RecalcRunWriter::write(path, ExampleRunWriter::spec(runs.at(i), created, analysed)));
            QVERIFY(tab->loadedRuns()->loadRun(path, true));
        }
        QCOMPARE(tab->loadedRuns()->rowCount(), 3);
        for (int column = 4; column <= int(LoadedRunListField::Comment); ++column)
            QVERIFY2(tab->loadedRuns()->isColumnPrinted(column) && tab->loadedRuns()->isColumnVisible(column),
                     qPrintable(QString::number(column)));
    }

    void cleanupTestCase()
    {
        tab.reset();
        AnalyzeWidget::desktopManagerFactory().reset();
        openedRunsManager.closeAllRuns();
        database.reset();
    }

    // Every page keeps every word inside its frame, the table fits so the
    // report has its own number of pages, and no word of the run table is
    // split over lines: the titles wrap between words, a long text is cut at
    // a word.
    void builtInReportsReadWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<QRectF>>("page1");
        QTest::addColumn<QList<QRectF>>("page2");
        QTest::addColumn<int>("pages");
        QTest::newRow("certificate") << QStringLiteral("certificate") << PopplerTools::certificateFrames(1)
                                     << PopplerTools::certificateFrames(2) << 2;
        // The sheet inside the printer's margins.
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        MySettings::instance().loadPrinterSettings(&printer);
        const QList<QRectF> printable{printableArea(printer.pageLayout())};
        QTest::newRow("graph") << QStringLiteral("graph") << printable << printable << 2;
        QTest::newRow("table") << QStringLiteral("table") << printable << printable << 1;
    }

    void builtInReportsReadWhole()
    {
        QFETCH(QString, name);
        QFETCH(QList<QRectF>, page1);
        QFETCH(QList<QRectF>, page2);
        QFETCH(int, pages);
        VARNIX_REQUIRE_POPPLER();
        QString notice;
        const QString pdf = print(name, &notice);
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(notice, QString());
        const int printed = PopplerTools::pageCount(pdf);
        QStringList outside, pageWords;
        // Kept to be looked at.
        const QString folder = TestUtil::screenshotDir();
        if (!folder.isEmpty())
            QFile::copy(pdf, QDir(folder).filePath(QStringLiteral("example-%1.pdf").arg(name)));
        for (int page = 1; page <= printed; ++page) {
            if (!folder.isEmpty())
                PopplerTools::page(pdf, page, 100)
                    .save(QDir(folder).filePath(QStringLiteral("example-%1-%2.png").arg(name).arg(page)));
            const QList<PopplerTools::Word_t> words = PopplerTools::words(pdf, page);
            for (const PopplerTools::Word_t& word : words)
                pageWords << word.text;
            outside << PopplerTools::wordsOutside(words, page, page == 1 ? page1 : page2);
        }
        const QStringList broken = brokenTexts(tableTexts(), pageWords, runNames());
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("broken: ") + broken.join(QStringLiteral(", "))));
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", "))));
        QCOMPARE(printed, pages);
    }

    // The built-in reports printed from runs unlike the example's, and on other
    // sheets: every word inside its frame (the certificate's, or the printable
    // area), no run text split or its telling part cut off, no page blank;
    // what the report does not do as asked is said above the pages. A comment
    // of 3000 words takes about as long as a short one.

    void builtInReportsFitEveryRun_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("size");      // QPageSize::PageSizeId
        QTest::addColumn<qreal>("margins"); // mm, -1 for the printer's
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("notice");
        const struct
        {
            const char* tag;
            Runs runs;
        } variants[] = {{"300 words", Words300},
                        {"3000 words", Words3000},
                        {"ideographs", Ideographs},
                        {"78 letters", SolidName},
                        {"8 runs", EightRuns}};
        for (const char* name : {"certificate", "graph", "table"})
            for (const auto& variant : variants)
                QTest::addRow("%s, %s", name, variant.tag)
                    << QString::fromLatin1(name) << false << int(QPageSize::A4) << -1.0 << int(variant.runs) << false;
        QTest::newRow("table landscape") << QStringLiteral("table") << true << int(QPageSize::A4) << -1.0
                                         << int(AsWritten) << false;
        QTest::newRow("table landscape, 3000 words")
            << QStringLiteral("table") << true << int(QPageSize::A4) << -1.0 << int(Words3000) << false;
        QTest::newRow("graph landscape, 78 letters")
            << QStringLiteral("graph") << true << int(QPageSize::A4) << -1.0 << int(SolidName) << false;
        QTest::newRow("certificate landscape")
            << QStringLiteral("certificate") << true << int(QPageSize::A4) << -1.0 << int(AsWritten) << true;
        QTest::newRow("certificate Letter")
            << QStringLiteral("certificate") << false << int(QPageSize::Letter) << -1.0 << int(AsWritten) << true;
        QTest::newRow("certificate 20 mm")
            << QStringLiteral("certificate") << false << int(QPageSize::A4) << 20.0 << int(AsWritten) << true;
    }

    void builtInReportsFitEveryRun()
    {
        QFETCH(QString, name);
        QFETCH(bool, landscape);
        QFETCH(int, size);
        QFETCH(qreal, margins);
        QFETCH(int, runs);
        QFETCH(bool, notice);
        VARNIX_REQUIRE_POPPLER();
        const SetUp_t setUp{QPageSize::PageSizeId(size), margins};
        QElapsedTimer clock;
        qint64 shortMs = 0;
        if (runs == Words3000) {
            clock.start();
            QVERIFY(!print(name, nullptr, landscape, nullptr, setUp).isEmpty());
            shortMs = clock.elapsed();
        }

        LoadedRunListModel* model = tab->loadedRuns();
        // The texts to put back and the runs to close after the row.
        struct Kept_t
        {
            RunData* run;
            RunListFieldId field;
            QString text;
        };
        QList<Kept_t> kept;
        QStringList added;
        const auto restore = qScopeGuard([&] {
            for (const QString& path : std::as_const(added))
                model->closeRun(path);
            for (const Kept_t& k : std::as_const(kept))
                k.run->setRunInfo(k.field, k.text);
        });
        const auto setText = [&](int row, RunListFieldId field, const QString& text) {
            RunData* run = model->runAt(row);
            kept.append({run, field, run->getRunInfo(field).toString()});
            QCOMPARE(run->setRunInfo(field, text), 0);
        };
        if (runs == Words300 || runs == Words3000) {
            const QStringList vocabulary{"Full-load", "run",      "on",      "the",      "second", "gear",
                                         "with",      "new",      "exhaust", "manifold", "and",    "intercooler,",
                                         "boost",     "pressure", "rising",  "smoothly."};
            QStringList words;
            for (int i = 0; i < (runs == Words300 ? 300 : 3000); ++i)
                words << vocabulary.at((i * 7) % vocabulary.size());
            for (int row = 0; row < model->rowCount(); ++row)
                setText(row, RunField_comment, words.join(QLatin1Char(' ')));
        } else if (runs == Ideographs) {
            for (int row = 0; row < model->rowCount(); ++row)
                setText(row, RunField_comment,
                        QStringLiteral("全負荷で二速のプルを旧排気系で測定しました。ブースト圧は滑らかに上昇し、"
                                       "次は新しい排気系とインタークーラーで測定します。"));
        } else if (runs == SolidName) {
            setText(0, RunField_name, QStringLiteral("Examplepull") + QString(67, QLatin1Char('x')));
        } else if (runs == EightRuns) {
            const QList<ExampleRunWriter::ExampleRun_t>& examples = ExampleRunWriter::defaultRuns();
            for (int i = 3; i < 8; ++i) {
                const QString path = runDir.filePath(QStringLiteral("more_%1.h5").arg(i));
                const qint64 created = 1700000000000LL + i * 60000LL;
                const ExampleRunWriter::ExampleRun_t& example = examples.at(i % examples.size());
                QVERIFY(RecalcRunWriter::write(path, ExampleRunWriter::spec(example, created)));
                QVERIFY(model->loadRun(path, true));
                added << path;
                model->runAt(model->rowCount() - 1)
                    ->setRunInfo(RunField_name, QStringLiteral("Example pull %1").arg(i + 1));
            }
            QCOMPARE(model->rowCount(), 8);
        }

        QString said;
        QPageLayout printed;
        clock.start();
        const QString pdf = print(name, &said, landscape, nullptr, setUp, &printed);
        const qint64 fillMs = clock.elapsed();
        QVERIFY(!pdf.isEmpty());
        const QString folder = TestUtil::screenshotDir();
        const QString tag
            = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
        if (!folder.isEmpty())
            QFile::copy(pdf, QDir(folder).filePath(QStringLiteral("fit-%1.pdf").arg(tag)));
        if (notice)
            QVERIFY2(said.contains(QStringLiteral("A4 portrait")), qPrintable(said));
        else
            QVERIFY2(said.isEmpty(), qPrintable(said));

        const bool certificate = name == QLatin1String("certificate");
        QList<QRectF> page1, page2;
        if (certificate) {
            // Its frames are drawn for A4 portrait.
            QVERIFY(printed.pageSize().isEquivalentTo(QPageSize(QPageSize::A4)));
            QCOMPARE(printed.orientation(), QPageLayout::Portrait);
            page1 = PopplerTools::certificateFrames(1);
            page2 = PopplerTools::certificateFrames(2);
        } else {
            page1 = page2 = {printableArea(printed)};
        }
        const int pages = PopplerTools::pageCount(pdf);
        QVERIFY(pages >= 1);
        if (certificate)
            QCOMPARE(pages, 2);
        QStringList outside, pageWords, blank;
        for (int page = 1; page <= pages; ++page) {
            const QImage picture = PopplerTools::page(pdf, page, 20);
            if (!folder.isEmpty())
                PopplerTools::page(pdf, page, 60)
                    .save(QDir(folder).filePath(QStringLiteral("fit-%1-%2.png").arg(tag).arg(page)));
            if (PopplerTools::isBlank(picture))
                blank << QString::number(page);
            const QList<PopplerTools::Word_t> words = PopplerTools::words(pdf, page);
            pageWords << joinedWords(words);
            outside << PopplerTools::wordsOutside(words, page, page == 1 ? page1 : page2);
        }
        QVERIFY2(blank.isEmpty(), qPrintable(QStringLiteral("blank pages: ") + blank.join(QStringLiteral(", "))));
        QStringList texts = tableTexts();
        if (runs == Ideographs && QFontDatabase::families(QFontDatabase::Japanese).isEmpty()) {
            // Without a font for them they print as boxes the reader cannot
            // give back; the frames above still hold them. scripts/install-deps.sh
            // installs one, so under CI its absence is a fault.
            if (TestUtil::missingToolFails())
                QFAIL("no Japanese font (fonts-wqy-microhei): ideographs print as boxes");
            qInfo("no Japanese font: the ideographs' breaks are not read back");
            texts.removeIf([](const QString& text) { return text.contains(QChar(0x3002)); });
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.mid(0, 20).join(QStringLiteral(", "))));
        const QStringList broken = brokenTexts(texts, pageWords, runNames());
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("broken: ") + broken.join(QStringLiteral(", "))));
        if (runs == Words3000)
            qInfo("filled in %lld ms, with the short comment in %lld ms", fillMs, shortMs);
        if (runs == Words3000)
            QVERIFY2(fillMs <= 2 * shortMs + TestUtil::hangBoundMs(2000),
                     qPrintable(QStringLiteral("%1 ms against %2 ms").arg(fillMs).arg(shortMs)));
    }

    // The graph and the table report keep the margins of the page set-up on
    // every sheet: their content (the logo at the top left corner, drawn to
    // its edges, and the first line) starts at the left and top margins, no
    // word and no ink (graphs, table rules) stands past any margin, no page
    // is blank, and the saved picture (the sheet from its top left corner)
    // has its content where the page has it. A graph in a user template
    // beside the result table keeps to the sheet too, or the notice names it;
    // so does the picture of a plain <img> tag, alone or in a cell, the
    // notice naming one shrunk below half its size.
    void reportsKeepTheSetMargins_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size"); // QPageSize::PageSizeId
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<qreal>("margins");     // mm
        QTest::addColumn<QList<int>>("hidden"); // run table columns left out
        QTest::addColumn<QString>("told");      // what the notice names; empty: no notice
        QTest::addColumn<bool>("orFits");       // no notice at all will do, as what it would name fits
        QTest::addColumn<QString>("body");      // of a user template; empty: the built-in `name`
        const struct
        {
            const char* tag;
            QPageSize::PageSizeId size;
            bool landscape;
        } sheets[] = {
            {"A4", QPageSize::A4, false}, {"Letter", QPageSize::Letter, false}, {"A4 landscape", QPageSize::A4, true}};
        for (const char* name : {"graph", "table"})
            for (const auto& sheet : sheets)
                for (qreal margins : {7.0, 20.0}) {
                    // With the graphs' axis columns every column needs more
                    // than the 170 mm between these margins even in 5 pt (the
                    // preview says so, tableTooWideIsNoticed): the timestamps
                    // stay out, as the README advises.
                    const bool crowded = QByteArray(name) == "graph" && sheet.size == QPageSize::A4 && !sheet.landscape
                        && margins > 10;
                    QTest::addRow("%s, %s, %g mm", name, sheet.tag, margins)
                        << QString::fromLatin1(name) << int(sheet.size) << sheet.landscape << margins
                        << (crowded ? QList<int>{int(LoadedRunListField::Created)} : QList<int>{}) << QString() << false
                        << QString();
                }
        // Every column: the notice says the run table does not fit, and still none stands in the margin.
        QTest::newRow("graph, A4, 20 mm, every column")
            << QStringLiteral("graph") << int(QPageSize::A4) << false << 20.0 << QList<int>{}
            << QStringLiteral("run table") << false << QString();
        for (const auto& sheet : sheets)
            QTest::addRow("graph beside the result table, %s, 20 mm", sheet.tag)
                << QStringLiteral("beside") << int(sheet.size) << sheet.landscape << 20.0 << QList<int>{}
                << QStringLiteral("${main_graph 190,100 120}") << true
                << QStringLiteral("<table><tr><td>${result_table}</td>"
                                  "<td>${main_graph 190,100 120}</td></tr></table>");
        // Plain tags of a picture of 3000 x 2000 pixels (794 mm wide as the
        // file has it): alone, 2000 pixels wide by its attribute, beside the
        // result table, and at a width that fits the page alone but not there.
        const QString big = QStringLiteral("<img src=\"big.png\">");
        const QString wide = QStringLiteral("<img src=\"big.png\" width=\"2000\">");
        const QString beside = QStringLiteral("<table><tr><td>${result_table}</td><td>%1</td></tr></table>");
        const QString fitting = QStringLiteral("<img src=\"big.png\" width=\"560\">");
        for (const auto& sheet : sheets) {
            QTest::addRow("picture, %s, 20 mm", sheet.tag)
                << QStringLiteral("picture") << int(sheet.size) << sheet.landscape << 20.0 << QList<int>{} << big
                << false << QStringLiteral("<p>Above</p>%1<p>Below</p>").arg(big);
            QTest::addRow("picture by its width, %s, 20 mm", sheet.tag)
                << QStringLiteral("wide") << int(sheet.size) << sheet.landscape << 20.0 << QList<int>{} << wide << false
                << wide;
            QTest::addRow("picture beside the result table, %s, 20 mm", sheet.tag)
                << QStringLiteral("picturebeside") << int(sheet.size) << sheet.landscape << 20.0 << QList<int>{} << big
                << false << beside.arg(big);
        }
        // A run table inside three bordered tables, each with its padding,
        // spacing and margin; and run tables that cross a page break, one a
        // page below a paragraph set lower by 8 pixels each time over the
        // last 160 pixels of the page, so that each row of them, the second
        // too, straddles the break in one of them whatever the type measures.
        const QString bordered = QStringLiteral(
            "<table border='3' cellpadding='6' cellspacing='4' style='margin: 8px'><tr><td>%1</td></tr></table>");
        for (const auto& sheet : sheets) {
            if (sheet.landscape)
                continue;
            for (qreal margins : {7.0, 20.0}) {
                QTest::addRow("run table nested 3 deep, %s, %g mm", sheet.tag, margins)
                    << QStringLiteral("nested") << int(sheet.size) << false << margins << QList<int>{}
                    << QStringLiteral("run table") << true
                    << bordered.arg(bordered.arg(bordered.arg(QStringLiteral("${run_table}"))));
                const qreal printable
                    = (QPageSize(sheet.size).size(QPageSize::Millimeter).height() - 2 * margins) * 96 / 25.4;
                QStringList across;
                // Below a line and three more set lower by a third each
                // (a length may take only half the page), each line some 16
                // pixels high.
                for (int lower = 160; lower >= 0; lower -= 8)
                    across << QStringLiteral("<p style='margin: 0'>Fill</p>")
                            + QStringLiteral("<p style='margin: 0; margin-top: %1px'>Fill</p>")
                                  .arg((int(printable) - 64 - lower) / 3)
                                  .repeated(3)
                            + QStringLiteral("${run_table}");
                QTest::addRow("run table across a page break, %s, %g mm", sheet.tag, margins)
                    << QStringLiteral("across") << int(sheet.size) << false << margins << QList<int>{}
                    << QStringLiteral("run table") << true << across.join(QStringLiteral("${page_break}"));
            }
        }
        QTest::newRow("picture that fits the page beside the result table, A4, 20 mm")
            << QStringLiteral("fitting") << int(QPageSize::A4) << false << 20.0 << QList<int>{} << fitting << true
            << beside.arg(fitting);
    }

    void reportsKeepTheSetMargins()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(bool, landscape);
        QFETCH(qreal, margins);
        QFETCH(QList<int>, hidden);
        QFETCH(QString, told);
        QFETCH(bool, orFits);
        QFETCH(QString, body);
        VARNIX_REQUIRE_POPPLER();
        const bool userTemplate = !body.isEmpty();
        // The built-in templates come with the report folder, before any of the user's.
        QVERIFY(ReportEditor().templateNames().contains(QStringLiteral("graph")));
        if (userTemplate)
            QVERIFY(writeTemplate(name, body));
        // Beside the templates, where the tags' relative names lead.
        const QString bigPicture = MySettings::instance().settingsDir.filePath(QStringLiteral("report/big.png"));
        if (body.contains(QLatin1String("big.png")) && !QFileInfo::exists(bigPicture)) {
            QImage big(3000, 2000, QImage::Format_RGB32);
            big.fill(QColor(40, 90, 160));
            QVERIFY(big.save(bigPicture));
        }
        LoadedRunListModel* model = tab->loadedRuns();
        for (int column : std::as_const(hidden))
            model->togglePrintColumn(column);
        const auto restore = qScopeGuard([&] {
            for (int column : std::as_const(hidden))
                model->togglePrintColumn(column);
        });
        constexpr int dpi = 100;
        QImage picture;
        QString notice;
        QPageLayout printed;
        const QString pdf = print(name, &notice, landscape, nullptr, {QPageSize::PageSizeId(size), margins}, &printed,
                                  nullptr, [&picture](PrintDialog& dialog) { picture = dialog.renderToImage(dpi); });
        QVERIFY(!pdf.isEmpty());
        const QString tag
            = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
        // Kept to be looked at.
        const QString folder = TestUtil::screenshotDir();
        if (!folder.isEmpty()) {
            QFile::copy(pdf, QDir(folder).filePath(QStringLiteral("margins-%1.pdf").arg(tag)));
            picture.save(QDir(folder).filePath(QStringLiteral("margins-%1.png").arg(tag)));
        }
        // Its tables fit between the margins, and so do its graphs.
        if (told.isEmpty())
            QCOMPARE(notice, QString());
        else if (!notice.isEmpty() || !orFits)
            QVERIFY2(notice.contains(told), qPrintable(notice));
        const QRectF printable = printableArea(printed);
        qreal top = printable.bottom();
        QStringList outside, blank, inked;
        const int pages = PopplerTools::pageCount(pdf);
        QVERIFY(pages >= 1);
        constexpr qreal mm = 72 / 25.4;
        // Anti-aliasing spreads an edge over a pixel: ink may reach this far past a margin.
        constexpr qreal inkTolerance = 0.3;
        const QRectF sheet = printed.fullRect(QPageLayout::Millimeter);
        const QRectF inside = sheet.marginsRemoved(printed.margins(QPageLayout::Millimeter))
                                  .adjusted(-inkTolerance, -inkTolerance, inkTolerance, inkTolerance);
        for (int page = 1; page <= pages; ++page) {
            const QList<PopplerTools::Word_t> words = PopplerTools::words(pdf, page);
            for (const PopplerTools::Word_t& word : words)
                if (page == 1)
                    top = std::min(top, word.box.top());
            outside << PopplerTools::wordsOutside(words, page, {printable});
            const QImage image = PopplerTools::page(pdf, page, dpi);
            if (!folder.isEmpty())
                image.save(QDir(folder).filePath(QStringLiteral("margins-%1-%2.png").arg(tag).arg(page)));
            if (PopplerTools::isBlank(image)) {
                blank << QString::number(page);
                continue;
            }
            // Each pixel whole: its far side is where the ink may end.
            const QRect ink = inkedArea(image);
            const QRectF reached(ink.left() * 25.4 / dpi, ink.top() * 25.4 / dpi, ink.width() * 25.4 / dpi,
                                 ink.height() * 25.4 / dpi);
            if (!inside.contains(reached))
                inked << QStringLiteral("page %1: ink %2 mm from the left, %3 from the top, %4 from the right, %5 "
                                        "from the bottom edge")
                             .arg(page)
                             .arg(reached.left(), 0, 'f', 2)
                             .arg(reached.top(), 0, 'f', 2)
                             .arg(sheet.width() - reached.right(), 0, 'f', 2)
                             .arg(sheet.height() - reached.bottom(), 0, 'f', 2);
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.mid(0, 10).join(QStringLiteral(", "))));
        QVERIFY2(inked.isEmpty(), qPrintable(inked.join(QStringLiteral("; "))));
        QVERIFY2(blank.isEmpty(), qPrintable(QStringLiteral("blank pages: ") + blank.join(QStringLiteral(", "))));
        // No row of a run table torn over two pages: the title words of its
        // header, and the date and time of each run's creation (one over the
        // other in portrait) stand on the same page, where the table shows them.
        QStringList times;
        QString date;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QDateTime created = QDateTime::fromMSecsSinceEpoch(
                model->runAt(row)->getRunInfo(RunField_creationTimestamp).toLongLong());
            times << created.toString(QStringLiteral("hh:mm:ss"));
            date = created.toString(QStringLiteral("yyyy-MM-dd"));
        }
        const QStringList pairs[] = {{QStringLiteral("Loss"), QStringLiteral("Created")}, {date, times.join(' ')}};
        QList<QList<int>> counted(pages); // of each page, for each pair its first and its second word
        QList<int> total(4, 0);
        for (int page = 1; page <= pages; ++page) {
            QHash<QString, int> count;
            for (const PopplerTools::Word_t& word : PopplerTools::words(pdf, page))
                ++count[word.text];
            for (const QStringList& pair : pairs)
                for (const QString& words : pair) {
                    int n = 0;
                    for (const QString& word : words.split(QLatin1Char(' ')))
                        n += count.value(word);
                    counted[page - 1].append(n);
                }
            for (int i = 0; i < 4; ++i)
                total[i] += counted.at(page - 1).at(i);
        }
        QStringList torn;
        for (int page = 1; page <= pages; ++page)
            for (int pair = 0; pair < 2; ++pair) {
                const int first = counted.at(page - 1).at(2 * pair), second = counted.at(page - 1).at(2 * pair + 1);
                if (total.at(2 * pair) > 0 && total.at(2 * pair + 1) > 0 && first != second)
                    torn << QStringLiteral("page %1: %2 × %3, %4 × %5")
                                .arg(page)
                                .arg(first)
                                .arg(pairs[pair].first())
                                .arg(second)
                                .arg(pairs[pair].last());
            }
        if (!notice.contains(QLatin1String("Split over pages")))
            QVERIFY2(torn.isEmpty(), qPrintable(torn.join(QStringLiteral("; "))));
        if (userTemplate)
            return;
        QVERIFY2(std::abs(top / mm - margins) <= 0.5, qPrintable(QStringLiteral("first line at %1 mm").arg(top / mm)));
        // The first inked pixel lies within half a millimetre and a pixel of
        // the margin, on the page and in the picture.
        const auto startsAtMargins = [&](const QImage& image) {
            const QRect ink = inkedArea(image);
            const qreal tolerance = 0.5 + 25.4 / dpi;
            return std::abs(ink.left() * 25.4 / dpi - margins) <= tolerance
                    && std::abs(ink.top() * 25.4 / dpi - margins) <= tolerance
                ? QString()
                : QStringLiteral("(%1, %2) mm").arg(ink.left() * 25.4 / dpi).arg(ink.top() * 25.4 / dpi);
        };
        const QString onPage = startsAtMargins(PopplerTools::page(pdf, 1, dpi));
        QVERIFY2(onPage.isEmpty(), qPrintable(QStringLiteral("page starts at ") + onPage));
        const QString inPicture = startsAtMargins(picture);
        QVERIFY2(inPicture.isEmpty(), qPrintable(QStringLiteral("picture starts at ") + inPicture));
        // As wide as the sheet, its content within the right margin as on the page.
        const int sheetPixels = qRound(sheet.width() * dpi / 25.4);
        QVERIFY2(
            std::abs(picture.width() - sheetPixels) <= 1,
            qPrintable(QStringLiteral("picture %1 pixels wide, the sheet %2").arg(picture.width()).arg(sheetPixels)));
        const qreal pictureRight = (inkedArea(picture).right() + 1) * 25.4 / dpi;
        QVERIFY2(pictureRight <= inside.right(),
                 qPrintable(QStringLiteral("picture ink %1 mm from the right edge").arg(sheet.width() - pictureRight)));
    }

    // Run names and comments of 0.9 MB (Latin and Arabic letters in turn, no
    // blank: within the field's cap of 1 MiB, and the costliest text to shape),
    // or three names sharing such a prefix and differing only at their end,
    // print as quickly as short ones: what no cell can show is never measured.
    void longRunTextsPrintQuickly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sharedPrefix");
        for (const char* name : {"certificate", "graph", "table"}) {
            QTest::addRow("%s, every name and comment", name) << QString::fromLatin1(name) << false;
            QTest::addRow("%s, three names, one prefix", name) << QString::fromLatin1(name) << true;
        }
    }

    void longRunTextsPrintQuickly()
    {
        QFETCH(QString, name);
        QFETCH(bool, sharedPrefix);
        LoadedRunListModel* model = tab->loadedRuns();
        // The same report with the runs' own texts, on the same machine at the same time.
        // The characters the document lays out, whatever the machine.
        int shortCharacters = 0, longCharacters = 0;
        const auto characters
            = [](int* count) { return [count](PrintDialog& dialog) { *count = dialog.document()->characterCount(); }; };
        qint64 shortMs = TestUtil::threadCpuMs();
        QVERIFY(!print(name, nullptr, false, nullptr, {}, nullptr, nullptr, characters(&shortCharacters)).isEmpty());
        shortMs = TestUtil::threadCpuMs() - shortMs;
        QList<std::pair<RunListFieldId, QString>> kept;
        const auto restore = qScopeGuard([&] {
            for (int row = 0; row < model->rowCount() && row < kept.size() / 2; ++row)
                for (int i = 0; i < 2; ++i)
                    model->runAt(row)->setRunInfo(kept.at(2 * row + i).first, kept.at(2 * row + i).second);
        });
        // 'a' and U+0628 take three bytes of UTF-8.
        QString mixed;
        for (int i = 0; i < 300000; ++i)
            mixed += QStringLiteral("a\u0628");
        QVERIFY(mixed.toUtf8().size() >= 900000 && mixed.toUtf8().size() < (1 << 20));
        for (int row = 0; row < model->rowCount(); ++row) {
            RunData* run = model->runAt(row);
            for (RunListFieldId field : {RunField_name, RunField_comment})
                kept.append({field, run->getRunInfo(field).toString()});
            if (sharedPrefix) {
                QCOMPARE(run->setRunInfo(RunField_name, mixed.left(mixed.size() - 2) + QString::number(row)), 0);
            } else {
                QCOMPARE(run->setRunInfo(RunField_name, QString::number(row) + mixed), 0);
                QCOMPARE(run->setRunInfo(RunField_comment, mixed + QString::number(row)), 0);
            }
        }
        const qint64 cpuBefore = TestUtil::threadCpuMs();
        const QString pdf = print(name, nullptr, false, nullptr, {}, nullptr, nullptr, characters(&longCharacters));
        const qint64 fillMs = TestUtil::threadCpuMs() - cpuBefore;
        QVERIFY(!pdf.isEmpty());
        qInfo("filled in %lld ms of its thread, %d characters laid out; with the runs' own texts in %lld ms, %d "
              "characters",
              fillMs, longCharacters, shortMs, shortCharacters);
        // Each text is cut to what its cells can show before anything
        // measures or lays it out: at most a few lines of the widest sheet
        // in each place a report shows it, not the 600 000 characters it has.
        const qsizetype showable = ShowableText::pageLineLength();
        QVERIFY2(longCharacters < shortCharacters + 2 * model->rowCount() * 8 * showable,
                 qPrintable(QStringLiteral("%1 characters against %2").arg(longCharacters).arg(shortCharacters)));
        // Only against a hang: the table report took 53 s in the sanitized
        // build, and up to 2 s here on two busy cores.
        QVERIFY2(fillMs < TestUtil::hangBoundMs(60000), qPrintable(QStringLiteral("%1 ms").arg(fillMs)));
        QVERIFY(QFileInfo(pdf).size() > 0);
    }

    // Four page-wide graphs at 600 dpi, 30 million pixels each, print the
    // first whole; the others come out at a lower resolution or not at all,
    // and the notice names them. The pictures stay within the budget.
    void pageWideGraphsShareTheBudget()
    {
        QString body;
        QStringList commands;
        for (int i = 0; i < 4; ++i) {
            const QString command = QStringLiteral("${%1 190,%2 600 0}")
                                        .arg(i % 2 ? QStringLiteral("user_graph") : QStringLiteral("main_graph"))
                                        .arg(280 - i);
            body += command + QStringLiteral("${page_break}");
            commands << command;
        }
        QVERIFY(writeTemplate(QStringLiteral("fourgraphs"), body));
        QString notice;
        QList<QImage> pictures;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!print(QStringLiteral("fourgraphs"), &notice, false, &pictures).isEmpty());
        qInfo("filled in %lld ms; %s", clock.elapsed(), qPrintable(notice));
        qint64 pixels = 0;
        QList<int> wholeOnes;
        for (const QImage& picture : std::as_const(pictures)) {
            pixels += qint64(picture.width()) * picture.height();
            for (int i = 0; i < 4; ++i)
                if (picture.size() == PrintDialog::pixelSize(QSize(190, 280 - i), 600))
                    wholeOnes << i;
        }
        QCOMPARE(wholeOnes, QList<int>({0}));
        QVERIFY(pictures.size() >= 2);
        QVERIFY2(pixels <= PrintDialog::picturePixelBudget, qPrintable(QString::number(pixels)));
        // The second is printed smaller, the others left out; each named.
        for (int i = 0; i < 4; ++i)
            QVERIFY2(notice.contains(commands.at(i)) == (i >= 1), qPrintable(notice));
    }

    // The certificate printed on A4 portrait in place of a landscape set-up
    // keeps saying so on every later paint of the same preview, and the set-up
    // the user asked for is what the preview gives back to be stored. The
    // preview's page set-up shows that set-up (the one the notice names), not
    // the sheet the template prints on; accepted, it stays the one asked for,
    // and the certificate still prints on A4 portrait, saying so.
    void askedPageSetUpStays()
    {
        ReportEditor editor;
        editor.setAnalyzeTab(tab.get());
        editor.setCurrentTemplate(QStringLiteral("certificate"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        MySettings::instance().loadPrinterSettings(&printer);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFileName(runDir.filePath(QStringLiteral("asked.pdf")));
        const QPageLayout asked = printer.pageLayout();
        PrintDialog dialog(&printer);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, &editor, &ReportEditor::slot_fillPrinterDialog);
        for (int paint = 0; paint < 2; ++paint) {
            emit dialog.paintRequested(&printer);
            QVERIFY2(dialog.notice().contains(QStringLiteral("A4 portrait")), qPrintable(dialog.notice()));
            QVERIFY(printer.pageLayout().pageSize().isEquivalentTo(QPageSize(QPageSize::A4)));
            QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
            QVERIFY(dialog.requestedPageLayout(printer.pageLayout()).isEquivalentTo(asked));
        }
        QVERIFY2(dialog.notice().contains(TemplatePageSetUp::describe(asked)), qPrintable(dialog.notice()));
        QAction* setUp = nullptr;
        for (QAction* action : dialog.findChildren<QAction*>())
            if (action->text() == QPrintPreviewDialog::tr("Page setup"))
                setUp = action;
        QVERIFY(setUp);
        QPageLayout shown;
        ModalAnswerer answerer({[&shown](QWidget* opened) {
            if (auto* pageSetUp = qobject_cast<QPageSetupDialog*>(opened))
                shown = pageSetUp->printer()->pageLayout();
            QMetaObject::invokeMethod(opened, "accept", Qt::QueuedConnection);
        }});
        setUp->trigger();
        QCOMPARE(answerer.pending(), 0);
        QVERIFY2(shown.isEquivalentTo(asked), qPrintable(TemplatePageSetUp::describe(shown)));
        // Painted anew on the template's sheet, the notice naming the set-up accepted.
        const QPageLayout accepted = dialog.requestedPageLayout(printer.pageLayout());
        QVERIFY(accepted.pageSize().isEquivalentTo(QPageSize(QPageSize::Letter)));
        QCOMPARE(accepted.orientation(), QPageLayout::Landscape);
        QVERIFY2(dialog.notice().contains(TemplatePageSetUp::describe(accepted)), qPrintable(dialog.notice()));
        QVERIFY(printer.pageLayout().pageSize().isEquivalentTo(QPageSize(QPageSize::A4)));
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
        // A set-up the user chooses in the preview is taken as asked.
        printer.setPageOrientation(QPageLayout::Landscape);
        QCOMPARE(dialog.requestedPageLayout(printer.pageLayout()).orientation(), QPageLayout::Landscape);
        QVERIFY(!dialog.requestedPageLayout(printer.pageLayout()).isEquivalentTo(accepted));
    }

    // Every graph of a built-in report is printed whole: its axis titles and
    // tick labels stay inside the picture's own box, so none is cut at an edge
    // or lies under what follows the picture.
    void graphsPrintWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QList<QSize>>("graphs"); // millimetres at 120 dpi, as the templates ask
        QTest::newRow("graph") << QStringLiteral("graph") << false << QList<QSize>{{190, 100}, {190, 200}};
        QTest::newRow("graph landscape") << QStringLiteral("graph") << true << QList<QSize>{{277, 110}, {277, 180}};
        QTest::newRow("certificate") << QStringLiteral("certificate") << false << QList<QSize>{{160, 100}, {160, 100}};
    }

    void graphsPrintWhole()
    {
        QFETCH(QString, name);
        QFETCH(bool, landscape);
        QFETCH(QList<QSize>, graphs);
        QList<QImage> pictures;
        const QString pdf = print(name, nullptr, landscape, &pictures);
        QVERIFY(!pdf.isEmpty());
        // Kept to be looked at (the portrait ones are kept above).
        const QString folder = TestUtil::screenshotDir();
        if (landscape && !folder.isEmpty())
            QFile::copy(pdf, QDir(folder).filePath(QStringLiteral("example-%1-landscape.pdf").arg(name)));
        const int dpi = 120;
        const int k = PrintDialog::oversampling(dpi);
        QList<QSize> pixels;
        for (const QSize& size : std::as_const(graphs))
            pixels << PrintDialog::pixelSize(size, dpi) * k;
        int found = 0;
        for (const QImage& picture : std::as_const(pictures)) {
            if (!pixels.contains(picture.size()))
                continue;
            ++found;
            // Three pixels of the layout, inside the five the plot keeps clear
            // around its axes.
            const QStringList edges = edgesReached(picture, 3 * k);
            QVERIFY2(edges.isEmpty(),
                     qPrintable(QStringLiteral("graph %1 x %2 reaches its edges: %3")
                                    .arg(picture.width())
                                    .arg(picture.height())
                                    .arg(edges.join(QStringLiteral(", ")))));
        }
        QCOMPARE(found, graphs.size());
    }

    // A run table placed where its columns cannot fit even in the smallest type
    // keeps the words of the columns it prints whole (those it leaves out the
    // notice names), a result table whose single run is wider than its
    // place is printed whole, and the preview says so above its pages (naming
    // the result table); one that fits says nothing, and a result table then
    // keeps every word on the sheet.
    void tableTooWideIsNoticed_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("tooWide");
        for (const char* command : {"run_table", "result_table"}) {
            QTest::addRow("%s across the page", command) << QString::fromLatin1(command) << false;
            QTest::addRow("%s in a narrow cell", command) << QString::fromLatin1(command) << true;
        }
    }

    void tableTooWideIsNoticed()
    {
        QFETCH(QString, command);
        QFETCH(bool, tooWide);
        VARNIX_REQUIRE_POPPLER();
        const QString placed = QStringLiteral("${%1}").arg(command);
        QVERIFY(writeTemplate(QStringLiteral("placed"),
                              tooWide ? QStringLiteral("<table width='200'><tr><td>%1</td></tr></table>").arg(placed)
                                      : placed));
        QString notice;
        bool above = false;
        QPageLayout printed;
        const QString pdf = print(QStringLiteral("placed"), &notice, false, nullptr, {}, &printed, &above);
        QVERIFY(!pdf.isEmpty());
        // Kept to be looked at.
        const QString tag
            = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
        if (const QString folder = TestUtil::screenshotDir(); !folder.isEmpty())
            PopplerTools::page(pdf, 1, 60).save(QDir(folder).filePath(QStringLiteral("placed-%1.png").arg(tag)));
        QCOMPARE(!notice.isEmpty(), tooWide);
        // Where the user looks first.
        QCOMPARE(above, tooWide);
        const bool runTable = command == QLatin1String("run_table");
        if (tooWide && !runTable)
            QVERIFY2(notice.contains(QStringLiteral("result table with print id 0")), qPrintable(notice));
        const QList<QRectF> printable{printableArea(printed)};
        QStringList pageWords, outside;
        for (int page = 1; page <= PopplerTools::pageCount(pdf); ++page) {
            const QList<PopplerTools::Word_t> words = PopplerTools::words(pdf, page);
            for (const PopplerTools::Word_t& word : words)
                pageWords << word.text;
            outside << PopplerTools::wordsOutside(words, page, printable);
        }
        if (runTable) {
            // Less the columns the notice says it leaves out.
            static const QRegularExpression without(
                QStringLiteral("Printed without the columns (.*), as no more fits"));
            const QStringList leftOut
                = without.match(notice).captured(1).split(QStringLiteral(", "), Qt::SkipEmptyParts);
            const QStringList broken = brokenTexts(tableTexts(leftOut), pageWords);
            QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("broken: ") + broken.join(QStringLiteral(", "))));
            return;
        }
        QVERIFY(!pageWords.isEmpty());
        // Kept whole, a table whose single run is too wide may run past the sheet.
        if (!tooWide)
            QVERIFY2(outside.isEmpty(), qPrintable(outside.mid(0, 20).join(QStringLiteral(", "))));
    }

    // Cells and tables a user template asks to be far wider than the page are
    // brought within the printable width, the sum across a row as well as
    // each one: every cell's text is on the sheet, and no word or ink stands
    // past a margin. A row that cannot be made narrow enough (1400 cells of a
    // digit each) prints what fits, and the notice names the table and the
    // columns cut.
    void wideCellsStayOnTheSheet_data()
    {
        QTest::addColumn<int>("size");      // QPageSize::PageSizeId
        QTest::addColumn<qreal>("margins"); // mm
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("texts"); // the cells' texts, one character each
        QTest::addColumn<bool>("fits");
        const auto cells = [](int count, const QString& attributes, QString* texts) {
            QString row;
            for (int i = 0; i < count; ++i) {
                const QChar digit(u'0' + i % 10);
                row += QStringLiteral("<td %1>%2</td>").arg(attributes, digit);
                texts->append(digit);
            }
            return row;
        };
        struct Variant_t
        {
            const char* tag;
            QString body;
            QString texts;
            bool fits;
        };
        QList<Variant_t> variants;
        {
            Variant_t v{"50 cells of width 1000000", {}, {}, true};
            v.body = QStringLiteral("<table border=1><tr>%1</tr></table>")
                         .arg(cells(50, QStringLiteral("width=1000000"), &v.texts));
            variants.append(v);
        }
        {
            Variant_t v{"1400 cells of width 1000000", {}, {}, false};
            v.body = QStringLiteral("<table border=1><tr>%1</tr></table>")
                         .arg(cells(1400, QStringLiteral("width=1000000"), &v.texts));
            variants.append(v);
        }
        {
            // Percentages of 60 each beside fixed widths, in a table of 1000 %.
            Variant_t v{"percent widths past 100 %", {}, {}, true};
            const QString percent = cells(10, QStringLiteral("width=60%"), &v.texts);
            v.body = QStringLiteral("<table border=1 width=1000%><tr>%1%2</tr></table>")
                         .arg(percent, cells(10, QStringLiteral("width=5000"), &v.texts));
            variants.append(v);
        }
        {
            Variant_t v{"nested table of wide cells", {}, QStringLiteral("ab"), true};
            v.body = QStringLiteral("<table border=1 cellpadding=4><tr><td>a</td><td><table border=1><tr>%1</tr>"
                                    "</table></td><td>b</td></tr></table>")
                         .arg(cells(30, QStringLiteral("width=1000000"), &v.texts));
            variants.append(v);
        }
        {
            Variant_t v{"table of width 5000", {}, {}, true};
            v.body
                = QStringLiteral("<table border=1 width=5000><tr>%1</tr></table>").arg(cells(10, QString(), &v.texts));
            variants.append(v);
        }
        const struct
        {
            const char* tag;
            QPageSize::PageSizeId size;
        } sheets[] = {{"A4", QPageSize::A4}, {"Letter", QPageSize::Letter}};
        for (const Variant_t& v : std::as_const(variants))
            for (const auto& sheet : sheets)
                for (qreal margins : {7.0, 20.0})
                    QTest::addRow("%s, %s, %g mm", v.tag, sheet.tag, margins)
                        << int(sheet.size) << margins << v.body << v.texts << v.fits;
    }

    void wideCellsStayOnTheSheet()
    {
        QFETCH(int, size);
        QFETCH(qreal, margins);
        QFETCH(QString, body);
        QFETCH(QString, texts);
        QFETCH(bool, fits);
        VARNIX_REQUIRE_POPPLER();
        QVERIFY(writeTemplate(QStringLiteral("cells"), body));
        QString notice;
        QPageLayout printed;
        const QString pdf
            = print(QStringLiteral("cells"), &notice, false, nullptr, {QPageSize::PageSizeId(size), margins}, &printed);
        QVERIFY(!pdf.isEmpty());
        const int pages = PopplerTools::pageCount(pdf);
        QVERIFY(pages >= 1);
        QString printedText = PopplerTools::text(pdf);
        printedText.remove(QRegularExpression(QStringLiteral("\\s")));
        if (!fits) {
            // What fits is printed, from the first cell on, and the notice says what is cut.
            QVERIFY2(printedText.startsWith(texts.left(20)), qPrintable(printedText.left(80)));
            QVERIFY2(notice.contains(QStringLiteral("1400 columns")) && notice.contains(QStringLiteral("right margin")),
                     qPrintable(notice));
            return;
        }
        QVERIFY2(!notice.contains(QStringLiteral("right margin")), qPrintable(notice));
        // Each cell's text once, wherever the reader puts it in its lines.
        std::sort(printedText.begin(), printedText.end());
        std::sort(texts.begin(), texts.end());
        QCOMPARE(printedText, texts);
        const QRectF printable = printableArea(printed);
        constexpr int dpi = 100;
        // Anti-aliasing spreads an edge over a pixel: ink may reach this far past a margin.
        constexpr qreal inkTolerance = 0.3;
        const QRectF sheet = printed.fullRect(QPageLayout::Millimeter);
        const QRectF inside = sheet.marginsRemoved(printed.margins(QPageLayout::Millimeter))
                                  .adjusted(-inkTolerance, -inkTolerance, inkTolerance, inkTolerance);
        QStringList outside, inked;
        for (int page = 1; page <= pages; ++page) {
            outside << PopplerTools::wordsOutside(PopplerTools::words(pdf, page), page, {printable});
            const QRect ink = inkedArea(PopplerTools::page(pdf, page, dpi));
            const QRectF reached(ink.left() * 25.4 / dpi, ink.top() * 25.4 / dpi, ink.width() * 25.4 / dpi,
                                 ink.height() * 25.4 / dpi);
            if (!ink.isEmpty() && !inside.contains(reached))
                inked << QStringLiteral("page %1: ink %2 mm from the left, %3 from the right edge")
                             .arg(page)
                             .arg(reached.left(), 0, 'f', 2)
                             .arg(sheet.width() - reached.right(), 0, 'f', 2);
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.mid(0, 10).join(QStringLiteral(", "))));
        QVERIFY2(inked.isEmpty(), qPrintable(inked.join(QStringLiteral("; "))));
    }

    // Every kind of widget the report reads comes up to date when the report
    // finds it, on a desktop not shown: after a change of its setup (which
    // most take in only with their waiting update) the report reads what the
    // widget builds from its setup and runs now, not what it showed before.
    void printWidgetsAreCurrent_data()
    {
        QTest::addColumn<int>("widgetClass");
        QTest::addColumn<bool>("peakLabels"); // the change: peak labels, or the first two channels swapped
        QTest::newRow("main graph") << int(AbstractReportSource::MainGraph) << true;
        QTest::newRow("user graph") << int(AbstractReportSource::UserGraph) << false;
        QTest::newRow("colour map") << int(AbstractReportSource::ColorMap) << false;
        QTest::newRow("result table") << int(AbstractReportSource::ResultTable) << false;
        QTest::newRow("XY table") << int(AbstractReportSource::XYTable) << false;
    }

    void printWidgetsAreCurrent()
    {
        QFETCH(int, widgetClass);
        QFETCH(bool, peakLabels);
        ReportEditor editor;
        editor.setAnalyzeTab(tab.get());
        const AbstractReportSource* source = editor.source();
        const auto kind = AbstractReportSource::WidgetClass(widgetClass);
        QList<QWidget*> widgets = source->printWidgets(kind);
        if (widgets.isEmpty())
            QSKIP("the example desktops hold no such widget");
        // What the report takes of the widget: its plot's picture or its table.
        const auto read = [&](QWidget* widget) -> QVariant {
            if (kind == AbstractReportSource::ResultTable)
                return source->resultTableHtml(widget, {0}, 1, INT_MAX, RunTableFrame_t(), nullptr);
            if (kind == AbstractReportSource::XYTable)
                return source->xyTableHtml(widget);
            auto* plot = widget->findChild<QCustomPlot*>();
            return plot ? QVariant(plot->toPixmap(600, 400).toImage()) : QVariant();
        };
        QList<QDomDocument> setups;
        QList<QVariant> before;
        const auto restore = qScopeGuard([&] {
            for (qsizetype i = 0; i < setups.size(); ++i) {
                auto* widget = qobject_cast<AbstractAMdiWidget*>(widgets.at(i));
                widget->loadSetup(setups.at(i).documentElement());
                widget->updateIfPending();
            }
        });
        for (QWidget* widget : std::as_const(widgets)) {
            auto* analysisWidget = qobject_cast<AbstractAMdiWidget*>(widget);
            QVERIFY(analysisWidget && !analysisWidget->isVisible());
            QDomDocument saved;
            saved.appendChild(saved.createElement(QStringLiteral("setup")));
            QDomElement setup = saved.documentElement();
            analysisWidget->saveSetup(setup);
            setups.append(saved);
            before.append(read(widget));
            QDomElement changed = saved.cloneNode(true).toDocument().documentElement();
            if (peakLabels) {
                changed.setAttribute(QStringLiteral("showPeakLabels"),
                                     changed.attribute(QStringLiteral("showPeakLabels")) == QLatin1String("1") ? 0 : 1);
            } else {
                QList<QDomElement> channels;
                QString key;
                for (QDomElement e = changed.firstChildElement(); !e.isNull() && channels.size() < 2;
                     e = e.nextSiblingElement()) {
                    key = e.hasAttribute(QStringLiteral("channelKey")) ? QStringLiteral("channelKey")
                                                                       : QStringLiteral("key");
                    if (!e.attribute(key).isEmpty()
                        && (channels.isEmpty() || channels.first().attribute(key) != e.attribute(key)))
                        channels.append(e);
                }
                QVERIFY2(channels.size() == 2, qPrintable(saved.toString()));
                const QString first = channels.at(0).attribute(key);
                channels[0].setAttribute(key, channels.at(1).attribute(key));
                channels[1].setAttribute(key, first);
            }
            analysisWidget->loadSetup(changed);
        }
        widgets = source->printWidgets(kind);
        QCOMPARE(widgets.size(), setups.size());
        for (qsizetype i = 0; i < widgets.size(); ++i) {
            auto* analysisWidget = qobject_cast<AbstractAMdiWidget*>(widgets.at(i));
            const char* name = widgets.at(i)->metaObject()->className();
            QVERIFY2(!analysisWidget->isUpdatePending(), name);
            const QVariant found = read(widgets.at(i));
            // Built again from its setup and runs as they are now.
            analysisWidget->updateContent();
            const QVariant now = read(widgets.at(i));
            QVERIFY2(before.at(i) != now, name);
            QVERIFY2(found == now, name);
        }
    }

    void hiddenResultTableIsCurrent()
    {
        ReportEditor editor;
        editor.setAnalyzeTab(tab.get());
        const QList<QWidget*> tables = editor.source()->printWidgets(AbstractReportSource::ResultTable);
        QCOMPARE(tables.size(), 1);
        auto* table = qobject_cast<AMdiResultTable*>(tables.first());
        QVERIFY(table && !table->isVisible());
        AMdiResultTableModel* model = table->getModel();
        const double step = model->currentStep();
        const auto restore = qScopeGuard([&] {
            model->setStep(0, step);
            model->recalculateAll();
        });
        model->setStep(0, step / 4);
        QVERIFY(table->isUpdatePending());
        // Found again, as the report finds a widget before it reads it.
        QCOMPARE(editor.source()->printWidgets(AbstractReportSource::ResultTable), tables);
        const QString read = editor.source()->resultTableHtml(table, {0}, 1, INT_MAX, RunTableFrame_t(), nullptr);
        model->recalculateAll();
        QList<int> sizes{0};
        QCOMPARE(read, model->toHtml(sizes, 1, INT_MAX));
        QVERIFY(model->rowCount() > 4);
    }
};

VARNIX_TEST_MAIN(TestExampleReports)
#include "tst_examplereports.moc"
