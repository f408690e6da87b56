#include "online/HttpsFetcher.h"

#include "app/DynoApplication.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>

#include <memory>

namespace {

QList<QSslCertificate>& httpsFetcherExtraCas()
{
    static QList<QSslCertificate> certificates;
    return certificates;
}

} // namespace

void HttpsFetcher::setExtraCaCertificates(const QList<QSslCertificate>& certificates)
{
    httpsFetcherExtraCas() = certificates;
}

HttpsFetcher::Result_t HttpsFetcher::get(const QUrl& url, qint64 maxBytes, QObject* context)
{
    Result_t result;
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        result.error
            = QStringLiteral("Refusing the address %1: only https addresses are used.").arg(url.toDisplayString());
        qDebug().noquote() << Q_FUNC_INFO << result.error;
        return result;
    }

    std::unique_ptr<QNetworkAccessManager> ownManager;
    QNetworkAccessManager* manager = networkAccessManager;
    if (!manager) {
        ownManager = std::make_unique<QNetworkAccessManager>();
        manager = ownManager.get();
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(TransferTimeoutMs);
    if (!httpsFetcherExtraCas().isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(httpsFetcherExtraCas());
        request.setSslConfiguration(ssl);
    }

    QNetworkReply* reply = manager->get(request);
    QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    bool tooLarge = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    if (context)
        QObject::connect(context, &QObject::destroyed, reply, &QNetworkReply::abort);
    if (!reply->isFinished())
        loop.exec();

    if (guarded && !guard) {
        result.error = QStringLiteral("The download was cancelled.");
    } else if (tooLarge) {
        result.error = QStringLiteral("The answer from %1 is too large.").arg(url.toDisplayString());
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = QStringLiteral("Download from %1 failed: %2").arg(url.toDisplayString(), reply->errorString());
    } else {
        result.body = reply->readAll();
        if (result.body.size() > maxBytes) {
            result.body.clear();
            result.error = QStringLiteral("The answer from %1 is too large.").arg(url.toDisplayString());
        } else {
            result.ok = true;
        }
    }
    if (!result.ok)
        qDebug().noquote() << Q_FUNC_INFO << result.error;
    reply->deleteLater();
    return result;
}
