#pragma once
// The registry of the built-in channels. It creates every built-in family once,
// owns those channels until process exit and finds any channel, built-in or
// user, by identifier, key or quantity. GUI thread only; the lists do not
// change after initChannels.

#include "channels/ChannelId.h"
#include "channels/UserChannelTable.h"
#include "channels/VehicleParameter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QTimer;
class RunChannel;

class Channels : public QObject
{
    Q_OBJECT
public:
    static constexpr int VehicleParameterCount = 23;

    Channels();
    ~Channels() override;

    // Creates every built-in channel, sized by the global device profile. Once.
    void initChannels();
    RunChannel* addChannelFamily(ChannelId id, const QString& keyPattern, const QString& namePattern, int count,
                                 Quantity quantity, quint32 flags);

    // Null for an index outside the family; an identifier that is no family of
    // the registry is a programming error and ends the process.
    RunChannel* getChannel(ChannelId id, int index) const;
    RunChannel* getChannelByKey(const QString& key) const;
    ChannelId getChannelIdByKey(const QString& key) const;
    // The none channel for an index outside 0..22; null before initChannels.
    RunChannel* getVehicleParameterChannel(int index) const;
    QList<RunChannel*> getVisibleChannels() const;
    QList<RunChannel*> getBuiltInChannelsOfQuantity(int quantity) const;
    QList<RunChannel*> getChannelsOfQuantity(int quantity) const;
    void resetRunChannels();

    const QList<VehicleParameter>& getVehicleParameters() const { return vehicleParameters; }
    bool isInitialized() const { return !families.isEmpty(); }

    // The operations of one kind of user channel table; empty until installed.
    static UserChannelTable_t& userChannelTable(UserChannelKind kind);

    // The alarm timer that new live channels connect to (of the registry that
    // ran initChannels last); null before.
    static QTimer* activeAlarmTimer();

    QTimer* alarmTimer = nullptr;
    RunChannel* noneChannel = nullptr;

private:
    void applyForcedSetupValues();
    void storeInitialValues();
    void indexKeys();

    QList<QList<RunChannel*>*> families;
    QList<RunChannel*>* vehicleParameterChannels = nullptr;
    QList<VehicleParameter> vehicleParameters;
    QHash<QString, RunChannel*> channelByKey;
    QHash<QString, ChannelId> idByKey;
};

// The process-wide registry (created by ChannelsModule::createObjects).
extern Channels& channels;
