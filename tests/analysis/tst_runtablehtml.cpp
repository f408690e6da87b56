#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "analysis/LoadedRunListController.h"
#include "analysis/LoadedRunListHtmlWriter.h"
#include "analysis/LoadedRunListModel.h"
#include "app/MySettings.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppIcons.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>
#include <qcustomplot.h>

#include <memory>

namespace {

// The cells of the first table of the HTML, row by row, as plain text.
QList<QStringList> runTableCells(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    QList<QStringList> cells;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList row;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                // nowrap cells come back with non-breaking blanks
                row << cursor.selectedText()
                           .replace(QChar::LineSeparator, QLatin1Char('\n'))
                           .replace(QChar::Nbsp, QLatin1Char(' '))
                           .trimmed();
            }
            cells << row;
        }
        break;
    }
    return cells;
}

// A plot with the axes of an analysis plot: inner axes first on their side.
struct RunTablePlot
{
    QCustomPlot plot;
    RunTablePlot()
    {
        plot.yAxis2->setVisible(true);
        plot.axisRect()->addAxis(QCPAxis::atLeft);
        plot.axisRect()->addAxis(QCPAxis::atRight);
    }
    QCPAxis* axis(PlotAxis which)
    {
        switch (which) {
        case PlotAxis::LeftInner:
            return plot.yAxis;
        case PlotAxis::RightInner:
            return plot.yAxis2;
        case PlotAxis::Bottom:
            return plot.xAxis;
        case PlotAxis::LeftOuter:
            return plot.axisRect()->axis(QCPAxis::atLeft, 1);
        case PlotAxis::RightOuter:
            return plot.axisRect()->axis(QCPAxis::atRight, 1);
        }
        return nullptr;
    }
};

const QString runTableHeaderStart = QStringLiteral("<center><table class='runtable'><tr class='header'>");

} // namespace

