/*
 * Computes a sensor curve from the dialog's inputs and writes it live into another editor. A
 * change to a pair runs slot_calculateSteinhartHartCoeficients, which fits, updates the error text
 * and, if the fit is usable, calls slot_generateCharacteristic; a new pull-up or sensor type
 * reaches the latter without a new fit. The flag ready blocks both while several inputs are being
 * written, so code that clears it must set it again and recalculate. Accepting leaves the last
 * written curve in the editor, rejecting puts savedVector back.
 */
#include "dyno/SensorWizard.h"

#include "app/MySettings.h"
#include "dyno/editors/AbstractPointVectorEditor.h"
#include "lib/Quantity.h"
#include "lib/signal/PolylineSimplifier.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"
#include "widgets/numbers/SafeSpinBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace sensorWizard {

SensorWizard::Runner& runner()
{
    static SensorWizard::Runner current;
    return current;
}

// lastVoltage stays below supplyVoltage, which keeps the divisor supplyVoltage - v in
// characteristic above zero, at about 0.1 or more.
constexpr double supplyVoltage = 5.0;
constexpr double firstVoltage = 0.1;
constexpr double lastVoltage = 4.9;
constexpr double voltageStep = 0.001;
constexpr double highestTemperature = 1273.15;
constexpr double reductionTolerance = 0.2;

const char* const firstPreset = "Bosch NTC M12";

} // namespace sensorWizard

// Hands back the earlier runner, so that a caller can put it in place again afterwards.
SensorWizard::Runner SensorWizard::setRunner(Runner runner)
{
    Runner previous = sensorWizard::runner();
    sensorWizard::runner() = std::move(runner);
    return previous;
}

// Solves 1/T = a + b·l + c·l³ with l = ln R exactly for the three pairs. The slopes g2 and g3
// against the first pair remove a, their difference removes b and leaves c; b and a follow by
// substitution. The first preset gives about a = 1.30e-3, b = 2.59e-4 and c = 1.71e-7. Equal
// resistances divide by zero, which coefficientsUsable has to catch.
SensorWizard::Coefficients SensorWizard::steinhartHart(const SensorPreset& p)
{
    const double l1 = std::log(p.resistance1), l2 = std::log(p.resistance2), l3 = std::log(p.resistance3);
    const double y1 = 1.0 / p.temperature1, y2 = 1.0 / p.temperature2, y3 = 1.0 / p.temperature3;
    const double g2 = (y2 - y1) / (l2 - l1);
    const double g3 = (y3 - y1) / (l3 - l1);
    Coefficients k;
    k.c = (g3 - g2) / (l3 - l2) / (l1 + l2 + l3);
    k.b = g2 - k.c * (l1 * l1 + l1 * l2 + l2 * l2);
    k.a = y1 - l1 * (k.b + k.c * l1 * l1);
    return k;
}

bool SensorWizard::coefficientsUsable(const Coefficients& k)
{
    // A pair entered twice gives no numbers at all, which is as unusable as a sign error.
    for (double v : {k.a, k.b, k.c}) {
        // The test for finite numbers is needed beside the sign test, because NaN <= 0 is false
        // and NaN would pass.
        if (!std::isfinite(v) || v <= 0)
            return false;
    }
    return true;
}

// Needs a positive r: the logarithm of a negative one is NaN, which characteristic filters out.
double SensorWizard::ntcTemperature(const Coefficients& k, double r)
{
    const double l = std::log(r);
    return 1.0 / (k.a + k.b * l + k.c * l * l * l);
}

double SensorWizard::pt100Temperature(double r)
{
    // Discriminant of the quadratic resistance curve. It shrinks as r grows and turns negative
    // above roughly 761 Ω, where no root exists.
    const double d = 1.527480889e-5 - (1.0 - r / 100.0) * (-2.31e-6);
    if (d < 0)
        return std::nan("");
    // For 138.51 Ω the root comes to about 373.15 K.
    if (r >= 100.0)
        return (std::sqrt(d) - 0.0039083) / (-1.155e-6) + 273.15;
    // Below 100 Ω a straight line takes over; both branches meet at 273.15 K for 100 Ω. For 80 Ω
    // it gives -0.2 / 0.00385055 = -51.9, so about 221.2 K.
    return (r / 100.0 - 1.0) / 0.00385055 + 273.15;
}

