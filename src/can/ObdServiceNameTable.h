#pragma once
// The names of OBD modes and UDS services, and of the answers to them
// (negative response codes), as the traffic analyser prints them. Built on
// first lookup, read-only afterwards; not translated.

#include <QMap>
#include <QString>

class ObdServiceNameTable
{
public:
    // The text of the key, or defaultText when the table has none.
    static QString serviceName(int key, const QString& defaultText);
    static QString responseName(int key, const QString& defaultText);

    static const QMap<int, QString>& serviceNames();
    static const QMap<int, QString>& responseNames();
};
