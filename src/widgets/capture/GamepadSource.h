#pragma once
// Where raw gamepad values enter the program. This edition opens no pad, so
// nothing reports here yet; a pad backend (or a test) calls report() for every
// change of a button or axis, in units where 1 is fully pressed or deflected.

#include "widgets/capture/GamepadEventType.h"

#include <QObject>

class GamepadEvent;
class GamepadWidget;

class GamepadSource : public QObject
{
    Q_OBJECT
public:
    explicit GamepadSource(QObject* parent = nullptr);

    // Feeds every bound event; the event judges whether the value is its own.
    void connectEvent(GamepadEvent* event);
    // Feeds the widget's capture slot, but only while the widget is checked.
    void connectCapture(GamepadWidget* widget);

public slots:
    void report(GamepadEventType type, int id, double value);

signals:
    void signal_gamepadEvent(GamepadEventType type, int id, double value);
};
