#pragma once
// The operand a channel setup holds as its alarm gate. The real operand type
// (null, constant, channel, project information) belongs to the user-function
// code, which registers its factory here; until then RawArgument keeps the
// stored operand as data so it survives a load/save round trip.

#include <QObject>
#include <QString>
#include <functional>

class QDomElement;

class AbstractArgument : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<AbstractArgument*(QObject* parent)>;

    explicit AbstractArgument(QObject* parent = nullptr)
        : QObject(parent)
    { }

    // A new null operand owned by parent, made by the registered factory.
    static AbstractArgument* create(QObject* parent);
    // Installs the factory and returns the previous one; empty restores RawArgument.
    static Factory setFactory(Factory factory);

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
