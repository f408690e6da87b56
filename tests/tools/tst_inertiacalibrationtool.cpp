/*
 * Tests the tool that edits inertias and loss factors in several loaded runs at once. Runs are
 * written to real files with known values, the tool is filled through its editors, and a snapshot
 * type, Held_t, reads the values back from a run before and after each command. The tests cover
 * when values reach the runs, how Cancel brings the old ones back, and what goes to the dyno
 * settings. Several tests release a run and read its file or the settings again, since the values
 * have to last beyond memory. A fixture and a schema are built anew around each test.
 */
#include "TestMain.h"
#include "DynoTestFixture.h"
#include "InertiaExperimentWriter.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/access/AccessControlManager.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoSettingId.h"
#include "lib/MessageCapture.h"
#include "lib/ValueLists.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "tools/InertiaCalibrationTool.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// What a run holds of the values the tool edits.
struct Held_t
{
    double engine;
    double drivetrain;
    // Four entries whatever the run's device has, so a run with two rollers also shows that its
    // unused values were left alone.
    QList<double> rollers; // inertia_0 .. inertia_3
    double fromLoad;
    double fromSlip;

    // Takes a copy of the run's present values, so it has to be called before the tool if it is to
    // serve as the original state. A missing value reads as 0.0 and looks the same as a stored
    // zero.
    static Held_t of(const RunData& run)
    {
        Held_t h{run.getProjectInfo(ProjectField_engineInertia, 0.0).toDouble(),
                 run.getProjectInfo(ProjectField_drivetrainInertia, 0.0).toDouble(),
                 {},
                 run.getDynoSetting(IdLossFromLoadFactor, 0, 0.0).toDouble(),
                 run.getDynoSetting(IdLossFromSlipFactor, 0, 0.0).toDouble()};
        for (int i = 0; i < 4; ++i)
            h.rollers << run.getDynoSetting(IdInertia, i, 0.0).toDouble();
        return h;
    }
    // Editors round to their decimals in display units: equal within 1e-9.
    bool operator==(const Held_t& o) const
    {
        // The margin is absolute up to 1 and relative above it: 1e-9 for 0.25, 1.4e-8 for 14.0. A
        // NaN on either side makes the values differ.
        const auto same = [](double a, double b) { return std::abs(a - b) <= 1e-9 * qMax(1.0, std::abs(a)); };
        // Checked before the loop, which indexes both lists by the size of the first.
        if (rollers.size() != o.rollers.size())
            return false;
        for (qsizetype i = 0; i < rollers.size(); ++i)
            if (!same(rollers.at(i), o.rollers.at(i)))
                return false;
        return same(engine, o.engine) && same(drivetrain, o.drivetrain) && same(fromLoad, o.fromLoad)
            && same(fromSlip, o.fromSlip);
    }
};

// QCOMPARE finds this overload through the argument's type and prints both states when they
// differ. Qt Test frees the text with delete[], which is why it comes from qstrdup(). Each roller
// value ends in a space, so the format has none before "load".
char* toString(const Held_t& h)
{
    QString rollers;
    for (double r : h.rollers)
        rollers += QString::number(r) + QLatin1Char(' ');
    return qstrdup(qPrintable(QStringLiteral("engine %1 drivetrain %2 rollers %3load %4 slip %5")
                                  .arg(h.engine)
                                  .arg(h.drivetrain)
                                  .arg(rollers)
                                  .arg(h.fromLoad)
                                  .arg(h.fromSlip)));
}

// The values typed into the tool in the tests.
const Held_t typed{0.25, 1.75, {11.0, 12.0, 13.0, 14.0}, 0.05, 0.5};

// Fills the editors only. Whether and when a run changes is up to the tool, and that is what the
// tests look at. The values need four rollers, one for each editor.
void typeInto(InertiaCalibrationTool& tool, const Held_t& values)
{
    tool.engineInertiaEditor()->slot_setValueSI(values.engine);
    tool.drivetrainInertiaEditor()->slot_setValueSI(values.drivetrain);
    for (int i = 0; i < 4; ++i)
        tool.rollerInertiaEditor(i)->slot_setValueSI(values.rollers.at(i));
    tool.lossFromLoadEditor()->slot_setValueSI(values.fromLoad);
    tool.lossFromSlipEditor()->slot_setValueSI(values.fromSlip);
}

