#pragma once
// A row bound to a value of type T: its editor writes only a T (no
// conversion on the way), and its backup is a T unless ParameterRowBackup
// says otherwise for that type.

#include "functions/TriggerSettings.h"
#include "tables/AbstractParameterRow.h"

#include <QMap>
#include <QString>
#include <memory>

class AbstractArgument;
class AbstractChannel;
class ChannelSetup;
class GamepadEvent;
class Trigger;

// What a row keeps of its value, and how it writes it back: a copy, assigned.
template<typename T> struct ParameterRowBackup
{
    using Stored = T;
    static Stored take(const T& value) { return value; }
    static void restore(T& target, const Stored& stored) { target = stored; }
};

template<typename T> class ParameterRow : public AbstractParameterRow
{
public:
    // Takes the backup now: build the row before the editor shows the value.
    ParameterRow(T* target, QObject* parent)
        : AbstractParameterRow(parent)
        , target(target)
        , backup(ParameterRowBackup<T>::take(*target))
    { }

    // The bound value, for editors that change a part of it.
    T& bound() const { return *target; }
    void write(const T& value) const { *target = value; }
    // A value of another type is a wrong pairing of editor and row.
    template<typename V> void write(const V&) const = delete;
    void restore() override { ParameterRowBackup<T>::restore(*target, backup); }

private:
    T* const target;
    const typename ParameterRowBackup<T>::Stored backup;
};

// Whole objects are kept as private copies and copied back into the bound one.
template<> struct ParameterRowBackup<ChannelSetup>
{
    using Stored = std::shared_ptr<const ChannelSetup>;
    static Stored take(const ChannelSetup& setup);
    static void restore(ChannelSetup& setup, const Stored& stored);
};

template<> struct ParameterRowBackup<AbstractArgument>
{
    using Stored = std::shared_ptr<const AbstractArgument>;
    static Stored take(const AbstractArgument& argument);
    static void restore(AbstractArgument& argument, const Stored& stored);
};

// The settings go back into the trigger's own operand and binding objects.
template<> struct ParameterRowBackup<Trigger>
{
    using Stored = TriggerSettings;
    static Stored take(const Trigger& trigger);
    static void restore(Trigger& trigger, const Stored& stored);
};

// Of a channel whose name is edited, the name (the key follows it).
template<> struct ParameterRowBackup<AbstractChannel>
{
    using Stored = QString;
    static Stored take(const AbstractChannel& channel);
    static void restore(AbstractChannel& channel, const Stored& stored);
};

// Enumeration labels in their text form, one "value=text" line each.
template<> struct ParameterRowBackup<QMap<qint32, QString>>
{
    using Stored = QString;
    static Stored take(const QMap<qint32, QString>& labels);
    static void restore(QMap<qint32, QString>& labels, const Stored& stored);
};

// A gamepad binding in its text form.
template<> struct ParameterRowBackup<GamepadEvent>
{
    using Stored = QString;
    static Stored take(const GamepadEvent& event);
    static void restore(GamepadEvent& event, const Stored& stored);
};
