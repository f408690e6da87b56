/*
 * Holds the live value of a channel, filters incoming samples, and watches the value against the
 * limits in its setup. A sample enters through slot_setData or storeUnfiltered, is stored under
 * the mutex, then checked for warnings and alarms, and is announced last by signal_newData. The
 * mutex guards the filter state, the timestamp and the alarm state; it is released before signals
 * go out or the alarm gate is asked. The rest turns the value into text and colour, and keeps
 * track of the operands that refer to the channel.
 */
#include "channels/RunChannel.h"

#include "app/access/AccessControlManager.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/Channels.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/ui/AppColors.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QMainWindow>
#include <QMessageBox>
#include <QMutexLocker>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Atomic, so channels built on different threads get distinct numbers; the first is 1.
std::atomic<qint32> uniqueIdCounter{0};

RunChannel::Clock& clockSource()
{
    static RunChannel::Clock clock;
    return clock;
}

// Time base of the alarm delay. An empty clock function falls back to the system time.
qint64 nowMs()
{
    const RunChannel::Clock& clock = clockSource();
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

bool isLabelled(int quantity)
{
    return quantity == QuantityBitfield || quantity == QuantityEnumerated;
}

} // namespace

qint32 RunChannel::nextUniqueNumericId()
{
    return ++uniqueIdCounter;
}

// Hands back the replaced clock so that the caller can restore it later.
RunChannel::Clock RunChannel::setClock(Clock clock)
{
    Clock previous = clockSource();
    clockSource() = std::move(clock);
    return previous;
}

// With a key pattern, the setup comes from liveSetupModel under the key built for this instance;
// with an empty pattern the channel gets a setup created just for it.
RunChannel::RunChannel(quint32 flags, const QString& keyPattern_, int instance, const QString& namePattern_,
                       Quantity quantity)
{
    // The static makes the registration run once; Qt needs it to carry AlarmType through queued
    // connections.
    static const int alarmTypeId = qRegisterMetaType<AlarmType>("AlarmType");
    Q_UNUSED(alarmTypeId);

    _uniqueNumericId = nextUniqueNumericId();
    if (_uniqueNumericId > 65534)
        qWarning() << "High _uniqueNumericId number" << _uniqueNumericId;

    keyPattern = keyPattern_;
    namePattern = namePattern_;

    if (!keyPattern.isEmpty()) {
        const QString key = argIfPlaceholder(keyPattern, instance);
        const QString displayName = argIfPlaceholder(namePattern, instance);
        setSetup(liveSetupModel->getSetup(key, displayName, int(quantity), nullptr));
    } else {
        setSetup(new ChannelSetup(this, nullptr));
    }
    if (setup)
        setup->flags = flags;

    // The setup was assigned before this connection existed, so the slot is called by hand to load
    // the filter's cutoff.
    connect(this, &AbstractChannel::signal_setupChanged, this, &RunChannel::slot_setupChanged);
    slot_setupChanged();

    // Checks on a timer as well as on new samples, so an alarm delay can run out while no data
    // arrives.
    if (QTimer* timer = Channels::activeAlarmTimer())
        connect(timer, &QTimer::timeout, this, &RunChannel::slot_checkWarningsAndAlarms);
}

RunChannel::~RunChannel() = default;

QDialog* RunChannel::editorDialog()
{
    return nullptr;
}

void RunChannel::addedToTable() { }

void RunChannel::removedFromTable() { }

// ---- values ------------------------------------------------------------------

double RunChannel::currentValueLocked() const
{
    // The caller must hold the mutex. Until the filter has run for its settling time the channel
    // reports NaN instead of a value still swinging in.
    return filterState.elapsed < filterState.settlingTime ? noValue : filterState.value;
}

void RunChannel::slot_setData(double value)
{
    slot_setData(value, QDateTime::currentMSecsSinceEpoch());
}

// Low-pass filters the sample when the setup has a filter time. Listeners receive the filtered
// value, or NaN while the filter is settling.
void RunChannel::slot_setData(double x, qint64 t)
{
    const double filterTime = setup ? setup->filter : 0.0;
    double reported;
    {
        QMutexLocker locker(&mutex);
        if (filterTime == 0.0) {
            filterState.value = x;
            // Marks the filter as settled, so an unfiltered value is reported at once.
            filterState.elapsed = filterState.settlingTime;
        } else {
            // Seconds since the previous sample, so timestamp may be overwritten only after this.
            const double dt = double(t - timestamp) / 1000.0;
            if (filterState.elapsed < filterState.settlingTime)
                filterState.elapsed += dt;
            const double h = VariableSamplingIIR::decay(dt, filterState.exponentFactor);
            // h is the weight of the old value: with h 0.75, old value 10 and sample 20 the result
            // is 5 + 7.5 = 12.5. A NaN or infinite old value would spoil each later result, so the
            // filter then restarts from the sample.
            filterState.value = std::isfinite(filterState.value) ? x * (1.0 - h) + filterState.value * h : x;
        }
        timestamp = t;
        reported = currentValueLocked();
    }
    // Runs after the lock is released, because the check takes the mutex itself.
    slot_checkWarningsAndAlarms();
    emit signal_newData(reported, t);
}