// Names a form row by its first widget: the spanning one if there is one, otherwise the label.
// Labels and buttons give their text, other widgets their class name, as the button box does, and
// a row without a widget gives an empty string.
QString rowText(QFormLayout* form, int row)
{
    QLayoutItem* item = form->itemAt(row, QFormLayout::SpanningRole);
    if (!item)
        item = form->itemAt(row, QFormLayout::LabelRole);
    QWidget* w = item ? item->widget() : nullptr;
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QPushButton*>(w))
        return button->text();
    return w ? QString::fromLatin1(w->metaObject()->className()) : QString();
}

} // namespace

class TestInertiaCalibrationTool : public QObject
{
    Q_OBJECT

    std::unique_ptr<DynoTestFixture> fixture;
    // Built after the fixture in init() and released before it in cleanup().
    std::unique_ptr<RecalcTestSchema> schema;
    // Shared by the tests of this class; the counter keeps the file names apart.
    QTemporaryDir dir;
    int counter = 0;

    // A run with distinct values of everything the tool edits; two rollers with device code 0.
    std::unique_ptr<RunData> makeRun(int deviceCode, double base, qint64 created, QString* path = nullptr)
    {
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(2.0);
        spec.deviceCode = deviceCode;
        spec.creationTimestamp = created;
        // Six inertias are written, although Held_t looks at the first four. With base 3 they are
        // 3, 4, 5 and so on up to 8.
        for (int i = 0; i < 6; ++i)
            InertiaExperimentWriter::setSetting(spec, "inertia_" + QByteArray::number(i), base + i);
        // With base 3 the load factor becomes 0.03, the slip factor 0.3, the engine inertia 0.3
        // and the drivetrain inertia 1.5. A run of base 5 differs in each of them, so a value from
        // the wrong run shows.
        InertiaExperimentWriter::setSetting(spec, "lossFromLoadFactor", base / 100.0);
        InertiaExperimentWriter::setSetting(spec, "lossFromSlipFactor", base / 10.0);
        spec.projectFields = {{"engineInertia", base / 10.0}, {"drivetrainInertia", base / 2.0}};
        const QString file = dir.filePath(QStringLiteral("calibration%1.h5").arg(++counter));
        // The path is handed out only on request, for tests that open the file a second time.
        if (path)
            *path = file;
        return RecalcRunWriter::writeAndLoad(file, spec);
    }

    // Reads a run file afresh. The callers release their own RunData first, so that the values
    // come from the file and not from an object still in memory.
    static std::unique_ptr<RunData> reopen(const QString& path)
    {
        auto run = std::make_unique<RunData>(path);
        // The steps return true on failure, so the first one that fails skips the rest and gives
        // null.
        if (run->openFile() || run->loadRunInfo() || run->loadProjectInfo() || run->loadDynoSettings())
            return nullptr;
        return run;
    }

