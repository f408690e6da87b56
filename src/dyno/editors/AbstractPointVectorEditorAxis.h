#pragma once
// One axis of a characteristic editor: label, quantity, unit, decimals and the
// allowed SI range. The user-function code provides the full editor; the settings
// store reads and restores the properties below by the names in
// app/binding/EditorContract.h.

#include "lib/Quantity.h"

#include <QObject>
#include <QString>

class AbstractPointVectorEditorAxis : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString channelKey READ channelKey WRITE setChannelKey NOTIFY signal_axisSetupChanged)
    Q_PROPERTY(QString unitName READ unitName WRITE setUnitName NOTIFY signal_axisSetupChanged)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals NOTIFY signal_axisSetupChanged)
public:
    explicit AbstractPointVectorEditorAxis(QObject* parent = nullptr)
        : QObject(parent)
    { }

    virtual QString label() const = 0;
    virtual Quantity quantity() const = 0;
    virtual double rangeMinSI() const = 0;
    virtual double rangeMaxSI() const = 0;
    virtual QString channelKey() const = 0;
    virtual void setChannelKey(const QString& key) = 0;
    virtual QString unitName() const = 0;
    virtual void setUnitName(const QString& name) = 0;
    virtual int decimals() const = 0;
    virtual void setDecimals(int decimals) = 0;

public slots:
    virtual void slot_setLabel(const QString& label) = 0;
    // Sets the quantity and its default unit.
    virtual void slot_setQuantity(Quantity quantity) = 0;
    virtual void slot_setRangeSI(double minimum, double maximum) = 0;

signals:
    void signal_axisSetupChanged();
};
