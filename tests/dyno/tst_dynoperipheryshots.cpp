// Pictures of the dyno periphery for a look by eye under Xvfb: the RC servo
// wizard, a base output tile, the inertia calculator and one status tile of
// each kind. Runs only with VARNIX_SCREENSHOT_DIR set, e.g.
//   VARNIX_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1600x1000x24" tests_dyno tst_dynoperipheryshots

#include "TestMain.h"
#include "DynoTestFixture.h"
#include "SchemaPagesTestUtil.h"

#include "dyno/AbstractOutputWidget.h"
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

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QSlider>
#include <QtTest>
#include <memory>

namespace {

class PlainTile : public AbstractOutputWidget
{
public:
    using AbstractOutputWidget::AbstractOutputWidget;
    void validateArguments() override { }
};

bool shoot(QWidget* shown, const QString& name)
{
    shown->move(20, 20);
    shown->show();
    if (!QTest::qWaitForWindowExposed(shown))
        return false;
    QTest::qWait(300);
    const QString path = QDir(qEnvironmentVariable("VARNIX_SCREENSHOT_DIR")).filePath(name + QStringLiteral(".png"));
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return QFile::exists(path);
}

} // namespace

class TestDynoPeripheryShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<DynoTestFixture> fixture;

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VARNIX_SCREENSHOT_DIR"))
            QSKIP("pictures only on request (VARNIX_SCREENSHOT_DIR)");
        QVERIFY(QDir(qEnvironmentVariable("VARNIX_SCREENSHOT_DIR")).mkpath("."));
        AppColors::init(false);
        fixture = std::make_unique<DynoTestFixture>(3);
        SchemaPagesTestUtil::runPass(*fixture);
    }

    void cleanupTestCase() { fixture.reset(); }

    void rcWizard()
    {
        bool shot = false;
        const auto previous = RCPulseWizard::setRunner([&](RCPulseWizard& wizard) {
            wizard.testSlider->setValue(40);
            shot = shoot(&wizard, QStringLiteral("rc_pulse_wizard"));
            wizard.reject();
            return 0;
        });
        RCPulseWizard wizard(nullptr, 0);
        RCPulseWizard::setRunner(previous);
        QVERIFY(shot);
    }

    void baseTile()
    {
        PlainTile tile;
        tile.textLabel->setText(QStringLiteral("F5 Rel. - Ignition"));
        QPixmap icon(256, 256);
        icon.fill(Qt::transparent);
        {
            QPainter p(&icon);
            p.setBrush(QColor(4, 158, 241));
            p.drawEllipse(16, 16, 224, 224);
        }
        tile.slot_iconChanged(QIcon(icon));
        tile.setIconSize(36);
        tile.resize(260, 50);
        tile.showCheckBox->setChecked(true);
        QVERIFY(shoot(&tile, QStringLiteral("output_tile_base")));
    }

    void inertiaCalculator()
    {
        bool shot = false;
        const auto previous = InertiaCalculator::setRunner([&](InertiaCalculator& c) {
            shot = shoot(&c, QStringLiteral("inertia_calculator"));
            c.reject();
            return 0;
        });
        InertiaCalculator calculator(nullptr, 0);
        InertiaCalculator::setRunner(previous);
        QVERIFY(shot);
    }

    void statusTiles()
    {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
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
        QVERIFY(shoot(&row, QStringLiteral("io_tiles")));
    }
};

VARNIX_TEST_MAIN(TestDynoPeripheryShots)
#include "tst_dynoperipheryshots.moc"
