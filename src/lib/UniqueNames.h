#pragma once
// makeUniqueName (Tools.h) over a set, for callers that note many names
// (imports of thousands of channels); same results as the list form.

#include <QSet>
#include <QString>

QString makeUniqueName(const QSet<QString>& names, const QString& name);
