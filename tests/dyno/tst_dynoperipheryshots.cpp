// Pictures of the dyno periphery: the RC servo wizard, a base output tile, the
// inertia calculator and one status tile of each kind, each with the state it
// shows. The pictures go to $VARNIX_SCREENSHOT_DIR for a look by eye, e.g.
//   VARNIX_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=offscreen tests_dyno tst_dynoperipheryshots

#include "TestMain.h"
#include "DynoTestFixture.h"
#include "SchemaPagesTestUtil.h"
#include "TestUtil.h"

#include "dyno/AbstractOutputWidget.h"
#include "dyno/DynoSetting.h"
#include "dyno/InertiaCalculator.h"
#include "dyno/RCPulseWizard.h"
#include "dyno/io/AmbientIO.h"
#include "dyno/io/AnalogOut.h"
#include "dyno/io/CANBus.h"
#include "dyno/io/HpAin.h"
#include "dyno/io/LowSide.h"
#include "dyno/io/MCULowSide.h"
#include "dyno/io/PILowSide.h"
#include "dyno/io/PwmBridge.h"
#include "dyno/io/PwmBridgeSupply.h"
#include "dyno/io/Relay.h"
#include "dyno/io/SwitchInput.h"
#include "dyno/io/SwitchInputVexo2.h"
#include "lib/ui/AppColors.h"
#include "widgets/buttons/VerticalLabel.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QtTest>
#include <memory>

namespace {

// Adds nothing to the base tile but an empty validateArguments, so the picture shows what
// AbstractOutputWidget draws by itself.
class PlainTile : public AbstractOutputWidget
{
public:
    using AbstractOutputWidget::AbstractOutputWidget;
    void validateArguments() override { }
};

// Shows the window and writes its picture; empty when that went well, else why not.
QString shoot(QWidget* shown, const QString& name)
{
    shown->move(20, 20);
    shown->show();
    // A picture taken before the window system has exposed the window could come out blank, so
    // this waits first and reports a timeout under the picture's name.
    if (!QTest::qWaitForWindowExposed(shown))
        return name + QStringLiteral(": the window was not exposed");
    return TestUtil::saveScreenshot(name, {shown});
}

} // namespace

// The fixture is built once and shared by the tests. The two dialogs are reached through a runner,
// which takes the picture and copies the values while the dialog is open; the checks follow once
// it has closed.
class TestDynoPeripheryShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<DynoTestFixture> fixture;

