/*
 * Holds one operand of a function, whose value comes from the source picked by type: none, a
 * constant, a channel or a project field. getValue and getTimestampedValue read that source live,
 * while getValueS reads recorded data that prepareForRun or setRunChannel must have supplied
 * first. For storage an operand becomes a type key and a source string. Loading a channel operand
 * takes two steps: parseDomElement keeps only the key, and setChannelByKey binds the channel once
 * it can be found.
 */
#include "functions/Argument.h"

#include "app/DynoApplication.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "functions/FunctionCatalogueData.h"
#include "functions/FunctionsProjectAccess.h"
#include "lib/Tools.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QDateTime>
#include <QDebug>
#include <QDomElement>
#include <QLocale>
#include <limits>

namespace argumentimpl {

// Stands for "no value" and carries through arithmetic; it compares unequal even to itself, so
// test for it with std::isnan.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

QString constantText(double v)
{
    // Six significant digits, with a dot as decimal point in any language: 0.1 stays 0.1 and
    // 1234567 becomes 1.23457e+06.
    return QString::number(v, 'g', 6);
}

} // namespace argumentimpl

Argument::Argument(QObject* parent)
    : ChannelArgument(parent)
    , unit(Units::unitlessUnit())
{ }

// The copy gets no parent, whatever the parent of the other is, so its owner has to delete it or
// give it one.
Argument::Argument(const Argument& other)
    : ChannelArgument(nullptr)
    , unit(Units::unitlessUnit())
{
    set(&other);
}

Argument& Argument::operator=(const Argument& other)
{
    if (this != &other)
        set(&other);
    return *this;
}

// signal_argumentChanged goes out each time. With emitUpdate false the widget refresh is left out,
// so an editor can change the operand without being refreshed by its own edit.
void Argument::announce(bool emitUpdate)
{
    emit signal_argumentChanged();
    if (emitUpdate)
        emit signal_updateWidget();
}

// Changes the state without a signal; callers announce afterwards.
void Argument::becomeNull()
{
    releaseChannel();
    type = ArgumentNull;
}

void Argument::set(const Argument* other)
{
    if (!other || other == this)
        return;
    switch (other->type) {
    case ArgumentNull:
        becomeNull();
        announce(true);
        break;
    case ArgumentConstant:
        releaseChannel();
        type = ArgumentConstant;
        value = other->value;
        announce(true);
        break;
    case ArgumentChannel:
        // Shares the other operand's live channel; the recorded channel used by getValueS is not
        // copied.
        setChannelSource(other->channel, true);
        break;
    case ArgumentProjectInfo:
        type = ArgumentProjectInfo;
        projectField = other->projectField;
        announce(true);
        break;
    default:
        qCritical().noquote() << "void Argument::set(const Argument*)"
                              << "unhandled argument type";
        break;
    }
    quantity = other->quantity;
    unit = other->unit;
}

void Argument::assign(const AbstractArgument& other)
{
    // The cast gives null for another kind of argument, which is then left to the base class.
    if (const Argument* argument = qobject_cast<const Argument*>(&other))
        set(argument);
    else
        ChannelArgument::assign(other);
}

void Argument::setNull(bool emitUpdate)
{
    becomeNull();
    announce(emitUpdate);
}

void Argument::setConstant(double valueSI, bool emitUpdate)
{
    releaseChannel();
    type = ArgumentConstant;
    value = valueSI;
    announce(emitUpdate);
}

// A null channel is accepted: the type is still ArgumentChannel, and getValue then gives NaN.
void Argument::setChannelSource(RunChannel* newChannel, bool emitUpdate)
{
    type = ArgumentChannel;
    bindChannel(newChannel);
    // A setup change of the channel, such as a new name, is passed straight on as a widget
    // refresh.
    if (channel)
        connect(channel, &AbstractChannel::signal_setupChanged, this, &Argument::signal_updateWidget);
    // The stored key only matters while no channel is bound; from here on getSourceString takes
    // the key from the channel.
    channelKey.clear();
    if (emitUpdate)
        emit signal_updateWidget();
}

void Argument::setProjectInfo(int field, bool emitUpdate)
{
    type = ArgumentProjectInfo;
    projectField = field;
    announce(emitUpdate);
}

// Supplies the recorded channel for getValueS directly, leaving the live channel alone and
// emitting nothing.
void Argument::setRunChannel(VectorChannel* newRunChannel)
{
    type = ArgumentChannel;
    runChannel = newRunChannel;
}