    // An expected state: the typed values for the rollers the run has, its own for the others.
    static Held_t typedFor(const Held_t& own, int rollers)
    {
        // With two rollers and a run of base 5 the inertias become 11, 12, 7, 8: two typed ones,
        // then the run's own. Engine, drivetrain and loss values are the typed ones for any
        // device.
        Held_t h = typed;
        for (int i = rollers; i < 4; ++i)
            h.rollers[i] = own.rollers.at(i);
        return h;
    }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        fixture = std::make_unique<DynoTestFixture>(1);
        schema = std::make_unique<RecalcTestSchema>();
    }

    void cleanup()
    {
        // Runs after a failed test too, so a lock set by one test cannot reach the next.
        accessControlManager.unlock();
        schema.reset();
        fixture.reset();
    }

    // The tool shows itself on construction and is not modal, so the test goes on without an event
    // loop of the dialog's own.
    void formRowsAndFirstRun()
    {
        auto older = makeRun(1, 3.0, 1700000000000LL);
        // Ten minutes later than the first run, so the two time stamps in the form differ.
        auto newer = makeRun(1, 5.0, 1700000600000LL);
        QVERIFY(older && newer);
        InertiaCalibrationTool tool(older.get(), nullptr);
        QVERIFY(tool.isVisible());
        QVERIFY(!tool.isModal());
        QCOMPARE(tool.windowTitle(), QStringLiteral("Inertia Calibration"));
        QCOMPARE(tool.minimumWidth(), 450);
        // The editors show the first run's record.
        const Held_t own = Held_t::of(*older);
        QCOMPARE(tool.engineInertiaEditor()->getValueSI(), own.engine);
        QCOMPARE(tool.drivetrainInertiaEditor()->getValueSI(), own.drivetrain);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(tool.rollerInertiaEditor(i)->getValueSI(), own.rollers.at(i));
        QCOMPARE(tool.lossFromLoadEditor()->getValueSI(), own.fromLoad);
        QCOMPARE(tool.lossFromSlipEditor()->getValueSI(), own.fromSlip);
        QCOMPARE(tool.engineInertiaEditor()->decimals(), 3);
        QCOMPARE(tool.engineInertiaEditor()->minimumSI(), 0.0);
        // The slip factor has no upper limit, in contrast to an editor with a fixed range.
        QVERIFY(std::isinf(tool.lossFromSlipEditor()->maximumSI()));

        tool.addRun(newer.get());
        QFormLayout* form = tool.formLayout();
        // The whole form in order, with the newer run's label above the older one's. A row that is
        // added, removed or moved in the tool has to be changed here as well.
        const QStringList expected = {
            tool.descriptionLabel()->text(),
            newer->getTimestampString(),
            older->getTimestampString(),
            QStringLiteral("Zero Loss Model"),
            QStringLiteral("Reset / Update Loss Model"),
            QStringLiteral("PROJECT / Engine inertia"),
            QStringLiteral("PROJECT / Drivetrain inertia"),
            QStringLiteral("SETTINGS / Roller 1 / inertia"),
            QStringLiteral("SETTINGS / Roller 2 / inertia"),
            QStringLiteral("SETTINGS / Roller 3 / inertia"),
            QStringLiteral("SETTINGS / Roller 4 / inertia"),
            QStringLiteral("Loss from load"),
            QStringLiteral("Loss from slip"),
            QStringLiteral("Save to dyno settings"),
            QStringLiteral("QDialogButtonBox"),
        };
        // Compares texts by row, so a difference shows up as the first row that does not match.
        QStringList rows;
        for (int row = 0; row < form->rowCount(); ++row)
            rows << rowText(form, row);
        QCOMPARE(rows, expected);
        QVERIFY(tool.descriptionLabel()->text().startsWith(
            QStringLiteral("This tool is used for adjusting rotational inertia value")));
        QVERIFY(tool.descriptionLabel()->text().endsWith(QStringLiteral("\n\nLOADED RUNS:")));
        // In a dialog, a push button that gets the focus can take over as the default. These three
        // never get it, so Enter stays with Apply.
        for (QPushButton* b :
             {tool.zeroLossModelButton(), tool.resetLossModelButton(), tool.saveToDynoSettingsButton()})
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QVERIFY(tool.buttonBox()->button(QDialogButtonBox::Apply)->isDefault());
    }

    void addingRunsAndWhenValuesAreWritten()
    {
        auto first = makeRun(1, 3.0, 1700000000000LL);
        auto second = makeRun(0, 5.0, 1700000600000LL);
        QVERIFY(first && second);
        const Held_t firstOwn = Held_t::of(*first);
        const Held_t secondOwn = Held_t::of(*second);
        InertiaCalibrationTool tool(first.get(), nullptr);
        // The row count with one run, the baseline for the label rows that come and go below.
        const int rows = tool.formLayout()->rowCount();

        // One run: typing changes nothing until Apply.
        typeInto(tool, typed);
        QCOMPARE(Held_t::of(*first), firstOwn);
        // Adding a run the tool already has does nothing: no label, no second entry, and no
        // writing of the typed values, which a new run would set off.
        tool.addRun(first.get());
        QCOMPARE(tool.formLayout()->rowCount(), rows);
        QCOMPARE(tool.runs().size(), 1);
        QCOMPARE(Held_t::of(*first), firstOwn);

        // A second run: the editor values go into both at once; its two rollers only get editors 1 and 2.
        tool.addRun(second.get());
        QCOMPARE(tool.runs().size(), 2);
        QCOMPARE(tool.formLayout()->rowCount(), rows + 1);
        QCOMPARE(Held_t::of(*first), typed);
        // The second run has device code 0 and so two rollers: its inertias read 11, 12 and then
        // its own 7, 8.
        QCOMPARE(Held_t::of(*second), typedFor(secondOwn, 2));

        // A run closed meanwhile is dropped with its label; the others go on.
        second.reset();
        // The tool notices here that the second run is gone, drops it with its label row and
        // writes to the one that is left.
        tool.applyToRuns();
        QCOMPARE(tool.runs().size(), 1);
        QCOMPARE(tool.formLayout()->rowCount(), rows);
        // Brings back the values the run had when it joined the tool, even though they have been
        // overwritten twice since.
        tool.restoreRuns();
        QCOMPARE(Held_t::of(*first), firstOwn);
    }

    void buttonRoles_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("applyFirst");
        // Whether the runs hold the typed values at the end, or their own again.
        QTest::addColumn<bool>("typedKept");
        // The dialog result, or -1 where it is not checked: Apply leaves the dialog open, and the
        // close button is tested by its effect on the runs alone.
        QTest::addColumn<int>("result");
        QTest::newRow("Apply") << "Apply" << false << true << -1;
        QTest::newRow("Ok") << "Ok" << false << true << int(QDialog::Accepted);
        // Apply has already written the values, so Cancel must undo a finished write and not
        // merely skip one.
        QTest::newRow("Cancel after Apply") << "Cancel" << true << false << int(QDialog::Rejected);
        QTest::newRow("Escape after Apply") << "Escape" << true << false << int(QDialog::Rejected);
        // Closing the window is no Cancel: what was applied stays.
        QTest::newRow("close button after Apply") << "close" << true << true << -1;
    }

    void buttonRoles()
    {
        QFETCH(QString, ending);
        QFETCH(bool, applyFirst);
        QFETCH(bool, typedKept);
        QFETCH(int, result);
        QString firstPath, secondPath;
        auto first = makeRun(1, 3.0, 1700000000000LL, &firstPath);
        auto second = makeRun(1, 5.0, 1700000600000LL, &secondPath);
        QVERIFY(first && second);
        // Read before the tool exists, because adding the second run already writes the editors'
        // values, at that point the first run's, into it. Cancel has to lead back to these states
        // and not to that mixture.
        const Held_t firstOwn = Held_t::of(*first);
        const Held_t secondOwn = Held_t::of(*second);
        {
            InertiaCalibrationTool tool(first.get(), nullptr);
            tool.addRun(second.get());
            QSignalSpy closed(&tool, &InertiaCalibrationTool::signal_closeEvent);
            typeInto(tool, typed);
            QDialogButtonBox* box = tool.buttonBox();
            // Leaves something for the ending to keep or to take back.
            if (applyFirst) {
                box->button(QDialogButtonBox::Apply)->click();
                // The loss model takes effect at once and stays through Cancel.
                tool.zeroLossModelButton()->click();
            }
            if (ending == QLatin1String("Apply"))
                box->button(QDialogButtonBox::Apply)->click();
            else if (ending == QLatin1String("Ok"))
                box->button(QDialogButtonBox::Ok)->click();
            else if (ending == QLatin1String("Cancel"))
                box->button(QDialogButtonBox::Cancel)->click();
            else if (ending == QLatin1String("Escape"))
                QTest::keyClick(&tool, Qt::Key_Escape);
            else
                QVERIFY(tool.close());

            // Each ending that closes the tool announces it exactly once; Apply does not announce
            // anything.
            QCOMPARE(closed.count(), ending == QLatin1String("Apply") ? 0 : 1);
            QCOMPARE(tool.isVisible(), ending == QLatin1String("Apply"));
            if (result >= 0)
                QCOMPARE(tool.result(), result);
            // Other buttons of the box do nothing.
            tool.slot_buttonBoxClicked(nullptr);
        }
        // Checked after the tool's scope has ended, so its destruction is covered too and must not
        // change the runs.
        QCOMPARE(Held_t::of(*first), typedKept ? typed : firstOwn);
        QCOMPARE(Held_t::of(*second), typedKept ? typed : secondOwn);
        // The zeroed loss model is outside the undo: it holds three zeros in the Cancel and Escape
        // cases as well, where the inertias went back.
        if (applyFirst)
            QCOMPARE(toDoubleList(first->getDynoSetting(IdLossModel, 0)), QList<double>({0.0, 0.0, 0.0}));

        // The run files hold the same after reopening.
        first.reset();
        // Both runs are released before the file is opened again.
        second.reset();
        auto reread = reopen(firstPath);
        QVERIFY(reread);
        QCOMPARE(Held_t::of(*reread), typedKept ? typed : firstOwn);
    }

    // Zeroing stores a loss model of three zeros, while resetting leaves an empty list, so the two
    // states can be told apart. Both take effect on the click, without Apply, and the last one has
    // to be found in the file.
    void lossModelCommands()
    {
        QString path;
        auto run = makeRun(1, 3.0, 1700000000000LL, &path);
        QVERIFY(run);
        {
            InertiaCalibrationTool tool(run.get(), nullptr);
            tool.zeroLossModelButton()->click();
            QCOMPARE(toDoubleList(run->getDynoSetting(IdLossModel, 0)), QList<double>({0.0, 0.0, 0.0}));
            tool.resetLossModelButton()->click();
            QVERIFY(toDoubleList(run->getDynoSetting(IdLossModel, 0)).isEmpty());
        }
        // The tool is gone by now, so no one uses the run any more when it is released.
        run.reset();
        auto reread = reopen(path);
        QVERIFY(reread);
        QVERIFY(toDoubleList(reread->getDynoSetting(IdLossModel, 0)).isEmpty());
    }

    void saveToDynoSettingsAcrossRestart()
    {
        auto run = makeRun(1, 3.0, 1700000000000LL);
        QVERIFY(run);
        // The settings have to be declared before getSetting() is asked for them, and once more
        // after the restart below.
        fixture->registry().declareIfNeeded();
        // Goes through the fixture at each call and keeps no pointer to the registry or a setting,
        // so it can be used on both sides of the restart.
        const auto settingValue = [this](DynoSettingId id, int instance) {
            return fixture->registry().getSetting(id, instance)->getValue().toDouble();
        };
        // The values from before the save, which must still be there at the end.
        const double roller3 = settingValue(IdInertia, 2);
        const double roller4 = settingValue(IdInertia, 3);
        {
            // A dyno with two rollers now: rollers 3 and 4 of the settings stay as they were.
            deviceProfile.setDeviceCode(0);
            // Built while the connected device has two rollers. The run was recorded with device
            // code 1, so the run's roller count and the present dyno's differ.
            InertiaCalibrationTool tool(run.get(), nullptr);
            typeInto(tool, typed);
            // Writes to the runs and to the dyno settings. The run takes all four typed inertias
            // by its own device code, the settings only those of rollers 1 and 2.
            tool.saveToDynoSettingsButton()->click();
            QVERIFY(tool.isVisible());
            deviceProfile.setDeviceCode(1);
        }
        // The runs got the values first.
        QCOMPARE(Held_t::of(*run), typed);
        // Unchanged right after the save, and again after the restart, so the value is not merely
        // kept in memory.
        QCOMPARE(settingValue(IdInertia, 2), roller3);
        run.reset();
        // The comparisons after this read what was stored, not what the registry still held from
        // the click.
        fixture->restart();
        fixture->registry().declareIfNeeded();
        QCOMPARE(settingValue(IdInertia, 0), 11.0);
        QCOMPARE(settingValue(IdInertia, 1), 12.0);
        QCOMPARE(settingValue(IdInertia, 2), roller3);
        QCOMPARE(settingValue(IdInertia, 3), roller4);
        QCOMPARE(settingValue(IdLossFromLoadFactor, 0), 0.05);
        QCOMPARE(settingValue(IdLossFromSlipFactor, 0), 0.5);
    }

    void saveRefusedWhilePageLocked()
    {
        auto run = makeRun(1, 3.0, 1700000000000LL);
        QVERIFY(run);
        const Held_t own = Held_t::of(*run);
        fixture->registry().declareIfNeeded();
        const double before = fixture->registry().getSetting(IdInertia, 0)->getValue().toDouble();
        // Ties the roller inertia to an access key. The key is then protected and the manager
        // locked, and it takes all three steps for the save to be refused.
        schema->setAccessKeys(IdInertia, {QStringLiteral("dynoSettings_roller")});
        accessControlManager.protect(QStringLiteral("dynoSettings_roller"));
        accessControlManager.lock();
        // Stands ready before the click, so the error message is recorded and does not wait for
        // someone to close it.
        MessageCapture boxes;
        InertiaCalibrationTool tool(run.get(), nullptr);
        typeInto(tool, typed);
        tool.saveToDynoSettingsButton()->click();
        QCOMPARE(boxes.errorCount(), 1);
        QCOMPARE(boxes.lastText(), QStringLiteral("Dyno settings page is locked"));
        QVERIFY(tool.isVisible());
        QCOMPARE(fixture->registry().getSetting(IdInertia, 0)->getValue().toDouble(), before);
        // In a permitted save the runs get the values as well. Here they keep their own, so the
        // lock is checked before anything is written and a refusal leaves neither side half
        // changed.
        QCOMPARE(Held_t::of(*run), own);
        // Takes back the protection this test added; the lock itself is lifted in cleanup().
        accessControlManager.unprotect(QStringLiteral("dynoSettings_roller"));
    }
};

VARNIX_TEST_MAIN(TestInertiaCalibrationTool)
#include "tst_inertiacalibrationtool.moc"
