/*
 * Computes a function channel from its operands with the selected operator, either live or sample
 * by sample over a recorded run. evaluate reads the operands' present values and publishes the
 * result; evaluateOverRun reads one sample, needs prepareForRun before the first and expects the
 * samples in time order. Operators 24 to 27 have separate live and run code, the others go through
 * applySharedOperator. Both ways share previousInput, previousPv and integral but keep separate
 * clocks. A live step from 0 to another value can also start the function's shell command.
 */
#include "functions/Function.h"

#include "channels/ChannelFlag.h"
#include "channels/ChannelSetup.h"
#include "functions/Argument.h"
#include "functions/FunctionCatalogueData.h"
#include "functions/FunctionEquation.h"
#include "functions/OperatorMath.h"
#include "functions/ShellCommandApprovals.h"
#include "lib/Tools.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDomElement>
#include <cmath>
#include <limits>

namespace functionimpl {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A 32-bit decimal integer attribute; ok false when absent or not a number.
int intAttribute(const QDomElement& element, const QString& name, const QString& fallback, bool* ok)
{
    return element.attribute(name, fallback).toInt(ok, 10);
}

// The input state of the delays: 0 zero, 1 another number, 2 NaN.
int inputState(double value)
{
    if (std::isnan(value))
        return 2;
    return value == 0.0 ? 0 : 1;
}

double gainOrZero(double gain)
{
    return std::isnan(gain) ? 0.0 : gain;
}

// Clamps a PID output to [lower, 1]; the integral advances by step unless the
// output is held at a limit and the error pushes further into it.
double limitPidOutput(double out, double lower, double error, double step, double& integral)
{
    // With out 1.2 and error 0.5 the output is 1 and the integral stands still; with error -0.1 it
    // may move down again. A NaN output passes both limits and makes the integral NaN, which the
    // PID code sets back to 0 on the next call.
    if (out < lower) {
        if (error > 0.0)
            integral += step;
        return lower;
    }
    if (out > 1.0) {
        if (error < 0.0)
            integral += step;
        return 1.0;
    }
    integral += step;
    return out;
}

} // namespace functionimpl

Function::Function()
    : RunChannel(FunctionChannel, QString(), 0, QString(), QuantityUnitless)
    , previousInput(functionimpl::kNaN)
    , previousPv(functionimpl::kNaN)
    , integral(functionimpl::kNaN)
    , spDerivative(functionimpl::kNaN)
    , pvDerivative(functionimpl::kNaN)
    , previousOutput(functionimpl::kNaN)
{
    for (int i = 0; i < OperandCount; ++i) {
        auto* argument = new Argument(this);
        connect(argument, &AbstractArgument::signal_argumentChanged, this, &AbstractChannel::signal_setupChanged);
        arguments.append(argument);
    }
}

Function::Function(const Function& other)
    : Function()
{
    copyFrom(other);
}

Function::~Function() = default;

QString Function::name() const
{
    // Drops the "F_" that setName puts in front: key "F_boost" gives "boost".
    return setup ? setup->key.mid(2) : QString();
}

void Function::setName(const QString& name)
{
    if (!setup)
        return;
    setup->key = QStringLiteral("F_") + name;
    emit setup->signal_setupChanged();
}

QDialog* Function::editorDialog()
{
    return editorDialogFactory()(this);
}

Hook<QDialog*(Function* function)>& Function::editorDialogFactory()
{
    static Hook<QDialog*(Function * function)> factory;
    return factory;
}

void Function::setOperator(int number)
{
    if (number < 0 || number >= FunctionCatalogueData::OperatorCount) {
        qCritical().noquote() << "void Function::setOperator(Operator)"
                              << "invalid function operator" << number;
        operatorId = 0;
        return;
    }
    operatorId = number;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // These operators build on their last output or on elapsed time. They start from a valid 0,
    // because an integral added to NaN would stay NaN, and from the present time, so no time
    // before the selection counts.
    switch (number) {
    case 17:
    case 24:
    case 25:
    case 28:
        slot_setData(0.0, now);
        previousInput = functionimpl::kNaN;
        liveTimeMs = now;
        break;
    case 26:
    case 27:
        slot_setData(0.0, now);
        previousInput = previousPv = integral = spDerivative = pvDerivative = functionimpl::kNaN;
        liveTimeMs = livePvTimeMs = now;
        break;
    default:
        break;
    }
}

