/*
 * Runs a Python https server as a child process for tests, with freshly made certificates in a
 * temporary folder. start() builds the certificates, writes the rules, launches the script and
 * learns the port from its first output line. After that the two sides share files: rule changes
 * rewrite rules.json, and requests() reads requests.log.
 */
#include "HttpsTestServer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cstdio>

namespace TestCertificates {

// True only for a normal exit with code 0 within 60 seconds. Error output is merged into standard
// output so that the warning shows both.
bool run(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(' ') << process.readAll();
        return false;
    }
    return true;
}

// Self-signs a CA valid for two days and leaves name.key and name.pem in the folder. The key is
// unencrypted (-nodes), so openssl never stops to ask for a passphrase.
bool makeCa(const QString& openssl, const QString& folder, const QString& name)
{
    return run(openssl,
               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".pem",
                "-days", "2", "-subj", "/CN=" + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                "keyUsage=critical,keyCertSign,cRLSign"},
               folder);
}

bool makeServer(const QString& openssl, const QString& folder, const QString& name, const QString& ca,
                const QString& commonName, const QString& altNames)
{
    return writeFile(folder + "/" + name + ".ext",
                     "subjectAltName=" + altNames.toUtf8() + "\nbasicConstraints=CA:FALSE\n")
        && run(openssl,
               {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".csr", "-subj",
                "/CN=" + commonName},
               folder)
        && run(openssl,
               {"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key", "-CAcreateserial",
                "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext"},
               folder);
}

// Creates missing parent folders and replaces existing content. A failed mkpath surfaces as a
// failed open.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace TestCertificates

HttpsTestServer::~HttpsTestServer()
{
    stop();
}

// Returns an empty string on success, otherwise the reason; a "skip:" prefix marks missing tools
// rather than a failure.
QString HttpsTestServer::start()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (python.isEmpty() || openssl.isEmpty())
        return QStringLiteral("skip: python3 or openssl is missing (Debian python3, openssl): no local https server");
    if (!folder.isValid())
        return QStringLiteral("no temporary folder");
    const QString dir = folder.path();
    // Only testca signs the server certificate. A client trusting just otherca therefore finds no
    // valid chain.
    if (!TestCertificates::makeCa(openssl, dir, "testca") || !TestCertificates::makeCa(openssl, dir, "otherca")
        || !TestCertificates::makeServer(openssl, dir, "server", "testca"))
        return QStringLiteral("openssl failed");
    testCa = QSslCertificate::fromPath(dir + "/testca.pem");
    strangerCa = QSslCertificate::fromPath(dir + "/otherca.pem");
    // fromPath reports an unreadable file as an empty list, hence the count check.
    if (testCa.size() != 1 || strangerCa.size() != 1)
        return QStringLiteral("unreadable test CA");
    QDir().mkpath(site());
    if (!writeRules())
        return QStringLiteral("cannot write the rules");

    server.setProgram(python);
    server.setArguments({qEnvironmentVariable("VARNIX_SOURCE_DIR") + "/tests/online/https_test_server.py", site(),
                         dir + "/server.pem", dir + "/server.key", dir + "/requests.log", dir + "/rules.json"});
    // Forwards just the error output; standard output stays readable here, since the port arrives
    // on it.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start();
    if (!server.waitForStarted() || !server.waitForReadyRead(10000))
        return QStringLiteral("the https server did not start");
    // toInt gives 0 for text that is no number, so the next check covers that too.
    const int port = server.readLine().trimmed().toInt();
    if (port <= 0)
        return QStringLiteral("the https server gave no port");
    serverRoot = QStringLiteral("https://127.0.0.1:%1/").arg(port);
    return QString();
}

// Asks politely, then kills after five seconds. Does nothing when no process runs, so the
// destructor may follow an explicit stop().
void HttpsTestServer::stop()
{
    if (server.state() != QProcess::NotRunning) {
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished();
        }
    }
}

bool HttpsTestServer::writeSiteFile(const QString& relativePath, const QByteArray& bytes) const
{
    return TestCertificates::writeFile(site() + QLatin1Char('/') + relativePath, bytes);
}

// Status 503 with body "busy" is stored as {"body":"busy","status":503}. With status 0 the body is
// dropped, so a delay of 1.5 alone gives {"delay":1.5}. A second call for the same path replaces
// the whole rule instead of merging.
bool HttpsTestServer::setRule(const QString& path, int status, double delaySeconds, const QString& body)
{
    QJsonObject rule;
    if (status > 0) {
        rule.insert(QStringLiteral("status"), status);
        rule.insert(QStringLiteral("body"), body);
    }
    if (delaySeconds > 0)
        rule.insert(QStringLiteral("delay"), delaySeconds);
    for (auto& entry : rules)
        if (entry.first == path) {
            entry.second = QString::fromUtf8(QJsonDocument(rule).toJson(QJsonDocument::Compact));
            return writeRules();
        }
    rules.append({path, QString::fromUtf8(QJsonDocument(rule).toJson(QJsonDocument::Compact))});
    return writeRules();
}

bool HttpsTestServer::clearRules()
{
    rules.clear();
    return writeRules();
}

bool HttpsTestServer::writeRules() const
{
    QJsonObject all;
    // Each rule is kept as JSON text and parsed again here, so it nests as an object and not as a
    // quoted string.
    for (const auto& entry : rules)
        all.insert(entry.first, QJsonDocument::fromJson(entry.second.toUtf8()).object());
    // Written aside and renamed, so the server never reads half a file.
    const QString path = folder.path() + QStringLiteral("/rules.json");
    if (!TestCertificates::writeFile(path + QStringLiteral(".new"), QJsonDocument(all).toJson(QJsonDocument::Compact)))
        return false;
    // std::rename replaces an existing target on POSIX, whereas QFile::rename refuses to.
    return std::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                       QFile::encodeName(path).constData())
        == 0;
}

// Reads the log afresh on each call, one entry per non-empty line; a log that cannot be opened
// counts as no requests.
QStringList HttpsTestServer::requests() const
{
    QFile file(folder.path() + QStringLiteral("/requests.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
