// Pictures of the output tiles, the remote-value override and the sensor
// wizard beside the characteristic editor, each with the state it shows. The
// pictures go to $VARNIX_SCREENSHOT_DIR for a look by eye, e.g.
//   VARNIX_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=offscreen tests_functions tst_functionsperipheryshots

#include "TestMain.h"
#include "DynoTestFixture.h"
#include "SchemaPagesTestUtil.h"
#include "TestUtil.h"

#include "dyno/SensorWizard.h"
#include "functions/ArgumentWidget.h"
#include "functions/FunctionsModule.h"
#include "functions/OutputWidget.h"
#include "functions/OutputWidgetContainer.h"
#include "functions/PointVectorEditor.h"
#include "functions/RemoteValueWidget.h"
#include "lib/ui/AppColors.h"
#include "widgets/numbers/QuantityComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QtTest>
#include <limits>
#include <memory>

namespace {

// Shows the windows side by side and writes their picture; empty when that
// went well, else why not.
QString shoot(const QList<QWidget*>& shown, const QString& name)
{
    int x = 20;
    for (QWidget* w : shown) {
        w->move(x, 20);
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            return name + QStringLiteral(": a window was not exposed");
        x += w->frameGeometry().width() + 20;
    }
    return TestUtil::saveScreenshot(name, shown);
}

// Whether the y of the points only rises (falls with `falling`) along x.
bool monotonic(const QList<QPointF>& points, bool falling)
{
    for (qsizetype i = 1; i < points.size(); ++i)
        if (points.at(i).x() <= points.at(i - 1).x()
            || (falling ? points.at(i).y() >= points.at(i - 1).y() : points.at(i).y() <= points.at(i - 1).y()))
            return false;
    return points.size() > 1;
}

} // namespace

class TestFunctionsPeripheryShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<DynoTestFixture> fixture;

private slots:
    void initTestCase()
    {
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
        const QString shotError = shoot({&widget}, QStringLiteral("remote_value"));
        QVERIFY2(shotError.isEmpty(), qPrintable(shotError));
        // A torque channel to pick, off until enabled.
        QVERIFY(!widget.enableCheckBox->isChecked());
        QCOMPARE(widget.valueEditor->quantitySelector->quantity(), QuantityTorque);
        QCOMPARE(widget.valueEditor->typeSelector->currentText(), QStringLiteral("channel"));
        QVERIFY(!widget.valueEditor->typeSelector->isVisible());
        QVERIFY(!widget.valueEditor->quantitySelector->isEnabled());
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
        QString shotError = shoot({&container}, QStringLiteral("output_container"));
        QVERIFY2(shotError.isEmpty(), qPrintable(shotError));
        // Pressed by hand the first is on; the second also waits for its channel.
        QVERIFY(container.tiles.at(1)->manualState);
        QVERIFY(!container.tiles.at(1)->outputState);
        for (OutputWidget* t : container.tiles.mid(2))
            QVERIFY(!t->outputState);
        QCOMPARE(container.tiles.at(1)->controlSourceBox->currentIndex(), int(OutputWidget::SourceManualAndChannel));
        OutputWidget* t = container.tiles.at(4);
        t->configDialog->adjustSize();
        shotError = shoot({t->configDialog}, QStringLiteral("output_configuration"));
        QVERIFY2(shotError.isEmpty(), qPrintable(shotError));
        QCOMPARE(t->configDialog->windowTitle(), QStringLiteral("F5 Rel."));
        QCOMPARE(t->getLabelText(), QStringLiteral("Ignition"));
        QCOMPARE(t->controlSourceBox->currentIndex(), int(OutputWidget::SourceManual));
        t->configDialog->hide();
    }

    void sensorWizard()
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        PointVectorEditor editor(nullptr, QStringLiteral("Voltage"), QStringLiteral("Temperature"));
        editor.resize(600, 500);
        QString ntcError = QStringLiteral("the wizard did not run"), pt100Error = ntcError;
        bool ntcInputs = false, pt100Inputs = true;
        QList<QPointF> ntcCurve, pt100Curve;
        const auto previous = SensorWizard::setRunner([&](SensorWizard& wizard) {
            ntcError = shoot({&wizard, &editor}, QStringLiteral("sensor_wizard_ntc"));
            ntcInputs = wizard.ntcFrame->isVisible();
            ntcCurve = editor.getVector();
            wizard.sensorTypeBox->setCurrentIndex(SensorWizard::Pt100);
            pt100Error = shoot({&wizard, &editor}, QStringLiteral("sensor_wizard_pt100"));
            pt100Inputs = wizard.ntcFrame->isVisible();
            pt100Curve = editor.getVector();
            wizard.sensorTypeBox->setCurrentIndex(SensorWizard::Ntc);
            wizard.reject();
            return 0;
        });
        SensorWizard wizard(nullptr, &editor, inf, inf);
        SensorWizard::setRunner(previous);
        QVERIFY2(ntcError.isEmpty(), qPrintable(ntcError));
        QVERIFY2(pt100Error.isEmpty(), qPrintable(pt100Error));
        // The editor beside the wizard shows the chosen sensor's curve: an NTC
        // below its pull-up gets colder as the voltage rises, a Pt100 warmer.
        QVERIFY(ntcInputs);
        QVERIFY(!pt100Inputs);
        QVERIFY(monotonic(ntcCurve, true));
        QVERIFY(monotonic(pt100Curve, false));
    }
};

VARNIX_TEST_MAIN(TestFunctionsPeripheryShots)
#include "tst_functionsperipheryshots.moc"