void Function::setOperatorByKey(const QString& key)
{
    setOperator(qMax(0, FunctionCatalogueData::operatorByKey(key)));
}

const FunctionOperatorData_t* Function::operatorInfo() const
{
    return FunctionCatalogueData::operatorData(operatorId);
}

void Function::bindArguments()
{
    for (Argument* argument : arguments)
        argument->setChannelByKey();
}

void Function::prepareForRun(RunData* run)
{
    runSampleTimeMs = 0;
    previousOutput = getValue(); // NaN while the live value is not valid
    // Each pass over a run starts from a clean state, so recalculating the same
    // run twice gives the same channels.
    previousInput = previousPv = integral = functionimpl::kNaN;
    // spDerivative and pvDerivative are left out because runPid works out its slopes in locals.
    runSinceMs = 0;
    for (Argument* argument : arguments)
        argument->prepareForRun(run);
}

void Function::copyFrom(const Function& other)
{
    if (&other == this)
        return;
    map1d = other.map1d;
    map2d = other.map2d;
    if (setup && other.setup)
        setup->copy(*other.setup);
    for (int i = 0; i < OperandCount; ++i)
        arguments[i]->set(other.arguments[i]);
    // Goes through setOperator so that timing starts afresh and the other function's history is
    // not taken over.
    setOperator(other.operatorId);
    equation = other.equation;
    shellScript = other.shellScript;
    manufacturerLock = other.manufacturerLock;
}

QString Function::getFormulaText() const
{
    QString text;
    if (operatorId == OperatorEquation)
        text += equation + QStringLiteral(", ");
    const int labels = usedOperandCount();
    for (int i = 0; i < labels; ++i)
        text += FunctionCatalogueData::operatorLabel(operatorId, i) + QStringLiteral(" (")
            + arguments[i]->getDescription() + QStringLiteral(") ");
    if (!shellScript.isEmpty())
        text += QStringLiteral("$ ") + shellScript;
    return text;
}

bool Function::equationHasError(bool showMessage) const
{
    if (operatorId != OperatorEquation)
        return false; // only the equation operator reads the text
    QString message;
    int position = -1;
    if (!FunctionEquation::check(equation, &message, &position))
        return false;
    qDebug().noquote() << "bool Function::equationHasError(bool) const" << name() << message << position;
    if (showMessage) {
        // position counts from 0 and is shown from 1; a negative one means that no place is known
        // and is left out.
        const QString where = position >= 0
            ? QCoreApplication::translate("Function", " (at position %1)").arg(position + 1)
            : QString();
        showError(
            QCoreApplication::translate("Function", "The equation cannot be evaluated: %1%2").arg(message, where));
    }
    return true;
}

int Function::usedOperandCount() const
{
    const FunctionOperatorData_t* info = operatorInfo();
    // The clamp keeps the loops over the fixed-size values arrays within bounds, whatever the
    // catalogue says; an unknown operator uses no operands.
    return info ? qBound(0, info->labelCount, OperandCount) : 0;
}

double Function::evaluateEquation(const double* values)
{
    if (!equationEvaluator)
        equationEvaluator = std::make_unique<FunctionEquation>();
    equationEvaluator->setText(equation); // parses only when the text changed
    return equationEvaluator->evaluate(values);
}

