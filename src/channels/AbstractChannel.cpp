/*
 * Implements what channel kinds share: empty default hooks, the link to a ChannelSetup, and keys
 * and names made from patterns. Changes of quantity or unit are written into the setup and
 * announced by its signal, which each channel connected to that setup passes on as its own.
 */
#include "channels/AbstractChannel.h"

#include "channels/ChannelSetup.h"
#include "lib/Tools.h"
#include "lib/Units.h"

AbstractChannel::AbstractChannel(QObject* parent)
    : QObject(parent)
{ }

AbstractChannel::~AbstractChannel() = default;

QString AbstractChannel::name() const
{
    return QString();
}

void AbstractChannel::setName(const QString&) { }

void AbstractChannel::parseDomElement(const QDomElement&) { }

void AbstractChannel::parseDomElement(const QDomElement& element, bool)
{
    parseDomElement(element);
}

void AbstractChannel::writeDomElement(QDomElement&) const { }

void AbstractChannel::setSetup(ChannelSetup* newSetup)
{
    // The old setup must still exist here. Disconnecting first also keeps a repeated call with the
    // same setup from connecting twice.
    if (setup)
        disconnect(setup, &ChannelSetup::signal_setupChanged, this, &AbstractChannel::signal_setupChanged);
    setup = newSetup;
    if (setup)
        connect(setup, &ChannelSetup::signal_setupChanged, this, &AbstractChannel::signal_setupChanged);
    emit signal_setupChanged();
}

QString AbstractChannel::getDisplayNameWithUnit() const
{
    return setup ? setup->getDisplayNameWithUnit() : QString();
}

QString AbstractChannel::getInstanceDisplayName(int index) const
{
    return argIfPlaceholder(namePattern, index + 1);
}

QString AbstractChannel::getVectorKey(int index, const QString& suffix, int quantity) const
{
    QString key;
    if (index == -1)
        key = setup ? setup->key : QString();
    else
        key = argIfPlaceholder(keyPattern, index + 1);

    // Without a setup the quantity falls back to 0. Key pattern "roller_%1_speed", index 0 and
    // suffix "avg" give "roller_1_speed_", the symbol, then "_avg"; a quantity outside the symbol
    // list leaves the symbol out but keeps its underscore.
    const int q = quantity < 0 ? (setup ? int(setup->unitType) : 0) : quantity;
    const QStringList& symbols = Units::quantitySymbols();
    key += QLatin1Char('_');
    if (q >= 0 && q < symbols.size())
        key += symbols.at(q);
    if (!suffix.isEmpty())
        key += QLatin1Char('_') + suffix;
    return key;
}

void AbstractChannel::slot_setQuantity(Quantity quantity)
{
    if (!setup || setup->unitType == quantity)
        return;
    setup->unitType = quantity;
    const Unit* unit = Units::defaultUnit(quantity);
    if (unit != setup->unit) {
        setup->unit = unit;
        emit setup->signal_setupChanged();
    }
}

void AbstractChannel::slot_setUnit(const Unit* unit)
{
    if (!setup || setup->unit == unit)
        return;
    setup->unit = unit;
    emit setup->signal_setupChanged();
}
