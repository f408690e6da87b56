/*
 * Turns key presses, gamepad events and shell command output into timestamped channel values. The
 * constructor connects each source to its slot, and the slots, the tick and the XML reader all end
 * in store(), which stamps the value with the current time. The tick integrates the gamepad rate
 * and starts the command when it is due; its output then runs through the read slots and
 * takeOutput() to store(). The process pointer is the shared state of that path: while it is set
 * no second command starts, and releaseProcess() clears it after a finish or an error.
 */
#include "devices/InputChannel.h"

#include "app/DynoApplication.h"
#include "channels/ChannelFlag.h"
#include "channels/ChannelSetup.h"
#include "devices/InputChannelDialog.h"
#include "devices/InputChannelsModel.h"
#include "functions/ShellCommandApprovals.h"
#include "lib/Quantity.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/XmlAttributes.h"
#include "widgets/capture/GamepadEvent.h"

#include <QDateTime>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QKeyCombination>
#include <QKeyEvent>
#include <QStringList>
#include <QTimer>
#include <cmath>
#include <limits>

namespace inputchannelimpl {

const QString kKeyPrefix = QStringLiteral("I_");

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Seventeen significant digits bring a double back bit for bit after saving and loading; 0.1 is
// written as 0.10000000000000001.
QString doubleText(double value)
{
    return std::isnan(value) ? QString::number(value) : QString::number(value, 'g', 17);
}

} // namespace inputchannelimpl

// The timer and the gamepad bindings are created before the connects below, which need them.
// Without an application object the channel still works, but it hears no keyboard shortcuts.
InputChannel::InputChannel()
    : RunChannel(UserInputChannel, QString(), 0, QString(), QuantityUnitless)
{
    pulseTimer = new QTimer(this);
    pulseTimer->setSingleShot(true);
    // The bindings go with the channel; a gamepad source only holds connections to them.
    gamepadOnUp = new GamepadEvent(this, GamepadEvent::pressMode);
    gamepadOffDown = new GamepadEvent(this, GamepadEvent::pressMode);
    gamepadToggle = new GamepadEvent(this, GamepadEvent::pressMode);
    gamepadPulse = new GamepadEvent(this, GamepadEvent::pressMode);
    gamepadEvent = new GamepadEvent(this, GamepadEvent::valueMode);
    gamepadValueInputUnit = Units::unitlessUnit();

    setValue(0.0, inputchannelimpl::nowMs());
    if (setup)
        setup->sampling = 0;

    connect(this, &RunChannel::signal_newData, InputChannelsModel::programWide(),
            &InputChannelsModel::slot_channelDataChanged);
    if (dynoApplication)
        connect(dynoApplication, &DynoApplication::signal_globalKeyPress, this, &InputChannel::slot_globalKeyPress);
    connect(pulseTimer, &QTimer::timeout, this, &InputChannel::slot_pulseTimer);
    connect(gamepadOnUp, &GamepadEvent::signal_pressed, this, &InputChannel::slot_onUp);
    connect(gamepadOffDown, &GamepadEvent::signal_pressed, this, &InputChannel::slot_offDown);
    connect(gamepadToggle, &GamepadEvent::signal_pressed, this, &InputChannel::slot_toggle);
    connect(gamepadPulse, &GamepadEvent::signal_pressed, this, &InputChannel::slot_pulse);
    connect(gamepadEvent, &GamepadEvent::signal_newValue, this, &InputChannel::slot_setValueFromGamepad);
}

// Runs the default constructor first, so the copy gets its own timer, bindings and connections,
// and then takes over only the settings and the value.
InputChannel::InputChannel(const InputChannel& other)
    : InputChannel()
{
    copy(other);
}

// The process is disconnected before the kill because waitForFinished can deliver its signals, and
// these must not reach a channel being destroyed. The wait is bounded to one second.
InputChannel::~InputChannel()
{
    if (process) {
        // A command still running is ended with its channel.
        process->disconnect(this);
        process->kill();
        process->waitForFinished(1000);
    }
}

// Drops the two characters of the key prefix, so key "I_Fan" gives "Fan". The count must match the
// length of kKeyPrefix, which setName puts in front.
QString InputChannel::name() const
{
    return setup ? setup->key.mid(2) : QString();
}