// Serves live and recorded values alike: the caller passes in its own previous output, clock and
// sinceMs, which is liveTimeMs or runSinceMs. Operators 17, 22 and 28 also keep their last input
// in previousInput. An operator not handled here gives NaN.
double Function::applySharedOperator(const double* v, double previousOut, qint64 now, qint64& sinceMs)
{
    const double a = v[0];
    const double b = v[1];
    const double c = v[2];
    if (OperatorMath::isStateless(operatorId))
        return OperatorMath::evaluateStateless(operatorId, v);
    switch (operatorId) {
    case 16:
        // Between c and b the last output holds. With b 80 and c 70, starting from 0, an input of
        // 75 leaves 0, 81 gives 1, and falling back to 75 leaves 1 until it drops below 70.
        if (a > b)
            return 1.0;
        if (a < c)
            return 0.0;
        return previousOut;
    case 17:
    case 28: {
        qint64 elapsed = 0;
        // A change between zero, non-zero and NaN restarts the wait; going from 3 to 5 does not.
        // elapsed stays 0 on that call, so even a delay of 0 s acts on a later call.
        if (functionimpl::inputState(a) != functionimpl::inputState(previousInput))
            sinceMs = now;
        else
            elapsed = now - sinceMs;
        previousInput = a;
        const double elapsedMs = double(elapsed);
        if (operatorId == 17) {
            // With b 0.5, an input that changed at 1000 ms is taken over at 1501 ms, not at 1500.
            // The negated comparison makes a NaN delay hold the output.
            if (!(elapsedMs > b * 1000.0))
                return previousOut;
            return std::isnan(a) ? functionimpl::kNaN : (a != 0.0 ? 1.0 : 0.0);
        }
        const double on = b * 1000.0;
        const double off = c * 1000.0;
        // NaN has no delay of its own, so it is passed on as soon as the shorter of the two has
        // run out.
        if (std::isnan(a))
            return (elapsedMs > on || elapsedMs > off) ? functionimpl::kNaN : previousOut;
        if (a != 0.0)
            return elapsedMs > on ? 1.0 : previousOut;
        return elapsedMs > off ? 0.0 : previousOut;
    }
    case 22: {
        double result = previousOut;
        // Flips on a step from exactly 0 to exactly 1. Inputs 0, 1, 1, 0, 1 from output 0 give 0,
        // 1, 1, 1, 0.
        if (a == 1.0 && previousInput == 0.0)
            result = previousOut == 0.0 ? 1.0 : 0.0;
        previousInput = a;
        return result;
    }
    case 23:
        if (b == 0.0 && a != 0.0)
            return 1.0;
        if (a == 0.0 && b != 0.0)
            return 0.0;
        return previousOut;
    case OperatorEquation:
        return evaluateEquation(v);
    case OperatorMap1D:
        return map1d.valueAt(a);
    case OperatorMap2D:
        return map2d.lookup.valueAt(a, b);
    default:
        return functionimpl::kNaN;
    }
}

double Function::liveIntegrate(double previousOut)
{
    double a = functionimpl::kNaN;
    qint64 ta = 0;
    arguments[0]->getTimestampedValue(a, ta);
    const double reset = arguments[1]->getValue();
    double result = previousOut;
    // Adds the trapezoid between two readings: 10 and 20 taken 500 ms apart add 500 * 30 / 2 *
    // 0.001 = 7.5. A reading with an unchanged timestamp adds nothing, and NaN on either side
    // skips that stretch. A reset needs exactly 1.
    if (reset == 1.0)
        result = 0.0;
    else if (!std::isnan(previousInput) && !std::isnan(a) && ta != liveTimeMs)
        result = previousOut + double(ta - liveTimeMs) * (a + previousInput) / 2.0 * 0.001;
    liveTimeMs = ta;
    previousInput = a;
    return result;
}

double Function::liveDifferentiate(double previousOut, qint64 nowMs)
{
    double a = functionimpl::kNaN;
    qint64 ta = 0;
    arguments[0]->getTimestampedValue(a, ta);
    const qint64 dt = ta - liveTimeMs;
    // Waits for a reading more than 200 ms newer than the last one used; 10 to 16 over 300 ms then
    // gives 20. Until then the last slope holds, and it drops to 0 once that reading is over 400
    // ms old.
    if (dt <= 200)
        return nowMs - liveTimeMs > 400 ? 0.0 : previousOut;
    const double result = (a - previousInput) / (double(dt) * 0.001);
    liveTimeMs = ta;
    previousInput = a;
    return result;
}

double Function::livePid(qint64 nowMs)
{
    double sp = functionimpl::kNaN;
    double pv = functionimpl::kNaN;
    qint64 tsp = 0;
    qint64 tpv = 0;
    arguments[0]->getTimestampedValue(sp, tsp);
    // sp and pv have separate clocks, since their readings may carry different times. A slope is
    // renewed by a reading over 100 ms newer, kept in between, and taken as 0 once its last
    // reading is over 200 ms old.
    if (tsp - liveTimeMs > 100) {
        spDerivative = (sp - previousInput) / (double(tsp - liveTimeMs) * 0.001);
        liveTimeMs = tsp;
        previousInput = sp;
    } else if (nowMs - liveTimeMs > 200) {
        spDerivative = 0.0;
    }
    arguments[1]->getTimestampedValue(pv, tpv);
    if (tpv - livePvTimeMs > 100) {
        pvDerivative = (pv - previousPv) / (double(tpv - livePvTimeMs) * 0.001);
        livePvTimeMs = tpv;
        previousPv = pv;
    } else if (nowMs - livePvTimeMs > 200) {
        pvDerivative = 0.0;
    }
    const double kP = functionimpl::gainOrZero(arguments[2]->getValue());
    const double kI = functionimpl::gainOrZero(arguments[3]->getValue());
    const double kD = functionimpl::gainOrZero(arguments[4]->getValue());
    // Without an earlier reading a slope is NaN; the output then goes without its kD part.
    double de = spDerivative - pvDerivative;
    if (std::isnan(de))
        de = 0.0;
    if (std::isnan(integral))
        integral = 0.0;
    const double error = sp - pv;
    const double out = integral + kP * error + kD * de;
    if (kI == 0.0) {
        integral = 0.0;
        return out; // no limits without an integral part
    }
    const double lower = operatorId == 26 ? -1.0 : 0.0;
    // Here the integral already contains kI, so changing kI to another non-zero value leaves the
    // part gathered so far alone. It moves by a fixed 0.01 share per call, not by measured time.
    return functionimpl::limitPidOutput(out, lower, error, kI * error * 0.01, integral);
}