// Bypasses the filter and marks it settled, so the value shows at once even if the setup has a
// filter time.
void RunChannel::storeUnfiltered(double x, qint64 t)
{
    {
        QMutexLocker locker(&mutex);
        filterState.value = x;
        filterState.elapsed = filterState.settlingTime;
        timestamp = t;
    }
    slot_checkWarningsAndAlarms();
    emit signal_newData(x, t);
}

void RunChannel::setValue(double value, qint64 t)
{
    storeUnfiltered(value, t);
}

// Stores a real 0.0, not NaN, so the limits are checked against zero.
void RunChannel::resetValue(qint64 t)
{
    storeUnfiltered(0.0, t);
}

// Reads both under one lock, so they belong to the same sample; separate getValue and getTimestamp
// calls could straddle an update.
void RunChannel::getTimestampedValue(double& value, qint64& ts) const
{
    QMutexLocker locker(&mutex);
    value = currentValueLocked();
    ts = timestamp;
}

double RunChannel::getValue() const
{
    QMutexLocker locker(&mutex);
    return currentValueLocked();
}

qint64 RunChannel::getTimestamp() const
{
    QMutexLocker locker(&mutex);
    return timestamp;
}

double RunChannel::getDisplayValue() const
{
    const double si = getValue();
    const Unit* unit = setup ? setup->unit : nullptr;
    return unit ? unit->fromSI(si) : si;
}

QString RunChannel::getValueText() const
{
    const double v = getDisplayValue();
    return setup ? setup->getValueText(v) : formatNumber(v, 0);
}

QString RunChannel::getValueTextWithUnit() const
{
    return getValueText() + (setup ? setup->unitName() : QString());
}

// Limits the shown number to the setup's range and marks the cut with an arrow: with rangeMax 100,
// a value of 120 shows the converted 100 and "˄". A side with autorange on is not limited.
QString RunChannel::getRangeMarkedValueText() const
{
    if (!setup)
        return getValueText();
    // Bit fields and enumerations are codes, not magnitudes, so limiting them to a range would
    // show a different state.
    if (isLabelled(setup->unitType))
        return getValueText();

    // Value and limits are compared in SI; only the number that is shown is converted.
    const double si = getValue();
    const Unit* unit = setup->unit;
    auto toDisplay = [unit](double v) { return unit ? unit->fromSI(v) : v; };
    if (std::isnan(si))
        return formatNumber(noValue, setup->decimals);
    if (si > setup->rangeMax && !setup->autorangeMax)
        return formatNumber(toDisplay(setup->rangeMax), setup->decimals) + QStringLiteral("˄");
    if (si < setup->rangeMin && !setup->autorangeMin)
        return formatNumber(toDisplay(setup->rangeMin), setup->decimals) + QStringLiteral("˅");
    return formatNumber(toDisplay(si), setup->decimals);
}

QString RunChannel::getTimestampText() const
{
    const qint64 ts = getTimestamp();
    if (ts <= 0)
        return QStringLiteral("?");
    return QDateTime::fromMSecsSinceEpoch(ts).toLocalTime().toString(QStringLiteral("hh:mm:ss.zzz"));
}

// ---- setup, warnings and alarms ------------------------------------------------

void RunChannel::slot_setupChanged()
{
    const double filterTime = setup ? setup->filter : 0.0;
    // Treats the filter time as the time constant of a first-order low-pass: 1 s gives about 0.159
    // Hz. Zero means no filtering, expressed as an infinite cutoff.
    const double cutoff
        = filterTime == 0.0 ? std::numeric_limits<double>::infinity() : 1.0 / (2.0 * std::numbers::pi * filterTime);
    QMutexLocker locker(&mutex);
    filterState.setCutoffFrequency(cutoff);
}

bool RunChannel::isAlarmGateOpen() const
{
    const AbstractArgument* gate = setup ? setup->alarmGate : nullptr;
    const double v = gate ? gate->getValue() : noValue;
    return std::isnan(v) || v == 1.0;
}

