/*
 * Decodes the hexadecimal answer of a request into a value and moves the channel's definition to
 * and from XML. evaluateAnswer fills answerBytes, tests the support bit, runs the equation and
 * converts the result to SI. Its outcome goes through setLive and announceStatus, which update the
 * atomics at once and queue the rest to the channel's own thread when called from another.
 * Statuses and headers reported by a worker take the signals to the two slots instead, and the
 * status slot ends in the same two methods.
 */
#include "can/UDSChannel.h"

#include "can/UDSChannelDialog.h"
#include "can/UDSChannelModel.h"
#include "channels/ChannelSetup.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/XmlAttributes.h"

#include <QDomDocument>
#include <QDomElement>
#include <QMetaObject>
#include <QThread>

#include <cmath>
#include <limits>

namespace {

constexpr double udsNoValue = std::numeric_limits<double>::quiet_NaN();
// Put before the name by setName and cut off again by name(), so the key "UDS_Speed" reads as
// "Speed".
constexpr QLatin1String udsKeyPrefix("UDS_");

// Characters above U+00FF become "?".
QByteArray udsBytesAttribute(const QDomElement& element, const QString& name)
{
    return element.attribute(name).toLatin1();
}

// Returns 0 to 15 for a digit of either case, and -1 for any other character so that the caller
// can reject the answer.
int udsHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

UDSChannel::UDSChannel()
    : RunChannel(KindFlag, QString(), 0, QString(), QuantityUnitless)
{
    parameters.inputUnit = Units::unitlessUnit();
    available = false;
    connectWorkerSignals();
}

// Delegates to the default constructor first because signal connections do not carry over from the
// source; copy then fills in the definition.
UDSChannel::UDSChannel(const UDSChannel& source)
    : UDSChannel()
{
    copy(source);
}

UDSChannel::~UDSChannel() = default;

void UDSChannel::connectWorkerSignals()
{
    // Queued delivery of a UDSResponse needs the type registered with Qt. The static makes the
    // registration run once, with the first channel.
    static const int responseType = qRegisterMetaType<UDSResponse>("UDSResponse");
    Q_UNUSED(responseType)
    // The status slot runs on the worker's thread; the header is stored on the GUI thread.
    connect(this, &UDSChannel::signal_newStatusFromObdThread, this, &UDSChannel::slot_setStatus, Qt::DirectConnection);
    connect(this, &UDSChannel::signal_newHeaderFromObdThread, this, &UDSChannel::slot_setHeader, Qt::QueuedConnection);
}

void UDSChannel::copy(const UDSChannel& source)
{
    if (&source == this)
        return;
    parameters.header = source.parameters.header;
    parameters.command = source.parameters.command;
    parameters.prefixCommands = source.parameters.prefixCommands;
    parameters.suffixCommands = source.parameters.suffixCommands;
    parameters.equation = source.parameters.equation;
    parameters.inputUnit = source.parameters.inputUnit;
    parameters.priorityGroup = source.parameters.priorityGroup;
    parameters.vehicleParamId = source.parameters.vehicleParamId;
    parameters.supportBit = source.parameters.supportBit;
    // With a setup missing on either side, only the request fields are copied.
    if (setup && source.setup)
        setup->copy(*source.setup);
}

QString UDSChannel::name() const
{
    return setup ? setup->key.mid(udsKeyPrefix.size()) : QString();
}

void UDSChannel::setName(const QString& name)
{
    if (!setup)
        return;
    setup->key = udsKeyPrefix + name;
    emit setup->signal_setupChanged();
}

void UDSChannel::parseDomElement(const QDomElement& element)
{
    parseDomElement(element, false);
}

void UDSChannel::parseDomElement(const QDomElement& element, bool analysisMode)
{
    // The setup first: the unit is looked up among its quantity's units.
    const QDomElement setupElement = element.firstChildElement(QStringLiteral("variableSetup"));
    if (!setupElement.isNull() && setup)
        setup->readXml(setupElement);
    // Without a setup there is no quantity to search, so the unit is looked up among the unitless
    // ones.
    const int quantity = setup ? int(setup->unitType) : int(QuantityUnitless);
    parameters.inputUnit = Units::getUnit(quantity, element.attribute(QStringLiteral("inputUnit")));
    parameters.header = udsBytesAttribute(element, QStringLiteral("header"));
    parameters.command = udsBytesAttribute(element, QStringLiteral("command"));
    parameters.prefixCommands = udsBytesAttribute(element, QStringLiteral("prefixCommands"));
    parameters.suffixCommands = udsBytesAttribute(element, QStringLiteral("suffixCommands"));
    parameters.equation = element.attribute(QStringLiteral("equation"));
    // Runs after readXml, so this attribute overrides the sampling stored in the setup; when it is
    // absent the setup's own value stays.
    if (element.hasAttribute(QStringLiteral("analysisMode")) && setup)
        setup->sampling = XmlAttributes::intValue(element, QStringLiteral("analysisMode"), 0);
    parameters.priorityGroup = XmlAttributes::intValue(element, QStringLiteral("priorityGroup"), 0);
    // Absent means no override, not vehicle parameter 0.
    parameters.vehicleParamId = XmlAttributes::intValue(element, QStringLiteral("vehicleParamId"), -1);
    parameters.supportBit = XmlAttributes::intValue(element, QStringLiteral("supportBit"), -1);
    if (analysisMode) {
        // The run recorded its answers under this identifier.
        bool ok = false;
        const quint32 id = element.attribute(QStringLiteral("uniqueId")).toUInt(&ok, 10);
        // A missing or malformed identifier becomes 0 and replaces the one the channel was
        // constructed with.
        setUniqueNumericId(qint32(ok ? id : 0u));
    }
}

void UDSChannel::writeDomElement(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("name"), name());
    // Latin-1 both ways, so every byte value reads back as written.
    element.setAttribute(QStringLiteral("header"), QString::fromLatin1(parameters.header));
    element.setAttribute(QStringLiteral("command"), QString::fromLatin1(parameters.command));
    element.setAttribute(QStringLiteral("prefixCommands"), QString::fromLatin1(parameters.prefixCommands));
    element.setAttribute(QStringLiteral("suffixCommands"), QString::fromLatin1(parameters.suffixCommands));
    element.setAttribute(QStringLiteral("equation"), parameters.equation);
    element.setAttribute(QStringLiteral("inputUnit"), parameters.inputUnit ? parameters.inputUnit->name : QString());
    element.setAttribute(QStringLiteral("priorityGroup"), QString::number(parameters.priorityGroup));
    element.setAttribute(QStringLiteral("vehicleParamId"), QString::number(parameters.vehicleParamId));
    element.setAttribute(QStringLiteral("supportBit"), QString::number(parameters.supportBit));
    // Runs record the identifier in 16 bits.
    element.setAttribute(QStringLiteral("uniqueId"), QString::number(quint16(uniqueNumericId())));
    QDomElement setupElement = element.ownerDocument().createElement(QStringLiteral("variableSetup"));
    if (setup)
        setup->writeXml(setupElement);
    element.appendChild(setupElement);
}

