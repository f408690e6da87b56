/*
 * Edits the binding in m_event, with the button's checked state as the only record that a capture
 * is running. A click toggles that state; a captured control, Escape, Backspace or a lost focus
 * ends it. Changes made here refresh the button text and emit the binding's text form, the same
 * form slot_setEvent() takes.
 */
#include "widgets/capture/GamepadWidget.h"

#include "widgets/capture/GamepadEvent.h"

#include <QKeyEvent>
#include <QtMath>

GamepadWidget::GamepadWidget(GamepadEvent* event, QWidget* parent)
    : QPushButton(parent)
    , m_event(event)
{
    updateText();
    setCheckable(true);
    setToolTip(tr("Click to set new gamepad event.\nPress Escape or click again to cancel.\n"
                  "Press Backspace to clear event."));
    connect(this, &QPushButton::clicked, this, &GamepadWidget::slot_clicked);
    // Keeps Enter in a dialog from triggering this button.
    setAutoDefault(false);
}

QString GamepadWidget::eventString() const
{
    return m_event ? m_event->toString() : QString();
}

void GamepadWidget::updateText()
{
    setText(m_event ? m_event->displayText() : QString());
}

void GamepadWidget::slot_setEvent(const QString& text)
{
    // Handing back the current binding changes nothing and emits nothing.
    if (!m_event || text == m_event->toString())
        return;
    m_event->fromString(text);
    updateText();
    emit signal_eventChanged(text);
}

void GamepadWidget::slot_gamepadEventListener(GamepadEventType type, int id, float value)
{
    if (!m_event || qAbs(value) < captureThreshold)
        return;
    // Axis 1 at -0.6 becomes the binding "Axis 1 -".
    m_event->set(type, id, value > 0 ? '+' : '-');
    emit signal_eventChanged(m_event->toString());
    // Ends the capture, so a source connected through connectCapture() stops delivering while the
    // control is still moving.
    setChecked(false);
    updateText();
}

void GamepadWidget::slot_clicked(bool checked)
{
    // Capturing starts with the checked state; a pad source listens while it lasts.
    Q_UNUSED(checked)
}

void GamepadWidget::keyPressEvent(QKeyEvent* e)
{
    if (!isChecked()) {
        // Idle: the button's own keys (Space toggling it) stay off.
        e->ignore();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Escape:
        setChecked(false);
        break;
    case Qt::Key_Backspace:
        setChecked(false);
        if (m_event) {
            m_event->clear();
            updateText();
            emit signal_eventChanged(m_event->toString());
        }
        break;
    default:
        // Other keys are swallowed and the capture goes on.
        updateText();
        break;
    }
    e->accept();
}

void GamepadWidget::focusOutEvent(QFocusEvent* e)
{
    setChecked(false);
    QPushButton::focusOutEvent(e);
}
