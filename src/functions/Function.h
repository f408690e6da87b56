#pragma once
// A user function: a live channel whose value is one operator applied to up to
// five operands, optionally over a 1-D or a 2-D map. Its key is "F_" + name.

#include "channels/RunChannel.h"
#include "functions/Map1D.h"
#include "functions/Map2D.h"
#include "lib/Hook.h"

#include <QList>
#include <QString>

#include <memory>

class Argument;
class FunctionEquation;
class RunData;
struct FunctionOperatorData_t;

class Function : public RunChannel
{
    Q_OBJECT

public:
    static constexpr int OperandCount = 5;
    static constexpr int OperatorMap1D = 31;
    static constexpr int OperatorMap2D = 32;
    static constexpr int OperatorEquation = 30;

    Function();
    Function(const Function& other);
    ~Function() override;

    int operatorId = 0;
    QList<Argument*> arguments; // A..E, children of the function
    qint64 runSinceMs = 0;
    qint64 liveTimeMs = 0;
    qint64 livePvTimeMs = 0;
    double previousInput;
    double previousPv;
    double integral;
    double spDerivative;
    double pvDerivative;
    double previousOutput;
    qint64 runSampleTimeMs = 0;
    Map1D map1d;
    Map2D map2d;
    QString equation;
    QString shellScript;
    // Set once an unapproved command was refused, so the refusal is logged once.
    // The list marks a function by its command's approval instead
    // (ShellCommandApprovals::isUnapproved), whether refused yet or not.
    bool shellCommandRefused = false;

    QString name() const override;
    void setName(const QString& name) override;
    // The function editor, made by the installed factory; null without one.
    QDialog* editorDialog() override;
    // Installed by the tables subsystem, which owns the editor dialog.
    static Hook<QDialog*(Function* function)>& editorDialogFactory();

    void setOperator(int number);
    void setOperatorByKey(const QString& key);
    const FunctionOperatorData_t* operatorInfo() const;
    void bindArguments();
    void prepareForRun(RunData* run);
    void copyFrom(const Function& other);
    // What the definition tables call to replace a definition: copyFrom.
    void copy(const Function& other) { copyFrom(other); }
    QString getFormulaText() const;
    // True when the function is an equation whose text does not parse or evaluate; with showMessage
    // the parser's message and position are shown.
    bool equationHasError(bool showMessage) const;

    // One live cycle at nowMs (ms since the epoch): the operator's result over
    // the operands' current values becomes the channel's value; a turn from 0
    // to non-zero starts an approved shell command.
    void evaluate(qint64 nowMs);
    // Sample sampleIndex of the prepared run at sampleTimeMs (ms from the run's
    // start). Never runs the shell command.
    double evaluateOverRun(qint64 sampleTimeMs, int sampleIndex);

    // Starts the shell command when the live value turns from exactly 0 to
    // anything else (NaN included), and only when the user approved the command.
    // Returns whether it was started.
    bool runShellCommandOnTransition(double previousValue, double newValue);

    void writeDomElement(QDomElement& element) const override;
    void parseDomElement(const QDomElement& element) override;
    void parseDomElement(const QDomElement& element, bool analyze) override;

private:
    // The operators both evaluations share. `now` is the cycle or sample time,
    // `sinceMs` the reference time of the delays (live or over the run).
    double applySharedOperator(const double* values, double previousOut, qint64 now, qint64& sinceMs);
    double liveIntegrate(double previousOut);
    double liveDifferentiate(double previousOut, qint64 nowMs);
    double livePid(qint64 nowMs);
    double runPid(const double* values, qint64 sampleTimeMs);
    double evaluateEquation(const double* values);
    // The operands the current operator reads.
    int usedOperandCount() const;

    std::unique_ptr<FunctionEquation> equationEvaluator; // made on first use
};
