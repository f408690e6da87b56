#pragma once
// Stand-in operand: keeps the attributes "type", "value", "unitType" and
// "unit" as read. It evaluates nothing (always NaN, so a gate built from it
// never blocks warnings or alarms).

#include "channels/AbstractArgument.h"

class RawArgument : public AbstractArgument
{
    Q_OBJECT
public:
    explicit RawArgument(QObject* parent = nullptr)
        : AbstractArgument(parent)
    { }

    bool isNull() const override;
    double getValue() const override;
    void writeDomElement(QDomElement& element) const override;
    void parseDomElement(const QDomElement& element) override;
    void assign(const AbstractArgument& other) override;

    QString type; // empty or "null" for the null operand
    QString value;
    QString unitType;
    QString unit;
};
