/*
 * Merges key presses, gamepad presses and the periodic check() of the operand into signal_shoot.
 * check() carries its state from call to call in lastState and lastShotTime, and reads the
 * settings anew each time because owners may change them directly. Shots from the shortcut and the
 * gamepad touch neither field, so they do not shift the repeat grid.
 */
#include "functions/Trigger.h"

#include "app/DynoApplication.h"
#include "functions/Argument.h"
#include "widgets/capture/GamepadEvent.h"

#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QKeyEvent>
#include <cmath>

// As lastState starts out true, an operand that is already non-zero at the first check does not
// fire in single mode; it has to drop to 0 first. The repeat schedule counts from construction.
Trigger::Trigger(QObject* parent)
    : QObject(parent)
    , lastShotTime(QDateTime::currentMSecsSinceEpoch())
{
    if (dynoApplication)
        connect(dynoApplication, &DynoApplication::signal_globalKeyPress, this, &Trigger::slot_globalKeyPress);
    // Fires from the event loop, after the event that pressed the button.
    connect(settings.gamepad, &GamepadEvent::signal_pressed, this, &Trigger::signal_shoot, Qt::QueuedConnection);
}

void Trigger::setSettings(const TriggerSettings& newSettings)
{
    // The assignment copies into the existing gamepad object, so the connection made in the
    // constructor stays valid.
    settings = newSettings;
}

void Trigger::slot_globalKeyPress(QKeyEvent* event)
{
    if (!event || settings.shortcut.isEmpty())
        return;
    // The event supplies one key combination, which has to match the shortcut completely; a
    // partial match does not fire.
    const QKeySequence pressed(event->keyCombination());
    if (settings.shortcut.matches(pressed) != QKeySequence::ExactMatch)
        return;
    // Holding the key down fires once in single mode. In repeat mode it fires at the keyboard's
    // own repeat rate, independent of the interval.
    if (!event->isAutoRepeat() || settings.mode == TriggerSettings::Repeat)
        emit signal_shoot();
}

void Trigger::check(qint64 now)
{
    const double v = settings.argument->getValue();
    // NaN compares unequal to 0, so without the explicit test it would count as active.
    const bool nonZero = !std::isnan(v) && v != 0.0;

    if (settings.mode != TriggerSettings::Repeat) {
        // Keeps the time base current, so a switch to repeat mode starts with a full interval and
        // not with a backlog of shots.
        lastShotTime = now;
        // Readings of 0, 5, 7, 0, 5 fire twice, at each 5; the change from 5 to 7 is no edge.
        const bool rising = nonZero && !lastState;
        lastState = nonZero;
        if (rising)
            emit signal_shoot();
        return;
    }

    // While idle the base moves along with the clock, so the first shot comes one interval after
    // the last idle check.
    if (!nonZero && !settings.active) {
        lastShotTime = now;
        lastState = false;
        return;
    }
    // Settings written directly or restored from a backup bypass readXml's
    // normalisation; never divide by less than the minimum.
    const qint64 interval = qMax(settings.interval, TriggerSettings::minimumInterval);
    const qint64 elapsed = now - lastShotTime;
    if (elapsed < interval)
        return;
    // With an interval of 100, 350 ms elapsed give n = 3: one shot, and the base moves by 100,
    // leaving the rest to later checks. 1250 ms give n = 12: one shot, and the base moves by 1200,
    // which keeps the remaining 50.
    const qint64 n = elapsed / interval;
    // Up to 9 missed shots are made up one per check; after a longer pause the grid jumps.
    lastShotTime += n > 9 ? n * interval : interval;
    lastState = nonZero;
    emit signal_shoot();
}

void Trigger::writeXml(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("mode"), QString::number(settings.mode));
    element.setAttribute(QStringLiteral("interval"), QString::number(settings.interval));
    element.setAttribute(QStringLiteral("shortcut"), settings.shortcut.toString(QKeySequence::PortableText));
    element.setAttribute(QStringLiteral("active"), settings.active ? QStringLiteral("1") : QStringLiteral("0"));
    element.setAttribute(QStringLiteral("gamepad"), settings.gamepad->toString());
    QDomElement argument = element.ownerDocument().createElement(QStringLiteral("argument"));
    settings.argument->writeDomElement(argument);
    element.appendChild(argument);
}

void Trigger::readXml(const QDomElement& element)
{
    const QDomElement argument = element.firstChildElement(QStringLiteral("argument"));
    // Without the child element the operand keeps its present value, unlike the attributes, which
    // fall back to defaults.
    if (!argument.isNull()) {
        settings.argument->parseDomElement(argument);
        settings.argument->setChannelByKey();
    }

    bool ok = false;
    const int mode = element.attribute(QStringLiteral("mode")).toInt(&ok, 10);
    // A number outside the enum is kept; check() and getDescription() treat anything but Repeat as
    // single.
    settings.mode = ok ? mode : 0;
    const qint64 interval = element.attribute(QStringLiteral("interval")).toLongLong(&ok, 10);
    settings.interval = ok ? interval : 0;

    const QString shortcut = element.attribute(QStringLiteral("shortcut"));
    settings.shortcut = QKeySequence::fromString(shortcut, QKeySequence::PortableText);
    if (settings.shortcut.isEmpty())
        settings.shortcut = QKeySequence::fromString(shortcut, QKeySequence::NativeText);

    const int active = element.attribute(QStringLiteral("active")).toInt(&ok, 10);
    settings.active = ok && active != 0;
    settings.gamepad->fromString(element.attribute(QStringLiteral("gamepad")));

    // 1234 becomes 1230 and 7 becomes 10; a missing attribute arrives here as 0 and also becomes
    // 10.
    if (settings.interval < TriggerSettings::minimumInterval)
        settings.interval = TriggerSettings::minimumInterval;
    else
        settings.interval -= settings.interval % 10;
}

QString Trigger::getDescription() const
{
    QString text = settings.mode == TriggerSettings::Repeat ? QStringLiteral("R:") + QString::number(settings.interval)
                                                            : QStringLiteral("S");
    if (!settings.shortcut.isEmpty())
        text += QStringLiteral(" ( %1 )").arg(settings.shortcut.toString(QKeySequence::PortableText));
    return text + QLatin1Char(' ') + settings.argument->getDescription();
}
