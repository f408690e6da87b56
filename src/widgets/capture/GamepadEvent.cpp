/*
 * Matches raw control values against one stored binding and turns them into signals. The listener
 * slot drops other controls, flips the sign for a minus direction, then either passes the value on
 * or compares it with two thresholds, remembering the pressed state between calls. The binding
 * travels as colon-separated text between toString() and fromString().
 */
#include "widgets/capture/GamepadEvent.h"

#include <QStringList>

GamepadEvent::GamepadEvent(QObject* parent, int mode)
    : QObject(parent)
    , m_mode(mode)
{ }

GamepadEvent& GamepadEvent::operator=(const GamepadEvent& other)
{
    // QObject cannot be copied, so the members are assigned one by one; no signal tells of the
    // change.
    if (this != &other) {
        m_mode = other.m_mode;
        m_type = other.m_type;
        m_eventId = other.m_eventId;
        m_direction = other.m_direction;
        m_pressed = other.m_pressed;
    }
    return *this;
}

void GamepadEvent::set(GamepadEventType type, int eventId, char direction)
{
    m_type = type;
    m_eventId = eventId;
    m_direction = direction;
}

void GamepadEvent::clear()
{
    // The type alone decides: displayText() is now empty whatever number and direction remain.
    m_type = GamepadEventNone;
}

QString GamepadEvent::displayText() const
{
    QString prefix;
    switch (m_type) {
    case GamepadEventButton:
        prefix = tr("Button ");
        break;
    case GamepadEventAxis:
        prefix = tr("Axis ");
        break;
    default:
        return {};
    }
    return prefix + QString::number(m_eventId) + QLatin1Char(' ') + QChar::fromLatin1(m_direction);
}

QString GamepadEvent::toString() const
{
    QString text = QString::number(qint32(m_type)) + QLatin1Char(':') + QString::number(m_eventId) + QLatin1Char(':');
    // A direction lost to a character outside Latin-1 reads back as 0; writing
    // it as a NUL character would only break the settings file.
    if (m_direction != 0)
        text += QChar::fromLatin1(m_direction);
    return text;
}

void GamepadEvent::fromString(const QString& text)
{
    // Dropping empty pieces also guarantees that the direction piece below has a first character
    // to read.
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() < 2) {
        m_type = GamepadEventNone;
        return;
    }
    bool ok = false;
    const int type = pieces.at(0).toInt(&ok);
    m_type = GamepadEventType(ok ? type : 0);
    const int id = pieces.at(1).toInt(&ok);
    m_eventId = ok ? id : 0;
    if (pieces.size() > 2)
        m_direction = pieces.at(2).at(0).toLatin1();
}

void GamepadEvent::slot_gamepadEventListener(GamepadEventType type, int eventId, double value)
{
    if (type != m_type || eventId != m_eventId)
        return;
    // For a minus binding a raw -0.9 counts as 0.9, so the thresholds below serve both directions.
    const double v = m_direction == '-' ? -value : value;
    if (m_mode != pressMode) {
        emit signal_newValue(v);
        return;
    }
    // The values 0.8, 0.5, 0.8, 0.2 press once and release once, because anything from 0.3 to 0.7
    // leaves the state as it is.
    if (v > pressThreshold && !m_pressed) {
        m_pressed = true;
        emit signal_pressed();
    } else if (v < releaseThreshold && m_pressed) {
        m_pressed = false;
        emit signal_released();
    }
}