private slots:
    void initTestCase()
    {
        AppColors::init(false);
        fixture = std::make_unique<DynoTestFixture>(3);
        SchemaPagesTestUtil::runPass(*fixture);
    }

    void cleanupTestCase() { fixture.reset(); }

    // The output is held at the test position while the wizard is open.
    void rcWizard()
    {
        // Starts as an error, so the test fails with this text when the runner is not called at
        // all.
        QString shotError = QStringLiteral("the wizard did not run");
        QList<int> positions;
        double shownMin = 0, shownMax = 0, testPulseDuty = 0;
        // The lambda holds references to the locals above, so it must not stay set beyond this
        // function. It has to be called from within the constructor below, because the previous
        // runner is put back right after it.
        const auto previous = RCPulseWizard::setRunner([&](RCPulseWizard& wizard) {
            wizard.testSlider->setValue(40);
            shotError = shoot(&wizard, QStringLiteral("rc_pulse_wizard"));
            positions = {wizard.minSlider->value(), wizard.maxSlider->value(), wizard.testSlider->value()};
            shownMin = wizard.rangeMinSetting->getValue().toDouble();
            shownMax = wizard.rangeMaxSetting->getValue().toDouble();
            // Pulse length times frequency is the share of the period taken by the pulse, and the
            // expected duty is the rest. With 1.5 ms at 50 Hz, for instance, it would be 1 - 0.075
            // = 0.925.
            testPulseDuty = 1.0 - RCPulseWizard::pulseLength(40) * wizard.frequency;
            wizard.reject();
            return 0;
        });
        RCPulseWizard wizard(nullptr, 0);
        // Put back before the checks, since a failed QVERIFY2 or QCOMPARE returns from the test at
        // once.
        RCPulseWizard::setRunner(previous);
        QVERIFY2(shotError.isEmpty(), qPrintable(shotError));
        QCOMPARE(positions, (QList<int>{0, 100, 40}));
        // Minimum and maximum are both at the duty of slider position 40, which leaves the range a
        // single value.
        QCOMPARE(shownMin, testPulseDuty);
        QCOMPARE(shownMax, testPulseDuty);
    }

    void baseTile()
    {
        PlainTile tile;
        tile.textLabel->setText(QStringLiteral("F5 Rel. - Ignition"));
        QPixmap icon(256, 256);
        icon.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is copied into the icon.
            QPainter p(&icon);
            p.setBrush(QColor(4, 158, 241));
            p.drawEllipse(16, 16, 224, 224);
        }
        tile.slot_iconChanged(QIcon(icon));
        tile.setIconSize(36);
        tile.resize(260, 50);
        tile.showCheckBox->setChecked(true);
        const QString shotError = shoot(&tile, QStringLiteral("output_tile_base"));
        QVERIFY2(shotError.isEmpty(), qPrintable(shotError));
        QCOMPARE(tile.textLabel->text(), QStringLiteral("F5 Rel. - Ignition"));
        QCOMPARE(tile.iconLabel->size(), QSize(36, 36));
        QVERIFY(!tile.iconLabel->pixmap().isNull());
        QVERIFY(tile.isShown());
    }

    void inertiaCalculator()
    {
        QString shotError = QStringLiteral("the calculator did not run");
        QList<double> shown;
        const auto previous = InertiaCalculator::setRunner([&](InertiaCalculator& c) {
            shotError = shoot(&c, QStringLiteral("inertia_calculator"));
            shown = {c.diameterEdit->getValueSI(), c.lengthEdit->getValueSI(), c.densityEdit->getValueSI(),
                     c.massEdit->getValueSI(), c.partialInertiaEdit->getValueSI()};
            c.reject();
            return 0;
        });
        InertiaCalculator calculator(nullptr, 0);
        InertiaCalculator::setRunner(previous);
        QVERIFY2(shotError.isEmpty(), qPrintable(shotError));
        // A steel roller of the default size, its mass and inertia worked out.
        QCOMPARE(shown.mid(0, 3), (QList<double>{0.3, 1.0, 7870.0}));
        // For a solid cylinder this is pi * 0.15² * 1.0 * 7870, about 556.3 kg, and half the mass
        // times the radius squared gives an inertia of about 6.26 kg m².
        const double mass = InertiaCalculator::cylinderMass(0.3, 1.0, 7870.0);
        VARNIX_FUZZY_COMPARE_D(shown.at(3), mass, 1e-5);
        VARNIX_FUZZY_COMPARE_D(shown.at(4), InertiaCalculator::cylinderInertia(mass, 0.3), 1e-3);
    }

    void statusTiles()
    {
        // Parent of the tiles and the layout, so they go with it on every way out of the test; the
        // list below only points to them.
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        // The order here is the order of the expected titles and indexes at the end. The second
        // argument counts from 0 and the label from 1, so the Vexo2 switch input made with 1 shows
        // 2.
        QList<IOItem*> tiles{new AmbientIO(&row, 0, true),       new PwmBridge(&row, 0, true),
                             new PwmBridgeSupply(&row, 0, true), new SwitchInputVexo2(&row, 1, true),
                             new AnalogOut(&row, 0, true),       new CANBus(&row, 0, true),
                             new HpAin(&row, 0, true),           new LowSide(&row, 0, true),
                             new MCULowSide(&row, 0, true),      new PILowSide(&row, 0, true),
                             new Relay(&row, 0, true),           new SwitchInput(&row, 0, true)};
        for (IOItem* t : tiles) {
            // The panel's arrangement is the host's: here one column of 110 px each.
            t->setFixedWidth(110);
            layout->addWidget(t);
            t->updateStatus();
        }
        row.resize(1500, 320);
        const QString shotError = shoot(&row, QStringLiteral("io_tiles"));
        QVERIFY2(shotError.isEmpty(), qPrintable(shotError));
        QStringList titles, indexes;
        for (IOItem* t : tiles) {
            // True only after shoot has shown the row, as a child is not visible before its window
            // is.
            QVERIFY(t->isVisible());
            titles << t->titleLabel->text();
            indexes << t->indexLabel->text();
        }
        // LowSide, the eighth tile, is expected to have an empty title.
        QCOMPARE(titles,
                 (QStringList{"Ambient\nsensor", "PWM bridge", "Bridge Supply", "Switch\nInput", "Analog\nOutput",
                              "CAN\nBus", "High prec.\nanalog in.", "", "Low\nSide\nPWM", "Low\nSide", "Relay",
                              "Switch\nInput"}));
        QCOMPARE(indexes, (QStringList{"1", "1", "1", "2", "1", "1", "1", "1", "1", "1", "1", "1"}));
    }
};

VARNIX_TEST_MAIN(TestDynoPeripheryShots)
#include "tst_dynoperipheryshots.moc"
