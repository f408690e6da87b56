#pragma once

#include "lib/Quantity.h"
#include "lib/Unit.h"
#include "widgets/numbers/DoubleSpinBoxWithDisable.h"

#include <QStringList>

class QDomElement;

// The number entry for physical values: the value is held in SI units and shown
// in a unit of its quantity that the user may change from the context menu.
//
// The properties let the settings binder work through the meta-object alone:
// valueSI is the user property; unitName, stepType, stepValue, stepBins and
// fontSize are the configuration parts (restore unitName before valueSI). Their
// names are shared with the binder in app/binding/EditorContract.h.
class SpinBoxWithUnit : public DoubleSpinBoxWithDisable
{
    Q_OBJECT
    Q_PROPERTY(QString unitName READ unitName WRITE setUnitByName NOTIFY signal_unitChanged)
    Q_PROPERTY(double valueSI READ getValueSI WRITE slot_setValueSI NOTIFY signal_valueChangedSI USER true)
    Q_PROPERTY(int stepType READ stepType WRITE writeStepType NOTIFY signal_configurationChanged)
    Q_PROPERTY(double stepValue READ singleStep WRITE setSingleStep NOTIFY signal_configurationChanged)
    Q_PROPERTY(QList<double> stepBins READ getBins WRITE setBins NOTIFY signal_configurationChanged)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize NOTIFY signal_configurationChanged)

public:
    explicit SpinBoxWithUnit(QWidget* parent = nullptr, Quantity quantity = QuantityUnitless);

    Quantity getQuantity() const { return Quantity(m_quantity); }
    const Unit* getUnit() const { return m_unit; }
    QString unitName() const;
    double getValueSI() const { return m_valueSI; }
    const QStringList& getAllowedUnits() const { return m_allowedUnits; }

    void setRangeSI(double minimumSI, double maximumSI);
    double minimumSI() const;
    double maximumSI() const;

    // An unknown name gives the quantity's default unit.
    void setUnitByName(const QString& name);
    // Empty = every unit of the quantity; otherwise leaves a unit outside the list.
    void setAllowedUnits(const QStringList& names);

    void setConfigMenuEnabled(bool on) { m_configMenuEnabled = on; }
    void setUnitMenuEnabled(bool on) { m_unitMenuEnabled = on; }
    bool isConfigMenuEnabled() const { return m_configMenuEnabled; }
    bool isUnitMenuEnabled() const { return m_unitMenuEnabled; }

    // Replaces the bin list (a restored configuration).
    void setBins(const QList<double>& bins) { m_bins = bins; }
    int fontSize() const;
    // Point size, kept within 6 .. 40.
    void setFontSize(int pointSize);

    // Attributes "unit" (name) and "value" (SI); the element itself is the caller's.
    void saveToElement(QDomElement& element) const;
    void loadFromElement(const QDomElement& element);

signals:
    void signal_valueChangedSI(double value);
    void signal_unitChanged(const Unit* unit);
    void signal_configurationChanged();

public slots:
    void slot_setQuantity(Quantity quantity);
    void slot_setUnit(const Unit* unit);
    void slot_setValueSI(double val);
    void slot_setMaximumSI(double val);
    void slot_setMinimumSI(double val);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private slots:
    void slot_SIValueDispatcher(double value);

private:
    int m_quantity = -2; // not yet applied
    const Unit* m_unit = nullptr;
    double m_valueSI = 0.0;
    bool m_configMenuEnabled = false;
    bool m_unitMenuEnabled = true;
    QStringList m_allowedUnits;
};

// Keeps two boxes in step both ways (unit and value); b takes a's state at once
// and announces it once.
void linkSpinBoxesWithUnit(SpinBoxWithUnit* a, SpinBoxWithUnit* b);