void Argument::clearChannel()
{
    if (type != ArgumentChannel)
        return;
    // The channel's list keeps our entry, for restoreArguments.
    disconnectChannel();
    // Cleared before setChannelSource, so that call finds no old channel to act on and the list
    // entry stays.
    channel = nullptr;
    setChannelSource(nullptr, true);
}

void Argument::setChannel(RunChannel* newChannel)
{
    setChannelSource(newChannel, true);
}

// If the key finds no channel, type and key both stay, so the operand is still stored with its key
// and a later call can try again. An empty key that finds nothing is not reported.
void Argument::setChannelByKey()
{
    if (type != ArgumentChannel)
        return;
    if (RunChannel* found = channels.getChannelByKey(channelKey)) {
        setChannelSource(found, true);
        return;
    }
    if (!channelKey.isEmpty())
        qCritical().noquote() << QStringLiteral("Channel with key '%1' is invalid for argument").arg(channelKey);
}

void Argument::setFromTypeKeyAndSourceString(const QString& text)
{
    if (text.isEmpty()) {
        setNull(true);
        return;
    }
    // Split at the first colon, so the source part may contain colons itself.
    const qsizetype p = text.indexOf(QLatin1Char(':'));
    // Covers a missing colon (-1) and an empty type (0); the operand then stays as it was.
    if (p < 1) {
        qCritical().noquote() << "void Argument::setFromTypeKeyAndSourceString(const QString&)"
                              << "Invalid source string" << text;
        return;
    }
    const QString source = text.mid(p + 1);
    switch (FunctionCatalogueData::argumentTypeByKey(text.left(p))) {
    case ArgumentConstant: {
        // The C locale expects a dot as decimal point whatever the user's language; text that is
        // no number gives 0.
        const double parsed = QLocale::c().toDouble(source);
        setConstant(parsed, true);
        break;
    }
    case ArgumentChannel:
        setChannelSource(channels.getChannelByKey(source), true);
        break;
    case ArgumentProjectInfo:
        setProjectInfo(FunctionsProjectAccess::fieldIdByKey(source), true);
        break;
    default:
        setNull(true);
        break;
    }
}

void Argument::prepareForRun(RunData* run)
{
    if (type == ArgumentChannel) {
        // Looked up once per run, so getValueS only has to index a list. A null run drops the
        // channel of the run before.
        runChannel = run ? run->findVectorChannelForArgument(channelKey) : nullptr;
        if (!runChannel && !channelKey.isEmpty() && DynoApplication::devMode)
            qCritical().noquote() << QStringLiteral("Channel with key '%1' not available for function in runData. "
                                                    "This message is OK for empty channels.")
                                         .arg(channelKey);
    } else if (type == ArgumentProjectInfo) {
        // Zero remains when there is no run, no field or no numeric text, whereas a missing
        // channel gives NaN.
        runProjectValue = 0.0;
        if (run && projectField >= 0) {
            bool ok = false;
            const double v = run->getProjectInfo(ProjectListFieldId(projectField)).toDouble(&ok);
            runProjectValue = ok ? v : 0.0;
        }
    }
}

bool Argument::isNull() const
{
    return type == ArgumentNull;
}

double Argument::getValue() const
{
    switch (type) {
    case ArgumentNull:
        return argumentimpl::kNoValue;
    case ArgumentConstant:
        return value;
    case ArgumentChannel:
        return channel ? channel->getValue() : argumentimpl::kNoValue;
    case ArgumentProjectInfo:
        return FunctionsProjectAccess::activeProjectValue(projectField);
    default:
        qCritical().noquote() << "double Argument::getValue()"
                              << "unhandled argument type";
        return 0.0;
    }
}

void Argument::getTimestampedValue(double& valueOut, qint64& timestampMs) const
{
    switch (type) {
    case ArgumentNull:
        valueOut = argumentimpl::kNoValue;
        timestampMs = QDateTime::currentMSecsSinceEpoch();
        break;
    case ArgumentConstant:
        valueOut = value;
        timestampMs = QDateTime::currentMSecsSinceEpoch();
        break;
    case ArgumentChannel:
        if (channel) {
            // The channel supplies the time along with its value; sources without a time of their
            // own get the present time.
            channel->getTimestampedValue(valueOut, timestampMs);
        } else {
            valueOut = argumentimpl::kNoValue;
            timestampMs = QDateTime::currentMSecsSinceEpoch();
        }
        break;
    case ArgumentProjectInfo:
        valueOut = FunctionsProjectAccess::activeProjectValue(projectField);
        timestampMs = QDateTime::currentMSecsSinceEpoch();
        break;
    default:
        qCritical().noquote() << "void Argument::getTimestampedValue(double&, qint64&)"
                              << "unhandled argument type";
        break;
    }
}

