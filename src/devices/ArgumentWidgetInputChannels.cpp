/*
 * Fills two editing hooks with lambdas that fetch the program-wide input channel list only when a
 * hook runs, so installing them does not touch the list.
 */
#include "devices/ArgumentWidgetInputChannels.h"

#include "devices/InputChannelsModel.h"
#include "functions/ArgumentWidgetHooks.h"

namespace ArgumentWidgetInputChannels {

void install()
{
    ArgumentWidgetHooks::Hooks& hooks = ArgumentWidgetHooks::hooks();
    hooks.editInputChannel.set([](const QString& key) { InputChannelsModel::programWide()->editChannelByName(key); });
    hooks.newInputChannel.set(
        [](Quantity quantity) -> RunChannel* { return InputChannelsModel::programWide()->newChannel(quantity); });
}

} // namespace ArgumentWidgetInputChannels
