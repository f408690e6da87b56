#pragma once
// What the definition tables share when they hand their channels to the
// channel registry and when they load a run's own copy of their list.

#include <QDomDocument>
#include <QList>
#include <QString>

class RunChannel;
class RunData;

namespace RunChannelLists {

// The channels of a table as the registry takes them, in the same order.
template<class T> QList<RunChannel*> asRunChannels(const QList<T*>& channels)
{
    QList<RunChannel*> result;
    result.reserve(channels.size());
    for (T* channel : channels)
        result.append(channel);
    return result;
}

// A run's own copy of a definition list: an analysis table filled from the
// stored text, without undo, never saved. An empty text (a run recorded without
// the list) gives an empty table, and so does a list past the table's cap
// (the user is told, naming the run's file); text that does not parse runs
// reportBroken and gives null.
template<class Table, class Report> Table* runCopyOf(const QString& text, const RunData* run, Report reportBroken)
{
    auto* table = new Table(true);
    if (text.trimmed().isEmpty() || table->refusesRunCopy(text, run))
        return table;
    table->loadFromXml(text, false);
    // Loading passes over text it cannot read, so only a table left empty parses
    // the text again, to tell a list without items from a broken one.
    QDomDocument document;
    if (table->rowCount() == 0 && table->rootElementOf(document, text).isNull()) {
        reportBroken();
        delete table;
        return nullptr;
    }
    return table;
}

} // namespace RunChannelLists
