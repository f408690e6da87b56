/*
 * Shows two switch channels on one tile, with a name edit for each and their states as pin colours
 * and text.
 */
#include "dyno/io/SwitchInputVexo2.h"

#include "channels/Channels.h"
#include "dyno/io/Pins.h"
#include "lib/ui/AppColors.h"

SwitchInputVexo2::SwitchInputVexo2(QWidget* parent, int index, bool showIndex)
    : IOItem(parent, index, showIndex)
{
    setTitle(QStringLiteral("Switch\nInput"));
    pins->addPin(0);
    pins->addPin(2);
    pins->addPin(2);
    // Tile index 1 covers channels 2 and 3.
    bindDisplayName(firstEdit, firstCaption, channels.getChannel(ChannelId::switchState, 2 * index));
    bindDisplayName(secondEdit, secondCaption, channels.getChannel(ChannelId::switchState, 2 * index + 1));
}

void SwitchInputVexo2::updateStatus()
{
    const bool s1 = isOn(channels.getChannel(ChannelId::switchState, 2 * index));
    const bool s2 = isOn(channels.getChannel(ChannelId::switchState, 2 * index + 1));
    // The first switch colours the last pin and the second the middle one; pin 0 stays black.
    pins->setPinColor(2, s1 ? AppColors::brightGreen : AppColors::baseColor);
    pins->setPinColor(1, s2 ? AppColors::brightGreen : AppColors::baseColor);
    // Switches are numbered from 1: at index 1, with only the first on, the text is sw3:1 above
    // sw4:0.
    stateLabel->setText(
        QStringLiteral("sw%1:%2\nsw%3:%4").arg(2 * index + 1).arg(s1 ? 1 : 0).arg(2 * index + 2).arg(s2 ? 1 : 0));
}
