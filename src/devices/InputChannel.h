#pragma once
// A channel whose value the operator makes: keyboard shortcuts and gamepad
// buttons for ON/UP, OFF/DOWN, TOGGLE and PULSE, a gamepad axis that sets the
// value or drives its rate, or a periodic shell command whose output is the
// value. Its table ticks it every 10 ms.
//
// A shell command runs only when its text is approved (ShellCommandApprovals):
// accepting the editor with the command shown approves it, a command that came
// with an imported or downloaded file does not run until then.

#include "channels/RunChannel.h"

#include <QByteArray>
#include <QKeySequence>
#include <QProcess>
#include <QString>

class GamepadEvent;
class QDialog;
class QDomElement;
class QKeyEvent;
class QTimer;
class Unit;

class InputChannel : public RunChannel
{
    Q_OBJECT
public:
    static constexpr int PulseMs = 1000;
    static constexpr double TickSeconds = 0.01;

    InputChannel();
    InputChannel(const InputChannel& other);
    ~InputChannel() override;

    QString name() const override;
    void setName(const QString& name) override;
    void parseDomElement(const QDomElement& element) override;
    void parseDomElement(const QDomElement& element, bool analysisMode) override;
    void writeDomElement(QDomElement& element) const override;
    QDialog* editorDialog() override;

    void copy(const InputChannel& other);

    // The periodic work: the rate integration of mode 1 and the shell command.
    void tick();
    void tick(qint64 nowMs);

    // True while a command is set but not approved, so it never starts.
    bool commandRefused() const;
    bool isCommandRunning() const { return process != nullptr; }

    QProcess* process = nullptr;
    qint64 lastCommandStart = 0;
    QTimer* pulseTimer = nullptr;
    double gamepadTarget = 0.0;
    double smoothedRate = 0.0;
    bool commandsSuspended = false;
    double step = 1.0;
    QKeySequence onUp;
    QKeySequence offDown;
    QKeySequence toggle;
    QKeySequence pulse;
    GamepadEvent* gamepadOnUp = nullptr;
    GamepadEvent* gamepadOffDown = nullptr;
    GamepadEvent* gamepadToggle = nullptr;
    GamepadEvent* gamepadPulse = nullptr;
    GamepadEvent* gamepadEvent = nullptr;
    double gamepadValueDeadzone = 0.1;
    double gamepadValueMultiplier = 1.0;
    double gamepadValueOffset = 0.0;
    const Unit* gamepadValueInputUnit = nullptr;
    int gamepadValueMode = 0;
    QString command;
    double commandPeriod = 1.0;

public slots:
    void slot_onUp();
    void slot_offDown();
    void slot_toggle();
    void slot_pulse();
    void slot_pulseTimer();

private slots:
    void slot_setValueFromGamepad(double value);
    void slot_globalKeyPress(QKeyEvent* e);
    void slot_processReadStandartOutput();
    void slot_processReadErrorOutput();
    void slot_processFinished();
    void slot_processErrorOccurred(QProcess::ProcessError error);

private:
    double currentValue() const;
    void store(double value);
    // Limits to the setup's fixed range bounds.
    double limited(double value, bool lower, bool upper) const;
    void startCommand(qint64 nowMs);
    // Converts one piece of output as a whole; logs what is no number.
    void takeOutput(const QByteArray& text);
    void releaseProcess();

    QByteArray pendingOutput;
    QString refusalLogged; // the unapproved command already logged
};
