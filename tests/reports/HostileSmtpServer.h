#pragma once
// The server of smtp_hostile_server.py: one connection, on which it answers one
// command with a reply no client should keep (endless lines, an endless line, a
// rejection of thousands of lines, bytes the test gives). Stopped with the object.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class HostileSmtpServer
{
public:
    ~HostileSmtpServer();

    // security "plain", "tls" or "starttls"; command "EHLO", "MAIL" or "RCPT"; lines and
    // length of the reply as the script takes them (0: without end).
    bool start(const QString& security, const QString& command, int lines, int length, const QString& cert = QString(),
               const QString& key = QString());
    // The same, `command` answered with `reply` as it is (line breaks included).
    bool start(const QString& security, const QString& command, const QByteArray& reply,
               const QString& cert = QString(), const QString& key = QString());
    // The byte the lines of the next start are padded with ('x' unless set).
    void setPadding(char byte) { padding = byte; }
    // What ends each line of the next start (CR LF unless set).
    void setLineEnd(const QByteArray& bytes) { lineEnd = bytes; }
    // What ends the server's other lines (greeting, EHLO, log-in, DATA) from the next start (CR LF unless set).
    void setDialogueLineEnd(const QByteArray& bytes) { dialogueLineEnd = bytes; }
    int port() const { return listenPort; }
    // How the reply ended ("CLOSED n", "DONE n", "STALLED n"); empty until it has.
    QString outcome();

private:
    void readOutput();
    QProcess process;
    int listenPort = 0;
    char padding = 'x';
    QByteArray lineEnd = "\r\n";
    QByteArray dialogueLineEnd = "\r\n";
    QString end;
};
