#pragma once
// The axis of the built-in characteristic editor: plain values, no channel binding of
// its own (the key is only kept so that it is stored and restored).

#include "dyno/editors/AbstractPointVectorEditorAxis.h"

#include <functional>
#include <limits>

class QDomElement;
class Unit;

class BasicPointVectorEditorAxis : public AbstractPointVectorEditorAxis
{
    Q_OBJECT
public:
    BasicPointVectorEditorAxis(const QString& label, QObject* parent = nullptr);

    static constexpr int MinDecimals = -1; // -1 shows exponent notation
    static constexpr int MaxDecimals = 10;

    QString label() const override { return labelText; }
    Quantity quantity() const override { return axisQuantity; }
    double rangeMinSI() const override { return rangeMin; }
    double rangeMaxSI() const override { return rangeMax; }
    QString channelKey() const override { return channel; }
    void setChannelKey(const QString& key) override;
    QString unitName() const override;
    // A name the quantity lacks gives its default unit.
    void setUnitName(const QString& name) override;
    int decimals() const override { return decimalCount; }
    // Kept within MinDecimals .. MaxDecimals.
    void setDecimals(int decimals) override;

    // Never null once the units catalogue is filled.
    const Unit* unit() const { return axisUnit; }
    // SI value in the axis unit, and back; plain SI without a unit.
    double toShown(double si) const;
    double fromShown(double shown) const;
    // The label with the unit in brackets, as the table header shows it.
    QString headerText() const;
    QString formatShown(double si) const;

    // Attributes "unit", "decimals" and, when a key is set, "channel".
    void writeAttributes(QDomElement& element) const;
    // Missing unit gives the default unit; missing or broken decimals give 0.
    void readAttributes(const QDomElement& element);

    // Called after every change of label, quantity, unit or decimals, also while the
    // axis' signals are blocked (the settings store restores axes that way), so the
    // owner's table always shows the current setup.
    void setDisplayHook(std::function<void()> hook) { displayHook = std::move(hook); }

public slots:
    void slot_setLabel(const QString& label) override;
    void slot_setQuantity(Quantity quantity) override;
    void slot_setRangeSI(double minimum, double maximum) override;

private:
    void changed(bool setup);

    std::function<void()> displayHook;
    QString labelText;
    Quantity axisQuantity = QuantityUnitless;
    const Unit* axisUnit = nullptr;
    int decimalCount = 2;
    double rangeMin = -std::numeric_limits<double>::infinity();
    double rangeMax = std::numeric_limits<double>::infinity();
    QString channel;
};
