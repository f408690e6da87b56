#pragma once
// Names taken so far, for callers that give many items unique names in a row
// (imports of thousands of signals, many of one name). Same results as
// makeUniqueName over the names taken so far, without counting up from the
// start again for every further copy of a name.

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

class UniqueNameSet
{
public:
    UniqueNameSet() = default;
    explicit UniqueNameSet(const QStringList& names);
    explicit UniqueNameSet(const QSet<QString>& names);

    bool contains(const QString& name) const { return names.contains(name); }
    void insert(const QString& name) { names.insert(name); }
    // The name itself when free, else "base n" with the first free n; taken from now on.
    QString take(const QString& name);

private:
    QSet<QString> names;
    // Per base and start number: no number below this one is free any more.
    QHash<QPair<QString, qint64>, qint64> searchedUpTo;
};
