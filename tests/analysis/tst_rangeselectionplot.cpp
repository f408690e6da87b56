#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "analysis/AnalysisModule.h"
#include "analysis/RangeSelectionPlot.h"
#include "app/MySettings.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "tables/RunRangeDialog.h"
#include "tables/RunRangeHooks.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QCPItemText* emptyTextOf(RangeSelectionPlot& plot)
{
    for (int i = 0; i < plot.itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(plot.item(i)))
            return text;
    return nullptr;
}

// A left-button drag from one run time to another, in the plot's own coordinates.
void dragPlot(RangeSelectionPlot& plot, double from, double to)
{
    const int y = plot.axisRect()->center().y();
    const QPoint a(int(plot.xAxis->coordToPixel(from)), y);
    const QPoint b(int(plot.xAxis->coordToPixel(to)), y);
    QTest::mousePress(&plot, Qt::LeftButton, Qt::NoModifier, a);
    QMouseEvent move(QEvent::MouseMove, QPointF(b), plot.mapToGlobal(QPointF(b)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&plot, &move);
    QTest::mouseRelease(&plot, Qt::LeftButton, Qt::NoModifier, b);
}

} // namespace

class TestRangeSelectionPlot : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    std::unique_ptr<RecalcTestSchema> schema;
    QTemporaryDir dir;
    std::unique_ptr<RunData> run;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        schema = std::make_unique<RecalcTestSchema>();
        QVERIFY(dir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        const QString path = dir.filePath(QStringLiteral("plot.h5"));
        QVERIFY(RecalcRunWriter::write(path, RecalcRunWriter::rollerPull()));
        run = std::make_unique<RunData>(path);
        MessageCapture boxes;
        QVERIFY(!run->openFile());
        QVERIFY(!run->loadAllRunData());
        QCOMPARE(run->recalculate(false), 0);
    }

    void cleanupTestCase()
    {
        RunRangeHooks::hooks().createPlot.reset();
        run.reset();
    }

    void showsTheRunsSpeeds()
    {
        run->setSelection({2.0, 12.0});
        RangeSelectionPlot plot;
        plot.setRunData(run.get());
        const int samples = run->getVectorChannel(ChannelId::engineSpeed, 0)->sampleCount();
        QVERIFY(samples > 0);
        QCOMPARE(plot.graph(0)->dataCount(), samples);
        QCOMPARE(plot.graph(1)->dataCount(), run->getVectorChannel(ChannelId::dynoSpeed, 0)->sampleCount());
        QVERIFY(!emptyTextOf(plot)->visible());
        QCOMPARE(plot.selection(), qMakePair(2.0, 12.0));
    }

    void noEngineSpeedShowsText()
    {
        RangeSelectionPlot plot;
        plot.setRunData(nullptr);
        QVERIFY(emptyTextOf(plot)->visible());
        QCOMPARE(emptyTextOf(plot)->text(), QStringLiteral("Engine Speed data empty"));
        QCOMPARE(plot.graph(0)->dataCount(), 0);
    }

    void setSelectionAnnouncesNothing()
    {
        RangeSelectionPlot plot;
        plot.setRunData(run.get());
        QSignalSpy spy(&plot, &RangeSelectionPlot::signal_newSelection);
        plot.setSelection(1.0, 3.0);
        QCOMPARE(plot.selection(), qMakePair(1.0, 3.0));
        QCOMPARE(spy.count(), 0);
    }

    void dragMarksASpan_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("left to right") << 4.0 << 9.0;
        QTest::newRow("right to left") << 9.0 << 4.0;
    }

    void dragMarksASpan()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        RangeSelectionPlot plot;
        plot.resize(800, 300);
        plot.setRunData(run.get());
        plot.replot();
        QSignalSpy spy(&plot, &RangeSelectionPlot::signal_newSelection);
        dragPlot(plot, from, to);
        QCOMPARE(spy.count(), 1);
        const double pixel = plot.xAxis->range().size() / plot.axisRect()->width();
        QVERIFY(std::abs(spy.first().at(0).toDouble() - std::min(from, to)) < 2 * pixel);
        QVERIFY(std::abs(spy.first().at(1).toDouble() - std::max(from, to)) < 2 * pixel);
    }

    // The ANALYZE tab puts this plot into the run range dialog.
    void inTheRunRangeDialog()
    {
        AnalysisModule::install(nullptr);
        run->setSelection({0.0, 20.0});
        RunRangeDialog dialog(run.get(), nullptr);
        auto* plot = dialog.findChild<RangeSelectionPlot*>();
        QVERIFY(plot);
        QCOMPARE(plot->minimumHeight(), 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        plot->replot();

        QSignalSpy spy(&dialog, &RunRangeDialog::signal_newSelection);
        dragPlot(*plot, 5.0, 8.0);
        QCOMPARE(spy.count(), 1);
        // Only announced: the run keeps its selection.
        QCOMPARE(run->getSelection(), qMakePair(0.0, 20.0));

        dialog.findChild<SpinBoxWithUnit*>(QStringLiteral("RunRangeDialog/runTimeMin"))->slot_setValueSI(3.0);
        dialog.findChild<SpinBoxWithUnit*>(QStringLiteral("RunRangeDialog/runTimeMax"))->slot_setValueSI(6.0);
        QSignalSpy plotSpy(plot, &RangeSelectionPlot::signal_newSelection);
        QList<QPushButton*> selectButtons;
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("SELECT"))
                selectButtons << button;
        QCOMPARE(selectButtons.size(), 3);
        selectButtons.at(2)->click(); // the run-time row
        QCOMPARE(run->getSelection(), qMakePair(3.0, 6.0));
        QCOMPARE(plot->selection(), qMakePair(3.0, 6.0));
        QCOMPARE(plotSpy.count(), 0);
    }
};

VARNIX_TEST_MAIN(TestRangeSelectionPlot)
#include "tst_rangeselectionplot.moc"