class TestRunTableHtml : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;

    QString makeRun(const QString& file, const QString& name, const QString& setup = QString(),
                    qint64 created = 1700000000000LL)
    {
        const QString path = runDir.filePath(file + QStringLiteral(".h5"));
        RecalcRunSpec_t spec;
        spec.runLength = 0.5;
        spec.creationTimestamp = created;
        spec.extra = [&](RunFileFixture& f) {
            f.writeText("/runInfo", "name", name.toUtf8());
            f.writeText("/runInfo", "setup", setup.toUtf8());
            f.writeDouble("/runInfo", "measuredEnginePower", 1000.0);
            f.writeDouble("/runInfo", "measuredEnginePowerRPM", 314.0);
        };
        if (!RecalcRunWriter::write(path, spec))
            qWarning() << "cannot write" << path;
        return path;
    }

    void resetSettings()
    {
        MySettings& settings = MySettings::instance();
        settings.remove(QStringLiteral("AnalyzeColorSetup"));
        settings.remove(QStringLiteral("AnalyzeLineStyleSetup"));
        settings.remove(QStringLiteral("loadedRunListVisibleColumns"));
        settings.remove(QStringLiteral("loadedRunListPrintColumns"));
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runDir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        schema = std::make_unique<RecalcTestSchema>();
        AppColors::init(false);
        AppIcons::load();
    }

    void init() { resetSettings(); }
    void cleanup() { openedRunsManager.closeAllRuns(); }

    // Set to a frame, the table never splits a word: a run name too long for
    // its column is broken over its row's lines only where a line may end, and
    // what is left is cut with an ellipsis, between characters only where no
    // such place is left; the table stays inside the frame, the type shrinks
    // with it, and a frame too narrow even for the smallest type is said not
    // to fit.
    void fittedTableKeepsWordsWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width"); // pixels of 1/96 inch
        QTest::addColumn<int>("fits");  // 1, 0, or -1 for either
        const QString words = QStringLiteral("Full-load pull on the second gear with the old exhaust");
        // Its second word is wider than the column the name gets in a frame this narrow.
        const QString wide
            = QStringLiteral("Pull Hauptuntersuchungsbescheinigungsverlaengerungsantragsformular on the rollers");
        const QString solid = QString(78, QLatin1Char('x')).replace(0, 1, QLatin1Char('L'));
        const QString ideographs
            = QStringLiteral("全負荷で二速のプルを旧排気系で測定しました。次は新しい排気系で測定します。");
        QTest::newRow("far wider than the table") << words << 20000 << 1;
        QTest::newRow("half a page") << words << 300 << -1;
        QTest::newRow("a thumb's width") << words << 40 << 0;
        QTest::newRow("a wide word after the first") << wide << 1150 << 1;
        QTest::newRow("no place to break") << solid << 1150 << 1;
        QTest::newRow("ideographs") << ideographs << 1150 << 1;
    }

    void fittedTableKeepsWordsWhole()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(int, fits);
        QWidget parent;
        LoadedRunListModel model(&parent);
        QVERIFY(model.loadRun(makeRun("fitA", name), true));
        QVERIFY(model.loadRun(makeRun("fitB", QStringLiteral("Short")), true));
        const LoadedRunListHtmlWriter writer(model);
        QImage device(1, 1, QImage::Format_RGB32); // 96 dpi
        RunTableFrame_t frame;
        frame.width = width;
        frame.device = &device;
        bool fitted = false;
        QStringList leftOut;
        const QString html = writer.runTableHtml(false, {}, frame, &fitted, &leftOut);
        if (fits >= 0)
            QCOMPARE(fitted, fits == 1);
        QVERIFY(html.startsWith(LoadedRunListHtmlWriter::runTableStyle()));
        const QRegularExpression size(QStringLiteral("font-size: ([0-9.]+)pt; padding-left"));
        const double points = size.match(html).captured(1).toDouble();
        QVERIFY2(points >= 5.0 && points <= 8.0, qPrintable(QString::number(points)));
        if (fits == 1 && width > 10000)
            QVERIFY(html.contains(QStringLiteral("font-size: 8pt; padding-left: 7px")));
        // Too wide, it leaves columns out, the run name last, and then takes
        // the largest type they fit in.
        if (fits == 0 && leftOut.isEmpty())
            QCOMPARE(points, 5.0);
        if (fitted || !leftOut.isEmpty()) {
            QTextDocument laidOut;
            laidOut.documentLayout()->setPaintDevice(&device);
            laidOut.setDocumentMargin(0);
            laidOut.setHtml(html);
            laidOut.setTextWidth(width);
            QVERIFY2(laidOut.idealWidth() <= width, qPrintable(QString::number(laidOut.idealWidth())));
        }

        const QList<QStringList> cells = runTableCells(html);
        // The short name is the whole cell in every case.
        const qsizetype nameColumn = cells.value(2).indexOf(QStringLiteral("Short"));
        QVERIFY(nameColumn >= 0);
        // Each line ends where a line may end, or is the last and cut there or
        // between characters; a cut name has used both lines of its row (the
        // date over the time) unless it has no place to break at all.
        QStringList shown = cells.value(1).value(nameColumn).split(QLatin1Char('\n'));
        QVERIFY(shown.size() <= 2);
        const bool cut = shown.last().endsWith(QChar(0x2026));
        if (cut)
            shown.last().chop(1);
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, name);
        qsizetype at = 0;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QString line = shown.at(i).trimmed();
            QVERIFY2(!line.isEmpty() && name.mid(at).startsWith(line), qPrintable(shown.join(QLatin1Char('|'))));
            at += line.size();
            while (at < name.size() && name.at(at) == QLatin1Char(' '))
                ++at;
            breaks.setPosition(at);
            const bool lastCut = cut && i == shown.size() - 1;
            QVERIFY2(lastCut || at == name.size() || breaks.isAtBoundary(),
                     qPrintable(QStringLiteral("broken inside a word: ") + shown.join(QLatin1Char('|'))));
        }
        QCOMPARE(cut, at < name.size());
        breaks.toStart();
        if (cut && fitted)
            QCOMPARE(shown.size(), breaks.toNextBoundary() == name.size() ? 1 : 2);
        if (fits == 1 && width > 10000)
            QVERIFY(!cut);
    }

    // Names and comments of 0.9 MB (Latin and Arabic letters in turn, no blank),
    // or names sharing such a prefix, are set in a printer's frame in well
    // under a second: each is cut to what its row can show before anything is
    // measured. The table then shows the start of each text, cut with an
    // ellipsis, and the legend the start of each name.
    void longTextsAreCutBeforeMeasuring_data()
    {
        QTest::addColumn<bool>("sharedPrefix");
        QTest::newRow("names and comments") << false;
        QTest::newRow("three names, one prefix") << true;
    }

    void longTextsAreCutBeforeMeasuring()
    {
        QFETCH(bool, sharedPrefix);
        QString mixed;
        for (int i = 0; i < 300000; ++i)
            mixed += QStringLiteral("a\u0628");
        QWidget parent;
        LoadedRunListModel model(&parent);
        for (int i = 0; i < 3; ++i) {
            const QString name = sharedPrefix ? mixed + QString::number(i) : QString::number(i) + mixed;
            QVERIFY(model.loadRun(makeRun(QStringLiteral("long%1").arg(i), name), true));
            if (!sharedPrefix)
                QCOMPARE(model.runAt(i)->setRunInfo(RunField_comment, name), 0);
        }
        const LoadedRunListHtmlWriter writer(model);
        QImage device(1, 1, QImage::Format_RGB32);
        device.setDotsPerMeterX(qRound(1200 / 0.0254)); // a printer's
        device.setDotsPerMeterY(qRound(1200 / 0.0254));
        RunTableFrame_t frame;
        // As wide as a landscape sheet: every column fits beside the names.
        frame.width = 280 / 25.4 * 1200;
        frame.device = &device;
        QElapsedTimer clock;
        clock.start();
        bool fitted = true;
        QStringList leftOut;
        const QString html = writer.runTableHtml(false, {}, frame, &fitted, &leftOut);
        RunTablePlot plot;
        const QString legend = writer.mainGraphLegendHtml(false, &plot.plot);
        // Measuring the whole names took minutes.
        QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(20 * 500), qPrintable(QString::number(clock.elapsed())));
        QVERIFY(html.size() < 200000);
        QVERIFY(legend.size() < 200000);
        const QList<QStringList> cells = runTableCells(html);
        const QList<QStringList> legendCells = runTableCells(legend);
        QCOMPARE(cells.size(), 4);
        QCOMPARE(legendCells.size(), 4);
        const qsizetype nameColumn = 0;
        // Each name takes what it can show: with their shared prefix, all the width there is.
        QCOMPARE(leftOut.isEmpty(), !sharedPrefix);
        for (int row = 1; row < 4; ++row) {
            const QString start = sharedPrefix ? mixed.left(4) : QString::number(row - 1) + mixed.left(2);
            const QStringList texts = cells.at(row).filter(start);
            QCOMPARE(texts.size(), sharedPrefix ? 1 : 2);
            for (const QString& text : texts)
                QVERIFY(text.endsWith(QChar(0x2026)));
            QVERIFY(legendCells.at(row).value(nameColumn).startsWith(start));
            QVERIFY(legendCells.at(row).value(nameColumn).endsWith(QChar(0x2026)));
        }
    }

    // Set to a frame of a height, the table takes a smaller type until its rows
    // fit in it, and says when they do not even in the smallest.
    void fittedTableKeepsToHeight()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        for (int i = 0; i < 8; ++i)
            QVERIFY(model.loadRun(makeRun(QStringLiteral("high%1").arg(i), QStringLiteral("Run %1").arg(i)), true));
        const LoadedRunListHtmlWriter writer(model);
        QImage device(1, 1, QImage::Format_RGB32);
        RunTableFrame_t frame;
        frame.width = 20000;
        frame.device = &device;
        const auto heightOf = [&](const QString& html) {
            QTextDocument laidOut;
            laidOut.documentLayout()->setPaintDevice(&device);
            laidOut.setDocumentMargin(0);
            laidOut.setHtml(html);
            laidOut.setTextWidth(frame.width);
            return laidOut.size().height();
        };
        bool fitted = false;
        const qreal full = heightOf(writer.runTableHtml(false, {}, frame, &fitted));
        QVERIFY(fitted);
        frame.height = full * 0.85;
        const QString lower = writer.runTableHtml(false, {}, frame, &fitted);
        QVERIFY(fitted);
        QVERIFY(!lower.contains(QStringLiteral("font-size: 8pt; padding-left: 7px")));
        QVERIFY2(heightOf(lower) <= frame.height, qPrintable(QString::number(heightOf(lower))));
        frame.height = full * 0.1;
        writer.runTableHtml(false, {}, frame, &fitted);
        QVERIFY(!fitted);
    }

    void runTableFollowsViewAndVisibility()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        QTableView view;
        view.setModel(&model);
        LoadedRunListController controller(&model, &parent);
        controller.setView(&view);
        const LoadedRunListHtmlWriter writer(model, &view);
        QVERIFY(model.loadRun(makeRun("tA", "a<b>&c", "s<1>&"), true));
        QVERIFY(model.loadRun(makeRun("tB", "hidden"), true));
        QVERIFY(model.loadRun(makeRun("tC", "third"), true));
        model.slot_indexDoubleClicked(model.index(1, 0));
        QVERIFY(!model.isRunVisible(1));

        // Only what is printed and shown, in the order the user sees it.
        for (int column = 4; column <= 26; ++column)
            if (model.isColumnPrinted(column) && column != 25 && column != 24 && column != 5 && column != 4)
                model.togglePrintColumn(column);
        model.setColumnVisible(4, false);
        view.horizontalHeader()->moveSection(25, 0);

        const QString html = writer.runTableHtml(true, {4, 6});
        QVERIFY(html.startsWith(LoadedRunListHtmlWriter::runTableStyle() + runTableHeaderStart));
        QVERIFY(html.endsWith(QStringLiteral("</table></center>")));
        QVERIFY(!html.contains(QLatin1Char('\n')));
        // Run-file text never opens markup: escaped in the name and every other text cell.
        QVERIFY(html.contains(QStringLiteral("<td>a&#x3C;b&#x3E;&#x26;c</td>")));
        QVERIFY(html.contains(QStringLiteral("<td style='text-align: center;'>s&#x3C;1&#x3E;&#x26;</td>")));

        const QList<QStringList> cells = runTableCells(html);
        QCOMPARE(cells.size(), 3); // header, run 1, run 3
        // Column 4 is hidden in the view, column 5 not included.
        QCOMPARE(cells.at(0).size(), 2);
        QCOMPARE(cells.at(0).at(0), model.headerData(25, Qt::Horizontal).toString());
        QCOMPARE(cells.at(1), QStringList({"a<b>&c", "s<1>&"}));
        QCOMPARE(cells.at(2).at(0), QStringLiteral("third"));

        // With column 5 included it comes after the name, in its own place.
        const QList<QStringList> withAxis = runTableCells(writer.runTableHtml(true, {5}));
        QCOMPARE(withAxis.at(0).size(), 3);
        QCOMPARE(withAxis.at(1).at(1), QStringLiteral("\u2588\u2588"));
        view.setModel(nullptr);
    }

    // The writer needs the model alone: no tab, no view (the columns then come in
    // their own order).
    void writerOverModelAlone()
    {
        LoadedRunListModel model(nullptr);
        QVERIFY(model.loadRun(makeRun("w1", "first"), true));
        QVERIFY(model.loadRun(makeRun("w2", "second"), true));
        for (int column = 4; column <= 26; ++column)
            if (model.isColumnPrinted(column) && column != 25 && column != 12)
                model.togglePrintColumn(column);
        const LoadedRunListHtmlWriter writer(model);
        const QDateTime created = QDateTime::fromMSecsSinceEpoch(1700000000000LL);
        const QString date = created.toString("yyyy-MM-dd") + " " + created.toString("hh:mm:ss");

        QList<QStringList> cells = runTableCells(writer.runTableHtml(true, {}));
        QCOMPARE(cells.size(), 3);
        QCOMPARE(cells.at(0),
                 QStringList({model.headerData(12, Qt::Horizontal).toString(),
                              model.headerData(25, Qt::Horizontal).toString()}));
        QCOMPARE(cells.at(1), QStringList({date, "first"}));
        QCOMPARE(cells.at(2), QStringList({date, "second"}));
        // A view in the model's own column order changes nothing.
        QTableView view;
        view.setModel(&model);
        QCOMPARE(LoadedRunListHtmlWriter(model, &view).runTableHtml(true, {}), writer.runTableHtml(true, {}));
        view.setModel(nullptr);

        // A hidden run leaves the run table but keeps its legend row; without a
        // plot no axis column is shown.
        model.slot_indexDoubleClicked(model.index(1, 0));
        QCOMPARE(runTableCells(writer.runTableHtml(true, {})).size(), 2);
        cells = runTableCells(writer.mainGraphLegendHtml(true, nullptr));
        QCOMPARE(cells.size(), 3);
        QCOMPARE(cells.at(2).first(), QStringLiteral("second"));
        QCOMPARE(runTableCells(writer.userGraphLegendHtml(false, nullptr)).size(), 3);
    }

    void runTableWithoutVisibleRuns()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        QVERIFY(model.loadRun(makeRun("nv", "gone"), true));
        model.slot_indexDoubleClicked(model.index(0, 0));
        for (int column = 4; column <= 26; ++column)
            if (model.isColumnPrinted(column) && column != 25)
                model.togglePrintColumn(column);
        const QString header = model.headerData(25, Qt::Horizontal).toString().replace("\n", "<br>");
        QCOMPARE(LoadedRunListHtmlWriter(model).runTableHtml(false, {4, 5, 6, 7}),
                 LoadedRunListHtmlWriter::runTableStyle() + runTableHeaderStart + "<td class='nocurve'>" + header
                     + "</td></tr></table></center>");
    }

    void styleElementIsExact()
    {
        QCOMPARE(LoadedRunListHtmlWriter::runTableStyle(),
                 QStringLiteral("<style>table.runtable{\tborder-collapse: collapse;\tfont-size: 8pt;}"
                                "table.runtable td{\twhite-space: nowrap;\tpadding-left: 7px;\tpadding-right: "
                                "7px;\tpadding-top: 4px;\tpadding-bottom: 4px;\tvertical-align: middle;}"
                                "table.runtable tr.header td{\tfont-weight: bold;\tpadding: 7px;\t"
                                "background-color: #F2F2F2;}table.runtable tr.header td.nocurve{\ttext-align: "
                                "center;\tvertical-align: middle;}</style>"));
    }

    void rowCells_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("lineStyle");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QString>("expected");
        const QString curve = QStringLiteral(
            "<td style='font-weight: bold; color: #123456; background-color: white; text-align: center; "
            "border-bottom-style: %1; border-bottom-color: #123456; border-bottom-width: 1px; border-left: solid "
            "white 1px;'>%2</td>");
        const QString swatch = QStringLiteral("\u2588\u2588");
        QTest::newRow("created portrait")
            << 12 << 1 << false << "<td style='text-align: center;'>2024-03-03<br>14:05:09</td>";
        QTest::newRow("created landscape")
            << 12 << 1 << true << "<td style='text-align: center;'>2024-03-03 14:05:09</td>";
        QTest::newRow("axis solid") << 4 << 1 << true << curve.arg("solid", swatch);
        QTest::newRow("axis dashed") << 6 << 2 << false << curve.arg("dashed", swatch);
        QTest::newRow("axis dotted") << 7 << 3 << true << curve.arg("dotted", swatch);
        QTest::newRow("axis other style") << 5 << 4 << true << curve.arg("solid", swatch);
        QTest::newRow("peak landscape") << 10 << 1 << true << curve.arg("solid", "@");
        QTest::newRow("peak portrait") << 10 << 1 << false << curve.arg("solid", "<br>@");
    }

    void rowCells()
    {
        QFETCH(int, column);
        QFETCH(int, lineStyle);
        QFETCH(bool, landscape);
        QFETCH(QString, expected);
        QWidget parent;
        LoadedRunListModel model(&parent);
        const qint64 created = QDateTime(QDate(2024, 3, 3), QTime(14, 5, 9)).toMSecsSinceEpoch();
        QVERIFY(model.loadRun(makeRun("rc", "cells", QString(), created), true));
        model.setCellColor(0, column, QColor(0x12, 0x34, 0x56));
        model.setCellLineStyle(0, column, lineStyle);
        QList<int> columns{column};
        QString html = LoadedRunListHtmlWriter(model).runRowHtml(0, landscape, columns, {});
        if (column >= 8 && column <= 11) {
            // The peak text with its speed: only the "@" is of interest.
            const QString peak = model.data(model.index(0, column)).toString();
            QVERIFY(peak.contains('@'));
            html.replace(peak.left(peak.indexOf('@')), QString());
            html.replace(peak.mid(peak.indexOf('@') + 1), QString());
        }
        QCOMPARE(html, "<tr>" + expected + "</tr>");
    }

    void runRowFillsColumnList()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        QVERIFY(model.loadRun(makeRun("fl", "fill"), true));
        model.setColumnVisible(20, false);
        QList<int> columns;
        LoadedRunListHtmlWriter(model).runRowHtml(0, true, columns, {4, 5});
        QVERIFY(!columns.isEmpty());
        QVERIFY(!columns.contains(4) && !columns.contains(5) && !columns.contains(20));
        QVERIFY(columns.contains(6) && columns.contains(25));
        for (int column : columns)
            QVERIFY(column >= 4 && column <= 26);
    }

    void legends_data()
    {
        QTest::addColumn<bool>("user");
        QTest::addColumn<int>("hiddenAxis");   // -1 none
        QTest::addColumn<int>("hiddenColumn"); // -1 none
        QTest::addColumn<QList<int>>("columns");
        QTest::newRow("main") << false << -1 << -1 << QList<int>{25, 5, 11, 8, 9, 10, 7};
        QTest::newRow("main without right outer")
            << false << int(PlotAxis::RightOuter) << -1 << QList<int>{25, 5, 11, 8, 9, 10};
        QTest::newRow("main without right inner")
            << false << int(PlotAxis::RightInner) << -1 << QList<int>{25, 5, 11, 7};
        QTest::newRow("main name hidden in view") << false << -1 << 25 << QList<int>{5, 11, 8, 9, 10, 7};
        QTest::newRow("user") << true << -1 << -1 << QList<int>{25, 5, 4, 6, 7};
        QTest::newRow("user without left inner") << true << int(PlotAxis::LeftInner) << -1 << QList<int>{25, 5, 6, 7};
        QTest::newRow("user column hidden") << true << -1 << 6 << QList<int>{25, 5, 4, 7};
    }

    void legends()
    {
        QFETCH(bool, user);
        QFETCH(int, hiddenAxis);
        QFETCH(int, hiddenColumn);
        QFETCH(QList<int>, columns);
        QWidget parent;
        LoadedRunListModel model(&parent);
        QVERIFY(model.loadRun(makeRun("lA", "first"), true));
        QVERIFY(model.loadRun(makeRun("lB", "second"), true));
        model.slot_indexDoubleClicked(model.index(1, 0)); // hidden: its curves switch off
        // Print flags play no part in a legend.
        model.togglePrintColumn(25);
        model.togglePrintColumn(7);
        if (hiddenColumn >= 0)
            model.setColumnVisible(hiddenColumn, false);
        RunTablePlot plot;
        if (hiddenAxis >= 0)
            plot.axis(PlotAxis(hiddenAxis))->setVisible(false);

        const LoadedRunListHtmlWriter writer(model);
        const QString html
            = user ? writer.userGraphLegendHtml(false, &plot.plot) : writer.mainGraphLegendHtml(false, &plot.plot);
        QVERIFY(html.startsWith(LoadedRunListHtmlWriter::runTableStyle() + runTableHeaderStart));
        const QList<QStringList> cells = runTableCells(html);
        QCOMPARE(cells.size(), 3);
        QStringList headers;
        for (int column : columns)
            headers << model.headerData(column, Qt::Horizontal).toString().trimmed();
        QCOMPARE(cells.at(0), headers);
        for (int i = 0; i < columns.size(); ++i) {
            const int column = columns.at(i);
            if (column == 25) {
                QCOMPARE(cells.at(1).at(i), QStringLiteral("first"));
                QCOMPARE(cells.at(2).at(i), QStringLiteral("second"));
            } else {
                QVERIFY2(!cells.at(1).at(i).isEmpty(), qPrintable(QString::number(column)));
                QVERIFY2(cells.at(2).at(i).isEmpty(), qPrintable(QString::number(column)));
            }
        }
    }

    void legendWithoutPlotKeepsOnlyUnboundColumns()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        QVERIFY(model.loadRun(makeRun("np", "noplot"), true));
        const QList<QStringList> cells
            = runTableCells(LoadedRunListHtmlWriter(model).mainGraphLegendHtml(true, nullptr));
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells.at(1), QStringList{"noplot"});
        model.setColumnVisible(25, false);
        // Nothing left: the legend does not fall back to the printed columns.
        QCOMPARE(LoadedRunListHtmlWriter(model).mainGraphLegendHtml(true, nullptr),
                 LoadedRunListHtmlWriter::runTableStyle() + runTableHeaderStart + "</tr><tr></tr></table></center>");
    }
};

VARNIX_TEST_MAIN(TestRunTableHtml)
#include "tst_runtablehtml.moc"
