/*
 * Sets up a gauge bound to the engineSpeed channel at index 0, with a green and an amber needle
 * added to the base dial.
 */
#include "desktops/resultscreen/RMdiGaugeEngineSpeed.h"

#include "channels/ChannelId.h"
#include "channels/Channels.h"
#include "lib/ui/AppColors.h"
#include "widgets/gauge/QcGaugeWidget.h"
#include "widgets/gauge/QcNeedleItem.h"

RMdiGaugeEngineSpeed::RMdiGaugeEngineSpeed(AbstractMdi* mdi)
    : RMdiGauge(mdi)
{
    firstNeedle = dial()->addNeedle(95);
    // The base constructor has already given its items their sweep, so needles added here need it
    // set explicitly.
    firstNeedle->setDegreeRange(MinDegree, MaxDegree);
    firstNeedle->setColor(AppColors::greenAccent);
    secondNeedle = dial()->addNeedle(95);
    secondNeedle->setDegreeRange(MinDegree, MaxDegree);
    secondNeedle->setColor(AppColors::amberAccent);
    enableStandardContextMenu(MenuConfigureChannel | MenuConfigureWidget | MenuResetAutorange | MenuResetIndicators);
    setChannel(channels.getChannel(ChannelId::engineSpeed, 0));
}
