// The built-in reports printed from the example runs a new user writes, with the
// run table as it comes (every column shown), on A4 with the printer's default
// margins: what a dyno customer takes home.
#include "../projects/ProjectDatabaseFixture.h"
#include "AnalysisSuiteSetup.h"
#include "ExampleRunWriter.h"
#include "PopplerTools.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListField.h"
#include "analysis/LoadedRunListModel.h"
#include "app/MySettings.h"
#include "desktops/DesktopsModule.h"
#include "lib/MessageCapture.h"
#include "reports/PrintDialog.h"
#include "reports/ReportEditor.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(QList<QRectF>)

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
    // asked) with the margins a printer has when none were stored. `pictures`
    // takes the pictures of the document.
    QString print(const QString& name, QString* notice = nullptr, bool landscape = false,
                  QList<QImage>* pictures = nullptr)
    {
        ReportEditor editor;
        editor.setAnalyzeTab(tab.get());
        editor.setCurrentTemplate(name);
        const QString pdf = runDir.filePath(name + QStringLiteral(".pdf"));
        QFile::remove(pdf);
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        MySettings::instance().loadPrinterSettings(&printer);
        printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        printer.setOutputFileName(pdf);
        PrintDialog dialog(&printer);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, &editor, &ReportEditor::slot_fillPrinterDialog);
        MessageCapture capture;
        emit dialog.paintRequested(&printer);
        if (capture.errorCount() != 0)
            return QString();
        if (notice) {
            const QLabel* label = dialog.findChild<QLabel*>(QStringLiteral("label_print_runTableNotice"));
            *notice = label && !label->isHidden() ? label->text() : QString();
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
        return pdf;
    }

    // The texts of the run table whose words must stay whole: the titles of its
    // columns (the axis columns have arrows), the run names and the comments.
    QStringList tableTexts() const
    {
        const LoadedRunListModel* model = tab->loadedRuns();
        QStringList texts;
        for (int column = int(LoadedRunListField::LossPower); column <= int(LoadedRunListField::Comment); ++column)
            if (model->isColumnPrinted(column) && model->isColumnVisible(column))
                texts << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        for (int row = 0; row < model->rowCount(); ++row)
            for (LoadedRunListField column : {LoadedRunListField::RunName, LoadedRunListField::Comment})
                texts << model->index(row, int(column)).data().toString();
        texts.removeAll(QString());
        return texts;
    }

    // Each text whose words are not all on the pages as whole words. A text cut
    // short ends in a whole word followed by an ellipsis; the words after it
    // are left out.
    static QStringList brokenTexts(const QStringList& texts, const QStringList& pageWords)
    {
        QStringList broken;
        for (const QString& text : texts) {
            const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            for (const QString& word : words) {
                if (pageWords.contains(word + QChar(0x2026)))
                    break; // cut after it
                if (!pageWords.contains(word)) {
                    broken << QStringLiteral("\"%1\" (%2)").arg(text, word);
                    break;
                }
            }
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
        // The sheet inside the printer's margins as the print lays them out (the
        // document takes their points for pixels of 1/96 inch), with half a
        // point for the word boxes.
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        MySettings::instance().loadPrinterSettings(&printer);
        const QMarginsF m = printer.pageLayout().margins(QPageLayout::Point) * 0.75 - QMarginsF(0.5, 0.5, 0.5, 0.5);
        const QList<QRectF> printable{
            QRectF(m.left(), m.top(), 595.276 - m.left() - m.right(), 841.89 - m.top() - m.bottom())};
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
        const QStringList broken = brokenTexts(tableTexts(), pageWords);
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("broken: ") + broken.join(QStringLiteral(", "))));
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", "))));
        QCOMPARE(printed, pages);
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
    // keeps its words whole, and the preview says so; one that fits says nothing.
    void tableTooWideIsNoticed_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("tooWide");
        QTest::newRow("across the page") << QStringLiteral("${run_table}") << false;
        QTest::newRow("in a narrow cell")
            << QStringLiteral("<table width='200'><tr><td>${run_table}</td></tr></table>") << true;
    }

    void tableTooWideIsNoticed()
    {
        QFETCH(QString, body);
        QFETCH(bool, tooWide);
        VARNIX_REQUIRE_POPPLER();
        const QDir folder(MySettings::instance().settingsDir.filePath(QStringLiteral("report")));
        QVERIFY(QDir().mkpath(folder.path()));
        for (const char* orientation : {"portrait", "landscape"}) {
            QFile file(folder.filePath(QStringLiteral("report_placed_%1.html").arg(QLatin1String(orientation))));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(body.toUtf8());
        }
        QString notice;
        const QString pdf = print(QStringLiteral("placed"), &notice);
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(!notice.isEmpty(), tooWide);
        QStringList pageWords;
        for (int page = 1; page <= PopplerTools::pageCount(pdf); ++page)
            for (const PopplerTools::Word_t& word : PopplerTools::words(pdf, page))
                pageWords << word.text;
        const QStringList broken = brokenTexts(tableTexts(), pageWords);
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("broken: ") + broken.join(QStringLiteral(", "))));
    }
};

VARNIX_TEST_MAIN(TestExampleReports)
#include "tst_examplereports.moc"
