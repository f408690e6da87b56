#include "functions/Function.h"

#include "channels/ChannelFlag.h"
#include "channels/ChannelSetup.h"
#include "functions/Argument.h"
#include "functions/FunctionCatalogueData.h"
#include "functions/ShellCommandApprovals.h"
#include "lib/Tools.h"

#include <QDateTime>
#include <QDebug>
#include <QDomElement>
#include <limits>

namespace functionimpl {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A 32-bit decimal integer attribute; ok false when absent or not a number.
int intAttribute(const QDomElement& element, const QString& name, const QString& fallback, bool* ok)
{
    return element.attribute(name, fallback).toInt(ok, 10);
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
    return nullptr;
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
    const FunctionOperatorData_t* info = operatorInfo();
    const int labels = info ? qMin(info->labelCount, OperandCount) : 0;
    for (int i = 0; i < labels; ++i)
        text += FunctionCatalogueData::operatorLabel(operatorId, i) + QStringLiteral(" (")
            + arguments[i]->getDescription() + QStringLiteral(") ");
    if (!shellScript.isEmpty())
        text += QStringLiteral("$ ") + shellScript;
    return text;
}

bool Function::equationHasError(bool showMessage) const
{
    Q_UNUSED(showMessage);
    return false;
}

bool Function::runShellCommandOnTransition(double previousValue, double newValue)
{
    if (shellScript.isEmpty() || previousValue != 0.0 || newValue == 0.0)
        return false; // NaN before never triggers; NaN after does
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
        const int id = functionimpl::intAttribute(child, QStringLiteral("id"), QStringLiteral("xxx"), &ok);
        if (ok && id >= 0 && id < OperandCount)
            arguments[id]->parseDomElement(child);
    }
    const QDomElement setupElement = element.firstChildElement(QStringLiteral("variableSetup"));
    if (!setupElement.isNull() && setup)
        setup->readXml(setupElement);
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
