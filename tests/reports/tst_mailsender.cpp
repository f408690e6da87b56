#include "HostileSmtpServer.h"
#include "MailTestServer.h"
#include "PopplerTools.h"
#include "ReportTestSource.h"
#include "RunFileFixture.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "app/binding/FilePasswordStore.h"
#include "lib/MessageCapture.h"
#include "reports/OnlineServices.h"
#include "reports/PrintDialog.h"
#include "runs/RunData.h"
#include "widgets/buttons/LineEditWithHistory.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <memory>

namespace {
QByteArray mailFileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// The status line of the visible progress window; empty without one.
QString statusText(const QWidget& page)
{
    for (QDialog* window : page.findChildren<QDialog*>())
        if (window->windowTitle() == QLatin1String("Sending Email") && window->isVisible())
            if (auto* label = window->findChild<QLabel*>())
                return label->text();
    return QString();
}

QStringList capturedTexts(const MessageCapture& capture)
{
    QStringList texts;
    for (const MessageCapture::Message_t& m : capture.messages())
        texts << m.text;
    return texts;
}

// The first character of `text`, a line break aside, that breaks, hides or
// reorders text (controls, format characters, line and paragraph separators,
// surrogates, private-use and unassigned code points), as "U+XXXX"; empty without one.
QString firstHiddenCharacter(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        switch (QChar::category(c)) {
        case QChar::Other_Control:
            if (c == U'\n')
                break;
            [[fallthrough]];
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
            return QStringLiteral("U+%1").arg(
                QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        default:
            break;
        }
    }
    return QString();
}

// A two-line reply whose first line holds `c` in UTF-8 between "a" and a false
// server line, and how the box shows that first line.
QByteArray lineWith(char32_t c)
{
    const auto units = QChar::fromUcs4(c);
    return "550-a" + QStringView(units).toUtf8() + "Server: 10.9.9.9:25\r\n550 c\r\n";
}
QString shownWith(char32_t c)
{
    const int width = c < 0x100 ? 2 : c < 0x10000 ? 4 : 8;
    const QLatin1String prefix(width == 2 ? "\\x" : width == 4 ? "\\u" : "\\U");
    return QStringLiteral("550-a") + prefix
        + QString::number(uint(c), 16).toUpper().rightJustified(width, QLatin1Char('0'))
        + QStringLiteral("Server: 10.9.9.9:25");
}
} // namespace

