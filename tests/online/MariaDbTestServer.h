#pragma once
// A MariaDB server of the vehicle-database tests: made in a temporary folder,
// bound to 127.0.0.1 on a free port, with a test-made certificate for
// 127.0.0.1 and localhost, and loaded with three small vehicle databases and a
// reader that must use TLS.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class MariaDbTestServer
{
public:
    ~MariaDbTestServer();

    // Empty on success, else the reason, starting with "skip: " when a program
    // is missing.
    QString start();
    // Again, without TLS and with the reader allowed in plain text.
    QString restartWithoutTls();
    void stop();

    int port() const { return serverPort; }
    QString password() const { return readerPassword; }
    // The CA that signed the server's certificate, and one that did not.
    QString caFile() const { return folder.path() + QStringLiteral("/dbca.pem"); }
    QString otherCaFile() const { return folder.path() + QStringLiteral("/dbother.pem"); }
    // The certificate the server shows from now on: "dbserver" (the right one)
    // or "dbwrong" (for wrong.invalid, from the same CA).
    bool useCertificate(const QString& name);
    // The sessions the user has open on the server now; -1 when unknown.
    int sessionsOf(const QString& user) const;
    // The five lines of the login-data reply.
    QByteArray loginData(const QByteArray& lineEnd = "\n") const;
    // Runs SQL as root; false with the output logged. The output (tab-separated
    // rows without column names) goes to output when given.
    bool runSql(const QString& sql, QByteArray* output = nullptr) const;

private:
    QString launch(bool tls);

    QTemporaryDir folder;
    QProcess server;
    int serverPort = 0;
    QString readerPassword;
};
