#pragma once
// A live channel: the latest value and its time, filtered through a first-order
// low-pass, checked against the setup's warning and alarm limits. Producers
// may write from another thread; every read takes a snapshot under the mutex,
// and the warning/alarm flags are guarded by the same mutex.

#include "channels/AbstractChannel.h"
#include "channels/AbstractChannelArgument.h"
#include "lib/signal/VariableSamplingIIR.h"

#include <QColor>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <functional>

class QDialog;

enum AlarmType {
    AlarmLow = 0,
    AlarmHigh = 1
};

class RunChannel : public AbstractChannel
{
    Q_OBJECT
public:
    // A non-empty key pattern takes the shared setup of the live table for the
    // filled key; an empty one gives the channel a private setup.
    RunChannel(quint32 flags, const QString& keyPattern, int instance, const QString& namePattern, Quantity quantity);
    ~RunChannel() override;

    static qint32 nextUniqueNumericId();
    qint32 uniqueNumericId() const { return _uniqueNumericId; }

    // Built-in channels have no editor.
    virtual QDialog* editorDialog();
    // A definition table calls these: the channel entered the table (or an
    // edit was applied to it), and the channel left the table.
    virtual void addedToTable();
    virtual void removedFromTable();

    void setValue(double value, qint64 timestamp);
    void resetValue(qint64 timestamp);

    // NaN while the filter settles.
    void getTimestampedValue(double& value, qint64& timestamp) const;
    double getValue() const;
    qint64 getTimestamp() const;
    double getDisplayValue() const;
    QString getValueText() const;
    QString getValueTextWithUnit() const;
    QString getRangeMarkedValueText() const;
    QString getTimestampText() const;

    bool isAlarmGateOpen() const;
    QColor getStateColor() const;

    struct AlarmState_t
    {
        bool violationTiming = false;
        bool alarmRaised = false;
        bool highViolated = false;
        bool lowViolated = false;
        bool warningHigh = false;
        bool warningLow = false;
    };
    AlarmState_t alarmState() const;

    bool isLocked(bool showMessage) const;
    // True keeps the channel.
    bool confirmRemoval();

    void addArgument(AbstractChannelArgument* argument);
    // Drops the entry of an operand that let go of this channel.
    void removeArgument(AbstractChannelArgument* argument);
    int argumentCount() const;
    void clearArguments();
    void restoreArguments();

    bool manufacturerLock = false;

    // Wall clock in ms since the epoch used by the alarm delay; tests replace it.
    using Clock = std::function<qint64()>;
    static Clock setClock(Clock clock);

public slots:
    void slot_setData(double value);
    void slot_setData(double value, qint64 timestamp);

signals:
    void signal_newData(double data, qint64 timestamp);
    void signal_alarm(AlarmType type);

protected:
    // A run's copy of a definition list takes back the identifier its records were made under.
    void setUniqueNumericId(qint32 id) { _uniqueNumericId = id; }

private slots:
    void slot_setupChanged();
    void slot_checkWarningsAndAlarms();

private:
    double currentValueLocked() const;
    void storeUnfiltered(double value, qint64 timestamp);

    VariableSamplingIIR filterState;
    mutable QMutex mutex; // guards filterState, timestamp and alarm
    qint32 _uniqueNumericId = 0;
    QList<QPointer<AbstractChannelArgument>> arguments;
    qint64 timestamp = 0;
    AlarmState_t alarm;
    qint64 violationStart = 0;
};

Q_DECLARE_METATYPE(AlarmType)