void InputChannel::setName(const QString& name)
{
    if (!setup)
        return;
    setup->key = inputchannelimpl::kKeyPrefix + name;
    emit setup->signal_setupChanged();
}

QDialog* InputChannel::editorDialog()
{
    return new InputChannelDialog(nullptr, this);
}

// Takes over settings and the current value, but no running state: process, pulse timer, gamepad
// target and smoothed rate stay this channel's own. The gamepad bindings are assigned through the
// pointers, not replaced, so the connections made in the constructor remain valid. A new setting
// has to be added here as well as to the XML reader and writer.
void InputChannel::copy(const InputChannel& other)
{
    if (&other == this)
        return;
    if (setup && other.setup) {
        setup->copy(*other.setup);
        emit signal_setupChanged();
    }
    step = other.step;
    onUp = other.onUp;
    offDown = other.offDown;
    toggle = other.toggle;
    pulse = other.pulse;
    *gamepadOnUp = *other.gamepadOnUp;
    *gamepadOffDown = *other.gamepadOffDown;
    *gamepadToggle = *other.gamepadToggle;
    *gamepadPulse = *other.gamepadPulse;
    *gamepadEvent = *other.gamepadEvent;
    gamepadValueDeadzone = other.gamepadValueDeadzone;
    gamepadValueMultiplier = other.gamepadValueMultiplier;
    gamepadValueOffset = other.gamepadValueOffset;
    gamepadValueInputUnit = other.gamepadValueInputUnit;
    gamepadValueMode = other.gamepadValueMode;
    command = other.command;
    commandPeriod = other.commandPeriod;
    manufacturerLock = other.manufacturerLock;
    store(other.currentValue());
}

// ---- values ----------------------------------------------------------------------

double InputChannel::currentValue() const
{
    double value = 0.0;
    qint64 timestamp = 0;
    getTimestampedValue(value, timestamp);
    return value;
}

void InputChannel::store(double value)
{
    setValue(value, inputchannelimpl::nowMs());
}

// Applies a bound only if the caller asks for it and that end of the range is fixed rather than
// automatic. With a fixed maximum of 100, 103 becomes 100.
double InputChannel::limited(double value, bool lower, bool upper) const
{
    if (!setup)
        return value;
    // NaN passes both comparisons unchanged.
    if (upper && !setup->autorangeMax && value > setup->rangeMax)
        value = setup->rangeMax;
    if (lower && !setup->autorangeMin && value < setup->rangeMin)
        value = setup->rangeMin;
    return value;
}

void InputChannel::slot_onUp()
{
    if (setup && setup->unitType == QuantityLogic) {
        store(1.0);
        return;
    }
    const double v = step * std::round((currentValue() + step) / step);
    store(limited(v, false, true));
}

// Mirror of slot_onUp with only the lower bound: from 1.3 with step 0.5, 0.8 / 0.5 = 1.6 rounds to
// 2 and gives 1.0.
void InputChannel::slot_offDown()
{
    if (setup && setup->unitType == QuantityLogic) {
        store(0.0);
        return;
    }
    const double v = step * std::round((currentValue() - step) / step);
    store(limited(v, true, false));
}

// Only an exact 0 turns into 1; other values, 0.5 for example, go to 0.
void InputChannel::slot_toggle()
{
    store(currentValue() == 0.0 ? 1.0 : 0.0);
}

// A further pulse restarts the single-shot timer and so lengthens the pulse: presses at 0 and 600
// ms end it at 1600 ms. The end stores 0, whatever the value was before the pulse.
void InputChannel::slot_pulse()
{
    store(1.0);
    pulseTimer->start(PulseMs);
}

void InputChannel::slot_pulseTimer()
{
    store(0.0);
}

// The shortcuts are tested independently, so one key set for two actions triggers both, in the
// order below. The pressed sequence holds a single key combination, so a shortcut made of several
// successive combinations does not match.
void InputChannel::slot_globalKeyPress(QKeyEvent* e)
{
    if (!e)
        return;
    const QKeySequence pressed(QKeyCombination(e->modifiers(), Qt::Key(e->key())));
    if (!onUp.isEmpty() && onUp == pressed)
        slot_onUp();
    if (!offDown.isEmpty() && offDown == pressed)
        slot_offDown();
    if (!toggle.isEmpty() && toggle == pressed)
        slot_toggle();
    if (!pulse.isEmpty() && pulse == pressed)
        slot_pulse();
}

