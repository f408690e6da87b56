#include "channels/AbstractArgument.h"

#include "channels/RawArgument.h"

#include <QDomDocument>
#include <QDomElement>

namespace {
AbstractArgument::Factory& factoryRef()
{
    static AbstractArgument::Factory factory;
    return factory;
}
} // namespace

AbstractArgument* AbstractArgument::create(QObject* parent)
{
    const Factory& factory = factoryRef();
    if (factory) {
        if (AbstractArgument* argument = factory(parent))
            return argument;
    }
    return new RawArgument(parent);
}

AbstractArgument::Factory AbstractArgument::setFactory(Factory factory)
{
    Factory previous = factoryRef();
    factoryRef() = std::move(factory);
    return previous;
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
