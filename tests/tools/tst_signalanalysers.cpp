/*
 * Tests the FFT dialog and the speed signal analyser on runs that pullRun writes to a temporary
 * directory and loads again. Spectra are compared with a numpy reference or with values worked out
 * by hand, while the analyser gets short series written straight into a run's raw frequency
 * inputs. Dialogs are built with Opening::Prepare or directly, except where the tool hooks are
 * under test: there a ModalDialogAnswer is set up first and inspects the dialog while the hook
 * call blocks. The settings, channels and schema prepared once in initTestCase serve all the
 * tests.
 */
#include "ModalDialogAnswer.h"
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AnalysisToolHooks.h"
#include "analysis/ComparePlot.h"
#include "analysis/VectorScatterPlot.h"
#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoSettingId.h"
#include "lib/Units.h"
#include "lib/signal/RollingAverage.h"
#include "lib/ui/AppColors.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/EngineSpeedAndDerived.h"
#include "runs/recalculation/RunRawSeries.h"
#include "tools/FFTDialog.h"
#include "tools/RollerSignalAnalyzer.h"
#include "tools/ToolsModule.h"
#include "widgets/numbers/DelayedDoubleSpinBox.h"
#include "widgets/numbers/DelayedSlider.h"
#include "widgets/numbers/DelayedSpinBox.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Keeps NaN entries, so the size equals the number of points handed to the plot and finiteCount
// tells how many of them can be drawn.
QList<double> curveValues(const QCPCurve* curve)
{
    QList<double> values;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it)
        values << it->value;
    return values;
}

QList<double> graphValues(const QCPGraph* graph)
{
    QList<double> values;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        values << it->value;
    return values;
}

// Names come in the order the graphs were added, which lets the tests compare the list as a whole.
QStringList graphNames(const QCustomPlot* plot)
{
    QStringList names;
    for (int g = 0; g < plot->graphCount(); ++g)
        names << plot->graph(g)->name();
    return names;
}

// QCustomPlot leaves a gap at a NaN point, so this count stands for the points that are really
// visible.
int finiteCount(const QList<double>& values)
{
    int n = 0;
    for (double v : values)
        n += std::isfinite(v) ? 1 : 0;
    return n;
}

} // namespace

