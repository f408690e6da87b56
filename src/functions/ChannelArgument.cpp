/*
 * Ties an operand to a live channel and follows the channel's key, which is what gets saved.
 * bindChannel and releaseChannel also enter and leave the channel's own list of operands;
 * clearChannel and setChannel change this side alone. A renamed channel is noticed in
 * slot_channelSetupChanged.
 */
#include "functions/ChannelArgument.h"

#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"

#include <QDomElement>
#include <limits>

ChannelArgument::ChannelArgument(QObject* parent)
    : AbstractChannelArgument(parent)
{ }

void ChannelArgument::connectChannel(RunChannel* newChannel)
{
    // The old channel must be disconnected before this, or its signals would keep arriving here.
    channel = newChannel;
    if (!channel)
        return;
    connect(channel, &AbstractChannel::signal_setupChanged, this, &ChannelArgument::signal_channelSetupChanged);
    connect(channel, &AbstractChannel::signal_setupChanged, this, &ChannelArgument::slot_channelSetupChanged);
}

void ChannelArgument::disconnectChannel()
{
    if (channel)
        disconnect(channel, nullptr, this, nullptr);
}

void ChannelArgument::releaseChannel()
{
    if (!channel)
        return;
    channel->removeArgument(this);
    disconnectChannel();
    channel = nullptr;
}

void ChannelArgument::bindChannel(RunChannel* newChannel)
{
    releaseChannel();
    if (newChannel) {
        newChannel->addArgument(this);
        // A channel without a setup empties the key here, whereas setChannel keeps the old one.
        key = newChannel->setup ? newChannel->setup->key : QString();
        connectChannel(newChannel);
    }
    emit signal_channelSetupChanged();
    emit signal_argumentChanged();
}

void ChannelArgument::clearChannel()
{
    // The channel keeps our entry so that undoing its removal binds us again.
    disconnectChannel();
    channel = nullptr;
    emit signal_channelSetupChanged();
    emit signal_argumentChanged();
}

void ChannelArgument::setChannel(RunChannel* newChannel)
{
    disconnectChannel();
    connectChannel(newChannel);
    if (channel && channel->setup)
        key = channel->setup->key;
    emit signal_channelSetupChanged();
    emit signal_argumentChanged();
}

void ChannelArgument::slot_channelSetupChanged()
{
    // Setup changes that leave the key alone stop here; they went out as
    // signal_channelSetupChanged but do not count as a changed operand.
    if (!channel || !channel->setup || channel->setup->key == key)
        return;
    key = channel->setup->key;
    emit signal_argumentChanged();
}

bool ChannelArgument::isNull() const
{
    return !channel;
}

double ChannelArgument::getValue() const
{
    return channel ? channel->getValue() : std::numeric_limits<double>::quiet_NaN();
}

void ChannelArgument::writeDomElement(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("value"), key);
}

void ChannelArgument::parseDomElement(const QDomElement& element)
{
    key = element.attribute(QStringLiteral("value"));
}
