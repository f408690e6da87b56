#pragma once
// Requests over HTTPS through the application's network access manager.
// Certificates are always checked; a body larger than the cap aborts the
// transfer; every request has the same transfer timeout. `get` waits in a local
// event loop; `sendGet` and `sendPost` return the running reply for callers
// that wait in their own loop.

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

class QNetworkReply;
class QObject;

class HttpsFetcher
{
public:
    static constexpr int TransferTimeoutMs = 5000;

    struct Result_t
    {
        bool ok = false;
        QByteArray body;
        QString error; // shown to the user when not ok
    };

    // The request is dropped (aborted, result not ok) when `context` is destroyed
    // before the answer arrives.
    static Result_t get(const QUrl& url, qint64 maxBytes, QObject* context = nullptr);

    // A request for the url with the transfer timeout and the trusted CAs.
    static QNetworkRequest request(const QUrl& url);
    // The reply is a child of `context`, so it is aborted and dropped with it.
    // Null, with the reason in *error, for an address that is not https.
    static QNetworkReply* sendGet(const QNetworkRequest& request, qint64 maxBytes, QObject* context,
                                  QString* error = nullptr);
    static QNetworkReply* sendPost(const QNetworkRequest& request, const QByteArray& body, qint64 maxBytes,
                                   QObject* context, QString* error = nullptr);
    // For a finished reply: empty when it succeeded, else the text for the user
    // (the network error, or that the answer was larger than the cap).
    static QString replyError(const QNetworkReply* reply);
    // Whether the reply was aborted for being larger than its cap.
    static bool isTooLarge(const QNetworkReply* reply);

    // Tests: CA certificates trusted in addition to the system ones.
    static void setExtraCaCertificates(const QList<QSslCertificate>& certificates);

private:
    static QString refusal(const QUrl& url);
    static QNetworkReply* send(const QNetworkRequest& request, const QByteArray* postBody, qint64 maxBytes,
                               QObject* context, QString* error);
};