class TestMailSender : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir dir;
    QString cert;
    QString key;
    RunData* run = nullptr;

    static void configure(OnlineServices& page, const QString& server, int port, int security,
                          const QString& password = QStringLiteral("secret"))
    {
        page.findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_serverName"))->setText(server);
        page.findChild<QSpinBox*>(QStringLiteral("spinBox_mail_port"))->setValue(port);
        page.findChild<QComboBox*>(QStringLiteral("comboBox_mail_security"))->setCurrentIndex(security);
        page.findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_userName"))->setText(QStringLiteral("tester"));
        page.findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_password"))->setText(password);
    }
    void trust(OnlineServices& page) const { page.addCaCertificates(QSslCertificate::fromPath(cert)); }

    // The hostile server for the security choice ("plain", "tls" or "starttls"), and the page set up for it.
    bool startHostile(HostileSmtpServer& server, OnlineServices& page, const QString& security, const QString& command,
                      int lines, int length) const
    {
        const bool tls = security != QLatin1String("plain");
        if (!server.start(security, command, lines, length, tls ? cert : QString(), tls ? key : QString()))
            return false;
        const int index = security == QLatin1String("tls") ? 1 : security == QLatin1String("starttls") ? 2 : 0;
        configure(page, QStringLiteral("127.0.0.1"), server.port(), index);
        trust(page);
        return true;
    }

    static bool waitForOutcome(OnlineServices& page, const MessageCapture& capture, int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired() && (page.stage() != 0 || capture.count() == 0))
            QTest::qWait(20);
        return page.stage() == 0 && capture.count() > 0;
    }

    struct Sending_t
    {
        bool ended = false;
        qint64 ms = 0;
        qint64 growthKb = -1; // -1: the kernel does not tell
        QString summary() const
        {
            return QStringLiteral("%1 after %2 ms; peak memory grew by %3 MB")
                .arg(ended ? QStringLiteral("box") : QStringLiteral("no box"))
                .arg(ms)
                .arg(growthKb / 1024);
        }
        bool memoryBounded() const
        {
#if defined(__SANITIZE_ADDRESS__)
            // The sanitizer keeps freed blocks resident for a while (its quarantine):
            // the peak counts what was ever allocated, not what was alive.
            return true;
#else
            return growthKb < 200 * 1024;
#endif
        }
    };

    // Sends a message and waits for its box as long as a step may take, measuring the time and the peak memory.
    static Sending_t sendUntilBox(OnlineServices& page, const MessageCapture& capture)
    {
        Sending_t sending;
        const TestUtil::PeakMemory memory;
        QElapsedTimer clock;
        clock.start();
        page.sendEmail(QStringLiteral("a@example.com"), QStringLiteral("s"), QStringLiteral("b"), QString());
        // Only ends a hang: the slowest of these sends, server included, takes 1.1 s alone on two cores.
        sending.ended = waitForOutcome(page, capture, int(TestUtil::hangBoundMs(25000)));
        sending.ms = clock.elapsed();
        sending.growthKb = memory.growthKb();
        return sending;
    }

    // The lines of the one box of a message to a plain server that answers
    // `command` with `reply` as it is, and whether it is an error box; empty when
    // there is no one box. Each stage ends after `stageMs` when given; the server's
    // own lines end with `dialogueEnd`.
    static QStringList outcomeOfReply(HostileSmtpServer& server, const QString& command, const QByteArray& reply,
                                      bool* error, int stageMs = 0, const QByteArray& dialogueEnd = "\r\n")
    {
        server.setDialogueLineEnd(dialogueEnd);
        if (!server.start(QStringLiteral("plain"), command, reply))
            return {};
        OnlineServices page;
        configure(page, QStringLiteral("127.0.0.1"), server.port(), 0);
        if (stageMs > 0)
            page.setStageTimeouts(stageMs, stageMs, stageMs);
        MessageCapture capture;
        page.sendEmail(QStringLiteral("a@example.com"), QStringLiteral("s"), QStringLiteral("b"), QString());
        // The stages the test lets run out, and beyond them only a hang guard (the
        // slowest reply's box comes within 0.9 s alone on two cores).
        if (!waitForOutcome(page, capture, int(TestUtil::hangBoundMs(20000) + stageMs)) || capture.count() != 1)
            return {};
        *error = capture.errorCount() == 1;
        return capture.lastText().split(QLatin1Char('\n'));
    }
    // The lines of the one error box, as above; empty when there is no such box.
    static QStringList boxForReply(HostileSmtpServer& server, const QString& command, const QByteArray& reply,
                                   int stageMs = 0)
    {
        bool error = false;
        const QStringList box = outcomeOfReply(server, command, reply, &error, stageMs);
        return error ? box : QStringList();
    }
    static QStringList boxStart(const QString& error, const HostileSmtpServer& server)
    {
        return {error, QStringLiteral("Server: 127.0.0.1:%1").arg(server.port()), QStringLiteral("Code: 550")};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        home = std::make_unique<TestUtil::TemporaryHome>();
        MySettings::instance().setPasswordStore(new FilePasswordStore(MySettings::instance().settingsDir.path()));
        if (qEnvironmentVariableIsEmpty("VARNIX_SOURCE_DIR"))
            QSKIP("VARNIX_SOURCE_DIR not set; run through ctest");
        if (MailTestServer::python().isEmpty())
            VARNIX_MISSING_TOOL("python3-aiosmtpd missing; run scripts/install-deps.sh");
        if (!MailTestServer::makeCertificate(dir.path(), &cert, &key))
            VARNIX_MISSING_TOOL("openssl cannot make a test certificate");
        const QString path = dir.filePath(QStringLiteral("customer.h5"));
        {
            RunFileFixture f(path);
            f.writeMinimalRun();
            f.writeText("/runInfo", "name", "Power run");
            f.writeText("/projectInfo", "customerName", "Müller & Söhne");
            f.writeText("/projectInfo", "customerEmail", "kunde@example.com");
            f.close();
        }
        run = new RunData(path, this);
        QVERIFY(!run->openFile() && !run->loadRunInfo() && !run->loadProjectInfo());
    }

    void cleanupTestCase()
    {
        MySettings::destroyInstance();
        home.reset();
    }

    void reportFromPreviewOverStartTls()
    {
        VARNIX_REQUIRE_POPPLER();
        MailTestServer server;
        QVERIFY(server.start(QStringLiteral("starttls"), cert, key));
        // The report PDF's private folder is found below a temporary folder of the test's own.
        QTemporaryDir temp;
        const QByteArray previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        const auto restoreTemp = qScopeGuard([&] { qputenv("TMPDIR", previousTemp); });

        ReportTestSource source;
        source.addRun(run);
        OnlineServices page;
        configure(page, QStringLiteral("127.0.0.1"), server.port(), 2);
        trust(page);
        page.setReportSource(&source);
        page.findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_title"))
            ->setText(OnlineServices::defaultTitleTemplate());

        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        PrintDialog dialog(&printer);
        dialog.setReportSource(&source);
        dialog.appendHtml(QStringLiteral("<h1>Mailed report</h1><p>Wheel power 98.7 kW</p>"));
        dialog.flushHtml();
        auto* field = dialog.findChild<LineEditWithHistory*>(QStringLiteral("customerEmailHistory"));
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("emailCustomerButton"));
        QVERIFY(field && button);
        QCOMPARE(field->text(), QString("kunde@example.com"));
        QVERIFY(button->isEnabled());

        MessageCapture capture;
        QStringList stages;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            const QString text = statusText(page);
            if (!text.isEmpty() && (stages.isEmpty() || stages.last() != text))
                stages << text;
        });
        watch.start(1);
        button->click();
        QStringList pdfs;
        QDirIterator it(temp.path(), {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            pdfs << it.next();
        QCOMPARE(pdfs.size(), 1);
        const QString pdf = pdfs.first();
        QCOMPARE(QFileInfo(pdf).fileName(), QString("Varnix-report-%1.pdf").arg(run->getExportFileName()));
        const QByteArray hash = mailFileHash(pdf);
        QVERIFY(PopplerTools::text(pdf).contains(QStringLiteral("Wheel power 98.7 kW")));

        QVERIFY(waitForOutcome(page, capture));
        watch.stop();
        QCOMPARE(capturedTexts(capture), QStringList{"Email successfully sent"});
        QVERIFY2(stages.startsWith("Connecting..."), qPrintable(stages.join('|')));
        QVERIFY2(stages.contains("Authenticating...") || stages.contains("Sending..."), qPrintable(stages.join('|')));
        // The sender removed the private folder with the customer's report.
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!QFileInfo::exists(QFileInfo(pdf).absolutePath()));
        QCOMPARE(field->history(), QStringList{"kunde@example.com"});

        QTRY_VERIFY_WITH_TIMEOUT(!server.message(1).isEmpty(), int(TestUtil::hangBoundMs(10000)));
        const QJsonObject received = server.message(1);
        QCOMPARE(received["from"].toString(), QString("tester"));
        QCOMPARE(received["to"].toString(), QString("kunde@example.com"));
        QCOMPARE(received["subject"].toString(), QString("YourCompany - test report for Müller & Söhne"));
        QVERIFY2(received["html"].toString().contains(QStringLiteral("Dear Müller &amp; Söhne,")),
                 qPrintable(received["html"].toString().left(600)));
        const QJsonArray attachments = received["attachments"].toArray();
        QCOMPARE(attachments.size(), 1);
        QCOMPARE(attachments.first()["name"].toString(), QFileInfo(pdf).fileName());
        QCOMPARE(attachments.first()["sha256"].toString().toLatin1(), hash);
    }

    void fileByEmailOverTls()
    {
        MailTestServer server;
        QVERIFY(server.start(QStringLiteral("tls"), cert, key));
        const QString file = dir.filePath(QStringLiteral("run 1.h5"));
        QVERIFY(QFile::copy(run->getFileName(), file));
        OnlineServices page;
        configure(page, QStringLiteral("127.0.0.1"), server.port(), 1);
        trust(page);
        page.findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_yourEmail"))->setText("other@example.com");
        MessageCapture capture;
        page.sendFileByEmail(QStringLiteral(" a@example.com,, b@example.org ,"), file,
                             QStringLiteral("Comment <as is>"));
        QVERIFY(waitForOutcome(page, capture));
        QCOMPARE(capturedTexts(capture), QStringList{"Email successfully sent"});
        QTRY_VERIFY_WITH_TIMEOUT(!server.message(1).isEmpty(), int(TestUtil::hangBoundMs(10000)));
        const QJsonObject received = server.message(1);
        QCOMPARE(received["envelope_from"].toString(), QString("tester"));
        QCOMPARE(received["envelope_to"].toArray().toVariantList(), QVariantList({"a@example.com", "b@example.org"}));
        QCOMPARE(received["subject"].toString(), QString("run 1.h5"));
        QCOMPARE(received["html"].toString(), QString("Comment <as is>"));
        const QJsonArray attachments = received["attachments"].toArray();
        QCOMPARE(attachments.size(), 1);
        QCOMPARE(attachments.first()["sha256"].toString().toLatin1(), mailFileHash(file));
        // A run file is the user's: it stays.
        QVERIFY(QFile::exists(file));
    }

    void serverRefusals_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("security");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("authTried");
        // %1: the server as configured.
        QTest::newRow("refused login") << "plain" << 0 << "wrong" << false
                                       << "Mail authentication error\nServer: %1\nCode: 535\n"
                                       << true;
        QTest::newRow("STARTTLS not offered")
            << "nostarttls" << 2 << "secret" << true << "Mail client error\nServer: %1\nCode: 250\n"
            << false;
        QTest::newRow("untrusted certificate")
            << "tls" << 1 << "secret" << false << "Mail socket error\nServer: %1" << false;
    }

    void serverRefusals()
    {
        QFETCH(QString, mode);
        QFETCH(int, security);
        QFETCH(QString, password);
        QFETCH(bool, trusted);
        QFETCH(QString, start);
        QFETCH(bool, authTried);
        MailTestServer server;
        const bool tls = mode == QLatin1String("tls");
        QVERIFY(server.start(mode, tls ? cert : QString(), tls ? key : QString()));
        start = start.arg(QStringLiteral("127.0.0.1:%1").arg(server.port()));
        OnlineServices page;
        configure(page, QStringLiteral("127.0.0.1"), server.port(), security, password);
        if (trusted)
            trust(page);
        MessageCapture capture;
        page.sendEmail(QStringLiteral("a@example.com"), QStringLiteral("s"), QStringLiteral("b"), QString());
        QVERIFY(waitForOutcome(page, capture));
        QCOMPARE(capture.count(), 1);
        QCOMPARE(capture.errorCount(), 1);
        const QString text = capture.lastText();
        // Codes 2 to 5 add the server's code and text.
        QVERIFY2(text.startsWith(start) && (!start.endsWith('\n') || text.size() > start.size()), qPrintable(text));
        QCOMPARE(server.authTried(), authTried);
        QVERIFY(server.message(1).isEmpty());
        QVERIFY(!page.findChild<QDialog*>() || !page.findChild<QDialog*>()->isVisible());
    }

    // Each time-out box names the server as configured (an IPv6 address in brackets, before the port).
    void timeouts_data()
    {
        QTest::addColumn<int>("answers");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("no greeting") << int(BareSmtpListener::Silent) << "127.0.0.1"
                                     << "Connecting..."
                                     << "Mail server connection timeout\nServer: 127.0.0.1:%1";
        QTest::newRow("no greeting over IPv6") << int(BareSmtpListener::Silent) << "::1"
                                               << "Connecting..."
                                               << "Mail server connection timeout\nServer: [::1]:%1";
        QTest::newRow("no answer to the log-in") << int(BareSmtpListener::UntilEhlo) << "localhost"
                                                 << "Authenticating..."
                                                 << "Mail server authentication timeout\nServer: localhost:%1";
        QTest::newRow("no answer to the message") << int(BareSmtpListener::UntilLogin) << "127.0.0.1"
                                                  << "Sending..."
                                                  << "Mail sending timeout\nServer: 127.0.0.1:%1";
    }

    void timeouts()
    {
        QFETCH(int, answers);
        QFETCH(QString, host);
        QFETCH(QString, status);
        QFETCH(QString, error);
        const QHostAddress address(host == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : host);
        BareSmtpListener listener(address, BareSmtpListener::Answers(answers));
        if (!listener.isListening() && address.protocol() == QAbstractSocket::IPv6Protocol)
            QSKIP("no IPv6 loopback on this machine");
        QVERIFY(listener.isListening());
        OnlineServices page;
        configure(page, host, listener.port(), 0);
        // The stage the server leaves unanswered runs out; those before it only
        // end a hang, so that a busy machine does not end them first.
        const int hang = int(TestUtil::hangBoundMs(20000));
        const int silent = status == QLatin1String("Connecting...") ? 1
            : status == QLatin1String("Authenticating...")          ? 2
                                                                    : 3;
        page.setStageTimeouts(silent == 1 ? 1500 : hang, silent == 2 ? 1500 : hang, silent == 3 ? 1500 : hang);
        MessageCapture capture;
        page.sendEmail(QStringLiteral("a@example.com"), QStringLiteral("s"), QStringLiteral("b"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(statusText(page), status, hang);
        // The page's fields may change while a message is on its way: the box names where it went.
        page.findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_serverName"))->setText("other.example.com");
        page.findChild<QSpinBox*>(QStringLiteral("spinBox_mail_port"))->setValue(2525);
        QVERIFY(waitForOutcome(page, capture, int(TestUtil::hangBoundMs(10000))));
        QCOMPARE(capturedTexts(capture), QStringList{error.arg(listener.port())});
    }

    // A server that sends what is no reply (lines without end, a line without end,
    // a line or a reply past the caps) ends the session at once: one box names the
    // server, the connection is closed and the memory stays small.
    void hostileReplyEndsSession_data()
    {
        QTest::addColumn<QString>("security");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("lineEnd");
        const QByteArray crlf("\r\n");
        for (const char* security : {"plain", "starttls", "tls"}) {
            QTest::addRow("%s: endless 250- lines to EHLO", security) << security << "EHLO" << 0 << 100 << crlf;
            QTest::addRow("%s: an endless line to EHLO", security) << security << "EHLO" << 0 << 0 << crlf;
        }
        QTest::newRow("plain: endless 550- lines to MAIL FROM") << "plain"
                                                                << "MAIL" << 0 << 100 << crlf;
        // Lines a bare LF ends are lines past the count; lines a bare CR ends are one line without end.
        QTest::newRow("plain: endless 550- lines ended by LF to RCPT TO") << "plain"
                                                                          << "RCPT" << 0 << 100 << QByteArray("\n");
        QTest::newRow("plain: endless 250- lines ended by CR to EHLO") << "plain"
                                                                       << "EHLO" << 0 << 100 << QByteArray("\r");
        QTest::newRow("plain: a line one byte too long")
            << "plain"
            << "EHLO" << 1 << int(SmtpClient::maxReplyLineBytes) + 1 << crlf;
        QTest::newRow("plain: one line too many") << "plain"
                                                  << "EHLO" << int(SmtpClient::maxReplyLines) + 1 << 64 << crlf;
    }

    void hostileReplyEndsSession()
    {
        QFETCH(QString, security);
        QFETCH(QString, command);
        QFETCH(int, lines);
        QFETCH(int, length);
        QFETCH(QByteArray, lineEnd);
        HostileSmtpServer server;
        server.setLineEnd(lineEnd);
        OnlineServices page;
        QVERIFY(startHostile(server, page, security, command, lines, length));
        MessageCapture capture;
        const Sending_t sending = sendUntilBox(page, capture);
        QVERIFY2(sending.ended, qPrintable(sending.summary()));
        QVERIFY2(sending.memoryBounded(), qPrintable(sending.summary()));
        QCOMPARE(capture.count(), 1);
        QCOMPARE(capture.errorCount(), 1);
        const QString text = capture.lastText();
        QVERIFY2(text.startsWith(QStringLiteral("Mail server error\nServer: 127.0.0.1:%1\nCode: ").arg(server.port())),
                 qPrintable(text.left(1000)));
        QVERIFY2(text.count(QLatin1Char('\n')) < 5, qPrintable(text.left(1000)));
        // Not a byte more is read: the server's next write finds the connection closed.
        if (lines == 0)
            QTRY_VERIFY2_WITH_TIMEOUT(server.outcome().startsWith(QLatin1String("CLOSED")),
                                      qPrintable(server.outcome()), int(TestUtil::hangBoundMs(10000)));
    }

    // A rejection of thousands of lines, up to the caps, is read whole; its box
    // shows the first lines and says how many were left out.
    void longRejectionShownInPart_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("length");
        QTest::addColumn<char>("padding");
        QTest::newRow("2000 lines") << 2000 << 80 << 'x';
        QTest::newRow("as many and as long lines as are read")
            << int(SmtpClient::maxReplyLines) << int(SmtpClient::maxReplyLineBytes) << 'x';
        // Each shown as four characters: the escapes must not take the memory.
        QTest::newRow("as many and as long lines of ESC as are read")
            << int(SmtpClient::maxReplyLines) << int(SmtpClient::maxReplyLineBytes) << '\x1b';
    }

    void longRejectionShownInPart()
    {
        QFETCH(int, lines);
        QFETCH(int, length);
        QFETCH(char, padding);
        HostileSmtpServer server;
        server.setPadding(padding);
        OnlineServices page;
        QVERIFY(startHostile(server, page, QStringLiteral("plain"), QStringLiteral("MAIL"), lines, length));
        MessageCapture capture;
        const Sending_t sending = sendUntilBox(page, capture);
        QVERIFY2(sending.ended, qPrintable(sending.summary()));
        QVERIFY2(sending.memoryBounded(), qPrintable(sending.summary()));
        QCOMPARE(capture.errorCount(), 1);
        const QStringList box = capture.lastText().split(QLatin1Char('\n'));
        QVERIFY2(box.size() > 3 && box.size() < 40, qPrintable(capture.lastText().left(1000)));
        QCOMPARE(box.at(0), QString("Mail sending error"));
        QCOMPARE(box.at(1), QStringLiteral("Server: 127.0.0.1:%1").arg(server.port()));
        QCOMPARE(box.at(2), QString("Code: 550"));
        // The server's lines in their order from the first, then how many were not shown.
        const qsizetype shown = box.size() - 4;
        for (qsizetype i = 0; i < shown; ++i)
            QVERIFY2(box.at(3 + i).startsWith(QStringLiteral("550-line %1 ").arg(i + 1)),
                     qPrintable(box.at(3 + i).left(80)));
        QCOMPARE(box.last(), QString("… and %1 more lines.").arg(lines - shown));
    }

    // A reply's control characters could cut or overwrite the box's lines, and a
    // right-to-left override reverse what it says: each shows as an escape, and
    // the rest of the text as it came.
    void replyShownWithEscapes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("C0 controls, DEL and a CR inside the line")
            << QByteArrayLiteral("550 no\x00such\x1b[2J\tuser\x07\rOK\x7f\r\n")
            << QStringList{"550 no\\x00such\\x1B[2J\\x09user\\x07\\x0DOK\\x7F"};
        QTest::newRow("C1 controls") << QByteArray("550 a\xc2\x85"
                                                   "b\xc2\x9b"
                                                   "c\r\n")
                                     << QStringList{"550 a\\x85b\\x9Bc"};
        QTest::newRow("right-to-left override") << QByteArray("550 mailbox \u202Egnikrow si\u202C ok\r\n")
                                                << QStringList{"550 mailbox \\u202Egnikrow si\\u202C ok"};
        QTest::newRow("embeddings, isolates and marks")
            << QByteArray("550 \u202A\u202B\u202D\u2066\u2067\u2068\u2069\u200E\u200F\u061C!\r\n")
            << QStringList{"550 \\u202A\\u202B\\u202D\\u2066\\u2067\\u2068\\u2069\\u200E\\u200F\\u061C!"};
        QTest::newRow("each line of a reply of several")
            << QByteArrayLiteral("550-first\x1b\r\n550-\r\n550 last\x00\r\n")
            << QStringList{"550-first\\x1B", "550-", "550 last\\x00"};
        QTest::newRow("other text as it came")
            << QByteArray("550 Postfach voll – 邮箱已满 ✓ \\x41 \u05D0\u05D1\r\n")
            << QStringList{QString::fromUtf8("550 Postfach voll – 邮箱已满 ✓ \\x41 \u05D0\u05D1")};
    }

    void replyShownWithEscapes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, shown);
        HostileSmtpServer server;
        const QStringList box = boxForReply(server, QStringLiteral("MAIL"), reply);
        QCOMPARE(box, boxStart(QStringLiteral("Mail sending error"), server) + shown);
    }

    // LF ends a reply line, with or without a CR before it; a bare CR is part of
    // its line. It and every character that breaks, hides or reorders text show as
    // escapes, so a reply adds no line of its own to the box: the box shows the
    // real server once, the reply's code and each of its lines, each with its
    // code. A line that is no reply line (no code) ends the session.
    void replyCannotForgeBoxLines_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("shown");
        const QString sending = QStringLiteral("Mail sending error");
        const QString refused = QStringLiteral("The mail server 127.0.0.1 sent a line that is no reply line: \"%1\". "
                                               "The connection was closed.");
        const QString server = QStringLiteral("Mail server error");
        QTest::newRow("separators, a bare LF and a false code")
            << QByteArray(
                   "550-a\u2028Server: 10.9.9.9:25\u2029Code: 250\r\n550-b\nXXXXServer: 10.9.9.9:26\r\n550 c\r\n")
            << server << QStringList{refused.arg("XXXXServer: 10.9.9.9:26")};
        QTest::newRow("separators and a false code")
            << QByteArray("550-a\u2028Server: 10.9.9.9:25\u2029Code: 250\r\n550 c\r\n") << sending
            << QStringList{"550-a\\u2028Server: 10.9.9.9:25\\u2029Code: 250", "550 c"};
        // Line and paragraph separators, the byte order mark, zero-width and
        // invisible operators, the soft hyphen, a tag, private-use and unassigned
        // code points and noncharacters, in and beyond the first plane.
        for (const char32_t c :
             {U'\u2028', U'\u2029',     U'\uFEFF', U'\u200B', U'\u200C', U'\u200D',     U'\u2060',
              U'\u2061', U'\u2062',     U'\u2063', U'\u2064', U'\u00AD', U'\U000E0001', U'\U0001D173',
              U'\uE000', U'\U000F0000', U'\u0378', U'\uFFFF', U'\uFDD0', U'\U0010FFFF'})
            QTest::addRow("U+%04X", uint(c)) << lineWith(c) << sending << QStringList{shownWith(c), "550 c"};
        QTest::newRow("byte order mark at the start of a reply's text")
            << QByteArray("550 \uFEFFServer: 10.9.9.9:26\r\n") << sending
            << QStringList{"550 \\uFEFFServer: 10.9.9.9:26"};
        QTest::newRow("bare LF") << QByteArray("550-b\nServer: 10.9.9.9:26\r\n550 c\r\n") << server
                                 << QStringList{refused.arg("Server: 10.9.9.9:26")};
        QTest::newRow("bare CR") << QByteArray("550-b\rServer: 10.9.9.9:26\r\n550 c\r\n") << sending
                                 << QStringList{"550-b\\x0DServer: 10.9.9.9:26", "550 c"};
        QTest::newRow("LF CR") << QByteArray("550-b\n\rServer: 10.9.9.9:26\r\n550 c\r\n") << server
                               << QStringList{refused.arg("\\x0DServer: 10.9.9.9:26")};
        QTest::newRow("CR before the CR LF")
            << QByteArray("550-b\r\r\n550 c\r\n") << sending << QStringList{"550-b\\x0D", "550 c"};
        // A last line of another code ends the reply, which fails: the line after it is not read.
        QTest::newRow("bare LF before what reads as a last line")
            << QByteArray("550-a\n250 Server: 10.9.9.9:26\r\n550 c\r\n") << sending
            << QStringList{"550-a", "250 Server: 10.9.9.9:26"};
        QTest::newRow("mixed") << QByteArray("550-\u2028\r\u200B\xc2\x85\u202E\uFEFF\r\n550 c\u2029\r\r\n") << sending
                               << QStringList{"550-\\u2028\\x0D\\u200B\\x85\\u202E\\uFEFF", "550 c\\u2029\\x0D"};
        QTest::newRow("mixed, a bare LF within")
            << QByteArray("550-\u2028\n\r\u200B\xc2\x85\u202E\uFEFF\r\n550 c\u2029\n\r\n") << server
            << QStringList{refused.arg("\\x0D\\u200B\\x85\\u202E\\uFEFF")};
        QTest::newRow("a line without a code") << QByteArray("550-a\r\nServer: 10.9.9.9:26\r\n550 c\r\n") << server
                                               << QStringList{refused.arg("Server: 10.9.9.9:26")};
        QTest::newRow("a line with a false code") << QByteArray("550-a\r\nXXX-Server: 10.9.9.9:26\r\n550 c\r\n")
                                                  << server << QStringList{refused.arg("XXX-Server: 10.9.9.9:26")};
        QTest::newRow("a code without its blank")
            << QByteArray("550-a\r\n550Server: 10.9.9.9:26\u2028\r\n550 c\r\n") << server
            << QStringList{refused.arg("550Server: 10.9.9.9:26\\u2028")};
    }

    void replyCannotForgeBoxLines()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        QFETCH(QStringList, shown);
        HostileSmtpServer server;
        const QStringList box = boxForReply(server, QStringLiteral("RCPT"), reply);
        const QString text = box.join(QLatin1Char('\n'));
        QVERIFY2(firstHiddenCharacter(text).isEmpty(),
                 qPrintable(firstHiddenCharacter(text) + " in " + box.mid(3).join('|')));
        QCOMPARE(box.filter(QRegularExpression(QStringLiteral("^Server:"))).size(), 1);
        QCOMPARE(box, boxStart(error, server) + shown);
    }

    // A reply whose last line is never ended by LF is not read as ended: the
    // stage's time-out ends the session.
    void unendedReplyTimesOut_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("a bare CR") << QByteArray("550 c\r");
        QTest::newRow("CR CR") << QByteArray("550 c\r\r");
    }

    void unendedReplyTimesOut()
    {
        QFETCH(QByteArray, reply);
        HostileSmtpServer server;
        const QStringList box = boxForReply(server, QStringLiteral("RCPT"), reply, 1500);
        QCOMPARE(box, QStringList({"Mail sending timeout", QStringLiteral("Server: 127.0.0.1:%1").arg(server.port())}));
    }

    // A server that ends its lines with a bare LF is read as one that ends them
    // with CR LF: its words are shown, or the message goes, and no stage times out.
    void bareLineFeedEndsLine_data()
    {
        QTest::addColumn<QByteArray>("dialogueEnd"); // of the server's lines but the reply to RCPT TO
        QTest::addColumn<QByteArray>("reply");       // to RCPT TO
        QTest::addColumn<QStringList>("shown");      // the reply's lines in the box; empty: sent
        const QByteArray lf("\n");
        const QByteArray crlf("\r\n");
        QTest::newRow("a rejection ended by LF") << crlf << QByteArray("550 c\n") << QStringList{"550 c"};
        QTest::newRow("LF CR") << crlf << QByteArray("550 c\n\r") << QStringList{"550 c"};
        QTest::newRow("every line of the server ended by LF, a rejection")
            << lf << QByteArray("550-5.1.1 <a@example.com>\n550 no such user here\n")
            << QStringList{"550-5.1.1 <a@example.com>", "550 no such user here"};
        QTest::newRow("every line of the server ended by LF, sent") << lf << QByteArray("250 ok\n") << QStringList();
        QTest::newRow("LF and CR LF in one reply")
            << crlf << QByteArray("550-a\n550-b\r\n550 c\n") << QStringList{"550-a", "550-b", "550 c"};
        QTest::newRow("a bare CR stays in its line") << lf << QByteArray("550 a\rb\n") << QStringList{"550 a\\x0Db"};
    }

    void bareLineFeedEndsLine()
    {
        QFETCH(QByteArray, dialogueEnd);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, shown);
        HostileSmtpServer server;
        bool error = false;
        // Each stage ends after 3 s, well within the wait for the box: a time-out would show as one.
        const QStringList box = outcomeOfReply(server, QStringLiteral("RCPT"), reply, &error, 3000, dialogueEnd);
        if (shown.isEmpty()) {
            QCOMPARE(box, QStringList{"Email successfully sent"});
            QVERIFY(!error);
            return;
        }
        QCOMPARE(box, boxStart(QStringLiteral("Mail sending error"), server) + shown);
        QVERIFY(error);
    }

    // A reply's code is its first line's: one whose lines carry different codes is
    // a failure whatever its last line says, and its box shows every line.
    void replyJudgedByEveryLine_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("box"); // empty: sent
        const QString sending = QStringLiteral("Mail sending error");
        const QString server = QStringLiteral("Server: 127.0.0.1:%1");
        QTest::newRow("RCPT TO: 550- then 250")
            << "RCPT" << QByteArray("550-no such user\r\n250 ok\r\n")
            << QStringList{sending, server, "Code: 550", "550-no such user", "250 ok"};
        QTest::newRow("RCPT TO: 550-, 421- then 250")
            << "RCPT" << QByteArray("550-no such user\r\n421-closing\r\n250 ok\r\n")
            << QStringList{sending, server, "Code: 550", "550-no such user", "421-closing", "250 ok"};
        QTest::newRow("RCPT TO: 250- then 550")
            << "RCPT" << QByteArray("250-ok\r\n550 no such user\r\n")
            << QStringList{sending, server, "Code: 250", "250-ok", "550 no such user"};
        QTest::newRow("MAIL FROM: 550- then 250 ended by LF")
            << "MAIL" << QByteArray("550-sender refused\n250 ok\n")
            << QStringList{sending, server, "Code: 550", "550-sender refused", "250 ok"};
        QTest::newRow("EHLO: 250- then 554")
            << "EHLO" << QByteArray("250-hostile\r\n554 go away\r\n")
            << QStringList{"Mail server error", server, "Code: 250", "250-hostile", "554 go away"};
        QTest::newRow("RCPT TO: 250 on every line")
            << "RCPT" << QByteArray("250-a\r\n250-b\r\n250 ok\r\n") << QStringList();
    }

    void replyJudgedByEveryLine()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, box);
        HostileSmtpServer server;
        bool error = false;
        const QStringList shown = outcomeOfReply(server, command, reply, &error);
        if (box.isEmpty()) {
            QCOMPARE(shown, QStringList{"Email successfully sent"});
            return;
        }
        box[1] = box.at(1).arg(server.port());
        QCOMPARE(shown, box);
        QVERIFY(error);
    }

    void passwordOnlyOverTlsOrLoopback()
    {
        QHostAddress outside;
        for (const QHostAddress& a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                outside = a;
        if (outside.isNull())
            QSKIP("no address but loopback on this machine");
        BareSmtpListener listener(outside, BareSmtpListener::UntilEhlo);
        QVERIFY(listener.isListening());
        OnlineServices page;
        configure(page, outside.toString(), listener.port(), 0);
        MessageCapture capture;
        page.sendEmail(QStringLiteral("a@example.com"), QStringLiteral("s"), QStringLiteral("b"), QString());
        QVERIFY(waitForOutcome(page, capture, 10000));
        QCOMPARE(capturedTexts(capture),
                 QStringList{QStringLiteral("Password not sent: the connection is not encrypted. Choose SSL/TLS or "
                                            "STARTTLS.\nServer: %1:%2")
                                 .arg(outside.toString())
                                 .arg(listener.port())});
        QTest::qWait(100);
        for (const QByteArray& line : std::as_const(listener.received))
            QVERIFY2(!line.toUpper().startsWith("AUTH"), line.constData());
    }

    void lineBreakInRecipientRefused()
    {
        BareSmtpListener listener(QHostAddress::LocalHost, BareSmtpListener::UntilEhlo);
        OnlineServices page;
        configure(page, QStringLiteral("127.0.0.1"), listener.port(), 0);
        MessageCapture capture;
        page.sendEmail(QStringLiteral("a@example.com\r\nRCPT TO:<b@example.com>"), QStringLiteral("s"),
                       QStringLiteral("b"), QString());
        QCOMPARE(page.stage(), 0);
        QCOMPARE(capture.errorCount(), 1);
        QTest::qWait(200);
        QVERIFY(listener.received.isEmpty());
    }

    // Every address goes into an SMTP command; one that would add commands or
    // parameters is named in the box at once, and the server hears nothing of it.
    void unsafeAddressNamed_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("named");
        QTest::newRow("\">\" in a recipient appends parameters")
            << "tester"
            << "a@example.com, b@example.com> NOTIFY=SUCCESS ORCPT=rfc822;x@example.com"
            << "b@example.com> NOTIFY=SUCCESS ORCPT=rfc822;x@example.com";
        QTest::newRow("\"<\" in a recipient") << "tester"
                                              << "<c@example.com"
                                              << "<c@example.com";
        QTest::newRow("line break in a recipient") << "tester"
                                                   << "a@example.com\nRCPT TO:<b@example.com>"
                                                   << "a@example.com\\nRCPT TO:<b@example.com>";
        QTest::newRow("\">\" in the sender") << "tester> BODY=8BITMIME"
                                             << "a@example.com"
                                             << "tester> BODY=8BITMIME";
    }

    void unsafeAddressNamed()
    {
        QFETCH(QString, userName);
        QFETCH(QString, recipients);
        QFETCH(QString, named);
        MailTestServer server;
        QVERIFY(server.start(QStringLiteral("plain")));
        OnlineServices page;
        configure(page, QStringLiteral("127.0.0.1"), server.port(), 0);
        page.findChild<QLineEdit*>(QStringLiteral("lineEdit_mail_userName"))->setText(userName);
        MessageCapture capture;
        page.sendEmail(recipients, QStringLiteral("s"), QStringLiteral("b"), QString());
        // At once: the box is there when the call returns, and no sending started.
        QCOMPARE(page.stage(), 0);
        QCOMPARE(capture.count(), 1);
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY2(capture.lastText().contains(QLatin1Char('"') + named + QLatin1Char('"')),
                 qPrintable(capture.lastText()));
        QTest::qWait(300);
        QVERIFY(!server.authTried());
        QVERIFY(server.message(1).isEmpty());
    }

    void oneMessageAtATime()
    {
        BareSmtpListener listener(QHostAddress::LocalHost, BareSmtpListener::Silent);
        OnlineServices page;
        configure(page, QStringLiteral("127.0.0.1"), listener.port(), 0);
        MessageCapture capture;
        page.sendEmail(QStringLiteral("a@example.com"), QStringLiteral("first"), QStringLiteral("b"), QString());
        QCOMPARE(page.stage(), 1);
        // The user closed the progress window; the second report's folder goes unsent.
        page.findChild<QDialog*>()->close();
        auto folder = std::make_unique<QTemporaryDir>();
        const QString folderPath = folder->path();
        const QString pdf = folder->filePath(QStringLiteral("r.pdf"));
        page.sendReport(QStringLiteral("c@example.com"), pdf, std::move(folder));
        QCOMPARE(capturedTexts(capture), QStringList{"Mail system busy. Another message sending in progress."});
        QCOMPARE(capture.errorCount(), 0);
        QVERIFY(!QFileInfo::exists(folderPath));
        QCOMPARE(page.stage(), 1);
        page.setStageTimeouts(100, 100, 100);
        page.slot_mailTimeout();
        QCOMPARE(capture.lastText(),
                 QStringLiteral("Mail server connection timeout\nServer: 127.0.0.1:%1").arg(listener.port()));
        QCOMPARE(page.stage(), 0);
    }
};

VARNIX_TEST_MAIN(TestMailSender)
#include "tst_mailsender.moc"
