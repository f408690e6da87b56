#pragma once
// One value that a serial input device asks for with `command` and reads out
// of the reply (regex group 1, then the scaling). The device owns it and
// stores the values; the channel never touches the port.

#include "channels/RunChannel.h"

#include <QString>

class QDomElement;
class Unit;

class SerialInputChannel : public RunChannel
{
    Q_OBJECT
public:
    SerialInputChannel();
    SerialInputChannel(const SerialInputChannel& other);
    ~SerialInputChannel() override;

    QString name() const override;
    void setName(const QString& name) override;
    void parseDomElement(const QDomElement& element) override;
    void parseDomElement(const QDomElement& element, bool analysisMode) override;
    void writeDomElement(QDomElement& element) const override;

    // Setup and scaling; not the live value.
    void copy(const SerialInputChannel& other);
    // ((raw * multiplier / divider + offset) - unit offset) / unit factor.
    double toSI(double raw) const;

    double multiplier = 1.0;
    double divider = 1.0;
    double offset = 0.0;
    const Unit* inputUnit = nullptr;
    QString command;
    QString regex;
};