AbstractParameterEditorDialog* UDSChannel::editorDialog()
{
    return new UDSChannelDialog(nullptr, this);
}

bool UDSChannel::checkEquation() const
{
    return false;
}

double UDSChannel::evaluateEquation(const QString& equation, const std::array<double, AnswerByteCount>& bytes)
{
    Q_UNUSED(equation)
    Q_UNUSED(bytes)
    return udsNoValue;
}

// ---- worker side -------------------------------------------------------------------

void UDSChannel::reportStatus(UDSResponse r)
{
    emit signal_newStatusFromObdThread(r);
}

void UDSChannel::reportHeader(const QByteArray& header)
{
    // A deep copy: the worker may reuse its buffer before the GUI thread reads it.
    emit signal_newHeaderFromObdThread(QByteArray(header.constData(), header.size()));
}

// Works in three stages that can each end in NaN: decoding the digits, testing the support bit,
// and evaluating the equation. Each early return first clears the live flag and announces why, so
// status and value agree.
double UDSChannel::evaluateAnswer(const QByteArray& answer)
{
    bool decodable = true;
    for (int k = 0; k < AnswerByteCount; ++k) {
        // Byte k occupies characters 2k and 2k + 1. For "0FA0" bytes 0 and 1 become 15 and 160,
        // and from k = 2 on the size 4 is below 6, so the rest are NaN. That also clears what a
        // longer earlier answer left behind. A single trailing digit is ignored.
        if (answer.size() < 2 * k + 2) {
            answerBytes[k] = udsNoValue;
            continue;
        }
        const int high = udsHexDigit(answer.at(2 * k));
        const int low = udsHexDigit(answer.at(2 * k + 1));
        if (high < 0 || low < 0) {
            decodable = false;
            break;
        }
        answerBytes[k] = double(high * 16 + low);
    }
    // An answer without one full byte never reaches the digit test, so its size is checked here.
    // Past this point answerBytes[0] is a real number, which the cast to int below needs.
    if (!decodable || answer.size() < 2) {
        setLive(false);
        announceStatus(UDSResponse_Undecodable);
        return udsNoValue;
    }
    const int bit = parameters.supportBit;
    // Bits count from the lowest. With a first byte of 6, bit 1 gives (6 >> 1) & 1 = 1 and
    // evaluation goes on, while bit 0 gives 0 and ends without a value. A setting outside 0 to 7,
    // such as -1, skips the test.
    if (bit >= 0 && bit <= 7) {
        const int first = int(answerBytes[0]);
        if (((first >> bit) & 1) == 0) {
            setLive(false);
            announceStatus(UDSResponse_NoValue);
            return udsNoValue;
        }
    }
    // A channel with priority 0 still has its answer evaluated but does not count as live.
    setLive(parameters.priorityGroup != 0);
    announceStatus(UDSResponse_Supported);
    const Unit* unit = parameters.inputUnit ? parameters.inputUnit : Units::unitlessUnit();
    const double result = evaluateEquation(parameters.equation, answerBytes);
    const double value = unit ? unit->toSI(result) : result;
    // Tested after the conversion, so NaN from either the equation or the unit withdraws the live
    // flag and the supported status set just above.
    if (std::isnan(value)) {
        setLive(false);
        announceStatus(UDSResponse_NoValue);
        return udsNoValue;
    }
    return value;
}