double Argument::getValueS(int i) const
{
    switch (type) {
    case ArgumentNull:
        return argumentimpl::kNoValue;
    case ArgumentConstant:
        return value;
    case ArgumentChannel: {
        if (!runChannel)
            return argumentimpl::kNoValue;
        const QList<double>& raw = runChannel->getRawValues();
        // With 100 samples, indexes 0 to 99 are read, while -1 and 100 give NaN.
        return (i >= 0 && i < raw.size()) ? raw[i] : argumentimpl::kNoValue;
    }
    case ArgumentProjectInfo:
        // The same for each sample, since prepareForRun read it once for the whole run.
        return runProjectValue;
    default:
        qCritical().noquote() << "double Argument::getValueS(int)"
                              << "unhandled argument type";
        return 0.0;
    }
}

QString Argument::getTypeKey() const
{
    return FunctionCatalogueData::argumentTypeKey(type);
}

QString Argument::getSourceString() const
{
    switch (type) {
    case ArgumentNull:
        return QString();
    case ArgumentConstant:
        return argumentimpl::constantText(value);
    case ArgumentChannel:
        if (channel)
            return channel->setup ? channel->setup->key : key;
        return channelKey; // a key that found no channel yet is kept
    case ArgumentProjectInfo:
        // A negative field id means no field, as in prepareForRun.
        return projectField < 0 ? QString() : FunctionsProjectAccess::fieldKey(projectField);
    default:
        qCritical().noquote() << "QString Argument::getSourceString()"
                              << "unhandled argument type";
        return QString();
    }
}

QString Argument::getDisplaySourceString() const
{
    if (type == ArgumentConstant) {
        // The constant is held in SI and converted only for display; getSourceString gives the SI
        // value, and that is what is stored.
        const double shown = unit ? unit->fromSI(value) : value;
        return QString::number(shown, 'f', 6);
    }
    return getSourceString();
}

QString Argument::getDescription() const
{
    switch (type) {
    case ArgumentNull:
        return QStringLiteral("0");
    case ArgumentConstant: {
        const double shown = unit ? unit->fromSI(value) : value;
        return tr("Constant:") + QLatin1Char(' ') + formatNumber(shown, 6) + (unit ? unit->name : QString());
    }
    case ArgumentChannel: {
        QString bound = QStringLiteral("null");
        if (channel)
            bound = channel->setup ? channel->setup->key : key;
        return tr("Channel:") + QLatin1Char(' ') + bound;
    }
    case ArgumentProjectInfo:
        return tr("Project:") + QLatin1Char(' ') + FunctionsProjectAccess::fieldKey(projectField);
    default:
        qCritical().noquote() << "QString Argument::getDescription()"
                              << "unhandled argument type";
        return QString();
    }
}

void Argument::writeDomElement(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("type"), getTypeKey());
    element.setAttribute(QStringLiteral("value"), getSourceString());
    element.setAttribute(QStringLiteral("unitType"), QString::number(quantity));
    // The unit only restores how the constant is displayed; the value attribute written above is
    // in SI whatever the unit.
    if (type == ArgumentConstant)
        element.setAttribute(QStringLiteral("unit"), unit ? unit->name : QString());
}

// Emits no signal, so a caller with a widget on this operand has to refresh it.
void Argument::parseDomElement(const QDomElement& element)
{
    const QString typeText = element.attribute(QStringLiteral("type"), QStringLiteral("null"));
    const QString valueText = element.attribute(QStringLiteral("value"), QStringLiteral("0"));
    // Read before the switch because the unit of a constant is looked up by name within this
    // quantity.
    quantity = Units::quantityFromString(element.attribute(QStringLiteral("unitType"), QStringLiteral("0")));
    type = FunctionCatalogueData::argumentTypeByKey(typeText);
    switch (type) {
    case ArgumentConstant: {
        bool ok = false;
        const double parsed = QLocale::c().toDouble(valueText, &ok);
        if (ok) {
            value = parsed;
        } else {
            qCritical().noquote() << "error parsing argument" << typeText << valueText;
            // A constant that cannot be parsed becomes a null operand, but its quantity and unit
            // are still restored.
            type = ArgumentNull;
        }
        unit = Units::getUnit(quantity, element.attribute(QStringLiteral("unit")));
        break;
    }
    case ArgumentChannel:
        // Only remembered here, so an operand can be loaded before its channel exists.
        channelKey = valueText;
        break;
    case ArgumentProjectInfo:
        projectField = FunctionsProjectAccess::fieldIdByKey(valueText);
        break;
    default:
        break;
    }
}
