#pragma once
// One signal placed into the 8-byte payload of a CAN frame: where its value
// comes from (an operand), the fallback for a missing value, the scaling into
// an integer and the field that integer occupies. A plain value record.

#include <QPair>
#include <QString>
#include <QtGlobal>

class Argument;
class QDomElement;
class Unit;

class CanOutputChannel
{
public:
    CanOutputChannel();
    CanOutputChannel(const CanOutputChannel& other);
    CanOutputChannel& operator=(const CanOutputChannel& other);
    ~CanOutputChannel();

    Argument* argument; // owned, never null
    // The SI value used when the operand has no finite value, with the unit it
    // is shown in (the pair an editor row binds as one).
    QPair<double, const Unit*> fallback;
    const Unit* outputUnit;
    double offset = 0.0;
    double multiplier = 1.0;
    double divider = 1.0;
    qint32 isSigned = 1;
    qint32 bitCount = 8;
    qint32 byteOffset = 0;
    qint32 bitOffset = 0;
    QString comment;

    double fallbackValue() const { return fallback.first; }
    const Unit* fallbackUnit() const { return fallback.second; }

    // The element is the owner's; the operand goes into a child "argument".
    void writeDomElement(QDomElement& element) const;
    void parseDomElement(const QDomElement& element);

    // The payload bits the field occupies.
    quint64 fieldMask() const;
    // The current value encoded into the field's bits, zeros elsewhere.
    quint64 rawFieldValue() const;
};
