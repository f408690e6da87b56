/*
 * Shows a current as text, read from its channel on each updateStatus call.
 */
#include "dyno/io/PwmBridgeSupply.h"

#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "dyno/io/Pins.h"

PwmBridgeSupply::PwmBridgeSupply(QWidget* parent, int index, bool showIndex)
    : IOItem(parent, index, showIndex)
{
    setTitle(QStringLiteral("Bridge Supply"));
    pins->addPin(0);
    pins->addPin(1);
}

void PwmBridgeSupply::updateStatus()
{
    // Only controllers with PWM bridges have the current channel.
    RunChannel* current = channels.getChannel(ChannelId::bridgeCurrent, index);
    if (!current)
        return;
    // One decimal, with the unit on a second line: 3.14 shows as 3.1 above A.
    stateLabel->setText(QStringLiteral("%1\nA").arg(QString::number(current->getValue(), 'f', 1)));
}
