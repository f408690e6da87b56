#pragma once
// What makes a trigger fire, as a value type: editors copy, back up and assign
// it. The operand and the gamepad binding are owned objects that keep their
// identity across assignments, so connections made to them stay valid.

#include <QKeySequence>
#include <QtGlobal>

class Argument;
class GamepadEvent;

class TriggerSettings
{
public:
    enum Mode {
        Single = 0,
        Repeat = 1
    };
    // The repeat schedule divides by the interval.
    static constexpr qint64 minimumInterval = 10;

    TriggerSettings();
    TriggerSettings(const TriggerSettings& other);
    // Copies the operand into the existing Argument and the binding into the
    // existing GamepadEvent (through its text form).
    TriggerSettings& operator=(const TriggerSettings& other);
    ~TriggerSettings();

    int mode = Single;
    qint64 interval = 1000; // ms between shots in repeat mode
    QKeySequence shortcut;  // empty: none
    GamepadEvent* gamepad;  // owned, press mode
    Argument* argument;     // owned, without parent
    bool active = false;    // manual activation
};
