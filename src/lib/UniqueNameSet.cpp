#include "lib/UniqueNameSet.h"

UniqueNameSet::UniqueNameSet(const QStringList& names)
    : names(names.cbegin(), names.cend())
{ }

UniqueNameSet::UniqueNameSet(const QSet<QString>& names)
    : names(names)
{ }

QString UniqueNameSet::take(const QString& name)
{
    if (!names.contains(name)) {
        names.insert(name);
        return name;
    }
    // The same split as makeUniqueName: a trailing number counts on from itself.
    const qsizetype blank = name.lastIndexOf(QLatin1Char(' '));
    bool ok = false;
    const int start = name.mid(blank + 1).toInt(&ok, 10);
    const QString base = ok ? name.left(blank) : name;
    const QPair<QString, qint64> key(base, ok ? start : 1);
    // Names are only ever added, so a number found taken stays taken.
    qint64 n = std::max(key.second, searchedUpTo.value(key, key.second));
    QString candidate;
    for (;; ++n) {
        candidate = base + QLatin1Char(' ') + QString::number(n);
        if (!names.contains(candidate))
            break;
    }
    searchedUpTo.insert(key, n + 1);
    names.insert(candidate);
    return candidate;
}
