/*
 * Checks the wheel and engine calculators against values worked out independently, either by a
 * hand-written wheel model or from table rows. A OneAxleWheelSet turns a tyre size and a wheel
 * count into inertia and equivalent mass; the dialogs add two such sets and, for drivetrain
 * inertia, convert them to the roller's diameter. The tests fill the input boxes, read the getters
 * and allow half a display step where a result is rounded. They share one DynoTestFixture, which
 * holds the stored settings and is rebuilt around each test. Persistence is tested by destroying
 * the widget, restarting the fixture and building the widget again.
 */
#include "../projects/ProjectDatabaseFixture.h"
#include "DynoTestFixture.h"
#include "ModalDialogAnswer.h"
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "dyno/DynoSetting.h"
#include "dyno/DynoSettingId.h"
#include "dyno/DynoSettings.h"
#include "projects/ProjectToolHooks.h"
#include "runs/AbstractDynoSettingsSchema.h"
#include "runs/DynoSettingsRunSchema.h"
#include "tools/DrivetrainInertiaDialog.h"
#include "tools/EngineFactorDialog.h"
#include "tools/OneAxleWheelSet.h"
#include "tools/RotationalMassEquivalentWizard.h"
#include "tools/ToolsModule.h"
#include "tools/WheelDiameterDialog.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Wheel model of one wheel by hand: four rotating bodies, steel rim shell and
// disc, rubber sidewalls and tread, walls scaled by (D / 0.6 m)².
double handWheelInertia(double widthMm, double profile, double rim)
{
    // Units are metres and kilograms from here on, so width comes in as mm, rim as inches and
    // profile as a percentage of width. For 195/65 R15, d = 15 x 0.0254 + 2 x 0.195 x 0.65 = 0.381
    // + 0.2535 = 0.6345 m.
    const double pi = 3.14159265358979323846;
    const double w = widthMm / 1000.0;
    const double d = rim * 0.0254 + 2.0 * w * profile / 100.0;
    // Thickness grows with the square of the diameter. At d = 0.6345 the factor is 1.118, so the
    // steel is 3.9 mm thick instead of 3.5 and the tread 11.2 mm instead of 10.
    const double s = std::pow(d / 0.6, 2);
    const double rr = rim * 0.0254 / 2.0, ro = d / 2.0;
    // The shell lies inside the rim radius and the tread inside the outer radius, so neither
    // thickness changes the overall diameter.
    const double ri = rr - 0.0035 * s, rt = ro - 0.01 * s;
    const double shell = 7800.0 * pi * (rr * rr - ri * ri) * w;
    const double disc = 7800.0 * pi * rr * rr * 0.0035 * s;
    // The 2.0 counts both sidewalls. They span the ring between rim and outer radius, so a profile
    // of 0 makes ro equal rr and their mass zero.
    const double walls = 1200.0 * 2.0 * pi * (ro * ro - rr * rr) * 0.007 * s;
    const double tread = 1200.0 * pi * (ro * ro - rt * rt) * w;
    // Ring-shaped bodies use m / 2 x (inner² + outer²), the full disc m / 2 x r². The result is
    // for one wheel; callers multiply by the count themselves.
    return shell / 2 * (rr * rr + ri * ri) + disc / 2 * rr * rr + walls / 2 * (rr * rr + ro * ro)
        + tread / 2 * (ro * ro + rt * rt);
}

// Goes through the metric boxes one after the other, as a user would, so the set recalculates on
// intermediate sizes too. Only the state after the third value is meant to be checked.
void setSize(OneAxleWheelSet* set, double width, double profile, double rim)
{
    set->tireWidthBox()->setValue(width);
    set->tireProfileBox()->setValue(profile);
    set->rimDiameterBox()->setValue(rim);
}

// Width in mm, profile in percent of the width, rim in inches. The member order matters, because
// the tests fill it by position, as in {195, 65, 15}.
struct Tyre_t
{
    double width, profile, rim;
};

// Two axles of two wheels each.
void setAxles(OneAxleWheelSet* a, const Tyre_t& tyreA, OneAxleWheelSet* b, const Tyre_t& tyreB)
{
    setSize(a, tyreA.width, tyreA.profile, tyreA.rim);
    setSize(b, tyreB.width, tyreB.profile, tyreB.rim);
    // The count is set explicitly so that expected sums don't depend on a stored or default count.
    a->wheelsCountBox()->setValue(2);
    b->wheelsCountBox()->setValue(2);
}

} // namespace

// Qt Test runs the private slots as tests, calling init() before and cleanup() after each data
// row, so rows don't inherit settings from one another. Slots ending in _data only supply the rows
// for the slot of the same name.
class TestWheelCalculators : public QObject
{
    Q_OBJECT

    std::unique_ptr<DynoTestFixture> fixture;

    // Declared outside the slots section so that Qt Test doesn't run it as a test. It writes
    // through the global dynoSettings, so the settings must have been declared first, and reads
    // the value back because the expected inertias rest on exactly this diameter.
    void setRollerDiameter(double metres)
    {
        dynoSettings->getSetting(IdRollerDiameter, 0)->setValue(metres);
        QCOMPARE(dynoSettings->getSettingValue(IdRollerDiameter, 0), metres);
    }

private slots:
    void init()
    {
        // The registry has to be declared again after a new fixture is made, and the tests that
        // set a roller after restart() repeat the call as well.
        fixture = std::make_unique<DynoTestFixture>(1);
        fixture->registry().declareIfNeeded();
    }

