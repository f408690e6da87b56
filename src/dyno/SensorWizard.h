#pragma once
// Turns a resistive temperature sensor on a 5 V analog input into the input's
// voltage-to-temperature characteristic. The sensor sits between input and
// ground with a pull-up to 5 V; the input may add a resistance in parallel to
// either. NTC thermistors go through a Steinhart-Hart fit of three pairs,
// Pt100 sensors through the platinum curve. The result goes straight into the
// caller's characteristic editor; Cancel gives it its earlier curve back.

#include "dyno/SensorPreset.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <functional>

class AbstractPointVectorEditor;
class QComboBox;
class QFrame;
class QLabel;
class SafeSpinBox;

class SensorWizard : public QDialog
{
    Q_OBJECT
public:
    enum SensorType : int {
        Ntc = 0,
        Pt100 = 1
    };

    // Builds the wizard over the editor and runs it; returns once it is closed.
    SensorWizard(QWidget* parent, AbstractPointVectorEditor* editor, double pullupParallelResistance,
                 double sensorParallelResistance);

    // Runs the built wizard; tests replace it to drive the open dialog. An
    // empty function restores exec().
    using Runner = std::function<int(SensorWizard& wizard)>;
    static Runner setRunner(Runner runner);

    struct Coefficients
    {
        double a = 0;
        double b = 0;
        double c = 0;
    };
    // The Steinhart-Hart fit of the preset's three pairs.
    static Coefficients steinhartHart(const SensorPreset& pairs);
    // Usable only when all three are finite and above zero.
    static bool coefficientsUsable(const Coefficients& k);
    // Temperature in K of an NTC of resistance r (Ω).
    static double ntcTemperature(const Coefficients& k, double r);
    // Temperature in K of a Pt100 of resistance r (Ω); NaN where the curve has none.
    static double pt100Temperature(double r);
    // The points (V, K) for 0.1 V to 4.9 V in 1 mV steps that give a finite
    // temperature below 1273.15 K, before the reduction.
    static QList<QPointF> characteristic(int sensorType, const Coefficients& k, double pullup,
                                         double pullupParallelResistance, double sensorParallelResistance);

    // Copies a preset into the seven inputs; an unknown name sets them to 0.
    void applyPreset(const QString& name);

    double pullupParallelResistance = 0;
    double sensorParallelResistance = 0;
    QMap<QString, SensorPreset> presets;
    QPointer<AbstractPointVectorEditor> editor;
    QList<QPointF> savedVector;
    QComboBox* sensorTypeBox = nullptr;
    QFrame* ntcFrame = nullptr;
    QComboBox* presetBox = nullptr;
    SafeSpinBox* temperatureEdits[3] = {};
    SafeSpinBox* resistanceEdits[3] = {};
    Coefficients coefficients;
    bool coefficientsValid = false;
    QLabel* coefficientLabels[3] = {};
    QLabel* errorLabel = nullptr;
    SafeSpinBox* pullupEdit = nullptr;
    bool ready = false;

public slots:
    void slot_sensorTypeChanged(int index);
    void slot_calculateSteinhartHartCoeficients();
    void slot_generateCharacteristic();
    void reject() override;

protected:
    // Return and Enter confirm an input, never the dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    SensorPreset shownValues() const;
};