// Axis input inside the deadzone counts as 0, then multiplier and offset give a value in the input
// unit, which is converted to SI. With deadzone 0.1, multiplier 50 and offset 10, input 0.5 gives
// 35, while 0.05 gives 10 because the offset still applies. Mode 0 stores the result as the value;
// otherwise it becomes the target rate per second that tick() works towards in mode 1.
void InputChannel::slot_setValueFromGamepad(double value)
{
    const double v = std::fabs(value) < gamepadValueDeadzone ? 0.0 : value;
    const Unit* unit = gamepadValueInputUnit ? gamepadValueInputUnit : Units::unitlessUnit();
    const double scaled = gamepadValueOffset + gamepadValueMultiplier * v;
    const double si = unit ? unit->toSI(scaled) : scaled;
    if (gamepadValueMode == 0)
        store(si);
    else
        gamepadTarget = si;
}

// ---- tick ------------------------------------------------------------------------

void InputChannel::tick()
{
    tick(inputchannelimpl::nowMs());
}

void InputChannel::tick(qint64 nowMs)
{
    // The rate approaches its target by 1 % per tick but drops at once when the target is smaller,
    // so releasing the axis stops the value immediately. From rest with target 10 it runs 0.1,
    // 0.199 and so on; a change of sign restarts it at 1 % of the new target. Each call adds
    // TickSeconds times the rate whatever time really passed, so the speed is right only if the
    // calls come every 10 ms.
    if (gamepadValueMode == 1) {
        double s = smoothedRate;
        const double t = gamepadTarget;
        if (!std::isfinite(s) || std::signbit(s) != std::signbit(t))
            s = 0.01 * t;
        else if (std::fabs(s) > std::fabs(t))
            s = t;
        else
            s = 0.99 * s + 0.01 * t;
        smoothedRate = s;
        store(limited(currentValue() + TickSeconds * s, true, true));
    }
    // The period counts from start to start, but a running command blocks the next one: with a
    // period of 1 s, a command taking 3 s starts again on the first tick after it has ended. As
    // lastCommandStart begins at 0, a newly set command is due at once.
    if (!command.isEmpty() && !process && !commandsSuspended
        && double(nowMs - lastCommandStart) > 1000.0 * commandPeriod)
        startCommand(nowMs);
}

bool InputChannel::commandRefused() const
{
    return ShellCommandApprovals::isUnapproved(command);
}

// Approval is checked at each start. A refusal leaves lastCommandStart alone, so the command stays
// due and runs on the next tick after its approval; refusalLogged keeps those repeated attempts
// from logging the same text each time.
void InputChannel::startCommand(qint64 nowMs)
{
    if (!ShellCommandApprovals::isApproved(command)) {
        if (refusalLogged != command) {
            qWarning().noquote() << "void InputChannel::startCommand(qint64)"
                                 << "shell command of input channel" << name() << "not approved, not run";
            refusalLogged = command;
        }
        return;
    }
    refusalLogged.clear();
    auto* started = new QProcess(this);
    // Set before the start, because the output, finish and error slots ignore a process that is
    // not the current one.
    process = started;
    pendingOutput.clear();
    connect(started, &QProcess::readyReadStandardOutput, this, &InputChannel::slot_processReadStandartOutput);
    connect(started, &QProcess::readyReadStandardError, this, &InputChannel::slot_processReadErrorOutput);
    connect(started, &QProcess::finished, this, &InputChannel::slot_processFinished);
    connect(started, &QProcess::errorOccurred, this, &InputChannel::slot_processErrorOccurred);
    lastCommandStart = nowMs;
    // A failed start may report its error before this call returns; slot_processErrorOccurred then
    // clears the pointer, which is why it is compared again below.
    started->start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), command});
    // A command that reads its input gets end of file at once instead of waiting.
    if (process == started)
        started->closeWriteChannel();
}

// The whole text must be one number once the surrounding white space is trimmed. "12.5\n" is
// stored as 12.5; "1\n2\n" is logged and leaves the channel's value as it was.
void InputChannel::takeOutput(const QByteArray& text)
{
    bool ok = false;
    const double value = QString::fromLocal8Bit(text).trimmed().toDouble(&ok);
    if (ok) {
        store(value);
        return;
    }
    const char* where = "void InputChannel::takeOutput(const QByteArray&)";
    qWarning().noquote() << where << "InputChannel can't parse process result as number";
    qWarning().noquote() << where << command;
    qWarning().noquote() << where << QString::fromLocal8Bit(text);
}

