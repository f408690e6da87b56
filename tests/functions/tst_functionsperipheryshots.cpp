// Pictures of the output tiles, the remote-value override and the sensor
// wizard beside the characteristic editor, for a look by eye under Xvfb. Runs
// only with VARNIX_SCREENSHOT_DIR set, e.g.
//   VARNIX_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1600x1000x24" tests_functions tst_functionsperipheryshots

#include "TestMain.h"
#include "DynoTestFixture.h"
#include "SchemaPagesTestUtil.h"

#include "dyno/SensorWizard.h"
#include "functions/ArgumentWidget.h"
#include "functions/FunctionsModule.h"
#include "functions/OutputWidget.h"
#include "functions/OutputWidgetContainer.h"
#include "functions/PointVectorEditor.h"
#include "functions/RemoteValueWidget.h"
#include "lib/ui/AppColors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QProcess>
#include <QtTest>
#include <limits>
#include <memory>

namespace {

bool shoot(const QList<QWidget*>& shown, const QString& name)
{
    int x = 20;
    for (QWidget* w : shown) {
        w->move(x, 20);
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            return false;
        x += w->frameGeometry().width() + 20;
    }
    QTest::qWait(300);
    const QString path = QDir(qEnvironmentVariable("VARNIX_SCREENSHOT_DIR")).filePath(name + QStringLiteral(".png"));
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return QFile::exists(path);
}

} // namespace

class TestFunctionsPeripheryShots : public QObject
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
        FunctionsModule::install();
        fixture = std::make_unique<DynoTestFixture>(1);
        SchemaPagesTestUtil::runPass(*fixture);
    }

    void cleanupTestCase() { fixture.reset(); }

    void remoteValue()
    {
        RemoteValueWidget widget;
        widget.restrictArgument(QuantityTorque);
        widget.resize(420, 60);
        QVERIFY(shoot({&widget}, QStringLiteral("remote_value")));
    }

    void outputContainer()
    {
        OutputWidgetContainer container;
        container.createTiles();
        for (OutputWidget* t : container.tiles) {
            t->showCheckBox->setChecked(true);
            t->refresh();
        }
        container.tiles.at(0)->manualInput(true);
        container.tiles.at(1)->controlSourceBox->setCurrentIndex(OutputWidget::SourceManualAndChannel);
        container.tiles.at(1)->manualInput(true);
        container.resize(260, 300);
        QTRY_VERIFY(container.tiles.at(0)->outputState);
        QVERIFY(shoot({&container}, QStringLiteral("output_container")));
        OutputWidget* t = container.tiles.at(4);
        t->configDialog->adjustSize();
        QVERIFY(shoot({t->configDialog}, QStringLiteral("output_configuration")));
        t->configDialog->hide();
    }

    void sensorWizard()
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        PointVectorEditor editor(nullptr, QStringLiteral("Voltage"), QStringLiteral("Temperature"));
        editor.resize(600, 500);
        bool ntc = false, pt100 = false;
        const auto previous = SensorWizard::setRunner([&](SensorWizard& wizard) {
            ntc = shoot({&wizard, &editor}, QStringLiteral("sensor_wizard_ntc"));
            wizard.sensorTypeBox->setCurrentIndex(1);
            pt100 = shoot({&wizard, &editor}, QStringLiteral("sensor_wizard_pt100"));
            wizard.sensorTypeBox->setCurrentIndex(0);
            wizard.reject();
            return 0;
        });
        SensorWizard wizard(nullptr, &editor, inf, inf);
        SensorWizard::setRunner(previous);
        QVERIFY(ntc && pt100);
    }
};

VARNIX_TEST_MAIN(TestFunctionsPeripheryShots)
#include "tst_functionsperipheryshots.moc"