    // Resetting an already empty pointer does nothing, so a test may drop the fixture itself when
    // it needs a certain teardown order.
    void cleanup() { fixture.reset(); }

    // A wheelInertia of -1 means that the row has no reference number for one wheel; the hand
    // model alone then gives the expected value. The motorcycle row's count of 1 is what the set
    // must report, not something typed in.
    void tyreSizes_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("profile");
        QTest::addColumn<double>("rim");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("single");
        QTest::addColumn<double>("diameter");
        QTest::addColumn<double>("wheelInertia");
        QTest::newRow("defaults 200/40 R17") << 200.0 << 40.0 << 17.0 << 2 << false << 0.5918 << 0.9214;
        QTest::newRow("195/65 R15") << 195.0 << 65.0 << 15.0 << 2 << false << 0.6345 << 1.0719;
        QTest::newRow("one of four 225/45 R18") << 225.0 << 45.0 << 18.0 << 4 << false << 0.6597 << -1.0;
        QTest::newRow("no wheels") << 195.0 << 65.0 << 15.0 << 0 << false << 0.6345 << 1.0719;
        QTest::newRow("motorcycle 180/55 R17") << 180.0 << 55.0 << 17.0 << 1 << true << 0.6298 << -1.0;
        // Profile 0 leaves only the rim: 3 x 0.0254 = 0.0762 m. It is the smallest diameter the
        // boxes allow and shows that the division by d² still gives a finite mass.
        QTest::newRow("rim at its floor") << 200.0 << 0.0 << 3.0 << 2 << false << 0.0762 << -1.0;
    }

    void tyreSizes()
    {
        QFETCH(double, width);
        QFETCH(double, profile);
        QFETCH(double, rim);
        QFETCH(int, count);
        QFETCH(bool, single);
        QFETCH(double, diameter);
        QFETCH(double, wheelInertia);

        OneAxleWheelSet set(QStringLiteral("T"), QStringLiteral("1"),
                            single ? OneAxleWheelSet::Wheels::SingleWheel : OneAxleWheelSet::Wheels::Stored);
        setSize(&set, width, profile, rim);
        // For a single wheel the count box stays untouched, so the count compared below comes from
        // the wheel mode itself.
        if (!single)
            set.wheelsCountBox()->setValue(count);
        const double j1 = handWheelInertia(width, profile, rim);
        // Checks the hand model against the table before it is used as the reference, so a slip in
        // the helper shows up here and not as a wrong calculator.
        if (wheelInertia > 0)
            QVERIFY2(std::abs(j1 - wheelInertia) < 1e-4, qPrintable(QString::number(j1, 'g', 10)));
        QCOMPARE(set.getWheelsCount(), count);
        QVERIFY(std::abs(set.getWheelDiameter() - diameter) < 1e-4);
        // A single wheel enters with half its inertia, while a stored set enters with the full
        // inertia times the count. With no wheels both the inertia and the mass are 0.
        const double setInertia = j1 * count * (single ? 0.5 : 1.0);
        QVERIFY2(std::abs(set.getSetInertia() - setInertia) <= 1e-9,
                 qPrintable(QString("%1 vs %2").arg(set.getSetInertia()).arg(setInertia)));
        const double d = set.getWheelDiameter();
        // Equivalent mass is inertia divided by the radius squared, and d² / 4 is that square. For
        // the default size with two wheels: 1.8428 / 0.08756 = 21.05 kg, which the box shows as
        // 21.
        const double mass = setInertia / (d * d / 4.0);
        QVERIFY2(std::abs(set.getEquivalentMass() - mass) <= 1e-9,
                 qPrintable(QString("%1 vs %2").arg(set.getEquivalentMass()).arg(mass)));
        // The boxes show two decimals of kg m² and whole kilograms.
        QVERIFY(std::abs(set.inertiaBox()->getValueSI() - setInertia) <= 0.005 + 1e-9);
        // Half a display step is the largest error rounding can cause; the extra 1e-9 absorbs
        // floating-point noise at the exact half.
        QVERIFY(std::abs(set.equivalentMassBox()->getValueSI() - mass) <= 0.5 + 1e-9);
        QVERIFY(std::isfinite(set.getEquivalentMass()));
        QCOMPARE(set.inertiaLabel()->text(), single ? QString("Wheel inertia") : QString("Wheels set inertia"));
        // The set is never shown, so isVisible() would be false for its children in either mode.
        // isVisibleTo() asks whether the box would appear once its parent does.
        QCOMPARE(set.wheelsCountBox()->isVisibleTo(&set), !single);
        QCOMPARE(set.wheelDiameterBox()->unitName(), QString("mm"));
    }

    // The metric and the US boxes describe the same tyre, and a change in one group has to rewrite
    // the other without setting off a further round of updates.
    void notationsFollowEachOther()
    {
        OneAxleWheelSet set(QStringLiteral("T"), QStringLiteral("1"), OneAxleWheelSet::Wheels::Stored);
        // Built from the stored (default) metric size.
        QCOMPARE(set.usRimBox()->value(), 17.0);
        QCOMPARE(set.usWidthBox()->value(), 7.9); // 200 / 25.4, one decimal
        // 591.8 mm / 25.4 = 23.299, shown with one decimal.
        QCOMPARE(set.usDiameterBox()->value(), 23.3);

        // Connected after construction, so that filling the boxes from the store isn't counted.
        QSignalSpy updates(&set, &OneAxleWheelSet::signal_update);
        set.usDiameterBox()->setValue(30);
        set.usWidthBox()->setValue(10);
        set.usRimBox()->setValue(17);
        // The sidewall is (30 - 17) / 2 = 6.5 in, which is 65 % of the 10 in width, and 10 x 25.4
        // gives 254 mm. Profile and width depend on all three US values, so they are checked only
        // after the last one.
        QCOMPARE(set.tireProfileBox()->value(), 65.0);
        QCOMPARE(set.tireWidthBox()->value(), 254.0);
        QCOMPARE(set.rimDiameterBox()->value(), 17.0);
        // One computation per typed field (the rim did not change), no echo.
        QCOMPARE(updates.count(), 2);
        QCOMPARE(set.usDiameterBox()->value(), 30.0);

        updates.clear();
        // Now the other direction: 127 / 25.4 = 5 in, with the profile kept at 65 %, so the
        // diameter must follow as 17 + 2 x 5 x 0.65.
        set.tireWidthBox()->setValue(127);
        QCOMPARE(updates.count(), 1);
        QCOMPARE(set.usWidthBox()->value(), 5.0);
        QCOMPARE(set.usDiameterBox()->value(), 23.5); // 65 % of 2 x 5 in on 17 in

        // No width: no profile, so the metric size stays.
        set.usWidthBox()->setValue(0);
        // The profile is sidewall height divided by width, so a US width of 0 has no answer. The
        // last valid metric size must survive, or the mass would be computed from an undefined
        // profile.
        QCOMPARE(set.tireWidthBox()->value(), 127.0);
        QCOMPARE(set.tireProfileBox()->value(), 65.0);
        QVERIFY(std::isfinite(set.getEquivalentMass()));

        // The rim cannot go below 3 in.
        set.usWidthBox()->setValue(5);
        // The limit must hold from both notations. With the rim at 3 in or more the diameter stays
        // above zero even at profile 0, which the equivalent mass needs as its divisor.
        set.usRimBox()->setValue(1);
        QCOMPARE(set.rimDiameterBox()->value(), 3.0);
        set.rimDiameterBox()->setValue(0);
        QCOMPARE(set.rimDiameterBox()->value(), 3.0);
        QVERIFY(set.getWheelDiameter() > 0);
    }

    // Stored keys are built from the group, the set number and the field name. The inner scope
    // destroys the first set before the store is read, and the set built after the restart can
    // only know the size from there.
    void sizesPersist()
    {
        {
            OneAxleWheelSet set(QStringLiteral("DTInertiaWizard"), QStringLiteral("2"),
                                OneAxleWheelSet::Wheels::Stored);
            setSize(&set, 195, 65, 15);
            set.wheelsCountBox()->setValue(4);
        }
        QCOMPARE(fixture->storedValue("DTInertiaWizard/2/tireWidth").toDouble(), 195.0);
        QCOMPARE(fixture->storedValue("DTInertiaWizard/2/usedWheelsCount").toInt(), 4);
        fixture->restart();
        fixture->registry().declareIfNeeded();
        OneAxleWheelSet set(QStringLiteral("DTInertiaWizard"), QStringLiteral("2"), OneAxleWheelSet::Wheels::Stored);
        QCOMPARE(set.tireProfileBox()->value(), 65.0);
        QCOMPARE(set.rimDiameterBox()->value(), 15.0);
        QCOMPARE(set.getWheelsCount(), 4);
        // The US notation is rebuilt from the metric size.
        QCOMPARE(set.usRimBox()->value(), 15.0);
        // 195 / 25.4 = 7.677, shown as 7.7. The diameter below must still come from the exact 195
        // mm: going back through 7.7 in would give 195.58 mm and a larger wheel.
        QCOMPARE(set.usWidthBox()->value(), 7.7);
        QVERIFY(std::abs(set.getWheelDiameter() - 0.6345) < 1e-4);

        // A single wheel stores no count.
        OneAxleWheelSet single(QStringLiteral("DTInertiaWizard"), QStringLiteral("1"),
                               OneAxleWheelSet::Wheels::SingleWheel);
        // Even a value forced into the hidden box must not reach the store, where it could later
        // be read as a count.
        single.wheelsCountBox()->setValue(3);
        QVERIFY(!fixture->storedValue("DTInertiaWizard/1/usedWheelsCount").isValid());
    }

    // Inertia moves from wheel to roller with the square of the diameter ratio. For two 195/65 R15
    // wheels on a 0.5 m roller: (0.5 / 0.6345)² x 2.1438 = 1.33 kg m².
    void drivetrainInertia()
    {
        setRollerDiameter(0.5);
        // Opening::Prepare builds the dialog without entering its modal loop, so the test can go
        // on and use the boxes directly.
        DrivetrainInertiaDialog dialog(1, nullptr, DrivetrainInertiaDialog::Opening::Prepare);
        QCOMPARE(dialog.windowTitle(), QString("Drivetrain Inertia Calculator"));
        OneAxleWheelSet* a = dialog.wheelSet(0);
        OneAxleWheelSet* b = dialog.wheelSet(1);
        setAxles(a, {195, 65, 15}, b, {225, 45, 18});
        // The 0.5 is the roller diameter set above and stays fixed in the lambda, which is why the
        // check with the 1.0 m roller multiplies by four.
        const auto transferred = [](const OneAxleWheelSet* set) {
            const double r = 0.5 / set->getWheelDiameter();
            return r * r * set->getSetInertia();
        };
        QVERIFY(std::abs(dialog.getInertia() - (transferred(a) + transferred(b))) <= 0.005 + 1e-9);
        QVERIFY(std::abs(dialog.getEquivalentMass() - (a->getEquivalentMass() + b->getEquivalentMass())) <= 0.005);

        // A set without wheels adds nothing.
        b->wheelsCountBox()->setValue(0);
        QVERIFY(std::abs(dialog.getInertia() - transferred(a)) <= 0.005 + 1e-9);

        // Copy: the size, not the count.
        dialog.copyButton()->click();
        QCOMPARE(b->tireWidthBox()->value(), 195.0);
        QCOMPARE(b->tireProfileBox()->value(), 65.0);
        QCOMPARE(b->rimDiameterBox()->value(), 15.0);
        QCOMPARE(b->getWheelsCount(), 0);
        QCOMPARE(b->getWheelDiameter(), a->getWheelDiameter());

        // Another roller: the same sets seen from it.
        setRollerDiameter(1.0);
        // Makes the open dialog recalculate with the changed roller. Twice the diameter gives four
        // times the inertia, and set 2 still adds nothing because its count is 0.
        dialog.slot_update();
        QVERIFY(std::abs(dialog.getInertia() - 4.0 * transferred(a)) <= 0.005 * 4 + 1e-9);
    }

    // The inertia is seen from the roller the project's runs were recorded on
    // (the latest run's dyno), the program's own roller only where there is no
    // such run; the dialog says which it took. The project is the one the
    // estimate is for, else the active one.
    void drivetrainRollerOfTheProjectsRuns_data()
    {
        // "given" passes the project's id to the dialog, "active" makes it the active project.
        // Where runs must decide, the program's own roller is 1.0 m, so an expected 0.5 can only
        // come from a run.
        QTest::addColumn<bool>("given");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QList<double>>("runRollers"); // roller 1 of each run, oldest first
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("source");
        const QString fromRun2 = QStringLiteral("From the dyno of run \"run 2\", the latest run of the project");
        // The older run has 0.8 and the newer one 0.5, so taking the first run instead of the
        // latest gives a different inertia.
        QTest::newRow("the project's latest run") << true << false << QList<double>{0.8, 0.5} << 0.5 << fromRun2;
        QTest::newRow("the active project's latest run") << false << true << QList<double>{0.8, 0.5} << 0.5 << fromRun2;
        QTest::newRow("a project without runs")
            << true << true << QList<double>{} << 1.0
            << QStringLiteral("From the program's dyno settings: the project has no run");
        // The run exists here too, but with no project given or active it must not be used.
        QTest::newRow("no project") << false << false << QList<double>{0.5} << 1.0
                                    << QStringLiteral("From the program's dyno settings: no project is active");
    }

    void drivetrainRollerOfTheProjectsRuns()
    {
        QFETCH(bool, given);
        QFETCH(bool, active);
        QFETCH(QList<double>, runRollers);
        QFETCH(double, expected);
        QFETCH(QString, source);

        // The fixture from init() is dropped and a new one made once the project database exists.
        // The database is a local object, so the fixture is also reset by hand at the end;
        // otherwise it would outlive the database until cleanup().
        fixture.reset();
        ProjectDatabaseFixture database;
        fixture = std::make_unique<DynoTestFixture>(1);
        fixture->registry().declareIfNeeded();
        // The schema is global and outlives this test, so the earlier one is kept and put back at
        // the end for the tests that follow.
        AbstractDynoSettingsSchema* const schemaBefore = AbstractDynoSettingsSchema::global();
        DynoSettingsRunSchema::install();
        // The program's own roller, which no screen of this edition changes.
        setRollerDiameter(1.0);
        database.buildModels();
        // newProject() returns a row of the list, while the run list and the dialog work with the
        // project's id, hence the lookup.
        const int row = projectListModel->newProject();
        const int projectId = projectListModel->dataRawByRowAndId(row, ProjectField_id).toInt();
        // The project is shown before the run files are added; the rows above expect the added
        // runs to belong to it.
        runListModel->showProjectRuns(projectId);
        for (int i = 0; i < runRollers.size(); ++i) {
            RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(2.0);
            // Runs are one minute apart in milliseconds, so a higher index is a later run and "run
            // 2" is the latest of two.
            spec.creationTimestamp = 1700000000000LL + i * 60000LL;
            spec.settings.append({"roller_0_diameter", runRollers.at(i)});
            const QByteArray name = "run " + QByteArray::number(i + 1);
            // The name is captured by value because the lambda runs later, inside write(), and
            // must not depend on a loop variable.
            spec.extra = [name](RunFileFixture& f) { f.writeText("/runInfo", "name", name); };
            const QString path = database.runsFolder() + QStringLiteral("/run%1.h5").arg(i + 1);
            QVERIFY(RecalcRunWriter::write(path, spec));
            QVERIFY(runListModel->addRunFile(path) >= 0);
        }
        if (active)
            projectListModel->slot_setActiveProjectByRow(row);
        // A negative id stands for no active project, so this confirms the starting state the row
        // asks for before the dialog is judged.
        QCOMPARE(projectListModel->getActiveProjectId() >= 0, active);

        {
            // The dialog gets its own scope so that it is gone before the models it reads from are
            // destroyed below.
            DrivetrainInertiaDialog dialog(1, nullptr, DrivetrainInertiaDialog::Opening::Prepare,
                                           given ? projectId : DrivetrainInertiaDialog::ActiveProject);
            OneAxleWheelSet* a = dialog.wheelSet(0);
            OneAxleWheelSet* b = dialog.wheelSet(1);
            setAxles(a, {195, 65, 15}, b, {225, 45, 18});
            double transferred = 0.0;
            for (const OneAxleWheelSet* set : {a, b}) {
                const double r = expected / set->getWheelDiameter();
                transferred += r * r * set->getSetInertia();
            }
            QVERIFY2(std::abs(dialog.getInertia() - transferred) <= 0.005 + 1e-9,
                     qPrintable(QString("%1 vs %2").arg(dialog.getInertia()).arg(transferred)));
            // The diameter used, the one displayed and the text naming its source are checked
            // together, because a correct inertia alone wouldn't show that the user is told the
            // right origin.
            QCOMPARE(dialog.getRollerDiameter(), expected);
            QCOMPARE(dialog.rollerDiameterBox()->getValueSI(), expected);
            QCOMPARE(dialog.rollerSourceLabel()->text(), source);
            QVERIFY(dialog.rollerSourceLabel()->isVisibleTo(&dialog));
        }

        // Teardown runs opposite to setup: the models first, then open runs, then the fixture, and
        // the global schema last.
        database.destroyModels();
        openedRunsManager.closeAllRuns();
        fixture.reset();
        AbstractDynoSettingsSchema::setGlobal(schemaBefore);
    }

    // The motorcycle layout has one wheel, so set 2, the copy button and the set label have no
    // purpose and must be hidden. Being hidden isn't enough, though: set 2 must also report a
    // count of 0 to stay out of the total.
    void drivetrainMotorcycle()
    {
        setRollerDiameter(0.4);
        DrivetrainInertiaDialog dialog(DrivetrainInertiaDialog::MotorcycleVehicleType, nullptr,
                                       DrivetrainInertiaDialog::Opening::Prepare);
        OneAxleWheelSet* wheel = dialog.wheelSet(0);
        QVERIFY(wheel->isSingleWheel());
        QCOMPARE(wheel->getWheelsCount(), 1);
        QCOMPARE(wheel->inertiaLabel()->text(), QString("Wheel inertia"));
        QCOMPARE(dialog.wheelSet(1)->getWheelsCount(), 0);
        QVERIFY(!dialog.wheelSet(1)->isVisibleTo(&dialog));
        QVERIFY(!dialog.copyButton()->isVisibleTo(&dialog));
        QVERIFY(!dialog.setLabel(0)->isVisibleTo(&dialog));
        setSize(wheel, 180, 55, 17);
        // Set 2 would add a lot if it counted.
        setSize(dialog.wheelSet(1), 300, 80, 22);
        // The single-wheel rule halves the inertia before it is converted to the roller, so the
        // factor applies once and not again in the dialog's total.
        const double half = 0.5 * handWheelInertia(180, 55, 17);
        QVERIFY(std::abs(wheel->getSetInertia() - half) <= 0.005 + 1e-9);
        const double r = 0.4 / wheel->getWheelDiameter();
        QVERIFY(std::abs(dialog.getInertia() - r * r * wheel->getSetInertia()) <= 0.005 + 1e-9);
    }

    // The totals add the sets' values: the sets' boxes round them (whole kilograms,
    // 0.1 mm, 0.01 kg m²), which here would give 32 kg instead of 31.08 kg and
    // 1.95 instead of 1.94 kg m².
    void drivetrainAddsValuesNotRoundedBoxes()
    {
        // The two sizes are chosen so that rounding each set to whole kilograms first moves the
        // sum by almost 1 kg, far more than the tolerance.
        setRollerDiameter(0.5);
        DrivetrainInertiaDialog dialog(1, nullptr, DrivetrainInertiaDialog::Opening::Prepare);
        const Tyre_t front{195, 35, 15};
        const Tyre_t rear{150, 40, 18};
        setAxles(dialog.wheelSet(0), front, dialog.wheelSet(1), rear);

        double mass = 0.0;
        double transferred = 0.0;
        double massOfBoxes = 0.0;
        for (const Tyre_t& tyre : {front, rear}) {
            // Diameter and inertia come from the model functions, not from the dialog's boxes, so
            // no display rounding can enter the expected sums.
            const double d = OneAxleWheelSet::wheelModel(tyre.width, tyre.profile, tyre.rim).diameter;
            const double j = 2.0 * handWheelInertia(tyre.width, tyre.profile, tyre.rim);
            mass += j / (d * d / 4.0);
            transferred += (0.5 / d) * (0.5 / d) * j;
        }
        for (int i = 0; i < 2; ++i)
            massOfBoxes += dialog.wheelSet(i)->equivalentMassBox()->getValueSI();
        // Guards the test data itself: if the sizes or the model change so that both ways of
        // adding agree, the checks below would prove nothing, and this line fails first.
        QVERIFY(std::abs(massOfBoxes - mass) > 0.5); // the case shows the fault
        QVERIFY2(std::abs(dialog.getEquivalentMass() - mass) <= 0.005 + 1e-9,
                 qPrintable(QString("%1 vs %2").arg(dialog.getEquivalentMass()).arg(mass)));
        QVERIFY2(std::abs(dialog.getInertia() - transferred) <= 0.005 + 1e-9,
                 qPrintable(QString("%1 vs %2").arg(dialog.getInertia()).arg(transferred)));

        RotationalMassEquivalentWizard wizard(nullptr, 1, RotationalMassEquivalentWizard::Opening::Prepare);
        setAxles(wizard.wheelSet(0), front, wizard.wheelSet(1), rear);
        // The wizard rounds once, after adding: 31.08 gives 31, where the sum of the rounded boxes
        // would be 32.
        QCOMPARE(wizard.getEquivalentMass(), std::round(mass));
    }

    // A motorcycle counts no second set in its own opening only: the car opened
    // next shows set 2 with the count the user stored, and the key is untouched.
    void motorcycleKeepsStoredCount_data()
    {
        QTest::addColumn<int>("storedCount"); // -1: never stored
        QTest::newRow("four stored") << 4;
        QTest::newRow("nothing stored") << -1;
    }

    // Checks that forcing set 2 to 0 for a motorcycle is a matter of that one opening. If the zero
    // were written to the store, the next car would silently lose its second axle.
    void motorcycleKeepsStoredCount()
    {
        QFETCH(int, storedCount);
        setRollerDiameter(0.5);
        const QString key = QStringLiteral("DTInertiaWizard/2/usedWheelsCount");
        // The count is typed into a car dialog, so it reaches the store the same way a user's
        // value does. With -1 the key is left absent, and that absence must survive as well.
        if (storedCount >= 0) {
            DrivetrainInertiaDialog car(1, nullptr, DrivetrainInertiaDialog::Opening::Prepare);
            car.wheelSet(1)->wheelsCountBox()->setValue(storedCount);
        }
        const QVariant before = fixture->storedValue(key);
        QCOMPARE(before.isValid(), storedCount >= 0);
        {
            DrivetrainInertiaDialog bike(DrivetrainInertiaDialog::MotorcycleVehicleType, nullptr,
                                         DrivetrainInertiaDialog::Opening::Prepare);
            QCOMPARE(bike.wheelSet(1)->getWheelsCount(), 0);
            setSize(bike.wheelSet(0), 180, 55, 17);
        }
        {
            // The other calculator keeps its sizes under its own group. It is opened only for a
            // motorcycle in this test, so its count key must not exist afterwards.
            RotationalMassEquivalentWizard bike(nullptr, RotationalMassEquivalentWizard::MotorcycleVehicleType,
                                                RotationalMassEquivalentWizard::Opening::Prepare);
            QCOMPARE(bike.wheelSet(1)->getWheelsCount(), 0);
        }
        QCOMPARE(fixture->storedValue(key), before);
        QVERIFY(!fixture->storedValue(QStringLiteral("EquivalentMassCalculator/2/usedWheelsCount")).isValid());

        // The next opening for a car, also after a restart.
        const int expectedCount = storedCount >= 0 ? storedCount : 2;
        // The first pass reopens the dialog in the same session, the second after a restart, which
        // separates a value kept in memory from one really stored.
        for (bool restarted : {false, true}) {
            if (restarted) {
                fixture->restart();
                fixture->registry().declareIfNeeded();
                setRollerDiameter(0.5);
            }
            DrivetrainInertiaDialog car(1, nullptr, DrivetrainInertiaDialog::Opening::Prepare);
            QCOMPARE(car.wheelSet(1)->getWheelsCount(), expectedCount);
            QVERIFY(car.wheelSet(1)->getSetInertia() > 0);
            double transferred = 0.0;
            for (const OneAxleWheelSet* set : {car.wheelSet(0), car.wheelSet(1)}) {
                const double ratio = 0.5 / set->getWheelDiameter();
                transferred += ratio * ratio * set->getSetInertia();
            }
            QVERIFY2(std::abs(car.getInertia() - transferred) <= 0.005 + 1e-9,
                     qPrintable(QString("%1 vs %2").arg(car.getInertia()).arg(transferred)));
        }
    }

    // The project's hook: Accept gives the value, closing otherwise gives none.
    void projectHooks()
    {
        // Installs the dialogs behind the hooks, which the project code calls without knowing the
        // dialog classes. A hook returns an optional, so a cancelled dialog can't be mistaken for
        // a result of 0.
        ToolsModule::install();
        setRollerDiameter(0.5);
        {
            // The answer must exist before the hook is called, because the hook blocks in the
            // dialog's modal loop until something closes it. Without a callback, as in the blocks
            // below, the dialog is closed without accepting.
            ModalDialogAnswer<DrivetrainInertiaDialog> answer(
                [](DrivetrainInertiaDialog* d) { d->acceptButton()->click(); });
            const std::optional<double> inertia
                = ProjectToolHooks::drivetrainInertia(1, DrivetrainInertiaDialog::ActiveProject, nullptr);
            QVERIFY(answer.opened);
            QVERIFY(inertia.has_value());
            QVERIFY(*inertia > 0);
        }
        {
            ModalDialogAnswer<DrivetrainInertiaDialog> answer;
            QVERIFY(
                !ProjectToolHooks::drivetrainInertia(1, DrivetrainInertiaDialog::ActiveProject, nullptr).has_value());
            QVERIFY(answer.opened);
        }
        {
            ModalDialogAnswer<WheelDiameterDialog> answer([](WheelDiameterDialog* d) {
                d->tireWidthBox()->setValue(195);
                d->tireProfileBox()->setValue(65);
                d->rimDiameterBox()->setValue(15);
                d->acceptButton()->click();
            });
            const std::optional<double> diameter = ProjectToolHooks::wheelDiameter(nullptr);
            QVERIFY(diameter.has_value());
            QVERIFY(std::abs(*diameter - 0.6345) < 1e-9);
        }
        {
            ModalDialogAnswer<WheelDiameterDialog> answer;
            QVERIFY(!ProjectToolHooks::wheelDiameter(nullptr).has_value());
            QVERIFY(answer.opened);
        }
        {
            ModalDialogAnswer<EngineFactorDialog> answer([](EngineFactorDialog* d) {
                d->fuelFlowBox()->setValue(50);
                d->acceptButton()->click();
            });
            const std::optional<double> factor = ProjectToolHooks::engineFactor(nullptr);
            QVERIFY(factor.has_value());
            // Only the fuel flow is typed; the pressure ratio stays at its default of 1, giving
            // 0.036 x 50 - 1.14 = 0.66.
            QCOMPARE(*factor, 0.66);
        }
        {
            ModalDialogAnswer<EngineFactorDialog> answer;
            QVERIFY(!ProjectToolHooks::engineFactor(nullptr).has_value());
            QVERIFY(answer.opened);
        }
        // The hooks are shared by the whole process, so they are emptied again and later tests
        // don't find dialogs installed by this one.
        ProjectToolHooks::hooks().drivetrainInertiaDialog.reset();
        ProjectToolHooks::hooks().wheelDiameterDialog.reset();
        ProjectToolHooks::hooks().engineFactorDialog.reset();
    }

    void wheelDiameterPersists()
    {
        {
            WheelDiameterDialog dialog(nullptr, WheelDiameterDialog::Opening::Prepare);
            QCOMPARE(dialog.windowTitle(), QString("Wheel diameter wizard"));
            // Default size 200/40 R17: 0.4318 + 0.16 = 0.5918 m.
            QVERIFY(std::abs(dialog.getWheelDiameter() - 0.5918) < 1e-9);
            QCOMPARE(dialog.wheelDiameterBox()->unitName(), QString("mm"));
            dialog.tireWidthBox()->setValue(1); // below its range of 5 .. 1000
            // Values outside a box's range are moved to the nearest limit, not refused: 1 becomes
            // 5 and 120 becomes 100.
            QCOMPARE(dialog.tireWidthBox()->value(), 5.0);
            dialog.tireProfileBox()->setValue(120);
            QCOMPARE(dialog.tireProfileBox()->value(), 100.0);
            dialog.tireWidthBox()->setValue(195);
            dialog.tireProfileBox()->setValue(65);
            dialog.rimDiameterBox()->setValue(15);
            dialog.wheelDiameterBox()->setUnitByName(QStringLiteral("in"));
        }
        fixture->restart();
        WheelDiameterDialog dialog(nullptr, WheelDiameterDialog::Opening::Prepare);
        QCOMPARE(dialog.tireWidthBox()->value(), 195.0);
        QCOMPARE(dialog.wheelDiameterBox()->unitName(), QString("in"));
        // In inches the box has one decimal, so 634.5 mm = 24.98 in is held as 25.0 in, or 0.635
        // m. The tolerance is half of that 0.1 in step.
        QVERIFY(std::abs(dialog.getWheelDiameter() - 0.6345) < 0.0254 * 0.05 + 1e-9);
    }

    // The rows fit 0.036 x flow / ratio - 1.14, held to 0.2 .. 1.2. The defaults give 2.16 - 1.14
    // = 1.02; a flow of 60 at ratio 2 gives -0.06 and ends at 0.2; 37.2 gives 0.1992, just under
    // the floor.
    void engineFactor_data()
    {
        QTest::addColumn<double>("fuelFlow");
        QTest::addColumn<double>("pressureRatio");
        QTest::addColumn<double>("factor");
        QTest::newRow("defaults") << 60.0 << 1.0 << 1.02;
        QTest::newRow("below the floor") << 60.0 << 2.0 << 0.2;
        QTest::newRow("above the ceiling") << 100.0 << 1.0 << 1.2;
        QTest::newRow("ceiling reached at 65") << 65.0 << 1.0 << 1.2;
        QTest::newRow("floor at 37.2") << 37.2 << 1.0 << 0.2;
        QTest::newRow("rounded to two decimals") << 50.5 << 1.1 << 0.51; // 0.51273 shown as 0.51
        QTest::newRow("ratio below 1 is held at 1") << 60.0 << 0.5 << 1.02;
    }

    void engineFactor()
    {
        QFETCH(double, fuelFlow);
        QFETCH(double, pressureRatio);
        QFETCH(double, factor);
        {
            // The scope closes the dialog before the restart, so the second one has to take its
            // inputs from the store.
            EngineFactorDialog dialog(nullptr, EngineFactorDialog::Opening::Prepare);
            QCOMPARE(dialog.windowTitle(), QString("Engine Factor Calculator"));
            dialog.fuelFlowBox()->setValue(fuelFlow);
            dialog.pressureRatioBox()->setValue(pressureRatio);
            QCOMPARE(dialog.getEngineFactor(), factor);
            // The text keeps two decimals even for round values, so 0.2 must read "0.20".
            QCOMPARE(dialog.engineFactorBox()->text(), QString::number(factor, 'f', 2));
        }
        // The inputs come back at the next opening.
        fixture->restart();
        EngineFactorDialog again(nullptr, EngineFactorDialog::Opening::Prepare);
        QCOMPARE(again.fuelFlowBox()->value(), fuelFlow);
        // The stored ratio is the one the box accepted, so an entry of 0.5 comes back as 1.
        QCOMPARE(again.pressureRatioBox()->value(), std::max(1.0, pressureRatio));
        QCOMPARE(again.getEngineFactor(), factor);
    }

    // Unlike the drivetrain inertia, the equivalent mass doesn't depend on a roller, so no roller
    // diameter is set here.
    void equivalentMass()
    {
        RotationalMassEquivalentWizard wizard(nullptr, 1, RotationalMassEquivalentWizard::Opening::Prepare);
        QCOMPARE(wizard.windowTitle(), QString("Equivalent mass calculator"));
        OneAxleWheelSet* a = wizard.wheelSet(0);
        OneAxleWheelSet* b = wizard.wheelSet(1);
        // The group name differs from the drivetrain dialog's, so each calculator remembers its
        // own tyre sizes.
        QCOMPARE(a->tireWidthBox()->objectName(), QString("EquivalentMassCalculator/1/tireWidth"));
        setSize(a, 195, 65, 15);
        setSize(b, 225, 45, 18);
        const auto mass = [](const OneAxleWheelSet* set) {
            const double d = set->getWheelDiameter();
            return set->getSetInertia() / (d * d / 4.0);
        };
        // The wizard's total is in whole kilograms, so it may differ from the exact sum by up to
        // half a kilogram.
        QVERIFY(std::abs(wizard.getEquivalentMass() - (mass(a) + mass(b))) <= 0.5 + 1e-9);
        QVERIFY(wizard.getEquivalentMass() > 0);
        b->wheelsCountBox()->setValue(0);
        QVERIFY(std::abs(wizard.getEquivalentMass() - mass(a)) <= 0.5 + 1e-9);

        // A motorcycle: one wheel with the single-wheel rule.
        RotationalMassEquivalentWizard bike(nullptr, RotationalMassEquivalentWizard::MotorcycleVehicleType,
                                            RotationalMassEquivalentWizard::Opening::Prepare);
        setSize(bike.wheelSet(0), 180, 55, 17);
        QVERIFY(!bike.wheelSet(1)->isVisibleTo(&bike));
        QVERIFY(!bike.setLabel(1)->isVisibleTo(&bike));
        const double d = OneAxleWheelSet::wheelModel(180, 55, 17).diameter;
        const double expected = 0.5 * handWheelInertia(180, 55, 17) / (d * d / 4.0);
        QVERIFY2(std::abs(bike.getEquivalentMass() - expected) <= 1.0,
                 qPrintable(QString("%1 vs %2").arg(bike.getEquivalentMass()).arg(expected)));

        // Accept through the modal loop.
        ModalDialogAnswer<RotationalMassEquivalentWizard> answer(
            [](RotationalMassEquivalentWizard* w) { w->acceptButton()->click(); });
        // Without the Opening argument the constructor itself runs the modal loop and returns only
        // once the dialog is closed. The answer therefore has to be set up above it, and result()
        // is already final on the next line.
        RotationalMassEquivalentWizard modal(nullptr, 1);
        QVERIFY(answer.opened);
        QCOMPARE(modal.result(), int(QDialog::Accepted));
        QVERIFY(modal.getEquivalentMass() > 0);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated meta-object code must be
// included here, after the class; without it the slots couldn't be found and the program wouldn't
// link.
VARNIX_TEST_MAIN(TestWheelCalculators)
#include "tst_wheelcalculators.moc"
