#pragma once
// Where the vehicle database lives: one host for the HTTPS login data and the
// missing-entry form, the MySQL port on the same host, and the CA file the
// MySQL server's certificate must chain to (its name must be the host's).

#include <QString>

class VehicleDatabaseSettings
{
public:
    static QString hostKey() { return QStringLiteral("OnlineServices/vehicleDatabaseHost"); }
    static QString sqlPortKey() { return QStringLiteral("OnlineServices/vehicleDatabaseSqlPort"); }
    static QString caFileKey() { return QStringLiteral("OnlineServices/vehicleDatabaseCaFile"); }
    static constexpr int DefaultSqlPort = 3306;

    // A host name, optionally with ":port" for its HTTPS service; empty when unset.
    static QString host();
    // The host without the HTTPS port, for the MySQL connection.
    static QString sqlHostName();
    static int sqlPort();
    // The setting as it is; empty when unset.
    static QString caFile();
    // The setting, or the system's CA bundle when it is empty.
    static QString trustedCaFile();
    // "https://" + host + pathAndQuery; empty when no host is set.
    static QString httpsAddress(const QString& pathAndQuery);
};
