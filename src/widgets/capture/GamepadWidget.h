#pragma once
// Push button that assigns a gamepad binding. Checked means capturing: the
// next control moved far enough becomes the binding. Escape or another click
// cancels, Backspace clears the binding, losing the focus cancels.

#include "widgets/capture/GamepadEventType.h"

#include <QPushButton>

class GamepadEvent;

class GamepadWidget : public QPushButton
{
    Q_OBJECT
public:
    // Values of smaller magnitude are a resting axis or a released button.
    static constexpr float captureThreshold = 0.2f;

    // The event is not owned and must outlive the widget.
    GamepadWidget(GamepadEvent* event, QWidget* parent = nullptr);

    GamepadEvent* gamepadEvent() const { return m_event; }
    QString eventString() const;
    void updateText();

public slots:
    void slot_setEvent(const QString& text);
    // Takes the moved control as the new binding. Listens in any state: the
    // gamepad source decides when to call it (see GamepadSource::connectCapture).
    void slot_gamepadEventListener(GamepadEventType type, int id, float value);
    void slot_clicked(bool checked);

signals:
    void signal_eventChanged(QString s);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    GamepadEvent* m_event;
};