double Function::runPid(const double* v, qint64 sampleTimeMs)
{
    const double sp = v[0];
    const double pv = v[1];
    const double kP = functionimpl::gainOrZero(v[2]);
    const double kI = functionimpl::gainOrZero(v[3]);
    const double kD = functionimpl::gainOrZero(v[4]);
    // Relies on runSampleTimeMs still holding the previous sample's time; evaluateOverRun moves it
    // on after this call.
    const double dt = double(sampleTimeMs - runSampleTimeMs) * 0.001;
    const double dsp = (sp - previousInput) / dt;
    const double dpv = (pv - previousPv) / dt;
    previousInput = sp;
    previousPv = pv;
    double de = dsp - dpv;
    if (std::isnan(de))
        de = 0.0;
    if (std::isnan(integral))
        integral = 0.0;
    const double error = sp - pv;
    const double out = kP * error + kI * integral + kD * de;
    const double lower = operatorId == 26 ? -1.0 : 0.0;
    // Unlike in livePid, the integral is plain error times seconds, with kI applied in out: an
    // error of 0.5 over 20 ms adds 0.01.
    return functionimpl::limitPidOutput(out, lower, error, error * dt, integral);
}

void Function::evaluate(qint64 nowMs)
{
    const double previous = getValue(); // NaN while the value is not valid
    double result = functionimpl::kNaN;
    // Operators 24 to 27 fetch their operands themselves, because they need the timestamps of the
    // readings.
    switch (operatorId) {
    case 24:
        result = liveIntegrate(previous);
        break;
    case 25:
        result = liveDifferentiate(previous, nowMs);
        break;
    case 26:
    case 27:
        result = livePid(nowMs);
        break;
    default: {
        double values[OperandCount]
            = {functionimpl::kNaN, functionimpl::kNaN, functionimpl::kNaN, functionimpl::kNaN, functionimpl::kNaN};
        const int used = usedOperandCount();
        for (int i = 0; i < used; ++i)
            values[i] = arguments[i]->getValue();
        result = applySharedOperator(values, previous, nowMs, liveTimeMs);
        break;
    }
    }
    runShellCommandOnTransition(previous, result);
    slot_setData(result, nowMs);
}

// No shell command is started and no live value is set here; the result goes back to the caller
// and is kept as previousOutput for the next sample.
double Function::evaluateOverRun(qint64 sampleTimeMs, int sampleIndex)
{
    double values[OperandCount]
        = {functionimpl::kNaN, functionimpl::kNaN, functionimpl::kNaN, functionimpl::kNaN, functionimpl::kNaN};
    const int used = usedOperandCount();
    for (int i = 0; i < used; ++i)
        values[i] = arguments[i]->getValueS(sampleIndex);
    double result = previousOutput;
    switch (operatorId) {
    case 24:
        // Without a reset, the first sample adds no area since previousInput is still NaN. After
        // that, values 2 and 4 at samples 100 ms apart add 0.3.
        if (values[1] == 1.0)
            result = 0.0;
        else if (!std::isnan(previousInput) && !std::isnan(values[0]))
            result
                = previousOutput + double(sampleTimeMs - runSampleTimeMs) * (values[0] + previousInput) / 2.0 * 0.001;
        previousInput = values[0];
        break;
    case 25:
        result = (values[0] - previousInput) / (double(sampleTimeMs - runSampleTimeMs) * 0.001);
        previousInput = values[0];
        break;
    case 26:
    case 27:
        result = runPid(values, sampleTimeMs);
        break;
    default:
        result = applySharedOperator(values, previousOutput, sampleTimeMs, runSinceMs);
        break;
    }
    previousOutput = result;
    runSampleTimeMs = sampleTimeMs;
    return result;
}

