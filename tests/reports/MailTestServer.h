#pragma once
// Mail servers for the e-mail tests: the aiosmtpd server of smtp_test_server.py
// (plain, implicit TLS, STARTTLS or plain without STARTTLS) with a certificate
// made at test time, and a bare TCP listener that greets like an SMTP server or
// stays silent, and records what the client sends.

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class QTcpServer;
class QTcpSocket;

class MailTestServer
{
public:
    ~MailTestServer();

    // The interpreter that has aiosmtpd; empty when the package is missing.
    static QString python();
    // A self-signed certificate for IP 127.0.0.1 in the folder; false without openssl.
    static bool makeCertificate(const QString& folder, QString* cert, QString* key);

    bool start(const QString& mode, const QString& cert = QString(), const QString& key = QString());
    int port() const { return listenPort; }
    // The n-th received message (from 1), parsed by Python's email package; empty until it arrives.
    QJsonObject message(int n) const;
    bool authTried() const;

private:
    QProcess process;
    QTemporaryDir out;
    int listenPort = 0;
};

class BareSmtpListener : public QObject
{
    Q_OBJECT
public:
    // How far the listener goes before it stops answering.
    enum Answers {
        Silent,    // not even a greeting
        UntilEhlo, // greeting and EHLO
        UntilLogin // also accepts any AUTH LOGIN
    };
    BareSmtpListener(const QHostAddress& address, Answers answers);
    bool isListening() const;
    int port() const;
    // Command lines received, in order.
    QList<QByteArray> received;

private:
    void onConnection();
    QTcpServer* server;
    Answers answers;
};
