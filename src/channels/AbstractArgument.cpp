/*
 * Creates operands through a replaceable factory and copies content between operands by way of
 * XML.
 */
#include "channels/AbstractArgument.h"

#include "channels/RawArgument.h"

#include <QDomDocument>
#include <QDomElement>

AbstractArgument* AbstractArgument::create(QObject* parent)
{
    if (AbstractArgument* argument = factory()(parent))
        return argument;
    return new RawArgument(parent);
}

AbstractArgument::FactoryHook& AbstractArgument::factory()
{
    // Built on first call, so registration also works during another file's static initialisation.
    static FactoryHook hook;
    return hook;
}

void AbstractArgument::assign(const AbstractArgument& other)
{
    if (&other == this)
        return;
    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("alarmGate"));
    other.writeDomElement(element);
    parseDomElement(element);
}
