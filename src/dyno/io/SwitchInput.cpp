/*
 * Shows one switch channel, its name in the first edit and its state as the label's background.
 */
#include "dyno/io/SwitchInput.h"

#include "channels/Channels.h"
#include "dyno/io/Pins.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"

SwitchInput::SwitchInput(QWidget* parent, int index, bool showIndex)
    : IOItem(parent, index, showIndex)
{
    setTitle(QStringLiteral("Switch\nInput"));
    pins->addPin(2);
    pins->addPin(0);
    bindDisplayName(firstEdit, firstCaption, channels.getChannel(ChannelId::switchState, index));
}

void SwitchInput::updateStatus()
{
    // Looked up again on each call, whereas the name is bound once, in the constructor.
    const bool on = isOn(channels.getChannel(ChannelId::switchState, index));
    setBackgroundColor(stateLabel, on ? AppColors::brightGreen : AppColors::baseColor);
}
