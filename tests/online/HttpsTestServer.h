#pragma once
// The local HTTPS server of the download tests: tests/online/https_test_server.py
// on 127.0.0.1 with a certificate for 127.0.0.1 signed by a CA made at test time.
// Also makes the certificates other local servers use.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace TestCertificates {

// Runs a program in a folder; false (output logged) when it fails.
bool run(const QString& program, const QStringList& arguments, const QString& folder);
// "<name>.pem" and "<name>.key": a self-signed CA.
bool makeCa(const QString& openssl, const QString& folder, const QString& name);
// "<name>.pem" and "<name>.key": a certificate signed by the CA, for IP 127.0.0.1
// unless other subject alternative names are given ("DNS:a,IP:b").
bool makeServer(const QString& openssl, const QString& folder, const QString& name, const QString& ca,
                const QString& commonName = QStringLiteral("127.0.0.1"),
                const QString& altNames = QStringLiteral("IP:127.0.0.1"));
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace TestCertificates

class HttpsTestServer
{
public:
    HttpsTestServer() = default;
    ~HttpsTestServer();

    // Makes the certificates and starts the server. Empty on success, else the
    // reason, starting with "skip: " when python3 or openssl is missing.
    QString start();
    void stop();
    bool isRunning() const { return server.state() == QProcess::Running; }

    // "https://127.0.0.1:<port>/"
    QString root() const { return serverRoot; }
    // The folder served and the CA that signed the server's certificate.
    QString site() const { return folder.path() + QStringLiteral("/site"); }
    QString work() const { return folder.path(); }
    QList<QSslCertificate> ca() const { return testCa; }
    // A second CA that signed nothing the server shows.
    QList<QSslCertificate> otherCa() const { return strangerCa; }

    // A file below the served folder.
    bool writeSiteFile(const QString& relativePath, const QByteArray& bytes) const;
    // Answers for a path (without query): a status, a delay in seconds, a body;
    // status 0 keeps the file's status and body. clearRules() removes all.
    bool setRule(const QString& path, int status, double delaySeconds = 0, const QString& body = QString());
    bool clearRules();
    // The log lines: the path of each GET, "POST <path> <type> <body>" of each POST.
    QStringList requests() const;

private:
    bool writeRules() const;

    QTemporaryDir folder;
    QProcess server;
    QString serverRoot;
    QList<QSslCertificate> testCa;
    QList<QSslCertificate> strangerCa;
    QList<QPair<QString, QString>> rules; // path, JSON object
};