// The atomic is written first, so isLive is current on every thread, while the plain available
// flag is written on the channel's own thread. The queued call reads live when it runs instead of
// capturing value, so several pending calls all settle on the latest state.
void UDSChannel::setLive(bool value)
{
    live.store(value);
    if (QThread::currentThread() == thread()) {
        available = value;
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { available = live.load(); }, Qt::QueuedConnection);
}

void UDSChannel::announceStatus(UDSResponse r)
{
    // The exchange stores and compares in one step, so a status that repeats with every answer
    // causes one repaint, not one per answer.
    if (status.exchange(r) == r)
        return;
    // Asks for the existing table only, so a status report cannot create it. The table ignores a
    // channel that is not among its rows.
    auto repaint = [this] {
        if (UDSChannelModel* table = UDSChannelModel::existingProcessTable())
            table->announceChannelChanged(this);
    };
    if (QThread::currentThread() == thread())
        repaint();
    else
        QMetaObject::invokeMethod(this, repaint, Qt::QueuedConnection);
}

// ---- slots -----------------------------------------------------------------------------

void UDSChannel::slot_setStatus(UDSResponse r)
{
    // Any status other than supported ends the live state, and so does priority 0 even when the
    // request is supported.
    setLive(r == UDSResponse_Supported && parameters.priorityGroup != 0);
    announceStatus(r);
}

void UDSChannel::slot_setHeader(QByteArray header)
{
    // The same header reported again stops here and causes no repaint.
    if (header == parameters.autoHeader)
        return;
    parameters.autoHeader = header;
    if (UDSChannelModel* table = UDSChannelModel::existingProcessTable())
        table->announceAutoHeaderChanged(this);
}
