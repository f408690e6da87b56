/*
 * Builds the built-in channels family by family, keeps them in a list indexed by ChannelId and
 * answers lookups by identifier, key and quantity. initChannels has to run first: it sizes that
 * list, creates the families, overrides some setup values, adds the vehicle parameters, then
 * builds the key index and stores start values. Lookups by key or quantity and the visible list
 * also ask the user channel tables, whose operations are reached through userChannelTable and
 * whose channels are not owned here.
 */
#include "channels/Channels.h"

#include "channels/ChannelSetup.h"
#include "channels/DeviceProfile.h"
#include "channels/RunChannel.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>
#include <array>
#include <limits>

namespace {

const UserChannelTable_t& userTable(UserChannelKind kind)
{
    return Channels::userChannelTable(kind);
}

// The QPointer turns null by itself when the registry that owns the timer is destroyed, so
// activeAlarmTimer() does not return a dangling pointer.
QPointer<QTimer>& activeTimer()
{
    static QPointer<QTimer> timer;
    return timer;
}

RunChannel* findInTable(UserChannelKind kind, const QString& key)
{
    return userTable(kind).channelByKey(key);
}

QList<RunChannel*> allOfTable(UserChannelKind kind)
{
    return userTable(kind).allChannels();
}

QList<RunChannel*> ofTypeInTable(UserChannelKind kind, int quantity)
{
    return userTable(kind).channelsOfType(quantity);
}

// Null entries are dropped, while a channel without a setup counts as visible.
void appendVisible(QList<RunChannel*>& out, const QList<RunChannel*>& in)
{
    for (RunChannel* c : in)
        if (c && !(c->setup && c->setup->hide))
            out.append(c);
}

QMap<qint32, QString> brakeControlModeLabels()
{
    return {{0, QStringLiteral("off")},
            {1, QStringLiteral("torque")},
            {2, QStringLiteral("torque joined")},
            {3, QStringLiteral("speed")},
            {4, QStringLiteral("acc")}};
}

QMap<qint32, QString> actuatorStateLabels()
{
    return {{0, QStringLiteral("initial")},
            {1, QStringLiteral("activating")},
            {2, QStringLiteral("activation timeout")},
            {3, QStringLiteral("active")},
            {4, QStringLiteral("deactivating")},
            {5, QStringLiteral("deactivation timeout")},
            {6, QStringLiteral("inactive")}};
}

} // namespace

Channels::Channels()
{
    // The position in this list is the index getVehicleParameterChannel takes: 0 is engineSpeed,
    // 22 is knockRetard. initChannels reads exactly VehicleParameterCount entries, so the list and
    // that constant must change together. The last number of an entry is cast to Quantity.
    vehicleParameters = {
        {QStringLiteral("engineSpeed"), QStringLiteral("VP Engine speed"), 11},
        {QStringLiteral("vehicleSpeed"), QStringLiteral("VP Vehicle speed"), 2},
        {QStringLiteral("MAF"), QStringLiteral("Mass air flow"), 23},
        {QStringLiteral("MAP"), QStringLiteral("Manifold air press."), 5},
        {QStringLiteral("BARO"), QStringLiteral("Barometric press."), 5},
        {QStringLiteral("IAT"), QStringLiteral("Intake air temp."), 9},
        {QStringLiteral("CLT"), QStringLiteral("Coolant temp."), 9},
        {QStringLiteral("PPS"), QStringLiteral("Gas pedal position"), 10},
        {QStringLiteral("TPS"), QStringLiteral("Throttle position"), 10},
        {QStringLiteral("AFR"), QStringLiteral("Air fuel ratio"), 19},
        {QStringLiteral("EGT"), QStringLiteral("Exhaust gas temp."), 9},
        {QStringLiteral("checkEngine"), QStringLiteral("Check engine"), 30},
        {QStringLiteral("injectorPW"), QStringLiteral("Injector pulse width"), 1},
        {QStringLiteral("injectorDC"), QStringLiteral("Injector duty cycle"), 10},
        {QStringLiteral("batteryVoltage"), QStringLiteral("Battery voltage"), 7},
        {QStringLiteral("fuelLevel"), QStringLiteral("Fuel level"), 10},
        {QStringLiteral("fuelPressure"), QStringLiteral("Fuel pressure"), 5},
        {QStringLiteral("fuelPressDelta"), QStringLiteral("Fuel delta pressure"), 5},
        {QStringLiteral("gear"), QStringLiteral("Gear"), 35},
        {QStringLiteral("ignAngle"), QStringLiteral("Ignition angle"), 6},
        {QStringLiteral("oilPressure"), QStringLiteral("Oil pressure"), 5},
        {QStringLiteral("oilTemperature"), QStringLiteral("Oil temperature"), 9},
        {QStringLiteral("knockRetard"), QStringLiteral("Knock retard"), 6},
    };
}

