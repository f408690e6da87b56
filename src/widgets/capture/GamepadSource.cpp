/*
 * Fans each reported value out through one signal, to which bindings and capture buttons are
 * connected.
 */
#include "widgets/capture/GamepadSource.h"

#include "widgets/capture/GamepadEvent.h"
#include "widgets/capture/GamepadWidget.h"

GamepadSource::GamepadSource(QObject* parent)
    : QObject(parent)
{ }

void GamepadSource::connectEvent(GamepadEvent* event)
{
    if (event)
        connect(this, &GamepadSource::signal_gamepadEvent, event, &GamepadEvent::slot_gamepadEventListener);
}

void GamepadSource::connectCapture(GamepadWidget* widget)
{
    if (!widget)
        return;
    // The widget is the connection's context object, so the connection ends with it and the
    // captured pointer is not used afterwards. The checked state is tested per value, not when
    // connecting.
    connect(this, &GamepadSource::signal_gamepadEvent, widget, [widget](GamepadEventType type, int id, double value) {
        if (widget->isChecked())
            widget->slot_gamepadEventListener(type, id, float(value));
    });
}

void GamepadSource::report(GamepadEventType type, int id, double value)
{
    emit signal_gamepadEvent(type, id, value);
}