// Converts everything up to the last line end and keeps the remainder: after "12\n3" the value is
// 12, and "3" waits for more output or for the finish.
void InputChannel::slot_processReadStandartOutput()
{
    auto* source = qobject_cast<QProcess*>(sender());
    if (!source || source != process)
        return;
    pendingOutput += source->readAllStandardOutput();
    // A value split across reads is converted once its line is complete.
    const qsizetype end = pendingOutput.lastIndexOf('\n');
    if (end < 0)
        return;
    const QByteArray complete = pendingOutput.left(end + 1);
    pendingOutput.remove(0, end + 1);
    takeOutput(complete);
}

// Error output is only logged; it neither changes the value nor ends the command.
void InputChannel::slot_processReadErrorOutput()
{
    auto* source = qobject_cast<QProcess*>(sender());
    if (!source)
        return;
    const char* where = "void InputChannel::slot_processReadErrorOutput()";
    qWarning().noquote() << where << "InputChannel process error";
    qWarning().noquote() << where << command;
    qWarning().noquote() << where << QString::fromLocal8Bit(source->readAllStandardError());
}

// Output without a closing line end is converted here, so a command that prints just "5" still
// sets the value. The process is released before the value is stored, so whoever reacts to the new
// value already finds the command ended.
void InputChannel::slot_processFinished()
{
    auto* source = qobject_cast<QProcess*>(sender());
    if (!source || source != process)
        return;
    pendingOutput += source->readAllStandardOutput();
    const QByteArray rest = pendingOutput;
    pendingOutput.clear();
    releaseProcess();
    if (!rest.trimmed().isEmpty())
        takeOutput(rest);
}

// Partial output is dropped, and the channel keeps its last value until the next due start.
void InputChannel::slot_processErrorOccurred(QProcess::ProcessError error)
{
    auto* source = qobject_cast<QProcess*>(sender());
    if (!source || source != process)
        return;
    qWarning().noquote() << "void InputChannel::slot_processErrorOccurred(QProcess::ProcessError)"
                         << "InputChannel process error" << command << error << source->errorString();
    pendingOutput.clear();
    // Without this the channel would wait for a finish that never comes.
    releaseProcess();
}

// Clears the pointer and disconnects before the kill, so the kill cannot lead back into the slots.
// The object is deleted later, not here, because this runs inside slots called by the process's
// own signals.
void InputChannel::releaseProcess()
{
    if (!process)
        return;
    QProcess* going = process;
    process = nullptr;
    going->disconnect(this);
    if (going->state() != QProcess::NotRunning)
        going->kill();
    going->deleteLater();
}

// ---- XML -------------------------------------------------------------------------

void InputChannel::parseDomElement(const QDomElement& element)
{
    parseDomElement(element, false);
}