Channels::~Channels()
{
    // vehicleParameterChannels points to one of these lists and is therefore not deleted
    // separately. The alarm timer is a QObject child and goes with the base class.
    for (QList<RunChannel*>* list : std::as_const(families)) {
        if (!list)
            continue;
        qDeleteAll(*list);
        delete list;
    }
    families.clear();
}

UserChannelTable_t& Channels::userChannelTable(UserChannelKind kind)
{
    // A function-local static is built on first use, so operations can be installed before any
    // registry exists. The tables are shared by the whole process.
    static std::array<UserChannelTable_t, UserChannelKindCount> tables;
    return tables[size_t(kind)];
}

QTimer* Channels::activeAlarmTimer()
{
    return activeTimer().data();
}

void Channels::initChannels()
{
    // Callers hold the channels of the first call until process end: a second
    // set would replace the lists and leak (or, deleted, leave them dangling).
    if (isInitialized()) {
        qWarning() << "void Channels::initChannels()"
                   << "channels already created";
        return;
    }
    alarmTimer = new QTimer(this);
    alarmTimer->setInterval(500);
    // Published before the first channel is created, because new live channels connect to the
    // timer they find through activeAlarmTimer(). The timer is only configured here, not started.
    activeTimer() = alarmTimer;

    // A null slot means that no family is registered under that identifier. Once the list has
    // entries, isInitialized() reports true and a second call is turned away.
    families.resize(ChannelIdCount, nullptr);
    vehicleParameterChannels = new QList<RunChannel*>(VehicleParameterCount, nullptr);
    families[int(ChannelId::vehicleParameter)] = vehicleParameterChannels;

    // Channels are created in creationOrder(), but each list is stored at the position of its
    // identifier, so the two orders may differ.
    for (ChannelId id : ChannelIds::creationOrder()) {
        const ChannelFamily_t* f = ChannelIds::family(id);
        RunChannel* first
            = addChannelFamily(id, QString::fromLatin1(f->keyPattern), QString::fromLatin1(f->namePattern),
                               f->count(deviceProfile), Quantity(f->quantity), f->flags);
        // Kept as the fallback that getVehicleParameterChannel returns for an index out of range.
        if (id == ChannelId::none)
            noneChannel = first;
    }

    // Must follow the creation loop: getChannel ends the process when the family asked for is not
    // registered yet.
    applyForcedSetupValues();

    // Fills the null slots reserved above. Entry 0, for example, becomes the channel with the key
    // pattern "VP_engineSpeed".
    for (int i = 0; i < VehicleParameterCount; ++i) {
        const VehicleParameter& p = vehicleParameters.at(i);
        (*vehicleParameterChannels)[i]
            = new RunChannel(0, QStringLiteral("VP_") + p.key, i, p.displayName, Quantity(p.quantity));
    }

    // Runs after the vehicle parameters are in place, so that their keys are found too.
    indexKeys();
    storeInitialValues();
}

