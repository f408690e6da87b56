#pragma once
// Base of every channel: its setup, the naming patterns of built-in channels
// and the hooks through which channel kinds name themselves and read and
// write their definition element.

#include "lib/Quantity.h"

#include <QObject>
#include <QString>

class ChannelSetup;
class QDomElement;
class Unit;

class AbstractChannel : public QObject
{
    Q_OBJECT
public:
    explicit AbstractChannel(QObject* parent = nullptr);
    ~AbstractChannel() override;

    ChannelSetup* setup = nullptr; // shared from the live table, or a private child
    QString keyPattern;            // built-in channels only
    QString namePattern;           // built-in channels only
    bool available = true;

    // The user channel kinds return their key without the kind prefix.
    virtual QString name() const;
    virtual void setName(const QString& name);
    virtual void parseDomElement(const QDomElement& element);
    // A run's copy of a table reads in analysis mode; by default the same as above.
    virtual void parseDomElement(const QDomElement& element, bool analysisMode);
    virtual void writeDomElement(QDomElement& element) const;

    // Rewires signal_setupChanged to the new setup and emits it once.
    void setSetup(ChannelSetup* newSetup);
    QString getDisplayNameWithUnit() const;
    // The name pattern filled with index + 1.
    QString getInstanceDisplayName(int index) const;
    // Key of a derived analysis vector: setup key (index -1) or the key pattern
    // filled with index + 1, "_" and the quantity's symbol (the setup's quantity
    // when quantity < 0), then "_" and the suffix when there is one.
    QString getVectorKey(int index, const QString& suffix, int quantity) const;

public slots:
    void slot_setQuantity(Quantity quantity);
    void slot_setUnit(const Unit* unit);

signals:
    void signal_setupChanged();
};
