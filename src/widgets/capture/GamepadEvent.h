#pragma once
// One binding to a control of a game pad: a button or an axis, its number and
// the direction in which it counts. A press event (mode 1) turns the control's
// raw values into press and release signals with hysteresis; any other mode
// makes a value event that passes every value on.

#include "widgets/capture/GamepadEventType.h"

#include <QObject>
#include <QString>

class GamepadEvent : public QObject
{
    Q_OBJECT
public:
    static constexpr int pressMode = 1;
    static constexpr int valueMode = 0;
    // Raw values above pressThreshold press, below releaseThreshold release.
    static constexpr double pressThreshold = 0.7;
    static constexpr double releaseThreshold = 0.3;

    GamepadEvent(QObject* parent, int mode);

    // Copies the whole binding (mode, control, direction and press state);
    // parent and connections stay.
    GamepadEvent& operator=(const GamepadEvent& other);

    void set(GamepadEventType type, int eventId, char direction);
    // No binding; the old number and direction stay.
    void clear();

    // "Button 3 +", "Axis 0 -", or "" without a binding.
    QString displayText() const;
    // "type:id:direction", e.g. "1:3:+"; what settings and definition files keep.
    QString toString() const;
    // Absorbs malformed text: missing pieces give type 0, non-numbers give 0.
    void fromString(const QString& text);

    int mode() const { return m_mode; }
    GamepadEventType type() const { return m_type; }
    int eventId() const { return m_eventId; }
    char direction() const { return m_direction; }
    bool isPressed() const { return m_pressed; }

public slots:
    // One raw value of a pad control; calls for other controls are ignored.
    void slot_gamepadEventListener(GamepadEventType type, int eventId, double value);

signals:
    void signal_newValue(double value);
    void signal_pressed();
    void signal_released();

private:
    int m_mode;
    GamepadEventType m_type = GamepadEventNone;
    qint32 m_eventId = 0;
    char m_direction = '+';
    bool m_pressed = false;
};
