#pragma once
// The set-up of one axis of a point-vector editor: label, quantity, unit,
// decimals, the SI range the cell editor accepts and an optional live channel
// that names the axis and gives its quantity. Row 0 is y, row 1 is x, as in
// every stored form.

#include "dyno/editors/AbstractPointVectorEditorAxis.h"

#include <QString>
#include <limits>

class ChannelArgument;
class PointVectorEditor;
class QDomElement;
class RunChannel;
class Unit;

class PointVectorEditorAxis : public AbstractPointVectorEditorAxis
{
    Q_OBJECT
public:
    static constexpr int MaxDecimals = 10;

    PointVectorEditorAxis(PointVectorEditor* editor, int row);

    // Binds the axis to the channel, or to none; the axis follows its set-up.
    void bindChannel(RunChannel* channel);
    RunChannel* boundChannel() const;

    double rangeMinDisplay() const;
    double rangeMaxDisplay() const;
    // Attributes "decimals" and "unit".
    void writeXml(QDomElement& element) const;
    // A unit the quantity lacks gives its default unit; broken decimals give 0.
    void readXml(const QDomElement& element);
    // Row header and plot title: label, a space and the unit name in brackets.
    void updateHeaderLabel();

    int row() const { return axisRow; }
    const Unit* unit() const { return axisUnit; }
    ChannelArgument* channelArgument() const { return argument; }

    // AbstractPointVectorEditorAxis, the names the settings store uses.
    QString label() const override { return labelText; }
    Quantity quantity() const override { return axisQuantity; }
    double rangeMinSI() const override { return rangeMin; }
    double rangeMaxSI() const override { return rangeMax; }
    // The bound channel's key; empty without one.
    QString channelKey() const override;
    // Binds the live channel of that key; none for an unknown or empty key.
    void setChannelKey(const QString& key) override;
    QString unitName() const override;
    void setUnitName(const QString& name) override;
    int decimals() const override { return decimalCount; }
    void setDecimals(int decimals) override { slot_setDecimals(decimals); }

public slots:
    void slot_channelSetupChanged();
    void slot_setQuantity(Quantity quantity) override;
    // Null means the unitless unit.
    void slot_setUnit(const Unit* unit);
    // Within -MaxDecimals .. MaxDecimals; -1 and below show exponent notation.
    void slot_setDecimals(int decimals);
    void slot_setRangeSI(double minimum, double maximum) override;
    void slot_setLabel(const QString& label) override;

private:
    PointVectorEditor* editor;
    int axisRow;
    ChannelArgument* argument;
    double rangeMin = -std::numeric_limits<double>::infinity();
    double rangeMax = std::numeric_limits<double>::infinity();
    Quantity axisQuantity = QuantityUnitless;
    const Unit* axisUnit;
    int decimalCount = 2;
    QString labelText;
};
