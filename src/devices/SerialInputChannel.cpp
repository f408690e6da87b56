/*
 * Holds how one value is requested and how the number in the reply becomes an SI value. The device
 * reads command and regex, passes the extracted number to toSI, and stores the result in the
 * channel. Name, quantity and sampling live in the setup object, so most methods allow for a
 * channel without one. The XML methods store the scaling as attributes and the setup as a child
 * element.
 */
#include "devices/SerialInputChannel.h"

#include "channels/ChannelFlag.h"
#include "channels/ChannelSetup.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/XmlAttributes.h"

#include <QDomDocument>
#include <QDomElement>

SerialInputChannel::SerialInputChannel()
    : RunChannel(SerialChannel, QString(), 0, QString(), QuantityUnitless)
{
    inputUnit = Units::unitlessUnit();
}

// Builds a fresh channel with its own base state and then takes over the settings, since a QObject
// itself cannot be copied.
SerialInputChannel::SerialInputChannel(const SerialInputChannel& other)
    : SerialInputChannel()
{
    copy(other);
}

SerialInputChannel::~SerialInputChannel() = default;

QString SerialInputChannel::name() const
{
    // The key carries the prefix "S_", which the visible name leaves out: "S_flow" gives "flow".
    // setName() puts it back.
    return setup ? setup->key.mid(2) : QString();
}

void SerialInputChannel::setName(const QString& name)
{
    if (!setup)
        return;
    setup->key = QStringLiteral("S_") + name;
    emit setup->signal_setupChanged();
}

void SerialInputChannel::copy(const SerialInputChannel& other)
{
    if (&other == this)
        return;
    if (setup && other.setup) {
        // Copies the content, not the pointer, so the two channels keep separate setups. The unit
        // below is shared by pointer.
        setup->copy(*other.setup);
        emit signal_setupChanged();
    }
    multiplier = other.multiplier;
    divider = other.divider;
    offset = other.offset;
    inputUnit = other.inputUnit;
    command = other.command;
    regex = other.regex;
    manufacturerLock = other.manufacturerLock;
}

double SerialInputChannel::toSI(double raw) const
{
    // With raw 512, multiplier 5, divider 1024 and offset 1 this gives 512 * 5 / 1024 + 1 = 3.5,
    // still in the input unit. The divider must not be 0; the channel's dialog refuses it.
    const double scaled = raw * multiplier / divider + offset;
    return inputUnit ? inputUnit->toSI(scaled) : scaled;
}

void SerialInputChannel::parseDomElement(const QDomElement& element)
{
    parseDomElement(element, false);
}

void SerialInputChannel::parseDomElement(const QDomElement& element, bool analysisMode)
{
    Q_UNUSED(analysisMode);
    // The setup is read first because the unit look-up below needs its quantity.
    const QDomElement setupElement = element.firstChildElement(QStringLiteral("variableSetup"));
    if (!setupElement.isNull() && setup) {
        setup->readXml(setupElement);
        emit setup->signal_setupChanged();
    }
    inputUnit = Units::getUnit(setup ? int(setup->unitType) : 0, element.attribute(QStringLiteral("inputUnit")));
    // Absent scaling means no scaling; a value that is no number stays 0.
    multiplier = XmlAttributes::doubleValue(element, QStringLiteral("multiplier"), 1.0);
    divider = XmlAttributes::doubleValue(element, QStringLiteral("divider"), 1.0);
    offset = XmlAttributes::doubleValue(element, QStringLiteral("offset"), 0.0);
    // This attribute is unrelated to the parameter of the same name. It is applied after
    // readXml(), so it has the last word on the sampling.
    if (element.hasAttribute(QStringLiteral("analysisMode")) && setup)
        setup->sampling = XmlAttributes::intValue(element, QStringLiteral("analysisMode"), 0);
    command = element.attribute(QStringLiteral("command"));
    regex = element.attribute(QStringLiteral("regex"));
}

void SerialInputChannel::writeDomElement(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("name"), name());
    element.setAttribute(QStringLiteral("command"), command);
    element.setAttribute(QStringLiteral("regex"), regex);
    // 17 significant digits bring a double back unchanged when it is read again.
    element.setAttribute(QStringLiteral("multiplier"), QString::number(multiplier, 'g', 17));
    element.setAttribute(QStringLiteral("divider"), QString::number(divider, 'g', 17));
    element.setAttribute(QStringLiteral("offset"), QString::number(offset, 'g', 17));
    element.setAttribute(QStringLiteral("inputUnit"), inputUnit ? inputUnit->name : QString());
    QDomElement setupElement = element.ownerDocument().createElement(QStringLiteral("variableSetup"));
    // Without a setup the child element is still written, but empty.
    if (setup)
        setup->writeXml(setupElement);
    element.appendChild(setupElement);
}
