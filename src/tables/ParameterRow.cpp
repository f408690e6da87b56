/*
 * Backs up and restores the bound values of table rows for the types where plain assignment does
 * not do the job. ParameterRow calls take once while it is being built and restore when an edit is
 * undone, so each pair must be symmetric: what restore reads has to be exactly what take produced.
 * Some types keep a whole copy, others just their name, their settings or a text.
 */
#include "tables/ParameterRow.h"

#include "channels/AbstractArgument.h"
#include "channels/AbstractChannel.h"
#include "channels/ChannelSetup.h"
#include "functions/Trigger.h"
#include "widgets/capture/GamepadEvent.h"

#include <QStringList>

ParameterRowBackup<ChannelSetup>::Stored ParameterRowBackup<ChannelSetup>::take(const ChannelSetup& setup)
{
    return std::make_shared<const ChannelSetup>(setup);
}

void ParameterRowBackup<ChannelSetup>::restore(ChannelSetup& setup, const Stored& stored)
{
    setup.copy(*stored);
}

ParameterRowBackup<AbstractArgument>::Stored
ParameterRowBackup<AbstractArgument>::take(const AbstractArgument& argument)
{
    // The shared_ptr owns this new object, so it lives as long as the row's backup does.
    std::shared_ptr<AbstractArgument> copy(AbstractArgument::create(nullptr));
    copy->assign(argument);
    return copy;
}

void ParameterRowBackup<AbstractArgument>::restore(AbstractArgument& argument, const Stored& stored)
{
    argument.assign(*stored);
}

ParameterRowBackup<Trigger>::Stored ParameterRowBackup<Trigger>::take(const Trigger& trigger)
{
    return trigger.settings;
}

void ParameterRowBackup<Trigger>::restore(Trigger& trigger, const Stored& stored)
{
    trigger.setSettings(stored);
}

ParameterRowBackup<AbstractChannel>::Stored ParameterRowBackup<AbstractChannel>::take(const AbstractChannel& channel)
{
    return channel.name();
}

void ParameterRowBackup<AbstractChannel>::restore(AbstractChannel& channel, const Stored& stored)
{
    channel.setName(stored);
}

ParameterRowBackup<QMap<qint32, QString>>::Stored
ParameterRowBackup<QMap<qint32, QString>>::take(const QMap<qint32, QString>& labels)
{
    QStringList lines;
    // QMap iterates in ascending key order, so {2: "b", 1: "a"} becomes "1=a", then "2=b". An
    // empty map gives an empty text.
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        lines << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    return lines.join(QLatin1Char('\n'));
}

void ParameterRowBackup<QMap<qint32, QString>>::restore(QMap<qint32, QString>& labels, const Stored& stored)
{
    labels = ChannelSetup::parseLabelsText(stored);
}

ParameterRowBackup<GamepadEvent>::Stored ParameterRowBackup<GamepadEvent>::take(const GamepadEvent& event)
{
    return event.toString();
}

void ParameterRowBackup<GamepadEvent>::restore(GamepadEvent& event, const Stored& stored)
{
    event.fromString(stored);
}
