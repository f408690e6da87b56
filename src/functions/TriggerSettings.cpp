/*
 * Gives the settings value semantics although each instance owns an operand and a gamepad object:
 * copying transfers their contents, not the pointers.
 */
#include "functions/TriggerSettings.h"

#include "functions/Argument.h"
#include "widgets/capture/GamepadEvent.h"

TriggerSettings::TriggerSettings()
    : gamepad(new GamepadEvent(nullptr, GamepadEvent::pressMode))
    , argument(new Argument(nullptr))
{ }

// Delegating first creates both owned objects, which the assignment then writes into.
TriggerSettings::TriggerSettings(const TriggerSettings& other)
    : TriggerSettings()
{
    *this = other;
}

TriggerSettings& TriggerSettings::operator=(const TriggerSettings& other)
{
    if (this == &other)
        return *this;
    mode = other.mode;
    interval = other.interval;
    shortcut = other.shortcut;
    active = other.active;
    argument->set(other.argument);
    gamepad->fromString(other.gamepad->toString());
    return *this;
}

TriggerSettings::~TriggerSettings()
{
    delete argument;
    delete gamepad;
}
