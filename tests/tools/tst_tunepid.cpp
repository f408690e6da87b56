/*
 * Tests the PID tuning window together with the controller editors it is linked to. A small
 * stand-alone controller supplies the editors and the set point and process value channels, and
 * the window under test is built on top of them. The tests then follow values in both directions:
 * from editors to window, from a loaded tuning row, pasted text or reset back to the editors, and
 * from a simulated oscillation through the relay measurement to the tuning rows. The controller
 * must outlive the window, so each test declares it first.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "app/access/AccessControlManager.h"
#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "lib/MainWindowHooks.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "tools/PidCoefficientSet.h"
#include "tools/TunePID.h"
#include "widgets/numbers/SafeSpinBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// The order is part of the tests: the clipboard text lists the coefficients in this order, and the
// index in the list yields each editor's start value.
const QStringList keys = {"kFF", "kP", "kI", "kDFast", "kDSlow", "kDD", "kF", "kDF", "kDDF", "e1", "e2"};

// The controller's own editors, as its settings page would hand them over.
struct Controller_t
{
    // Parent of all the spin boxes, which are therefore deleted with it. The pointers below do not
    // own anything.
    QWidget page;
    SafeSpinBox* pvFilter;
    SafeSpinBox* relay;
    QMap<QString, SafeSpinBox*> editors;
    // Owned here while the tuning window receives the bare pointers.
    std::unique_ptr<RunChannel> sp{std::make_unique<RunChannel>(0, QString(), 0, QString(), QuantityUnitless)};
    std::unique_ptr<RunChannel> pv{std::make_unique<RunChannel>(0, QString(), 0, QString(), QuantityUnitless)};

    Controller_t()
    {
        const auto make = [this](double max, int decimals) {
            auto* box = new SafeSpinBox(&page);
            box->setDecimals(decimals);
            box->setRange(0.0, max);
            return box;
        };
        // The filter box has 1 decimal and the relay box 3 with a maximum of 1, unlike the
        // coefficients, which get 6 decimals so that a value such as 0.075 is kept exactly as
        // shown.
        pvFilter = make(1000, 1);
        relay = make(1, 3);
        for (const QString& key : keys)
            editors.insert(key, make(1000, 6));
    }

    // With withOptional false, null is passed for kFF, kDD, kDDF, e1 and e2; the other six editors
    // are always handed over.
    std::unique_ptr<TunePID> tune(bool withOptional = true)
    {
        const auto e
            = [&](const QString& key, bool optional) { return optional && !withOptional ? nullptr : editors[key]; };
        return std::make_unique<TunePID>(nullptr, sp.get(), pv.get(), pvFilter, relay, e("kFF", true), e("kP", false),
                                         e("kI", false), e("kDFast", false), e("kDSlow", false), e("kDD", true),
                                         e("kF", false), e("kDF", false), e("kDDF", true), QStringLiteral("Brake PID"),
                                         QStringLiteral("Torque"), QStringLiteral("Err 1"), e("e1", true),
                                         QStringLiteral("Err 2"), e("e2", true));
    }
};

// Feeds the process value a sine of the amplitude around the set point, sampled at 1 kHz.
void oscillate(Controller_t& c, qint64& t, double sp, const QList<double>& amplitudes, double period)
{
    // One sample per millisecond: a period of 0.5 s gives 500 samples and 0.2 s gives 200.
    const int perCycle = int(std::lround(period * 1000.0));
    // Each list entry is one full cycle that starts at the set point and rises first. The time is
    // advanced through the reference, so a following call continues without a gap or a repeated
    // timestamp.
    for (double amplitude : amplitudes)
        for (int i = 0; i < perCycle; ++i, ++t)
            c.pv->setValue(sp + amplitude * std::sin(2.0 * std::numbers::pi * i / perCycle), t);
}

} // namespace

class TestTunePID : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        // Fixes the decimal point, since the label and tooltip texts are compared literally.
        QLocale::setDefault(QLocale::c());
        // Must come before the settings instance is created, so that its files land in the
        // temporary home; the instance is destroyed before the home goes away.
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        AppColors::init(false);
    }

    void cleanupTestCase()
    {
        MySettings::destroyInstance();
        home.reset();
    }

    // The window follows the main window's tabs: minimised away from SETTINGS, shown again on it.
    void followsMainTabs()
    {
        QTabWidget tabs;
        for (const char* name : {"PROJECTS", "ANALYZE", "SETTINGS"})
            tabs.addTab(new QWidget, QString::fromLatin1(name));
        tabs.setCurrentIndex(2);
        // The hook is set just while the window is built and put back straight after. The window
        // must therefore keep following the tabs it found at construction.
        const auto previous = MainWindowHooks::mainTabs().set([&tabs] { return &tabs; });
        Controller_t c;
        auto tune = c.tune();
        MainWindowHooks::mainTabs().set(previous);
        tune->show();
        QVERIFY(!tune->isMinimized());
        tabs.setCurrentIndex(0);
        // The window state may change a little later, hence the polling.
        QTRY_VERIFY(tune->isMinimized());
        tabs.setCurrentIndex(2);
        QTRY_VERIFY(!tune->isMinimized());
    }

    // Checks the four rows for an ultimate gain of 2.0 and a period of 0.5 s. In row 2, for
    // example, kP is 0.6 * 2.0 = 1.2, kI is 1.2 * 2.0 / 0.5 = 4.8 and kDFast is 0.075 * 2.0 * 0.5
    // = 0.075.
    void tuningRows()
    {
        const QList<PidCoefficientSet> rows = pidTuningRows(2.0, 0.5);
        QCOMPARE(rows.size(), 4);
        const double expected[4][3] = {{0.6, 0.8, 0.04}, {0.9, 2.4, 0.06}, {1.2, 4.8, 0.075}, {0.9, 2.16, 0.0}};
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(rows[r][PidCoefficientSet::KP], float(expected[r][0]));
            QCOMPARE(rows[r][PidCoefficientSet::KI], float(expected[r][1]));
            QCOMPARE(rows[r][PidCoefficientSet::KDFast], float(expected[r][2]));
        }
        // A new set holds 0 for kDD but NaN for kF and e2. Loading a row follows the same split:
        // zeros are written, NaN leaves the editor alone.
        PidCoefficientSet empty;
        QCOMPARE(empty[PidCoefficientSet::KDD], 0.0f);
        QVERIFY(std::isnan(empty[PidCoefficientSet::KF]) && std::isnan(empty[PidCoefficientSet::E2]));
    }

    void loadingARow()
    {
        Controller_t c;
        // Every editor gets its own value, 0.5 for kFF up to 10.5 for e2, so an overwritten or
        // swapped coefficient shows up.
        for (int i = 0; i < keys.size(); ++i)
            c.editors[keys[i]]->slot_setValueSI(0.5 + i);
        // Non-zero on purpose, because loading a row has to bring the relay amplitude back to 0.
        c.relay->slot_setValueSI(0.2);
        auto tune = c.tune();
        QCOMPARE(tune->windowTitle(), QStringLiteral("Brake PID"));
        QVERIFY(tune->windowFlags() & Qt::WindowStaysOnTopHint);
        for (int r = 0; r < 4; ++r) {
            QVERIFY(!tune->loadButton(r)->isEnabled());
            QCOMPARE(tune->loadButton(r)->focusPolicy(), Qt::NoFocus);
            QCOMPARE(tune->loadButton(r)->text(), QStringLiteral("▼"));
        }
        QCOMPARE(tune->box("kP")->getValueSI(), 1.5);
        tune->computeTuningRows(2.0, 0.5);
        // The first argument is the coefficient and the second the row, so these are kP and kI of
        // row 2.
        QCOMPARE(tune->rowLabel(0, 2)->text(), QStringLiteral("1.200000"));
        QCOMPARE(tune->rowLabel(1, 2)->text(), QStringLiteral("4.800000"));
        QVERIFY(tune->loadButton(2)->isEnabled());
        tune->loadButton(2)->click();
        // Through the link the controller's editors follow.
        QVERIFY(std::abs(c.editors["kP"]->getValueSI() - 1.2) < 1e-6);
        QVERIFY(std::abs(c.editors["kI"]->getValueSI() - 4.8) < 1e-6);
        QVERIFY(std::abs(c.editors["kDFast"]->getValueSI() - 0.075) < 1e-6);
        QCOMPARE(c.editors["kDSlow"]->getValueSI(), 0.0);
        QCOMPARE(c.editors["kDD"]->getValueSI(), 0.0);
        QCOMPARE(c.relay->getValueSI(), 0.0);
        // These four keep their start values, as a tuning row says nothing about them.
        QCOMPARE(c.editors["kFF"]->getValueSI(), 0.5);
        QCOMPARE(c.editors["kF"]->getValueSI(), 6.5);
        QCOMPARE(c.editors["e1"]->getValueSI(), 9.5);
        QCOMPARE(c.editors["e2"]->getValueSI(), 10.5);
        // The process-value filter warns while a relay amplitude is set.
        c.relay->slot_setValueSI(0.2);
        QVERIFY(!tune->pvFilterLabel()->toolTip().isEmpty());
        c.relay->slot_setValueSI(0.0);
        QVERIFY(tune->pvFilterLabel()->toolTip().isEmpty());
    }

    // Linking leaves the controller's values as they were, finer than two decimals too.
    void linkKeepsTheEditorsPrecision()
    {
        Controller_t c;
        // Raised before the value is set, since a box with 1 decimal would already have rounded
        // 12.345 itself.
        c.pvFilter->setDecimals(3);
        c.pvFilter->setValue(12.345);
        c.relay->setValue(0.125);
        auto tune = c.tune();
        QCOMPARE(c.pvFilter->value(), 12.345);
        QCOMPARE(c.relay->value(), 0.125);
        QCOMPARE(tune->box("pvFilter")->value(), 12.345);
        QCOMPARE(tune->box("relay")->value(), 0.125);
        // Without an editor the boxes show two decimals.
        Controller_t bare;
        // Null stands in for both the filter and the relay editor, so the window has no decimals
        // to take over.
        const auto tuneBare = std::make_unique<TunePID>(
            nullptr, bare.sp.get(), bare.pv.get(), nullptr, nullptr, nullptr, bare.editors["kP"], bare.editors["kI"],
            bare.editors["kDFast"], bare.editors["kDSlow"], nullptr, bare.editors["kF"], bare.editors["kDF"], nullptr,
            QStringLiteral("PID"), QStringLiteral("Speed"), QString(), nullptr, QString(), nullptr);
        QCOMPARE(tuneBare->box("pvFilter")->decimals(), 2);
        QCOMPARE(tuneBare->box("relay")->decimals(), 2);
    }

    void absentEditorsHideTheirRows()
    {
        Controller_t c;
        auto tune = c.tune(false);
        // isVisible() is false for every child of a hidden window, so without this call the first
        // loop would pass for the wrong reason and the second would fail.
        tune->show();
        for (const QString& key : QStringList{"kFF", "kDD", "kDDF", "e1", "e2"})
            QVERIFY2(!tune->box(key)->isVisible(), qPrintable(key));
        for (const QString& key : QStringList{"kP", "kI", "kDFast", "kDSlow", "kF", "kDF"})
            QVERIFY2(tune->box(key)->isVisible(), qPrintable(key));
        // A coefficient without an editor is saved as NaN and not as 0.
        QVERIFY(std::isnan(tune->savedSet()[PidCoefficientSet::E1]));
    }

    void clipboard()
    {
        Controller_t c;
        for (int i = 0; i < keys.size(); ++i)
            c.editors[keys[i]]->slot_setValueSI(0.25 * (i + 1));
        auto tune = c.tune();
        tune->copyButton()->click();
        QStringList expected;
        // One line per coefficient with 7 decimals, from "kFF 0.2500000" to "e2 2.7500000", and no
        // line break at the end.
        for (int i = 0; i < keys.size(); ++i)
            expected << keys[i] + QLatin1Char(' ') + QString::number(0.25 * (i + 1), 'f', 7);
        QCOMPARE(QGuiApplication::clipboard()->text(), expected.join(QLatin1Char('\n')));
    }

    // All three editors start at 2.0, so an expected 2.0 means the text was ignored. A line counts
    // only with a kFF entry in the text, the exact letter case and exactly two parts.
    void paste_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("value");
        QTest::newRow("without kFF nothing") << "kP 7"
                                             << "kP" << 2.0;
        QTest::newRow("kP set") << "kFF 1\nkP 7"
                                << "kP" << 7.0;
        QTest::newRow("kFF set") << "kFF 1\nkP 7"
                                 << "kFF" << 1.0;
        QTest::newRow("other letter case") << "kFF 1\nkp 7"
                                           << "kP" << 2.0;
        QTest::newRow("not a number") << "kFF 1\nkP abc"
                                      << "kP" << 2.0;
        QTest::newRow("nan") << "kFF 1\nkP nan"
                             << "kP" << 2.0;
        QTest::newRow("inf") << "kFF 1\nkP inf"
                             << "kP" << 2.0;
        QTest::newRow("three parts") << "kFF 1\nkP 7 8"
                                     << "kP" << 2.0;
        // Uses the layout the copy button writes, so copied text can be pasted back.
        QTest::newRow("copied text") << "kFF 0.0000000\nkP 3.5000000\nkI 0.1000000"
                                     << "kI" << 0.1;
    }

    void paste()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(double, value);
        Controller_t c;
        c.editors["kP"]->slot_setValueSI(2.0);
        c.editors["kI"]->slot_setValueSI(2.0);
        c.editors["kFF"]->slot_setValueSI(2.0);
        auto tune = c.tune();
        QGuiApplication::clipboard()->setText(text);
        tune->pasteButton()->click();
        QCOMPARE(c.editors[key]->getValueSI(), value);
    }

    // Walks through the saved state: an edit marks the save button, reset returns to the saved
    // values, save moves them, and closing discards what was not saved.
    void saveResetAndClose()
    {
        Controller_t c;
        c.editors["kP"]->slot_setValueSI(2.0);
        auto tune = c.tune();
        // Read before the first edit, to be compared again after the reset.
        const QColor normal = tune->saveButton()->palette().color(QPalette::Button);
        tune->box("kP")->slot_setValueSI(3.0);
        QCOMPARE(tune->saveButton()->palette().color(QPalette::Button), AppColors::amberAccent);
        QVERIFY(tune->resetButton()->toolTip().startsWith(QStringLiteral("kFF\t\t")));
        // The tooltip lists the saved values, so it shows 2 while the box already holds 3.
        QVERIFY(tune->resetButton()->toolTip().contains(QStringLiteral("\nkP\t\t2\n")));
        tune->resetButton()->click();
        QCOMPARE(c.editors["kP"]->getValueSI(), 2.0);
        QCOMPARE(tune->saveButton()->palette().color(QPalette::Button), normal);
        QVERIFY(tune->resetButton()->toolTip().isEmpty());

        tune->box("kP")->slot_setValueSI(4.0);
        tune->saveButton()->click();
        QCOMPARE(tune->savedSet()[PidCoefficientSet::KP], 4.0f);
        tune->box("kP")->slot_setValueSI(5.0);
        c.relay->slot_setValueSI(0.3);
        tune->show();
        QVERIFY(tune->close());
        // Closing goes back to the last saved 4, neither the unsaved 5 nor the original 2, and it
        // also switches the relay amplitude off.
        QCOMPARE(c.editors["kP"]->getValueSI(), 4.0);
        QCOMPARE(c.relay->getValueSI(), 0.0);
    }

    // Feeds a known oscillation and checks that the gain and period found lead to the expected
    // tuning row. The second half checks which crossings are counted.
    void relayMeasurement()
    {
        Controller_t c;
        c.relay->slot_setValueSI(0.2);
        auto tune = c.tune();
        qint64 t = 1000000;
        // The set point has to be there before the process value moves, as crossings are judged
        // against it.
        c.sp->setValue(100.0, t);
        tune->relayButton()->setChecked(true);
        QCOMPARE(tune->mode(), int(TunePID::Relay));
        QVERIFY(!tune->manualButton()->isEnabled());
        // Peak to peak 100, period 0.5 s.
        oscillate(c, t, 100.0, QList<double>(40, 50.0), 0.5);
        // The measurement unticks its own button once it has converged, well within the 40 cycles
        // fed.
        QVERIFY(!tune->relayButton()->isChecked());
        QCOMPARE(tune->mode(), int(TunePID::Idle));
        QVERIFY(tune->manualButton()->isEnabled());
        QVERIFY(tune->cycleCount() > TunePID::AverageCycles);
        // Eight times the relay amplitude over pi times the peak-to-peak swing: 8 * 0.2 / (pi *
        // 100) = 0.005093.
        const double kU = 8.0 * 0.2 / (std::numbers::pi * 100.0);
        QVERIFY(std::abs(kU - 0.005093) < 1e-6);
        const PidCoefficientSet zn = tune->tuningRow(2);
        // One percent is allowed, because peaks and period are taken from samples. The target for
        // kP is about 0.003056 and for kI about 0.01222.
        QVERIFY2(std::abs(zn[PidCoefficientSet::KP] - 0.6 * kU) < 0.01 * 0.6 * kU,
                 qPrintable(QString::number(zn[PidCoefficientSet::KP])));
        QVERIFY2(std::abs(zn[PidCoefficientSet::KI] - 1.2 * kU / 0.5) < 0.01 * 1.2 * kU / 0.5,
                 qPrintable(QString::number(zn[PidCoefficientSet::KI])));
        QVERIFY(tune->loadButton(0)->isEnabled());
        QVERIFY(tune->armingThreshold() > 0.0);

        // Crossings without a dip below (1 - u) sp are not counted (each only lowers u).
        tune->relayButton()->setChecked(true);
        oscillate(c, t, 100.0, QList<double>(5, 50.0), 0.5);
        // One small cycle passes before the count is read, so a crossing still armed by the last
        // large dip cannot disturb the comparison.
        oscillate(c, t, 100.0, {2.0}, 0.5);
        const int counted = tune->cycleCount();
        QVERIFY(counted > 0);
        const double u = tune->armingThreshold();
        oscillate(c, t, 100.0, QList<double>(3, 2.0), 0.5);
        QCOMPARE(tune->cycleCount(), counted);
        QVERIFY(tune->armingThreshold() < u);
        // The small cycles only come down to 98, which is not below (1 - u) sp, so the counter has
        // not been armed again.
        QVERIFY(!tune->isArmed());
        // A stale set point counts nothing either.
        c.sp->setValue(std::nan(""), t);
        oscillate(c, t, 100.0, QList<double>(5, 50.0), 0.5);
        QCOMPARE(tune->cycleCount(), counted);
        // Stopped by hand, since this measurement was not brought to an end.
        tune->relayButton()->setChecked(false);
    }

    // Swings of 70 and 100 peak to peak alternate, so successive cycles never agree and the
    // measurement has to give up by itself.
    void timeoutWithoutConvergence()
    {
        Controller_t c;
        c.relay->slot_setValueSI(0.2);
        auto tune = c.tune();
        qint64 t = 1000000;
        c.sp->setValue(100.0, t);
        tune->relayButton()->setChecked(true);
        QList<double> amplitudes;
        for (int i = 0; i < 110; ++i)
            amplitudes << (i % 2 ? 50.0 : 35.0);
        // Announced before the cycles are fed. QtTest also fails the test if the message does not
        // appear.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Tune timeout")));
        oscillate(c, t, 100.0, amplitudes, 0.2);
        QVERIFY(!tune->relayButton()->isChecked());
        // The count stops one past the limit, which shows that the timeout ended the measurement
        // and not the end of the data.
        QCOMPARE(tune->cycleCount(), TunePID::TimeoutCycles + 1);
        QVERIFY(!tune->loadButton(0)->isEnabled());
    }

    // On a locked page the window shows its values but takes no input, and computing the tuning
    // rows must not unlock the load buttons.
    void lockedPageShowsOnly()
    {
        Controller_t c;
        c.page.setProperty("acmKey", QStringLiteral("dynoSettings_pid"));
        accessControlManager.protect(QStringLiteral("dynoSettings_pid"));
        // Protected and locked before the window is built, so it starts out locked.
        accessControlManager.lock();
        auto tune = c.tune();
        QVERIFY(tune->isLocked());
        QVERIFY(tune->box("kP")->isReadOnly());
        QVERIFY(!tune->pasteButton()->isEnabled());
        QVERIFY(!tune->resetButton()->isEnabled());
        QVERIFY(!tune->saveButton()->isEnabled());
        tune->computeTuningRows(2.0, 0.5);
        QVERIFY(!tune->loadButton(2)->isEnabled());
        // The access manager is shared by the whole program, so both the lock and the protection
        // are taken back for later tests.
        accessControlManager.unlock();
        accessControlManager.unprotect(QStringLiteral("dynoSettings_pid"));
    }
};

VARNIX_TEST_MAIN(TestTunePID)
#include "tst_tunepid.moc"
