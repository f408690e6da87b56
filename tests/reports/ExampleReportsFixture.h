#pragma once
// The example runs a new user writes, opened for analysis with the run table
// as it comes (every column shown), and the built-in reports printed from them
// on A4 with the printer's default margins, as the preview prints them: what
// the suites of example reports share. A suite's test object derives from it,
// opens the runs in its initTestCase (openRuns) and closes them in its
// cleanupTestCase (closeRuns).
#include "../projects/ProjectDatabaseFixture.h"
#include "AnalysisSuiteSetup.h"
#include "ExampleRunWriter.h"
#include "ModalAnswerer.h"
#include "PopplerTools.h"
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
#include <map>
#include <memory>
#include <qcustomplot.h>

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

class ExampleReportsFixture
{
protected:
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
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &editor, &ReportEditor::slot_fillPrinterDialog);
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

    // A template printed from the runs as written on A4 with the printer's
    // margins, and what the checks read of it.
    struct Fill_t
    {
        QString pdf; // empty when it was not printed
        QString notice;
        int characters = 0; // the document lays out
        qint64 cpuMs = 0;   // of the fill's thread
    };
    // Printed once per suite, template and orientation, for every check that
    // reads such a print; the checks that change the runs put them back.
    const Fill_t& asWritten(const QString& name, bool landscape = false)
    {
        const QString key = name + (landscape ? QStringLiteral("-landscape") : QStringLiteral("-portrait"));
        if (const auto found = asWrittenFills.find(key); found != asWrittenFills.end())
            return found->second;
        Fill_t fill;
        const qint64 before = TestUtil::threadCpuMs();
        const QString pdf
            = print(name, &fill.notice, landscape, nullptr, {}, nullptr, nullptr,
                    [&fill](PrintDialog& dialog) { fill.characters = dialog.document()->characterCount(); });
        fill.cpuMs = TestUtil::threadCpuMs() - before;
        // Each print of the template writes its file anew.
        const QString kept = runDir.filePath(QStringLiteral("as-written-%1.pdf").arg(key));
        QFile::remove(kept);
        if (!pdf.isEmpty() && QFile::copy(pdf, kept))
            fill.pdf = kept;
        return asWrittenFills.emplace(key, fill).first->second;
    }
    std::map<QString, Fill_t> asWrittenFills;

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

    // The built-in reports printed from runs unlike the example's, and on other
    // sheets: every word inside its frame (the certificate's, or the printable
    // area), no run text split or its telling part cut off, no page blank;
    // what the report does not do as asked is said above the pages. Of a
    // comment of 3000 words no more is laid out than its cell can show.

    // The rows of builtInReportsFitEveryRun for the built-in template `name`.
    static void fitEveryRunRows(const QString& name)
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
        for (const auto& variant : variants)
            QTest::addRow("%s, %s", qPrintable(name), variant.tag)
                << name << false << int(QPageSize::A4) << -1.0 << int(variant.runs) << false;
        if (name == QLatin1String("table")) {
            QTest::newRow("table landscape") << name << true << int(QPageSize::A4) << -1.0 << int(AsWritten) << false;
            QTest::newRow("table landscape, 3000 words")
                << name << true << int(QPageSize::A4) << -1.0 << int(Words3000) << false;
        } else if (name == QLatin1String("graph")) {
            QTest::newRow("graph landscape, 78 letters")
                << name << true << int(QPageSize::A4) << -1.0 << int(SolidName) << false;
        } else if (name == QLatin1String("certificate")) {
            QTest::newRow("certificate landscape")
                << name << true << int(QPageSize::A4) << -1.0 << int(AsWritten) << true;
            QTest::newRow("certificate Letter")
                << name << false << int(QPageSize::Letter) << -1.0 << int(AsWritten) << true;
            QTest::newRow("certificate 20 mm") << name << false << int(QPageSize::A4) << 20.0 << int(AsWritten) << true;
        }
    }

    // The body of builtInReportsFitEveryRun.
    void fitEveryRun()
    {
        QFETCH(QString, name);
        QFETCH(bool, landscape);
        QFETCH(int, size);
        QFETCH(qreal, margins);
        QFETCH(int, runs);
        QFETCH(bool, notice);
        VARNIX_REQUIRE_POPPLER();
        const SetUp_t setUp{QPageSize::PageSizeId(size), margins};
        // The characters the document lays out with the runs' own comments, whatever the machine.
        int shortCharacters = 0;
        if (runs == Words3000) {
            const Fill_t& own = asWritten(name, landscape);
            QVERIFY(!own.pdf.isEmpty());
            shortCharacters = own.characters;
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
        int characters = 0;
        const qint64 cpuBefore = TestUtil::threadCpuMs();
        const QString pdf
            = print(name, &said, landscape, nullptr, setUp, &printed, nullptr,
                    [&characters](PrintDialog& dialog) { characters = dialog.document()->characterCount(); });
        const qint64 fillMs = TestUtil::threadCpuMs() - cpuBefore;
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
        if (runs != Words3000)
            return;
        qInfo("filled in %lld ms of its thread, %d characters laid out; with the runs' own comments %d characters",
              fillMs, characters, shortCharacters);
        // Each comment is cut to what its cell can show before anything
        // measures or lays it out: a few lines of the widest sheet, not the
        // 3000 words (some 24 000 characters) each run has.
        const qsizetype showable = ShowableText::pageLineLength();
        QVERIFY2(characters < shortCharacters + model->rowCount() * 8 * showable,
                 qPrintable(QStringLiteral("%1 characters against %2").arg(characters).arg(shortCharacters)));
        // Only against a hang: a fill takes up to 2 s of its thread on two busy cores.
        QVERIFY2(fillMs < TestUtil::hangBoundMs(40000), qPrintable(QStringLiteral("%1 ms").arg(fillMs)));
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
    // The rows of reportsKeepTheSetMargins: the built-in reports on each
    // sheet, pictures in user templates, run tables nested, or run tables
    // across page breaks on A4 or on Letter.
    enum MarginRows {
        SheetRows,
        PictureRows,
        NestedRows,
        AcrossA4Rows,
        AcrossLetterRows
    };
    static void keepTheSetMarginsRows(MarginRows which)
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
        if (which == SheetRows)
            for (const char* name : {"graph", "table"})
                for (const auto& sheet : sheets)
                    for (qreal margins : {7.0, 20.0}) {
                        // With the graphs' axis columns every column needs more
                        // than the 170 mm between these margins even in 5 pt (the
                        // preview says so, tableTooWideIsNoticed): the timestamps
                        // stay out, as the README advises.
                        const bool crowded = QByteArray(name) == "graph" && sheet.size == QPageSize::A4
                            && !sheet.landscape && margins > 10;
                        QTest::addRow("%s, %s, %g mm", name, sheet.tag, margins)
                            << QString::fromLatin1(name) << int(sheet.size) << sheet.landscape << margins
                            << (crowded ? QList<int>{int(LoadedRunListField::Created)} : QList<int>{}) << QString()
                            << false << QString();
                    }
        // Every column: the notice says the run table does not fit, and still none stands in the margin.
        if (which == SheetRows)
            QTest::newRow("graph, A4, 20 mm, every column")
                << QStringLiteral("graph") << int(QPageSize::A4) << false << 20.0 << QList<int>{}
                << QStringLiteral("run table") << false << QString();
        for (const auto& sheet : sheets) {
            if (which != PictureRows)
                break;
            QTest::addRow("graph beside the result table, %s, 20 mm", sheet.tag)
                << QStringLiteral("beside") << int(sheet.size) << sheet.landscape << 20.0 << QList<int>{}
                << QStringLiteral("${main_graph 190,100 120}") << true
                << QStringLiteral("<table><tr><td>${result_table}</td>"
                                  "<td>${main_graph 190,100 120}</td></tr></table>");
        }
        // Plain tags of a picture of 3000 x 2000 pixels (794 mm wide as the
        // file has it): alone, 2000 pixels wide by its attribute, beside the
        // result table, and at a width that fits the page alone but not there.
        const QString big = QStringLiteral("<img src=\"big.png\">");
        const QString wide = QStringLiteral("<img src=\"big.png\" width=\"2000\">");
        const QString beside = QStringLiteral("<table><tr><td>${result_table}</td><td>%1</td></tr></table>");
        const QString fitting = QStringLiteral("<img src=\"big.png\" width=\"560\">");
        for (const auto& sheet : sheets) {
            if (which != PictureRows)
                break;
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
            const bool acrossRows = sheet.size == QPageSize::A4 ? which == AcrossA4Rows : which == AcrossLetterRows;
            if (which != NestedRows && !acrossRows)
                continue;
            for (qreal margins : {7.0, 20.0}) {
                if (which == NestedRows)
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
                if (acrossRows)
                    QTest::addRow("run table across a page break, %s, %g mm", sheet.tag, margins)
                        << QStringLiteral("across") << int(sheet.size) << false << margins << QList<int>{}
                        << QStringLiteral("run table") << true << across.join(QStringLiteral("${page_break}"));
            }
        }
        if (which == PictureRows)
            QTest::newRow("picture that fits the page beside the result table, A4, 20 mm")
                << QStringLiteral("fitting") << int(QPageSize::A4) << false << 20.0 << QList<int>{} << fitting << true
                << beside.arg(fitting);
    }

    // The body of reportsKeepTheSetMargins.
    void keepTheSetMargins()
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
        // The saved picture is checked for the built-in templates.
        const std::function<void(PrintDialog&)> render
            = [&picture](PrintDialog& dialog) { picture = dialog.renderToImage(dpi); };
        const QString pdf = print(name, &notice, landscape, nullptr, {QPageSize::PageSizeId(size), margins}, &printed,
                                  nullptr, userTemplate ? std::function<void(PrintDialog&)>() : render);
        QVERIFY(!pdf.isEmpty());
        const QString tag
            = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
        // Kept to be looked at.
        const QString folder = TestUtil::screenshotDir();
        if (!folder.isEmpty()) {
            QFile::copy(pdf, QDir(folder).filePath(QStringLiteral("margins-%1.pdf").arg(tag)));
            if (!picture.isNull())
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
        QImage firstPage;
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
            if (page == 1)
                firstPage = image;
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
        const QString onPage = startsAtMargins(firstPage);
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
    // The rows of longRunTextsPrintQuickly: every name and comment that long,
    // or three names sharing such a prefix.
    static void longRunTextsRows(bool sharedPrefix)
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sharedPrefix");
        for (const char* name : {"certificate", "graph", "table"})
            QTest::addRow(sharedPrefix ? "%s, three names, one prefix" : "%s, every name and comment", name)
                << QString::fromLatin1(name) << sharedPrefix;
    }

    // The body of longRunTextsPrintQuickly.
    void longRunTexts()
    {
        QFETCH(QString, name);
        QFETCH(bool, sharedPrefix);
        LoadedRunListModel* model = tab->loadedRuns();
        // The same report with the runs' own texts; the characters the
        // document lays out, whatever the machine.
        const Fill_t& own = asWritten(name);
        QVERIFY(!own.pdf.isEmpty());
        const int shortCharacters = own.characters;
        const qint64 shortMs = own.cpuMs;
        int longCharacters = 0;
        const auto characters
            = [](int* count) { return [count](PrintDialog& dialog) { *count = dialog.document()->characterCount(); }; };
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

    void openRuns()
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

    void closeRuns()
    {
        tab.reset();
        AnalyzeWidget::desktopManagerFactory().reset();
        openedRunsManager.closeAllRuns();
        database.reset();
    }
};
