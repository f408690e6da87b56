/*
 * Colours the state label from a channel that is read on each updateStatus call.
 */
#include "dyno/io/PILowSide.h"

#include "channels/Channels.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"

PILowSide::PILowSide(QWidget* parent, int index, bool showIndex)
    : LowSide(parent, index, showIndex)
{
    setTitle(QStringLiteral("Low\nSide"));
}

void PILowSide::updateStatus()
{
    // Without a channel isOn gives false, so the label returns to its default background.
    if (isOn(channels.getChannel(ChannelId::lowSideOutputState, index)))
        setBackgroundColor(stateLabel, AppColors::greenBackground);
    else
        resetBackgroundColor(stateLabel);
}
