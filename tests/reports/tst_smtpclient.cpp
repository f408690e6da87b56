/*
 * Runs SmtpClient against a live SMTP server, a Python script started afresh for each data row,
 * and compares what the server stored with what was sent. initTestCase() finds an interpreter and
 * makes the certificate, key and attachment that the later tests share. A test then goes through
 * connect, log in and send in that order, waiting for the signal of one step before it starts the
 * next. The script tells its port on standard output and leaves its results as files in a
 * temporary directory, which is how a test sees the far side.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "reports/EmailAddress.h"
#include "reports/MimeAttachment.h"
#include "reports/MimeHtml.h"
#include "reports/MimeMessage.h"
#include "reports/SmtpClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Gives the first interpreter that can import aiosmtpd, or a null string if none can;
// initTestCase() stops on that.
QString smtpPython()
{
    // The Debian interpreter has the Debian packages, whatever python3 is first on PATH.
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
        // waitForFinished() is also false when the program cannot be started, so a missing
        // interpreter just moves on to the next candidate. The exit code means something only
        // after a normal exit, hence the check before it.
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    return QString();
}

// The server of smtp_test_server.py, stopped with the object.
struct SmtpTestServer
{
    QProcess process;
    // Handed to the script as its output directory; message() and authTried() read from it.
    QTemporaryDir out;
    // Stays 0 until the script has announced its port, so a value above 0 means the server can be
    // reached.
    int port = 0;

    // Returns true once the port is known. An empty cert starts the script without certificate
    // arguments; otherwise cert and key go together.
    bool start(const QString& python, const QString& mode, const QString& cert, const QString& key)
    {
        QStringList args{qEnvironmentVariable("VARNIX_SOURCE_DIR") + "/tests/reports/smtp_test_server.py", mode,
                         out.path()};
        if (!cert.isEmpty())
            args << cert << key;
        // Keeps standard output for the "PORT" line alone to be parsed from, while errors of the
        // script show up in the test's own output.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(python, args);
        if (!process.waitForStarted(10000))
            return false;
        // The 15 seconds apply to each wait, not to the whole start. The wait also ends with false
        // when the script exits early, so a crash is noticed without sitting out the time.
        while (process.waitForReadyRead(15000)) {
            // A line that has arrived only in part stays in the buffer until the next round. For
            // "PORT 40123", mid(5) skips the word and the blank and leaves 40123.
            while (process.canReadLine()) {
                const QByteArray line = process.readLine().trimmed();
                if (line.startsWith("PORT "))
                    port = line.mid(5).toInt();
            }
            if (port > 0)
                return true;
        }
        return false;
    }
    ~SmtpTestServer()
    {
        // Members are destroyed in reverse order, so the directory goes before the process object.
        // Killing and waiting here makes sure that the script no longer writes into the directory
        // when it is removed.
        process.kill();
        process.waitForFinished(5000);
    }
    // Messages are numbered from 1. A file that is absent or not yet complete JSON gives an empty
    // object, so callers can poll this until it is filled.
    QJsonObject message(int n) const
    {
        QFile file(out.filePath(QStringLiteral("message-%1.json").arg(n)));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    bool authTried() const { return QFile::exists(out.filePath(QStringLiteral("auth.log"))); }
};

// Unscoped, so that the values convert to the int column of the test table and compare with it
// directly.
enum Outcome {
    Sent,
    FailedConnecting,
    FailedLogin
};
} // namespace

class TestSmtpClient : public QObject
{
    Q_OBJECT

private:
    // Holds the certificate, the key and the attachment for all rows; deleted with the test
    // object.
    QTemporaryDir dir;
    QString python;
    QString cert;
    QString key;
    QString attachment;
    QByteArray attachmentHash;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The path of the server script is built from this variable. A skip in initTestCase()
        // skips the whole test class.
        if (qEnvironmentVariableIsEmpty("VARNIX_SOURCE_DIR"))
            QSKIP("VARNIX_SOURCE_DIR not set; run through ctest");
        python = smtpPython();
        if (python.isEmpty())
            VARNIX_MISSING_TOOL("python3-aiosmtpd missing; run scripts/install-deps.sh");
        cert = dir.filePath(QStringLiteral("cert.pem"));
        key = dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        // "-nodes" leaves the key without a passphrase, so nothing prompts for one. The client
        // connects to an IP address, which is checked against the subjectAltName, so the address
        // must stand there. Being self-signed, the certificate can be added to the client as its
        // own authority.
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "1",
                       "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            VARNIX_MISSING_TOOL("openssl cannot make a test certificate");
        // Random bytes over several read chunks, so chunked base64 must line up.
        attachment = dir.filePath(QStringLiteral("Varnix-report ü.pdf"));
        // 204817 bytes leave a remainder of 1 when divided by 3, so the base64 text has to end in
        // padding as well.
        QByteArray data(200 * 1024 + 17, '\0');
        for (char& c : data)
            c = char(QRandomGenerator::global()->bounded(256));
        QFile file(attachment);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        attachmentHash = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
    }

    void dialogue_data()
    {
        // connectionType is 0 for plain text, 1 for TLS from the start and 2 for STARTTLS.
        // errorCode is -1 in rows that expect no error; responseCode is the last server reply the
        // client should remember, 0 if there was none.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("connectionType");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<int>("responseCode");
        QTest::newRow("plain to loopback") << "plain" << 0 << false << "secret" << int(Sent) << -1 << 250;
        QTest::newRow("implicit TLS") << "tls" << 1 << true << "secret" << int(Sent) << -1 << 250;
        QTest::newRow("STARTTLS") << "starttls" << 2 << true << "secret" << int(Sent) << -1 << 250;
        // Plain text behind the "220" counts for nothing after the handshake: the
        // extensions and replies are those that came through TLS.
        QTest::newRow("STARTTLS with text injected before the handshake")
            << "starttlsinject" << 2 << true << "secret" << int(Sent) << -1 << 250;
        // The handshake fails before the server can greet, so no reply code exists.
        QTest::newRow("untrusted certificate")
            << "tls" << 1 << false << "secret" << int(FailedConnecting) << int(SmtpClient::SocketError) << 0;
        // Here the refusal is the client's own: the server's last reply was a good 250, but it
        // lacked the extension, and going on in plain text is not allowed.
        QTest::newRow("STARTTLS not offered")
            << "nostarttls" << 2 << true << "secret" << int(FailedConnecting) << int(SmtpClient::ClientError) << 250;
    }

    void dialogue()
    {
        QFETCH(QString, mode);
        QFETCH(int, connectionType);
        QFETCH(bool, trusted);
        QFETCH(QString, password);
        QFETCH(int, outcome);
        QFETCH(int, errorCode);
        QFETCH(int, responseCode);

        SmtpTestServer server;
        QVERIFY(server.out.isValid());
        // The two modes named here never reach a handshake, so the script gets no certificate for
        // them.
        const bool tls = mode != QLatin1String("plain") && mode != QLatin1String("nostarttls");
        QVERIFY(server.start(python, mode, tls ? cert : QString(), tls ? key : QString()));

        SmtpClient client(QStringLiteral("127.0.0.1"), server.port, connectionType);
        // Without this the self-signed certificate is unknown to the client, which is what the
        // untrusted row relies on.
        if (trusted)
            client.addCaCertificates(QSslCertificate::fromPath(cert));
        // The spies must exist before connectToHost(), or an early signal would be missed.
        QSignalSpy ready(&client, &SmtpClient::readyConnected);
        QSignalSpy loggedIn(&client, &SmtpClient::authenticated);
        QSignalSpy sent(&client, &SmtpClient::mailSent);
        QSignalSpy failed(&client, &SmtpClient::error);

        client.connectToHost();
        // Waiting for either signal ends the wait at once on an error, instead of running into the
        // timeout.
        QTRY_VERIFY_WITH_TIMEOUT(ready.size() + failed.size() > 0, 15000);
        if (outcome == FailedConnecting) {
            QCOMPARE(ready.size(), 0);
            QCOMPARE(failed.size(), 1);
            QCOMPARE(failed.first().first().value<SmtpClient::SmtpError>(), SmtpClient::SmtpError(errorCode));
            QCOMPARE(client.getResponseCode(), responseCode);
            QVERIFY(!client.getResponseText().isEmpty());
            // The password must not have left the client over a link that it refused.
            QVERIFY(!server.authTried());
            return;
        }
        QCOMPARE(failed.size(), 0);
        QCOMPARE(client.isEncrypted(), connectionType != 0);
        // The reply that made the link ready came whole through TLS.
        QVERIFY2(!client.getResponseText().contains(QStringLiteral("INJECTED")), qPrintable(client.getResponseText()));

        client.login(QStringLiteral("tester"), password);
        QTRY_VERIFY_WITH_TIMEOUT(loggedIn.size() + failed.size() > 0, 15000);
        if (outcome == FailedLogin) {
            QCOMPARE(loggedIn.size(), 0);
            QCOMPARE(failed.first().first().value<SmtpClient::SmtpError>(), SmtpClient::SmtpError(errorCode));
            QCOMPARE(client.getResponseCode(), responseCode);
            QVERIFY(!client.getResponseText().isEmpty());
            return;
        }
        QCOMPARE(failed.size(), 0);

        MimeMessage message;
        message.setSender(EmailAddress(QStringLiteral("tester@example.com")));
        message.addRecipient(EmailAddress(QStringLiteral("one@example.com")));
        message.addRecipient(EmailAddress(QStringLiteral("two@example.org"), QStringLiteral("Zwei Änderung")));
        // Non-ASCII and long enough for several encoded words; the line break must not reach the header.
        message.setSubject(QStringLiteral("Prüfbericht für Kunde Müller – Leistungsmessung ✓ 2026\r\nBcc: x@y.z"));
        // A line holding just "." ends the data in SMTP, so the sender must double leading dots
        // and the receiver must take them off again. Both kinds of line have to come back
        // unchanged.
        const QString html = QStringLiteral("<html><body><p>Grüße</p>\n.\n.leading dot</body></html>");
        message.addPart(std::make_unique<MimeHtml>(html));
        // Handed over unopened and by pointer; the variable stays alive through sendMail() and the
        // wait after it.
        QFile file(attachment);
        message.addPart(std::make_unique<MimeAttachment>(&file));
        client.sendMail(message);
        QTRY_VERIFY_WITH_TIMEOUT(sent.size() + failed.size() > 0, 30000);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(client.getResponseCode(), responseCode);
        client.quit();

        // The server's file may appear a little later than the client's mailSent signal, so it is
        // polled.
        QTRY_VERIFY_WITH_TIMEOUT(!server.message(1).isEmpty(), 5000);
        const QJsonObject received = server.message(1);
        QCOMPARE(received["envelope_from"].toString(), QString("tester@example.com"));
        QCOMPARE(received["envelope_to"].toArray().size(), 2);
        QCOMPARE(received["from"].toString(), QString("tester@example.com"));
        QCOMPARE(received["to"].toString(), QString("one@example.com, Zwei Änderung <two@example.org>"));
        // The line break is dropped without a blank in its place, so "2026" and "Bcc:" join and
        // the rest stays part of the subject rather than becoming a header.
        QCOMPARE(received["subject"].toString(),
                 QString("Prüfbericht für Kunde Müller – Leistungsmessung ✓ 2026Bcc: x@y.z"));
        QCOMPARE(received["html"].toString(), html);
        const QJsonArray attachments = received["attachments"].toArray();
        QCOMPARE(attachments.size(), 1);
        QCOMPARE(attachments.first()["name"].toString(), QString("Varnix-report ü.pdf"));
        // Equal hashes show that the whole attachment survived encoding and decoding, across all
        // chunk borders.
        QCOMPARE(attachments.first()["sha256"].toString().toLatin1(), attachmentHash);
    }

    // An address goes into MAIL FROM or RCPT TO: a line break would add a command
    // of its own, a "<" or ">" would end the path and append parameters.
    void unsafeAddressRefused_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("recipient");
        // The address as the error text must show it: CR and LF appear as the visible characters
        // \r and \n, everything else as given.
        QTest::addColumn<QString>("named");
        QTest::newRow("line break in a recipient") << "tester@example.com"
                                                   << "a@example.com\r\nRCPT TO:<b@example.com>"
                                                   << "a@example.com\\r\\nRCPT TO:<b@example.com>";
        QTest::newRow("\">\" in a recipient appends parameters")
            << "tester@example.com"
            << "a@example.com> NOTIFY=SUCCESS,FAILURE ORCPT=rfc822;x@example.com"
            << "a@example.com> NOTIFY=SUCCESS,FAILURE ORCPT=rfc822;x@example.com";
        QTest::newRow("\"<\" in a recipient") << "tester@example.com"
                                              << "<a@example.com"
                                              << "<a@example.com";
        QTest::newRow("\">\" in the sender") << "tester@example.com> BODY=8BITMIME"
                                             << "a@example.com"
                                             << "tester@example.com> BODY=8BITMIME";
    }

    // Connects and logs in without fault first, so that the error can only come from sendMail().
    // The first recipient is a good one: a single bad address must stop the whole message.
    void unsafeAddressRefused()
    {
        QFETCH(QString, sender);
        QFETCH(QString, recipient);
        QFETCH(QString, named);
        SmtpTestServer server;
        QVERIFY(server.start(python, QStringLiteral("plain"), QString(), QString()));
        SmtpClient client(QStringLiteral("127.0.0.1"), server.port, 0);
        QSignalSpy ready(&client, &SmtpClient::readyConnected);
        QSignalSpy loggedIn(&client, &SmtpClient::authenticated);
        QSignalSpy sent(&client, &SmtpClient::mailSent);
        QSignalSpy failed(&client, &SmtpClient::error);
        client.connectToHost();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 15000);
        client.login(QStringLiteral("tester"), QStringLiteral("secret"));
        QTRY_COMPARE_WITH_TIMEOUT(loggedIn.size(), 1, 15000);
        MimeMessage message;
        message.setSender(EmailAddress(sender));
        message.addRecipient(EmailAddress(QStringLiteral("first@example.com")));
        message.addRecipient(EmailAddress(recipient));
        message.addPart(std::make_unique<MimeHtml>(QStringLiteral("x")));
        // No event loop runs between this call and the check, so the error signal has to be
        // emitted within sendMail() itself.
        client.sendMail(message);
        // Refused before anything is sent, not answered by the server.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().value<SmtpClient::SmtpError>(), SmtpClient::ClientError);
        QVERIFY2(client.getResponseText().contains(named), qPrintable(client.getResponseText()));
        // Gives a message sent by mistake time to arrive; without the wait the two checks below
        // would pass before anything could happen.
        QTest::qWait(300);
        QCOMPARE(sent.size(), 0);
        QVERIFY(server.message(1).isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it.
VARNIX_TEST_MAIN(TestSmtpClient)
#include "tst_smtpclient.moc"