QList<QPointF> SensorWizard::characteristic(int sensorType, const Coefficients& k, double pullup, double pullupParallel,
                                            double sensorParallel)
{
    using namespace sensorWizard;
    // The two pull-ups act in parallel: 2200 Ω beside 2200 Ω makes 1100 Ω. An infinite parallel
    // value adds 1/∞ = 0 and changes nothing.
    const double rup = 1.0 / (1.0 / pullupParallel + 1.0 / pullup);
    QList<QPointF> points;
    points.reserve(4801);
    // A running sum, so the last voltage is the one the sum reaches (4.899999999999971).
    for (double v = firstVoltage; v <= lastVoltage; v += voltageStep) {
        // The voltage divider solved for its lower resistance: at 2.5 V it equals rup, at 1 V it
        // is rup / 4.
        const double rlow = v * rup / (supplyVoltage - v);
        // Takes the parallel resistance out again to leave the sensor's own: 1000 Ω in total with
        // 2000 Ω in parallel means a 2000 Ω sensor.
        const double rs = 1.0 / (1.0 / rlow - 1.0 / sensorParallel);
        const double t = sensorType == Ntc ? ntcTemperature(k, rs) : pt100Temperature(rs);
        // Rejected points are left out without a substitute, so the list can be shorter than the
        // reserved 4801 or even empty.
        if (std::isfinite(t) && t < highestTemperature)
            points.append(QPointF(v, t));
    }
    return points;
}

SensorWizard::SensorWizard(QWidget* parent, AbstractPointVectorEditor* characteristicEditor, double pullupParallel,
                           double sensorParallel)
    : QDialog(parent)
    , pullupParallelResistance(pullupParallel)
    , sensorParallelResistance(sensorParallel)
    , editor(characteristicEditor)
{
    // Must be taken before applyPreset below, which already writes a curve into the editor.
    if (editor)
        savedVector = editor->getVector();

    presets.insert(QStringLiteral("Bosch NTC M12"), {233.15, 45313, 313.15, 1175, 403.15, 89, 2200});
    presets.insert(QStringLiteral("OSTREL Brumo1 temperature sensor"),
                   {233.15, 210514, 298.15, 10000, 398.15, 516, 10000});

    setWindowTitle(tr("Temperature Sensor Wizard"));
    auto* layout = new QVBoxLayout(this);

    auto* typeForm = new QFormLayout;
    sensorTypeBox = new QComboBox(this);
    sensorTypeBox->addItems({tr("NTC"), tr("Pt100(385)")});
    sensorTypeBox->setObjectName(QStringLiteral("sensorWizard/sensorType"));
    typeForm->addRow(tr("Sensor type"), sensorTypeBox);
    layout->addLayout(typeForm);

    ntcFrame = new QFrame(this);
    ntcFrame->setFrameStyle(QFrame::StyledPanel);
    auto* grid = new QGridLayout(ntcFrame);
    presetBox = new QComboBox(ntcFrame);
    presetBox->addItem(tr("last"));
    // The keys are read before the entry for the opening values joins the map, so that entry is
    // listed once, at index 0, and is the one shown at the start.
    presetBox->addItems(presets.keys());
    grid->addWidget(new QLabel(tr("Preset"), ntcFrame), 0, 0);
    grid->addWidget(presetBox, 0, 1);
    grid->addWidget(new QLabel(tr("Temperatures"), ntcFrame), 1, 0);
    grid->addWidget(new QLabel(tr("Resistances"), ntcFrame), 1, 1);
    for (int i = 0; i < 3; ++i) {
        SafeSpinBox* t = temperatureEdits[i] = new SafeSpinBox(ntcFrame);
        t->slot_setQuantity(QuantityTemperature);
        t->setDecimals(1);
        t->setRangeSI(0, 9000);
        t->setObjectName(QStringLiteral("sensorWizard/temperature%1").arg(i));
        SafeSpinBox* r = resistanceEdits[i] = new SafeSpinBox(ntcFrame);
        r->slot_setQuantity(QuantityResistance);
        r->setDecimals(1);
        r->setRangeSI(0.001, 1e9);
        r->setObjectName(QStringLiteral("sensorWizard/resistance%1").arg(i));
        grid->addWidget(t, 2 + i, 0);
        grid->addWidget(r, 2 + i, 1);
    }
    const QStringList coefficientNames{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (int i = 0; i < 3; ++i) {
        coefficientLabels[i] = new QLabel(QStringLiteral("%1: ").arg(coefficientNames.at(i)), ntcFrame);
        grid->addWidget(coefficientLabels[i], 5 + i, 0, 1, 2);
    }
    layout->addWidget(ntcFrame);

    errorLabel = new QLabel(this);
    errorLabel->setWordWrap(true);
    setTextColor(errorLabel, AppColors::errorTextColor);
    layout->addWidget(errorLabel);

    auto* pullupForm = new QFormLayout;
    pullupEdit = new SafeSpinBox(this);
    pullupEdit->slot_setQuantity(QuantityResistance);
    pullupEdit->setDecimals(1);
    pullupEdit->setRangeSI(1, 1e6);
    pullupEdit->setObjectName(QStringLiteral("sensorWizard/pullupResistance"));
    pullupForm->addRow(tr("Pullup resistor value"), pullupEdit);
    layout->addLayout(pullupForm);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);

    // Connected before the bindings, so that a restored Pt100 choice also hides the NTC inputs;
    // the curve itself waits for ready.
    connect(sensorTypeBox, &QComboBox::currentIndexChanged, this, &SensorWizard::slot_sensorTypeChanged);
    connect(presetBox, &QComboBox::currentTextChanged, this, &SensorWizard::applyPreset);
    for (int i = 0; i < 3; ++i) {
        connect(temperatureEdits[i], &SpinBoxWithUnit::signal_valueChangedSI, this,
                &SensorWizard::slot_calculateSteinhartHartCoeficients);
        connect(resistanceEdits[i], &SpinBoxWithUnit::signal_valueChangedSI, this,
                &SensorWizard::slot_calculateSteinhartHartCoeficients);
    }
    connect(pullupEdit, &SpinBoxWithUnit::signal_valueChangedSI, this, &SensorWizard::slot_generateCharacteristic);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SensorWizard::reject);

    // Gives the inputs default values, which the bindings below may then replace.
    applyPreset(QString::fromLatin1(sensorWizard::firstPreset));

    // Restored values must not compute half-updated pairs.
    ready = false;
    MySettings& store = MySettings::instance();
    for (int i = 0; i < 3; ++i) {
        store.bindSpinBoxWithUnit(temperatureEdits[i]);
        store.bindSpinBoxWithUnit(resistanceEdits[i]);
    }
    store.bindComboBox(sensorTypeBox);
    store.bindSpinBoxWithUnit(pullupEdit);

    // "last" brings back what the wizard opened with.
    presets.insert(tr("last"), shownValues());

    ready = true;
    // Changes during the restoring were ignored, so one calculation is made here for the final
    // values.
    slot_calculateSteinhartHartCoeficients();

    if (sensorWizard::runner())
        sensorWizard::runner()(*this);
    else
        exec();
}

