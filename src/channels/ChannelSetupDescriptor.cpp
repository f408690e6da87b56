/*
 * Keeps one process-wide table that gives each channel setup field its key, translated title and
 * hidden flag, held as three parallel lists indexed by field number. The accessors fill the table
 * through init() when it is not yet sized, and init() stores every row through setEntry(). Titles
 * are translated at that moment and kept as finished text, so a translator installed later has no
 * effect until init() runs again.
 */
#include "channels/ChannelSetupDescriptor.h"

#include <QCoreApplication>

// A function-local static is built on the first call, so code running during static initialization
// elsewhere can use the table without depending on the order of translation units.
ChannelSetupDescriptor::Table_t& ChannelSetupDescriptor::table()
{
    static Table_t t;
    return t;
}

// Checking one list is enough because setEntry() sizes all three together. True means that the
// lists have their full length, which is already so after the first accepted setEntry() call.
bool ChannelSetupDescriptor::isInitialized()
{
    return table().keys.size() == FieldCount;
}

void ChannelSetupDescriptor::setEntry(int index, const QString& key, const QString& title, bool analysisHidden)
{
    // An index outside 0 to FieldCount - 1 is dropped without a message and leaves the table
    // unsized if it was empty.
    if (index < 0 || index >= FieldCount)
        return;
    Table_t& t = table();
    // The first accepted entry gives all the lists their full length, with empty strings and
    // false, so the indexed writes below are valid in any order of calls.
    if (t.keys.size() != FieldCount) {
        t.keys = QStringList(FieldCount);
        t.titles = QStringList(FieldCount);
        t.analysisHidden = QList<bool>(FieldCount, false);
    }
    t.keys[index] = key;
    t.titles[index] = title;
    t.analysisHidden[index] = analysisHidden;
}

void ChannelSetupDescriptor::init()
{
    struct Entry_t
    {
        const char* key;
        const char* title;
        bool hidden;
    };
    // Rows are matched to the Field enum by position alone: the ninth row, "color", has index 8,
    // which is Field::Color. A field inserted in the enum needs its row at the same place here.
    // QT_TRANSLATE_NOOP only marks the text for extraction and leaves the plain literal.
    static const Entry_t entries[FieldCount] = {
        {"key", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Key"), false},
        {"groupId", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Group ID"), false},
        {"unitType", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Quantity"), false},
        {"labels", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Labels"), false},
        {"hide", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Hide"), false},
        {"displayName", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Display name"), false},
        {"unit", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Unit"), false},
        {"decimals", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Decimals"), false},
        {"color", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Color"), true},
        {"autorangeMin", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Autorange min"), false},
        {"autorangeMax", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Autorange max"), false},
        {"minAutorangeSpan", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Auto min span"), false},
        {"rangeMin", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Range min"), false},
        {"rangeMax", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Range max"), false},
        {"warningLow", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Warning low"), false},
        {"warningHigh", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Warning high"), false},
        {"alarmLow", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Alarm low"), false},
        {"alarmHigh", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Alarm high"), false},
        {"alarmDelay", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Alarm delay [s]"), true},
        {"alarmGate", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Alarm/war. gate"), true},
        {"filter", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Filter [s]"), false},
        {"sampling", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Sampling"), true},
        {"timeOffset", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Time offset [s]"), false},
        {"comment", QT_TRANSLATE_NOOP("ChannelSetupDescriptor", "Comment"), false},
    };
    // The context passed to translate() must equal the one in the QT_TRANSLATE_NOOP marks, or the
    // lookup finds nothing and returns the source text. Running the loop again overwrites the
    // entries in place.
    for (int i = 0; i < FieldCount; ++i)
        setEntry(i, QString::fromLatin1(entries[i].key),
                 QCoreApplication::translate("ChannelSetupDescriptor", entries[i].title), entries[i].hidden);
}

const QStringList& ChannelSetupDescriptor::keys()
{
    if (!isInitialized())
        init();
    return table().keys;
}

const QStringList& ChannelSetupDescriptor::titles()
{
    if (!isInitialized())
        init();
    return table().titles;
}

const QList<bool>& ChannelSetupDescriptor::analysisHidden()
{
    if (!isInitialized())
        init();
    return table().analysisHidden;
}