bool Function::runShellCommandOnTransition(double previousValue, double newValue)
{
    if (shellScript.isEmpty() || previousValue != 0.0 || newValue == 0.0)
        return false; // NaN before never triggers; NaN after does
    // Approval is asked for at each such step, so a refusal is not final. The flag merely keeps
    // the warning from being repeated.
    if (!ShellCommandApprovals::isApproved(shellScript)) {
        if (!shellCommandRefused)
            qWarning().noquote() << "bool Function::runShellCommandOnTransition(double, double)"
                                 << "shell command of function" << name() << "not approved, not run";
        shellCommandRefused = true;
        return false;
    }
    qInfo().noquote() << "bool Function::runShellCommandOnTransition(double, double)"
                      << "starting shell command of function" << name();
    runShellCommand(shellScript);
    return true;
}

void Function::writeDomElement(QDomElement& element) const
{
    QDomDocument doc = element.ownerDocument();
    element.setAttribute(QStringLiteral("name"), name());
    element.setAttribute(QStringLiteral("operator"), FunctionCatalogueData::operatorKey(operatorId));
    element.setAttribute(QStringLiteral("equation"), equation);
    element.setAttribute(QStringLiteral("shellScript"), shellScript);
    element.setAttribute(QStringLiteral("manufacturerLock"), manufacturerLock ? 1 : 0);
    if (operatorId == OperatorMap1D) {
        QDomElement map = doc.createElement(QStringLiteral("map1d"));
        map1d.writeXml(map);
        element.appendChild(map);
    } else if (operatorId == OperatorMap2D) {
        QDomElement map = doc.createElement(QStringLiteral("map2d"));
        map2d.writeXml(map);
        element.appendChild(map);
    }
    // Writes the operands the operator does not use as well, so they are still there when another
    // operator needs them.
    for (int i = 0; i < OperandCount; ++i) {
        QDomElement child = doc.createElement(QStringLiteral("argument"));
        child.setAttribute(QStringLiteral("id"), i);
        arguments[i]->writeDomElement(child);
        element.appendChild(child);
    }
    QDomElement setupElement = doc.createElement(QStringLiteral("variableSetup"));
    if (setup)
        setup->writeXml(setupElement);
    element.appendChild(setupElement);
}

void Function::parseDomElement(const QDomElement& element)
{
    parseDomElement(element, false);
}

void Function::parseDomElement(const QDomElement& element, bool analyze)
{
    Q_UNUSED(analyze);
    equation = element.attribute(QStringLiteral("equation"));
    setOperatorByKey(element.attribute(QStringLiteral("operator")));
    shellScript = element.attribute(QStringLiteral("shellScript"));
    bool ok = false;
    const int lock = functionimpl::intAttribute(element, QStringLiteral("manufacturerLock"), QString(), &ok);
    manufacturerLock = ok && lock != 0;
    for (QDomElement child = element.firstChildElement(QStringLiteral("argument")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("argument"))) {
        // The fallback is not a number, so a child without an id is skipped and cannot land in
        // operand 0.
        const int id = functionimpl::intAttribute(child, QStringLiteral("id"), QStringLiteral("xxx"), &ok);
        if (ok && id >= 0 && id < OperandCount)
            arguments[id]->parseDomElement(child);
    }
    const QDomElement setupElement = element.firstChildElement(QStringLiteral("variableSetup"));
    if (!setupElement.isNull() && setup)
        setup->readXml(setupElement);
    // Must follow the operands and the setup, whose quantities are handed to the maps. The 1D map
    // takes the function's own quantity first, the 2D map takes it last.
    const Quantity own = setup ? Quantity(setup->unitType) : QuantityUnitless;
    const Quantity a = Quantity(arguments[0]->quantity);
    const Quantity b = Quantity(arguments[1]->quantity);
    if (operatorId == OperatorMap1D) {
        const QDomElement map = element.firstChildElement(QStringLiteral("map1d"));
        if (!map.isNull())
            map1d.readXml(map, {own, a});
    } else if (operatorId == OperatorMap2D) {
        const QDomElement map = element.firstChildElement(QStringLiteral("map2d"));
        if (!map.isNull())
            map2d.readXml(map, {b, a, own});
    }
}