RunChannel* Channels::addChannelFamily(ChannelId id, const QString& keyPattern, const QString& namePattern, int count,
                                       Quantity quantity, quint32 flags)
{
    auto* list = new QList<RunChannel*>();
    // The number given to a channel starts at 1 while its list position starts at 0: with a count
    // of 3, getChannel(id, 0) returns number 1 and getChannel(id, 2) number 3. A count of 0
    // registers an empty list and returns null.
    for (int k = 1; k <= count; ++k)
        list->append(new RunChannel(flags, keyPattern, k, namePattern, quantity));

    const int i = int(id);
    if (i >= 0) {
        if (families.size() <= i)
            families.resize(i + 1, nullptr);
        if (QList<RunChannel*>* old = families[i]; old && old != list) {
            // The old instances stay alive: callers may still hold them.
            delete old;
        }
        families[i] = list;
        if (id == ChannelId::vehicleParameter)
            vehicleParameterChannels = list;
        // During initChannels the index is still empty and gets built once at the end. A family
        // added later rebuilds it here, which also drops the keys of channels it replaced.
        if (!channelByKey.isEmpty())
            indexKeys();
    }
    return list->isEmpty() ? nullptr : list->first();
}

// Overrides what the setups hold after creation, whatever values they came with. The fields are
// written directly, so no change signal is emitted from here.
void Channels::applyForcedSetupValues()
{
    // Null when the family has fewer channels than the index asks for. Family sizes depend on the
    // device profile, so each use below checks the result and skips absent channels.
    auto setupOf = [this](ChannelId id, int index) -> ChannelSetup* {
        RunChannel* c = getChannel(id, index);
        return c ? c->setup : nullptr;
    };
    if (ChannelSetup* s = setupOf(ChannelId::none, 0))
        s->hide = true;
    for (ChannelId id : {ChannelId::time, ChannelId::selectedTime, ChannelId::clockTime}) {
        if (ChannelSetup* s = setupOf(id, 0)) {
            s->filter = 0.0;
            s->filterFixed = true;
        }
    }
    for (ChannelSetup* s : {setupOf(ChannelId::throttleTarget, 0), setupOf(ChannelId::debugChannel, 0),
                            setupOf(ChannelId::debugChannel, 1), setupOf(ChannelId::activeSetup, 0)})
        if (s)
            s->sampling = 0;
    if (ChannelSetup* s = setupOf(ChannelId::brakeControlMode, 0))
        s->labels = brakeControlModeLabels();
    for (int i = 0; i < 4; ++i)
        if (ChannelSetup* s = setupOf(ChannelId::actuatorControllerState, i))
            s->labels = actuatorStateLabels();
}

void Channels::storeInitialValues()
{
    // One timestamp is taken for the whole batch, so all start values carry the same time.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const struct
    {
        ChannelId id;
        double value;
    } initial[] = {
        {ChannelId::voltage5MCU, 5.0}, {ChannelId::voltage5, 5.0},    {ChannelId::voltage12, 12.0},
        {ChannelId::voltage24, 24.0},  {ChannelId::engineSpeed, 0.0}, {ChannelId::engineRotationalAcceleration, 0.0},
        {ChannelId::enginePower, 0.0},
    };
    for (const auto& v : initial)
        if (RunChannel* c = getChannel(v.id, 0))
            c->setValue(v.value, now);
}

// Rebuilds both hashes from scratch. Families are walked in identifier order and the first channel
// with a key wins: if families 3 and 7 both hold a key, both hashes refer to family 3. Filling
// them together keeps channel and identifier in agreement.
void Channels::indexKeys()
{
    channelByKey.clear();
    idByKey.clear();
    for (int id = 0; id < families.size(); ++id) {
        const QList<RunChannel*>* list = families.at(id);
        if (!list)
            continue;
        for (RunChannel* c : *list) {
            if (!c || !c->setup)
                continue;
            const QString& key = c->setup->key;
            if (!channelByKey.contains(key)) {
                channelByKey.insert(key, c);
                idByKey.insert(key, ChannelId(id));
            }
        }
    }
}

RunChannel* Channels::getChannel(ChannelId id, int index) const
{
    const int i = int(id);
    // A null slot is as fatal as an identifier out of range; only a wrong index within a
    // registered family yields null.
    if (i < 0 || i >= families.size() || !families.at(i)) {
        qCritical().noquote() << "RunChannel* Channels::getChannel(ChannelId, int)"
                              << "Invalid channel ID" << i;
        qFatal(" ");
    }
    const QList<RunChannel*>* list = families.at(i);
    if (index < 0 || index >= list->size())
        return nullptr;
    return list->at(index);
}

