#pragma once
// The 24 fields of a channel setup in their fixed order: XML key, translated
// title (the channel-setup table headers) and whether the analysis list hides
// the column. One global table, filled by init() after the translation is in.

#include <QList>
#include <QString>
#include <QStringList>

class ChannelSetupDescriptor
{
public:
    enum Field {
        Key = 0,
        GroupId,
        UnitType,
        Labels,
        Hide,
        DisplayName,
        UnitName,
        Decimals,
        Color,
        AutorangeMin,
        AutorangeMax,
        MinAutorangeSpan,
        RangeMin,
        RangeMax,
        WarningLow,
        WarningHigh,
        AlarmLow,
        AlarmHigh,
        AlarmDelay,
        AlarmGate,
        Filter,
        Sampling,
        TimeOffset,
        Comment,
        FieldCount
    };

    static void init();
    static bool isInitialized();
    static void setEntry(int index, const QString& key, const QString& title, bool analysisHidden);

    // Read access; the table fills itself on first use when init() was not run.
    static const QStringList& keys();
    static const QStringList& titles();
    static const QList<bool>& analysisHidden();

private:
    struct Table_t
    {
        QStringList keys;
        QStringList titles;
        QList<bool> analysisHidden;
    };
    static Table_t& table();
};