// In analysis mode only the setup, the value and the saved numeric id are read; shortcuts, gamepad
// bindings and the command keep their present state. Otherwise those are read too, with defaults
// for absent numbers, and the id in the element is ignored.
void InputChannel::parseDomElement(const QDomElement& element, bool analysisMode)
{
    using namespace inputchannelimpl;
    const QDomElement setupElement = element.firstChildElement(QStringLiteral("variableSetup"));
    if (!setupElement.isNull() && setup) {
        setup->readXml(setupElement);
        emit setup->signal_setupChanged();
    }
    if (!analysisMode) {
        step = XmlAttributes::doubleValue(element, QStringLiteral("step"), 1.0);
        // Written in portable text, so read back the same way on every platform.
        onUp = QKeySequence::fromString(element.attribute(QStringLiteral("onUp")), QKeySequence::PortableText);
        offDown = QKeySequence::fromString(element.attribute(QStringLiteral("offDown")), QKeySequence::PortableText);
        toggle = QKeySequence::fromString(element.attribute(QStringLiteral("toggle")), QKeySequence::PortableText);
        pulse = QKeySequence::fromString(element.attribute(QStringLiteral("pulse")), QKeySequence::PortableText);
        gamepadOnUp->fromString(element.attribute(QStringLiteral("gamepadOnUp")));
        gamepadOffDown->fromString(element.attribute(QStringLiteral("gamepadOffDown")));
        gamepadToggle->fromString(element.attribute(QStringLiteral("gamepadToggle")));
        gamepadPulse->fromString(element.attribute(QStringLiteral("gamepadPulse")));
        gamepadEvent->fromString(element.attribute(QStringLiteral("gamepadEvent")));
        gamepadValueDeadzone = XmlAttributes::doubleValue(element, QStringLiteral("gamepadValueDeadzone"), 0.0);
        gamepadValueMultiplier = XmlAttributes::doubleValue(element, QStringLiteral("gamepadValueMultiplier"), 1.0);
        gamepadValueOffset = XmlAttributes::doubleValue(element, QStringLiteral("gamepadValueOffset"), 0.0);
        // The unit is looked up within the setup's quantity, so the setup has to be read first.
        gamepadValueInputUnit = Units::getUnit(setup ? int(setup->unitType) : 0,
                                               element.attribute(QStringLiteral("gamepadValueInputUnit")));
        gamepadValueMode = XmlAttributes::intValue(element, QStringLiteral("gamepadValueMode"), 0);
        command = element.attribute(QStringLiteral("command"));
        commandPeriod = XmlAttributes::doubleValue(element, QStringLiteral("commandPeriod"), 1.0);
    }
    store(XmlAttributes::doubleValue(element, QStringLiteral("value"), 0.0));
    if (analysisMode) {
        bool ok = false;
        // The id is written as unsigned text and cast back here, so -1 survives as 4294967295. A
        // missing or unreadable id gives 0.
        const uint id = element.attribute(QStringLiteral("uniqueId")).toUInt(&ok);
        setUniqueNumericId(ok ? qint32(id) : 0);
    }
}

// Attribute names must match those in parseDomElement, which does not read "name" back. The setup
// goes into a child element created by the target's own document, so the element passed in must
// belong to one.
void InputChannel::writeDomElement(QDomElement& element) const
{
    using namespace inputchannelimpl;
    element.setAttribute(QStringLiteral("name"), name());
    element.setAttribute(QStringLiteral("step"), doubleText(step));
    element.setAttribute(QStringLiteral("onUp"), onUp.toString(QKeySequence::PortableText));
    element.setAttribute(QStringLiteral("offDown"), offDown.toString(QKeySequence::PortableText));
    element.setAttribute(QStringLiteral("toggle"), toggle.toString(QKeySequence::PortableText));
    element.setAttribute(QStringLiteral("pulse"), pulse.toString(QKeySequence::PortableText));
    element.setAttribute(QStringLiteral("gamepadOnUp"), gamepadOnUp->toString());
    element.setAttribute(QStringLiteral("gamepadOffDown"), gamepadOffDown->toString());
    element.setAttribute(QStringLiteral("gamepadToggle"), gamepadToggle->toString());
    element.setAttribute(QStringLiteral("gamepadPulse"), gamepadPulse->toString());
    element.setAttribute(QStringLiteral("gamepadEvent"), gamepadEvent->toString());
    element.setAttribute(QStringLiteral("gamepadValueDeadzone"), doubleText(gamepadValueDeadzone));
    element.setAttribute(QStringLiteral("gamepadValueMultiplier"), doubleText(gamepadValueMultiplier));
    element.setAttribute(QStringLiteral("gamepadValueOffset"), doubleText(gamepadValueOffset));
    element.setAttribute(QStringLiteral("gamepadValueInputUnit"),
                         gamepadValueInputUnit ? gamepadValueInputUnit->name : QString());
    element.setAttribute(QStringLiteral("gamepadValueMode"), gamepadValueMode);
    element.setAttribute(QStringLiteral("value"), doubleText(currentValue()));
    element.setAttribute(QStringLiteral("uniqueId"), QString::number(quint32(uniqueNumericId())));
    element.setAttribute(QStringLiteral("command"), command);
    element.setAttribute(QStringLiteral("commandPeriod"), doubleText(commandPeriod));
    QDomElement setupElement = element.ownerDocument().createElement(QStringLiteral("variableSetup"));
    if (setup)
        setup->writeXml(setupElement);
    element.appendChild(setupElement);
}
