/*
 * Builds a gauge bound to channel 0 of dynoSpeed, with two extra needles that sweep the same
 * degree range, one green and one amber.
 */
#include "desktops/resultscreen/RMdiGaugeRoadSpeed.h"

#include "channels/ChannelId.h"
#include "channels/Channels.h"
#include "lib/ui/AppColors.h"
#include "widgets/gauge/QcGaugeWidget.h"
#include "widgets/gauge/QcNeedleItem.h"

RMdiGaugeRoadSpeed::RMdiGaugeRoadSpeed(AbstractMdi* mdi)
    : RMdiGauge(mdi)
{
    firstNeedle = dial()->addNeedle(95);
    firstNeedle->setDegreeRange(MinDegree, MaxDegree);
    firstNeedle->setColor(AppColors::greenAccent);
    secondNeedle = dial()->addNeedle(95);
    secondNeedle->setDegreeRange(MinDegree, MaxDegree);
    secondNeedle->setColor(AppColors::amberAccent);
    enableStandardContextMenu(MenuConfigureChannel | MenuConfigureWidget | MenuResetAutorange | MenuResetIndicators);
    // Bound last, so whatever the binding sets off finds both needles already in place.
    setChannel(channels.getChannel(ChannelId::dynoSpeed, 0));
}
