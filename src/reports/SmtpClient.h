#pragma once
// A small SMTP client (RFC 5321) with implicit TLS or STARTTLS (RFC 3207) and
// AUTH LOGIN (RFC 4954) on QSslSocket. One step at a time: connect (greeting
// and EHLO), log in, send one message; each step answers with its signal or
// with `error`. Qt's certificate and host-name checks stay on.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

class MimeMessage;
class QSslSocket;

class SmtpClient : public QObject
{
    Q_OBJECT
public:
    enum ConnectionType {
        TcpConnection = 0,
        SslConnection = 1,
        TlsConnection = 2 // plain, upgraded by STARTTLS
    };
    enum SmtpError {
        ConnectionTimeoutError = 0,
        ResponseTimeoutError = 1,
        AuthenticationFailedError = 2,
        MailSendingError = 3,
        ServerError = 4,
        ClientError = 5,
        SocketError = 6
    };
    Q_ENUM(SmtpError)

    // The longest reply line (its line break not counted) and the most lines of
    // one reply that are read: eight times the 512 octets RFC 5321 allows a line,
    // and far more lines than a server sends. A server past either ends the
    // session; nothing more of it is read.
    static constexpr qsizetype maxReplyLineBytes = 4096;
    static constexpr qsizetype maxReplyLines = 4096;

    SmtpClient(const QString& host, int port, int connectionType, QObject* parent = nullptr);
    ~SmtpClient() override;

    // Extra trusted authorities besides the system's (tests trust their own certificate).
    void addCaCertificates(const QList<QSslCertificate>& certificates);

    void connectToHost();
    void login(const QString& user, const QString& password);
    // The message is written out at once; it need not outlive the call.
    void sendMail(const MimeMessage& message);
    void quit();

    // The last reply's code: its first line's.
    int getResponseCode() const { return responseCode; }
    // The last reply's lines as received, codes included ("550-first", "550 last"), joined by "\n", control, format
    // (bidirectional, zero-width), line and paragraph separator, surrogate,
    // private-use and unassigned characters shown as escapes ("\x1B", "\x0A",
    // "\u202E", "\U000E0001"), or the client's own account of the failure.
    QString getResponseText() const { return responseText; }
    // Host and port as configured ("mail.example.com:465", "[::1]:25").
    QString server() const;
    bool isEncrypted() const;

signals:
    void readyConnected();
    void authenticated();
    void mailSent();
    void error(SmtpClient::SmtpError e);

private slots:
    void slot_readyRead();
    void slot_encrypted();
    void slot_socketError();

private:
    enum State {
        Idle,
        Greeting,
        Ehlo,
        StartTls,
        EhloAfterTls,
        AuthStart,
        AuthUser,
        AuthPassword,
        MailFrom,
        RcptTo,
        Data,
        DataEnd,
        Quitting
    };
    void handleReply(bool codesAgree);
    void sendLine(const QByteArray& line);
    void sendEhlo();
    void fail(SmtpError e, int code, const QString& text);
    void clearReply();
    void refuseReply(const QByteArray& code, const QString& text);
    bool peerIsLoopback() const;

    QSslSocket* socket;
    QString host;
    int port;
    int connectionType;
    State state = Idle;
    QByteArray buffer;
    // The reply being read: its whole lines joined by LF (which no line holds),
    // their number, the first line's code and whether a later line has another.
    QByteArray replyText;
    qsizetype replyLineCount = 0;
    QByteArray replyCode;
    bool replyCodesDiffer = false;
    int responseCode = 0;
    QString responseText;
    QStringList extensions;
    QByteArray user;
    QByteArray password;
    QByteArray messageData;
    QList<QByteArray> pendingRecipients;
    bool failed = false;
};
