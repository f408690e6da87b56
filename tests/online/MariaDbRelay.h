#pragma once
// tests/online/mariadb_relay.py in front of a test MariaDB server: counts the
// connections and keeps every byte the client sent, so a test can tell what
// went over the wire in the clear.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class MariaDbRelay
{
public:
    enum class Mode {
        Pass,     // unchanged both ways
        StripTls, // the server's greeting without the TLS capability
    };

    ~MariaDbRelay();
    // Empty on success, else the reason, starting with "skip: " without python3.
    QString start(int serverPort, Mode mode);
    void stop();

    int port() const { return relayPort; }
    int connections() const;
    QByteArray clientBytes() const;

private:
    QTemporaryDir folder;
    QProcess relay;
    int relayPort = 0;
};