// The order must match the fields of SensorPreset, because aggregate initialisation assigns by
// position.
SensorPreset SensorWizard::shownValues() const
{
    return {temperatureEdits[0]->getValueSI(), resistanceEdits[0]->getValueSI(),  temperatureEdits[1]->getValueSI(),
            resistanceEdits[1]->getValueSI(),  temperatureEdits[2]->getValueSI(), resistanceEdits[2]->getValueSI(),
            pullupEdit->getValueSI()};
}

void SensorWizard::applyPreset(const QString& name)
{
    // The seven values change one by one. Without this a fit could mix old and new pairs and send
    // its curve to the editor.
    ready = false;
    const SensorPreset p = presets.value(name);
    temperatureEdits[0]->slot_setValueSI(p.temperature1);
    resistanceEdits[0]->slot_setValueSI(p.resistance1);
    temperatureEdits[1]->slot_setValueSI(p.temperature2);
    resistanceEdits[1]->slot_setValueSI(p.resistance2);
    temperatureEdits[2]->slot_setValueSI(p.temperature3);
    resistanceEdits[2]->slot_setValueSI(p.resistance3);
    pullupEdit->slot_setValueSI(p.pullupResistance);
    ready = true;
    slot_calculateSteinhartHartCoeficients();
}

void SensorWizard::slot_calculateSteinhartHartCoeficients()
{
    if (!ready)
        return;
    coefficients = steinhartHart(shownValues());
    const double values[3] = {coefficients.a, coefficients.b, coefficients.c};
    const QStringList names{QStringLiteral("A: %1"), QStringLiteral("B: %1"), QStringLiteral("C: %1")};
    for (int i = 0; i < 3; ++i)
        coefficientLabels[i]->setText(names.at(i).arg(QString::number(values[i], 'g', 6)));
    // The labels show even a rejected fit. The editor keeps its last curve, and the cleared
    // coefficientsValid stops later pull-up changes from drawing an NTC curve from these numbers.
    if (!coefficientsUsable(coefficients)) {
        errorLabel->setText(
            tr("Invalid Steinhart-Hart coefficients calculated from entered temperature - resistance pairs"));
        coefficientsValid = false;
        return;
    }
    errorLabel->clear();
    coefficientsValid = true;
    slot_generateCharacteristic();
}

void SensorWizard::slot_generateCharacteristic()
{
    if (!ready)
        return;
    const int type = sensorTypeBox->currentIndex();
    // A Pt100 does not use the NTC pairs, so their fit does not hold it back.
    if (type == Ntc && !coefficientsValid)
        return;
    // The editor is held by a QPointer, so this also covers one that was deleted while the dialog
    // is open.
    if (!editor)
        return;
    const QList<QPointF> points = characteristic(type, coefficients, pullupEdit->getValueSI(), pullupParallelResistance,
                                                 sensorParallelResistance);
    editor->slot_setVector(simplifyPolyline(points, sensorWizard::reductionTolerance));
}

// The type has no influence on the pairs, so the existing fit is reused and only the curve is
// computed anew.
void SensorWizard::slot_sensorTypeChanged(int index)
{
    ntcFrame->setVisible(index == Ntc);
    slot_generateCharacteristic();
}

void SensorWizard::reject()
{
    // QDialog also calls reject for Escape and the window's close button, so these restore the
    // curve too.
    if (editor)
        editor->slot_setVector(savedVector);
    QDialog::reject();
}

void SensorWizard::keyPressEvent(QKeyEvent* event)
{
    // QDialog would click its default button on these keys and so close the wizard while a number
    // is being typed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}