class TestSignalAnalysers : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Declared after home and therefore destroyed before it, as members are destroyed in reverse
    // order.
    std::unique_ptr<RecalcTestSchema> schema;
    QTemporaryDir dir;
    // Shared by run files and sample files; it goes up before each use, so no two files in dir get
    // the same name.
    int counter = 0;

    // Returns null if loading fails or the recalculation reports a non-zero code, so callers check
    // the pointer before use. The analyser tests that write their own raw series pass false and
    // skip the recalculation.
    std::unique_ptr<RunData> pullRun(int deviceCode = 1, bool recalculate = true)
    {
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(4.0);
        spec.deviceCode = deviceCode;
        spec.extra = [](RunFileFixture& f) { f.writeText("/runInfo", "name", "Spectrum pull"); };
        auto run = RecalcRunWriter::writeAndLoad(dir.filePath(QStringLiteral("sig%1.h5").arg(++counter)), spec);
        if (run && recalculate && run->recalculate(false) != 0)
            return nullptr;
        return run;
    }

    // Gives the reference amplitudes, one per line of the script's output. Failure to write the
    // file or to run the script yields an empty list, which the caller notices through its size
    // check. The script's path is built from VARNIX_SOURCE_DIR, so that variable must be set.
    QList<double> numpySpectrum(const QList<double>& samples)
    {
        const QString file = dir.filePath(QStringLiteral("samples%1.txt").arg(++counter));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        // 17 digits carry each double over without loss, and a non-finite sample is written as a
        // nan that the script can parse.
        for (double v : samples)
            out.write((std::isfinite(v) ? QByteArray::number(v, 'g', 17) : QByteArray("nan")) + '\n');
        // Closing flushes the buffered samples; the script could otherwise read a shortened file.
        out.close();
        QProcess python;
        python.start(
            QStringLiteral("/usr/bin/python3"),
            {QString::fromLocal8Bit(qgetenv("VARNIX_SOURCE_DIR")) + QStringLiteral("/tests/tools/fft_reference.py"),
             file});
        if (!python.waitForFinished(60000) || python.exitCode() != 0) {
            qWarning() << python.readAllStandardError();
            return {};
        }
        QList<double> amplitudes;
        for (const QByteArray& line : python.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                amplitudes << line.toDouble();
        return amplitudes;
    }

private slots:
    void initTestCase()
    {
        // The temporary home is set up ahead of the first MySettings::instance() call, through
        // which the values below are written.
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(dir.isValid());
        Units::init();
        MySettings::instance();
        // The device code is set before the channels are initialised, and both before the schema
        // is created.
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        schema = std::make_unique<RecalcTestSchema>();
        AppColors::init(false);
        Recalculation::lossModelCalculatorHook().reset();
        MySettings::instance().setValue(QStringLiteral("UserSetting/checkBox_calculateLossModelOnRunLoad"), 0);
        // The same 500 is passed to the FFT dialogs below as their sample rate.
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 500);
    }

    // Every bin of a recorded channel against numpy, then the bins' layout.
    void spectrumMatchesNumpy()
    {
        auto run = pullRun();
        QVERIFY(run);
        VectorChannel* channel = run->getVectorChannel(int(ChannelId::dynoSpeed), 0);
        QVERIFY(channel);
        // The selection ends at index 1099, so the channel needs at least 1100 values.
        QVERIFY(channel->getRawValues().size() >= 1100);
        const int first = 100, last = 1099; // 1000 samples
        FFTDialog dialog(QStringLiteral("Spectrum pull"), channel, first, last, 500.0, nullptr,
                         FFTDialog::Opening::Prepare);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("FFT : Spectrum pull : ") + channel->setup->getDisplayName());
        // Calling the slot directly skips the slider's delay, so the spectrum is there without
        // waiting for a signal.
        dialog.slot_smoothingChanged(1);

        const QList<double> reference = numpySpectrum(channel->getRawValues().mid(first, last - first + 1));
        // 1000 samples are padded to the next power of two, 1024, and a real signal of that length
        // has 1024 / 2 + 1 = 513 bins.
        QCOMPARE(reference.size(), 513);
        QCOMPARE(dialog.frequencies().size(), 513);
        // Bin 0 is 0 Hz, which has no place on a logarithmic axis, so its frequency and amplitude
        // are both NaN.
        QVERIFY(std::isnan(dialog.frequencies().at(0)));
        QVERIFY(std::isnan(dialog.amplitudes().at(0)));
        // The bin spacing follows the padded length, not the 1000 samples: bin 1 lies at 500 /
        // 1024 = 0.48828125 Hz.
        for (int k = 1; k < 513; ++k)
            QCOMPARE(dialog.frequencies().at(k), k * 500.0 / 1024.0);
        const QList<double> drawn = curveValues(dialog.plot()->curve(0));
        QCOMPARE(drawn.size(), 513);
        QVERIFY(std::isnan(drawn.at(0)));
        double peak = 0;
        // With the running peak as the first argument, std::max keeps it when an amplitude is NaN.
        for (double a : reference)
            peak = std::max(peak, a);
        // Rounding error in a transform goes with the size of the whole signal, so the last
        // tolerance scales with the peak; bins close to zero could not meet a purely relative one.
        for (int k = 1; k < 513; ++k)
            QVERIFY2(
                TestUtil::fuzzyEqual(drawn.at(k), reference.at(k), 1e-9, 1e-12 * peak),
                qPrintable(
                    QString("bin %1: %2 vs %3").arg(k).arg(drawn.at(k), 0, 'g', 17).arg(reference.at(k), 0, 'g', 17)));
        // Smoothing over a single bin must give back the very same values, hence the tolerance of
        // 0.
        VARNIX_FUZZY_COMPARE(dialog.smoothedAmplitudes(), dialog.amplitudes(), 0.0);
        QCOMPARE(dialog.plot()->valueAxis(0)->label(), QString("Amplitude"));
        // Grid and sub-grid are drawn: the sub-grid needs the axis's sub ticks.
        for (QCPAxis* axis : {dialog.plot()->xAxis, dialog.plot()->valueAxis(0), dialog.plot()->valueAxis(1)}) {
            QCOMPARE(axis->scaleType(), QCPAxis::stLogarithmic);
            QVERIFY(axis->grid()->visible());
            QVERIFY(axis->grid()->subGridVisible());
            QVERIFY(axis->subTicks());
            QVERIFY(!axis->ticker().dynamicCast<QCPAxisTickerLog>().isNull());
        }
        // valueAxis(1) is left out because it belongs to the filter simulation, which is not
        // switched on here.
        for (QCPAxis* axis : {dialog.plot()->xAxis, dialog.plot()->valueAxis(0)})
            QVERIFY(axis->grid()->realVisibility());
    }

    void smoothingAndFilter()
    {
        auto run = pullRun();
        QVERIFY(run);
        VectorChannel* channel = run->getVectorChannel(int(ChannelId::dynoSpeed), 0);
        QVERIFY(channel);
        FFTDialog dialog(QStringLiteral("r"), channel, 0, 999, 500.0, nullptr, FFTDialog::Opening::Prepare);
        // The smoothing arrives after the slider's delay, also the first one.
        QSignalSpy delayed(dialog.smoothingSlider(), &DelayedSlider::signal_delayedValueChanged);
        QVERIFY(delayed.wait(5000));
        VARNIX_FUZZY_COMPARE(dialog.smoothedAmplitudes(), dialog.amplitudes(), 0.0);
        // A copy, as later comparisons need the spectrum before any wider smoothing.
        const QList<double> raw = dialog.amplitudes();

        QElapsedTimer clock;
        // Started before the slider moves, so the 300 ms limit covers the whole time since the
        // change. Until the delayed signal arrives, the old smoothing must still be in place.
        clock.start();
        dialog.smoothingSlider()->setValue(5);
        VARNIX_COMPARE_BEFORE(clock, 300, TestUtil::fuzzyEqual(dialog.smoothedAmplitudes(), raw), true);
        QVERIFY(delayed.wait(5000));
        // The expected curve comes from the same rollingAverage helper, applied to the unsmoothed
        // copy. This also shows that smoothing starts from the raw amplitudes each time instead of
        // adding up.
        QList<double> expected;
        rollingAverage(raw, expected, 5);
        VARNIX_FUZZY_COMPARE(dialog.smoothedAmplitudes(), expected, 1e-12);
        // Guards against a comparison that would pass just because smoothing changed nothing.
        QVERIFY(!TestUtil::fuzzyEqual(dialog.smoothedAmplitudes(), raw));
        QCOMPARE(MySettings::instance().value("UserSetting/fftDialog/smoothing").toInt(), 5);

        // A filter at a bin's frequency with 8 cascades leaves 1/16 of that bin.
        const int bin = 256; // 125 Hz
        QCOMPARE(dialog.frequencies().at(bin), 125.0);
        QSignalSpy filterDelayed(dialog.filterFrequencyBox(), &DelayedDoubleSpinBox::signal_delayedValueChanged);
        dialog.filterFrequencyBox()->setValue(125.0);
        dialog.filterCascadesBox()->setValue(8);
        dialog.simulateFilterBox()->setChecked(true);
        // QSignalSpy::wait() only sees signals that arrive while it waits; the count covers one
        // that has already come.
        QVERIFY(filterDelayed.count() > 0 || filterDelayed.wait(5000));
        QCOMPARE(dialog.simulatedAmplitudes().size(), dialog.smoothedAmplitudes().size());
        // One stage passes 1 / √2 of the amplitude at its corner frequency, so eight stages pass
        // (1 / √2)^8 = 1 / 16. The four stages set further down pass 1 / 4.
        VARNIX_FUZZY_COMPARE_D(dialog.simulatedAmplitudes().at(bin), dialog.smoothedAmplitudes().at(bin) / 16.0, 1e-12);
        QVERIFY(dialog.plot()->valueAxis(1)->visible());
        // Equal ranges put both curves on the same scale, so that the filter's effect can be read
        // off the plot.
        QCOMPARE(dialog.plot()->valueAxis(1)->range(), dialog.plot()->valueAxis(0)->range());
        QCOMPARE(dialog.plot()->valueAxis(1)->label(), QString("Simulated amplitude"));
        QVERIFY(dialog.plot()->curve(1)->data()->size() > 0);

        QSignalSpy cascadesDelayed(dialog.filterCascadesBox(), &DelayedSpinBox::signal_delayedValueChanged);
        dialog.filterCascadesBox()->setValue(4);
        QVERIFY(cascadesDelayed.wait(5000));
        VARNIX_FUZZY_COMPARE_D(dialog.simulatedAmplitudes().at(bin), dialog.smoothedAmplitudes().at(bin) / 4.0, 1e-12);

        // Unlike the spin boxes, the check box acts at once: the curve is empty and its axis
        // hidden with no wait in between.
        dialog.simulateFilterBox()->setChecked(false);
        QCOMPARE(dialog.plot()->curve(1)->data()->size(), 0);
        QVERIFY(!dialog.plot()->valueAxis(1)->visible());
    }

    void emptyAndConstantSpectra()
    {
        auto run = pullRun();
        QVERIFY(run);
        VectorChannel* channel = run->getVectorChannel(int(ChannelId::dynoSpeed), 0);
        QVERIFY(channel);
        {
            // A selection that ends before it starts holds no samples.
            FFTDialog dialog(QStringLiteral("r"), channel, 50, 40, 500.0, nullptr, FFTDialog::Opening::Prepare);
            // The smoothing still runs on the empty spectrum, and the replot below draws a plot
            // without points; neither may fail.
            dialog.slot_smoothingChanged(3);
            QVERIFY(dialog.frequencies().isEmpty());
            QCOMPARE(dialog.plot()->curve(0)->data()->size(), 0);
            dialog.plot()->replot(QCustomPlot::rpImmediateRefresh);
        }
        {
            // One sample: one bin, the mean, which is not drawn.
            FFTDialog dialog(QStringLiteral("r"), channel, 7, 7, 500.0, nullptr, FFTDialog::Opening::Prepare);
            dialog.slot_smoothingChanged(1);
            QCOMPARE(dialog.frequencies().size(), 1);
            QCOMPARE(finiteCount(curveValues(dialog.plot()->curve(0))), 0);
        }
        // A constant channel: nothing to draw on log axes, and no flood of warnings.
        VectorChannel constant(channel->setup, 500.0, nullptr);
        constant.getRawValuesForWrite() = QList<double>(2000, 3.5);
        int warnings = 0;
        // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture the
        // local counter and reaches it through a static pointer. The pointer is assigned
        // separately because a static initialiser runs only once, while warnings is a new variable
        // on each call.
        static int* warningCounter = nullptr;
        warningCounter = &warnings;
        const QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
                  // Debug and info messages are let through uncounted; anything more severe
                  // counts.
                  if (type != QtDebugMsg && type != QtInfoMsg)
                      ++*warningCounter;
              });
        {
            FFTDialog dialog(QStringLiteral("r"), &constant, 0, 1999, 500.0, nullptr, FFTDialog::Opening::Prepare);
            dialog.resize(800, 600);
            dialog.slot_smoothingChanged(4);
            dialog.simulateFilterBox()->setChecked(true);
            // Draws while the counting handler is installed, so warnings raised during painting
            // are included.
            dialog.plot()->replot(QCustomPlot::rpImmediateRefresh);
            // 2000 samples are padded to 2048, which gives 1025 bins. None may be finite in the
            // plot, so the constant level must not leak into the other bins through the padding,
            // neither in the spectrum nor in the simulated curve.
            QCOMPARE(dialog.frequencies().size(), 1025);
            QCOMPARE(finiteCount(curveValues(dialog.plot()->curve(0))), 0);
            QCOMPARE(finiteCount(curveValues(dialog.plot()->curve(1))), 0);
        }
        // Restored before the final check, so that a failure there is reported through the usual
        // handler.
        qInstallMessageHandler(previous);
        QCOMPARE(warnings, 0);
    }

    void fftHookRunsModally()
    {
        // Puts the tools behind the hooks; the test resets the FFT hook again at its end, so each
        // test that uses a hook installs it for itself.
        ToolsModule::install();
        auto run = pullRun();
        QVERIFY(run);
        VectorChannel* channel = run->getVectorChannel(int(ChannelId::dynoSpeed), 0);
        QString title;
        int drawn = 0;
        // The callback only gathers values and leaves the checks to the test body, because a
        // failing QVERIFY in here would return from the lambda alone. If the delayed signal does
        // not come, drawn stays 0 and the check below fails.
        ModalDialogAnswer<FFTDialog> answer([&](FFTDialog* d) {
            title = d->windowTitle();
            QSignalSpy delayed(d->smoothingSlider(), &DelayedSlider::signal_delayedValueChanged);
            if (delayed.wait(5000))
                drawn = finiteCount(curveValues(d->plot()->curve(0)));
        });
        AnalysisToolHooks::showFftDialog(QStringLiteral("Spectrum pull"), channel, 0, 1023, 500.0, nullptr);
        QVERIFY(answer.opened);
        QCOMPARE(title, QStringLiteral("FFT : Spectrum pull : ") + channel->setup->getDisplayName());
        QVERIFY(drawn > 100);
        AnalysisToolHooks::fftDialog().reset();
    }

    // Which inputs the analyser draws, by their settings.
    void speedSignalInputs_data()
    {
        QTest::addColumn<int>("deviceCode");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("sensor");
        QTest::addColumn<int>("pulses");
        QTest::addColumn<QString>("name");
        // Sensor 0 marks a shaft speed sensor. The name counts from 1 while the index counts from
        // 0, and index 2 is the engine, so index 3 is named "Freq input 3". An empty name means
        // that no graph is expected.
        QTest::newRow("roller 1") << 1 << 0 << 0 << 4 << "Freq input 1";
        QTest::newRow("roller 2") << 1 << 1 << 0 << 4 << "Freq input 2";
        QTest::newRow("engine") << 1 << 2 << 0 << 2 << "Engine speed";
        QTest::newRow("input 3 is roller 3") << 1 << 3 << 0 << 4 << "Freq input 3";
        QTest::newRow("input 4 is roller 4") << 1 << 4 << 0 << 4 << "Freq input 4";
        QTest::newRow("input 5") << 3 << 5 << 0 << 4 << "Freq input 5";
        QTest::newRow("not a shaft sensor") << 1 << 0 << 1 << 4 << "";
        QTest::newRow("no pulses per turn") << 1 << 0 << 0 << 0 << "";
        // With device code 4 the input at index 1 is not drawn, although its sensor and pulse
        // settings are valid; the engine input of the next row still is.
        QTest::newRow("roller beyond the dyno's") << 4 << 1 << 0 << 4 << "";
        QTest::newRow("engine on a one-roller dyno") << 4 << 2 << 0 << 2 << "Engine speed";
    }

    void speedSignalInputs()
    {
        QFETCH(int, deviceCode);
        QFETCH(int, input);
        QFETCH(int, sensor);
        QFETCH(int, pulses);
        QFETCH(QString, name);
        auto run = pullRun(deviceCode, false);
        QVERIFY(run);
        // Only the input of the row is a shaft speed sensor; it gets a known series.
        for (int i = 0; i < 6; ++i)
            run->setDynoSetting(IdFreqInputSensor, i == input ? sensor : 1, i);
        run->setDynoSetting(IdFreqInputSignalsPerRotation, pulses, input);
        RunRawSeries_t& series = run->freqInputRawSeriesForWrite(input);
        // Neighbouring pulses alternate between 100 and 120 Hz. A window with as many of one as of
        // the other averages 110, so the deviation is (100 - 110) / 110 = -9.09 % or (120 - 110) /
        // 110 = +9.09 %.
        series.times = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5};
        series.values = {100, 120, 100, 120, 100, 120};

        RollerSignalAnalyzer analyzer(nullptr, run.get());
        QCOMPARE(analyzer.windowTitle(), QString("Speed Signal Analyzer"));
        if (name.isEmpty()) {
            QCOMPARE(analyzer.frequencyPlot()->graphCount(), 0);
            QCOMPARE(analyzer.deviationPlot()->graphCount(), 0);
            return;
        }
        // Each input adds two graphs to the frequency plot, raw before averaged, and one to the
        // deviation plot.
        QCOMPARE(graphNames(analyzer.frequencyPlot()), QStringList({name + " raw", name + " averaged"}));
        QCOMPARE(graphNames(analyzer.deviationPlot()), QStringList({name}));
        // Each input has its own hue 60 degrees apart, and its average lies 20 degrees further on.
        // The highest, 60 · 5 + 20 = 320, stays below the 360 at which QColor's hue range ends.
        QCOMPARE(analyzer.frequencyPlot()->graph(0)->pen().color(), QColor::fromHsv(60 * input, 255, 255));
        QCOMPARE(analyzer.frequencyPlot()->graph(1)->pen().color(), QColor::fromHsv(60 * input + 20, 255, 255));
        QCOMPARE(analyzer.deviationPlot()->graph(0)->pen().color(), QColor::fromHsv(60 * input, 255, 255));
        QVERIFY(analyzer.frequencyPlot()->legend->visible());
        QVERIFY(analyzer.deviationPlot()->legend->visible());
        QCOMPARE(analyzer.frequencyPlot()->xAxis->label(), QString("time [s]"));
        QCOMPARE(analyzer.frequencyPlot()->yAxis->label(), QString("frequency [Hz]"));
        QCOMPARE(analyzer.deviationPlot()->yAxis->label(), QString("frequency deviation [%]"));
        // An uneven pulse wheel: about one turn averaged, the raw value deviates from it.
        QList<double> averaged = series.values;
        // The window is the number of pulses per turn, so that the unevenness of the pulse wheel
        // averages out.
        rollingAverageInPlace(averaged, pulses);
        VARNIX_FUZZY_COMPARE(graphValues(analyzer.frequencyPlot()->graph(1)), averaged, 0.0);
        const QList<double> deviation = graphValues(analyzer.deviationPlot()->graph(0));
        QCOMPARE(deviation.size(), 6);
        // The average may have gaps, so the comparison skips them; requiring two finite values
        // keeps the loop from passing without comparing anything.
        QVERIFY(finiteCount(deviation) >= 2);
        for (int k = 0; k < 6; ++k)
            if (std::isfinite(averaged.at(k)))
                VARNIX_FUZZY_COMPARE_D(deviation.at(k), (series.values.at(k) - averaged.at(k)) / averaged.at(k) * 100.0,
                                       1e-12);
        QCOMPARE(analyzer.deviationPlot()->xAxis->range(), analyzer.frequencyPlot()->xAxis->range());
    }

    // At or below the threshold the deviation is a gap.
    void speedSignalThresholds_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("gaps");
        // In mode 0 the limit is 10: 5 and 10 become gaps and 10.5 is drawn.
        QTest::newRow("period measurement") << 0 << QList<double>{5, 10, 10.5, 20, 20000, 30000} << 2;
        // In mode 1 the limit is 10000: the first four values become gaps and 10001 is drawn.
        QTest::newRow("pulse counting") << 1 << QList<double>{5, 10, 10.5, 10000, 10001, 30000} << 4;
    }

    void speedSignalThresholds()
    {
        QFETCH(int, mode);
        QFETCH(QList<double>, values);
        QFETCH(int, gaps);
        auto run = pullRun(1, false);
        QVERIFY(run);
        for (int i = 0; i < 6; ++i)
            run->setDynoSetting(IdFreqInputSensor, i == 0 ? 0 : 1, i);
        // One pulse per turn makes the averaging window a single value, so the limit alone decides
        // what is missing.
        run->setDynoSetting(IdFreqInputSignalsPerRotation, 1, 0);
        run->setDynoSetting(IdFreqInputMode, mode, 0);
        RunRawSeries_t& series = run->freqInputRawSeriesForWrite(0);
        series.times = {0, 1, 2, 3, 4, 5};
        series.values = values;
        RollerSignalAnalyzer analyzer(nullptr, run.get());
        QCOMPARE(analyzer.deviationPlot()->graphCount(), 1);
        const QList<double> deviation = graphValues(analyzer.deviationPlot()->graph(0));
        QCOMPARE(deviation.size(), 6);
        // Together with the check of each gap in the loop, this count proves that exactly the
        // values up to the limit are missing.
        QCOMPARE(6 - finiteCount(deviation), gaps);
        for (int k = 0; k < 6; ++k)
            if (std::isfinite(deviation.at(k)))
                QCOMPARE(deviation.at(k), 0.0); // one pulse per turn: the raw value is its own average
            else
                QVERIFY(values.at(k) <= (mode == 0 ? 10.0 : 10000.0));
    }

    void exampleRunInputs()
    {
        ToolsModule::install();
        // Recalculated in full and used with its recorded series, unlike in the tests above that
        // write their own.
        auto run = pullRun();
        QVERIFY(run);
        QStringList names;
        int points = 0;
        // Names and point counts are copied out while the dialog is open, since they are checked
        // after the hook call has returned.
        ModalDialogAnswer<RollerSignalAnalyzer> answer([&](RollerSignalAnalyzer* a) {
            names = graphNames(a->frequencyPlot());
            for (int g = 0; g < a->frequencyPlot()->graphCount(); ++g)
                points += a->frequencyPlot()->graph(g)->data()->size();
        });
        AnalysisToolHooks::showRollerSignalAnalyzer(run.get(), nullptr);
        QVERIFY(answer.opened);
        // Checks that these names are present, not that they are the only ones, so further inputs
        // in the run do no harm.
        for (const char* name :
             {"Freq input 1 raw", "Freq input 1 averaged", "Engine speed raw", "Engine speed averaged"})
            QVERIFY2(names.contains(name), qPrintable(names.join(", ")));
        QVERIFY(points > 1000);
        AnalysisToolHooks::rollerSignalAnalyzer().reset();

        // No shaft speed sensor at all: two empty plots.
        for (int i = 0; i < 6; ++i)
            run->setDynoSetting(IdFreqInputSensor, 1, i);
        RollerSignalAnalyzer empty(nullptr, run.get());
        QCOMPARE(empty.frequencyPlot()->graphCount(), 0);
        QCOMPARE(empty.deviationPlot()->graphCount(), 0);
    }
};

VARNIX_TEST_MAIN(TestSignalAnalysers)
#include "tst_signalanalysers.moc"
