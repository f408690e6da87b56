/*
 * Builds a tile with two white pins and colours its state label from a channel on each
 * updateStatus call.
 */
#include "dyno/io/Relay.h"

#include "channels/Channels.h"
#include "dyno/io/Pins.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"

Relay::Relay(QWidget* parent, int index, bool showIndex)
    : IOItem(parent, index, showIndex)
{
    setTitle(QStringLiteral("Relay"));
    pins->addPin(2);
    pins->addPin(2);
}

void Relay::updateStatus()
{
    // A missing channel gives false here, so the label shows its default background.
    if (isOn(channels.getChannel(ChannelId::relayOutputState, index)))
        setBackgroundColor(stateLabel, AppColors::brightGreen);
    else
        resetBackgroundColor(stateLabel);
}
