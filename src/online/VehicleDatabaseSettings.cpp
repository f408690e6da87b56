/*
 * Reads the vehicle database settings afresh on each call and derives the connection values from
 * them. An unset host empties both the SQL host name and the HTTPS address, while port and CA file
 * have fallbacks.
 */
#include "online/VehicleDatabaseSettings.h"

#include "app/MySettings.h"

#include <QUrl>

QString VehicleDatabaseSettings::host()
{
    if (!MySettings::hasInstance())
        return QString();
    return MySettings::instance().value(hostKey()).toString().trimmed();
}

QString VehicleDatabaseSettings::sqlHostName()
{
    const QString all = host();
    if (all.isEmpty())
        return QString();
    // With a scheme in front, QUrl takes the text as host and port: "db:8443" gives "db".
    return QUrl(QStringLiteral("https://") + all).host();
}

int VehicleDatabaseSettings::sqlPort()
{
    if (!MySettings::hasInstance())
        return DefaultSqlPort;
    bool ok = false;
    const int port = MySettings::instance().value(sqlPortKey(), DefaultSqlPort).toInt(&ok);
    // Text that is no number clears ok; 0, negative values and 65536 upwards also give the
    // default.
    return ok && port > 0 && port < 65536 ? port : DefaultSqlPort;
}

QString VehicleDatabaseSettings::caFile()
{
    if (!MySettings::hasInstance())
        return QString();
    return MySettings::instance().value(caFileKey()).toString().trimmed();
}

QString VehicleDatabaseSettings::trustedCaFile()
{
    const QString file = caFile();
    return file.isEmpty() ? QStringLiteral("/etc/ssl/certs/ca-certificates.crt") : file;
}

QString VehicleDatabaseSettings::httpsAddress(const QString& pathAndQuery)
{
    const QString all = host();
    return all.isEmpty() ? QString() : QStringLiteral("https://") + all + pathAndQuery;
}