RunChannel* Channels::getChannelByKey(const QString& key) const
{
    // Built-in channels take precedence over user channels with the same key. User tables are
    // asked afresh on each miss, in the order listed, because their channels are not part of the
    // hash.
    if (RunChannel* c = channelByKey.value(key, nullptr))
        return c;
    for (UserChannelKind kind :
         {UserChannelKind::Functions, UserChannelKind::InputChannels, UserChannelKind::CanInputs,
          UserChannelKind::SerialDevices, UserChannelKind::ModbusInterfaces, UserChannelKind::UdsChannels})
        if (RunChannel* c = findInTable(kind, key))
            return c;
    return nullptr;
}

ChannelId Channels::getChannelIdByKey(const QString& key) const
{
    // Unknown keys and keys found only in user tables give ChannelId::none as well, so this result
    // alone does not prove that the key belongs to the none channel.
    return idByKey.value(key, ChannelId::none);
}

RunChannel* Channels::getVehicleParameterChannel(int index) const
{
    if (!vehicleParameterChannels || families.isEmpty())
        return nullptr;
    if (index < 0 || index >= vehicleParameterChannels->size())
        return noneChannel;
    return vehicleParameterChannels->at(index);
}

// The result is ordered by source: built-in families by identifier, then functions, CAN inputs,
// input channels, serial, Modbus and UDS channels.
QList<RunChannel*> Channels::getVisibleChannels() const
{
    QList<RunChannel*> out;
    for (const QList<RunChannel*>* list : families)
        if (list)
            appendVisible(out, *list);
    appendVisible(out, allOfTable(UserChannelKind::Functions));
    appendVisible(out, allOfTable(UserChannelKind::CanInputs));
    appendVisible(out, allOfTable(UserChannelKind::InputChannels));
    // Serial and Modbus values are offered even when hidden.
    for (UserChannelKind kind : {UserChannelKind::SerialDevices, UserChannelKind::ModbusInterfaces})
        for (RunChannel* c : allOfTable(kind))
            if (c)
                out.append(c);
    appendVisible(out, allOfTable(UserChannelKind::UdsChannels));
    return out;
}

QList<RunChannel*> Channels::getBuiltInChannelsOfQuantity(int quantity) const
{
    QList<RunChannel*> out;
    for (const QList<RunChannel*>* list : families) {
        if (!list)
            continue;
        // A negative quantity selects each non-null channel, even one without a setup. Otherwise
        // the setup's current unitType decides, so a channel without a setup is left out.
        for (RunChannel* c : *list)
            if (c && (quantity < 0 || (c->setup && int(c->setup->unitType) == quantity)))
                out.append(c);
    }
    return out;
}

QList<RunChannel*> Channels::getChannelsOfQuantity(int quantity) const
{
    QList<RunChannel*> out = getBuiltInChannelsOfQuantity(quantity);
    // The quantity is handed on unchanged, so how a negative value is treated for user channels is
    // up to each table's own operation.
    for (UserChannelKind kind :
         {UserChannelKind::CanInputs, UserChannelKind::Functions, UserChannelKind::InputChannels,
          UserChannelKind::SerialDevices, UserChannelKind::ModbusInterfaces, UserChannelKind::UdsChannels})
        out += ofTypeInTable(kind, quantity);
    return out;
}

// Needs initChannels to have run, since getChannel ends the process for an unregistered family.
// Times and maxima become NaN, meaning no value, whereas the knock counts and the correction
// factor restart at 0.
void Channels::resetRunChannels()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (ChannelId id :
         {ChannelId::time, ChannelId::selectedTime, ChannelId::dynoSpeedMax, ChannelId::dynoOnWheelsPowerMax})
        if (RunChannel* c = getChannel(id, 0))
            c->slot_setData(nan, now);
    for (int i = 0; i < 2; ++i)
        if (RunChannel* c = getChannel(ChannelId::audioKnockCount, i))
            c->setValue(0.0, now);
    if (RunChannel* c = getChannel(ChannelId::ambientCorrectionFactor, 0))
        c->setValue(0.0, now);
}
