#pragma once
// The operand a channel setup holds as its alarm gate. The real operand type
// (null, constant, channel, project information) belongs to the user-function
// code, which registers its factory here; until then RawArgument keeps the
// stored operand as data so it survives a load/save round trip.

#include "lib/Hook.h"

#include <QObject>
#include <QString>

class QDomElement;

class AbstractArgument : public QObject
{
    Q_OBJECT
public:
    using FactoryHook = Hook<AbstractArgument*(QObject* parent)>;
    using Factory = FactoryHook::Function;

    explicit AbstractArgument(QObject* parent = nullptr)
        : QObject(parent)
    { }

    // A new null operand owned by parent, made by the installed factory (a
    // RawArgument when none is installed or it gives none).
    static AbstractArgument* create(QObject* parent);
    static FactoryHook& factory();

    virtual bool isNull() const = 0;
    // NaN for "no value".
    virtual double getValue() const = 0;
    virtual void writeDomElement(QDomElement& element) const = 0;
    virtual void parseDomElement(const QDomElement& element) = 0;
    // Takes the other operand's content; this object stays. The default goes
    // through the XML form, so operands of different classes can be assigned.
    virtual void assign(const AbstractArgument& other);

signals:
    void signal_argumentChanged();
};