// Recomputes the whole alarm state from the current value. Limits are exclusive, so a value equal
// to a limit is still in range. While an alarm persists, signal_alarm is emitted again at each
// check, so receivers must cope with repeats.
void RunChannel::slot_checkWarningsAndAlarms()
{
    const double v = getValue();
    // The gate may read other channels; never hold our mutex while asking it.
    const bool gateOpen = isAlarmGateOpen();
    const qint64 now = nowMs();

    bool emitHigh = false;
    bool emitLow = false;
    {
        QMutexLocker locker(&mutex);
        // Without a value, an open gate or a setup, everything is cleared, including a running
        // delay, which starts afresh at the next violation.
        if (std::isnan(v) || !gateOpen || !setup) {
            alarm = AlarmState_t();
            return;
        }
        const double delayMs = setup->alarmDelay * 1000.0;
        if (v > setup->alarmHigh || v < setup->alarmLow) {
            const bool high = v > setup->alarmHigh;
            // The start time is kept for the whole violation, even if the value jumps from above
            // the high limit to below the low one.
            if (!alarm.violationTiming) {
                alarm.violationTiming = true;
                violationStart = now;
            }
            // With alarmDelay 2, a violation first seen at 10000 ms is still pending at 11500 and
            // raises the alarm at 12000. A delay of 0 raises it in the first check.
            if (double(now - violationStart) >= delayMs) {
                alarm.alarmRaised = true;
                (high ? emitHigh : emitLow) = true;
            }
            // Set while the delay is still running, so these flags alone do not mean an alarm;
            // alarmRaised does.
            alarm.highViolated = high;
            alarm.lowViolated = !high;
        } else {
            alarm.violationTiming = false;
            alarm.alarmRaised = false;
            alarm.highViolated = false;
            alarm.lowViolated = false;
        }
        alarm.warningHigh = v > setup->warningHigh;
        alarm.warningLow = v < setup->warningLow;
    }
    // Emitted after the lock is released, so a directly connected receiver can read this channel
    // without blocking on its mutex.
    if (emitHigh)
        emit signal_alarm(AlarmHigh);
    if (emitLow)
        emit signal_alarm(AlarmLow);
}

RunChannel::AlarmState_t RunChannel::alarmState() const
{
    QMutexLocker locker(&mutex);
    return alarm;
}

// A raised alarm outranks warnings, and a high warning outranks a low one. During the alarm delay
// only the warning colours can show.
QColor RunChannel::getStateColor() const
{
    const AlarmState_t s = alarmState();
    if (s.alarmRaised) {
        if (s.highViolated)
            return AppColors::alarmHighColor;
        if (s.lowViolated)
            return AppColors::alarmLowColor;
    }
    if (s.warningHigh)
        return AppColors::warningHighColor;
    if (s.warningLow)
        return AppColors::warningLowColor;
    return AppColors::windowTextColor;
}

// ---- lock, removal and operands ------------------------------------------------

bool RunChannel::isLocked(bool showMessage) const
{
    // Both the global lock and the channel's manufacturerLock must be set for the channel to count
    // as locked.
    if (!accessControlManager.locked)
        return false;
    if (!manufacturerLock)
        return false;
    if (showMessage)
        showInfo((setup ? setup->key : QString()) + QLatin1Char('\n')
                     + QCoreApplication::translate("RunChannel", "This channel is locked"),
                 mainWindow);
    return true;
}

// Returns true when the channel must stay, because it is locked or the user declined, and false
// when removal may go ahead.
bool RunChannel::confirmRemoval()
{
    if (isLocked(true))
        return true;
    if (argumentCount() > 0) {
        QMessageBox box(
            QMessageBox::Question, QCoreApplication::translate("RunChannel", "Remove Channel"),
            (setup ? setup->key : QString()) + QLatin1Char('\n')
                + QCoreApplication::translate("RunChannel",
                                              "The channel is used as an argument.\nAre you sure you want to "
                                              "remove it and break the connection?"),
            QMessageBox::Yes | QMessageBox::No, mainWindow);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes)
            return true;
    }
    return false;
}

void RunChannel::addArgument(AbstractChannelArgument* argument)
{
    // Keeps each operand once, so removeArgument can stop at its first match.
    if (argument && !arguments.contains(argument))
        arguments.append(argument);
}

void RunChannel::removeArgument(AbstractChannelArgument* argument)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Entries whose operand was destroyed read as null; the first test keeps a null argument
        // from matching them.
        if (arguments[i] && arguments[i] == argument) {
            arguments.removeAt(i);
            return;
        }
    }
}

// Skips destroyed operands, which stay in the list as null pointers, so the result can be smaller
// than the list size.
int RunChannel::argumentCount() const
{
    int n = 0;
    for (const QPointer<AbstractChannelArgument>& a : arguments)
        if (a)
            ++n;
    return n;
}

void RunChannel::clearArguments()
{
    // Walks a copy, so the loop stays valid if detaching an operand changes the list.
    const QList<QPointer<AbstractChannelArgument>> list = arguments;
    for (const QPointer<AbstractChannelArgument>& a : list)
        if (a)
            a->clearChannel();
}

// Reattaches the operands still in the list, again from a copy; those already taken out by
// removeArgument are not restored.
void RunChannel::restoreArguments()
{
    const QList<QPointer<AbstractChannelArgument>> list = arguments;
    for (const QPointer<AbstractChannelArgument>& a : list)
        if (a)
            a->setChannel(this);
}
