#pragma once
// One GET over HTTPS, waited for in a local event loop. Certificates are always
// checked; a body larger than the cap aborts the transfer.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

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

    // Tests: CA certificates trusted in addition to the system ones.
    static void setExtraCaCertificates(const QList<QSslCertificate>& certificates);
};
