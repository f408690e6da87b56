/*
 * Refuses, before any network traffic, an address that is not valid https with a host, and sends
 * the others as GET or POST. sendGet and sendPost both go through send, which watches the size of
 * the running reply; when the cap is passed it marks the reply with a dynamic property and aborts
 * it, and isTooLarge and replyError read that mark afterwards. The blocking get is sendGet plus a
 * local event loop. Extra CA certificates sit in one process-wide list that request copies into
 * each new request, so a request built earlier keeps its old configuration.
 */
#include "online/HttpsFetcher.h"

#include "app/DynoApplication.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QSslConfiguration>

namespace {

QList<QSslCertificate>& httpsFetcherExtraCas()
{
    static QList<QSslCertificate> certificates;
    return certificates;
}

const char* const tooLargeProperty = "httpsFetcherTooLarge";

// Without the application's manager (tests of lower layers), one of our own.
QNetworkAccessManager* httpsFetcherManager()
{
    if (networkAccessManager)
        return networkAccessManager;
    // The application object owns the manager and deletes it as its child. The QPointer then turns
    // null, so a later call creates a new manager instead of returning a dangling pointer.
    static QPointer<QNetworkAccessManager> own;
    if (!own)
        own = new QNetworkAccessManager(QCoreApplication::instance());
    return own;
}

} // namespace

void HttpsFetcher::setExtraCaCertificates(const QList<QSslCertificate>& certificates)
{
    httpsFetcherExtraCas() = certificates;
    // Open connections were trusted under the old list.
    httpsFetcherManager()->clearConnectionCache();
}

QString HttpsFetcher::refusal(const QUrl& url)
{
    return QStringLiteral("Refusing the address %1: only https addresses are used.").arg(url.toDisplayString());
}

QNetworkRequest HttpsFetcher::request(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(TransferTimeoutMs);
    if (!httpsFetcherExtraCas().isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // Adds to the default configuration's CAs rather than replacing them, so ordinary hosts
        // still verify.
        ssl.addCaCertificates(httpsFetcherExtraCas());
        request.setSslConfiguration(ssl);
    }
    return request;
}

QNetworkReply* HttpsFetcher::send(const QNetworkRequest& request, const QByteArray* postBody, qint64 maxBytes,
                                  QObject* context, QString* error)
{
    const QUrl url = request.url();
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        const QString text = refusal(url);
        qDebug().noquote() << Q_FUNC_INFO << text;
        if (error)
            *error = text;
        return nullptr;
    }
    QNetworkAccessManager* manager = httpsFetcherManager();
    // The pointer chooses the method, not the body's size: an empty body is still posted.
    QNetworkReply* reply = postBody ? manager->post(request, *postBody) : manager->get(request);
    if (context)
        reply->setParent(context);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        // total is -1 while the length is unknown, so received has to be checked as well. With a
        // cap of 65536, an announced length of 70000 aborts at the first progress report.
        if (received > maxBytes || total > maxBytes) {
            // Set before abort(), which emits finished at once: handlers of that signal already
            // ask isTooLarge.
            reply->setProperty(tooLargeProperty, true);
            reply->abort();
        }
    });
    return reply;
}

QNetworkReply* HttpsFetcher::sendGet(const QNetworkRequest& request, qint64 maxBytes, QObject* context, QString* error)
{
    return send(request, nullptr, maxBytes, context, error);
}

QNetworkReply* HttpsFetcher::sendPost(const QNetworkRequest& request, const QByteArray& body, qint64 maxBytes,
                                      QObject* context, QString* error)
{
    return send(request, &body, maxBytes, context, error);
}

bool HttpsFetcher::isTooLarge(const QNetworkReply* reply)
{
    return reply && reply->property(tooLargeProperty).toBool();
}

QString HttpsFetcher::replyError(const QNetworkReply* reply)
{
    if (!reply)
        return QStringLiteral("No reply.");
    // Tested before error(), because an aborted reply also carries a cancellation error whose text
    // would hide the real cause.
    if (isTooLarge(reply))
        return QStringLiteral("The answer from %1 is too large.").arg(reply->url().toDisplayString());
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    return QString();
}

HttpsFetcher::Result_t HttpsFetcher::get(const QUrl& url, qint64 maxBytes, QObject* context)
{
    Result_t result;
    // No context is passed on, since a reply owned by it would be deleted with it while this
    // function still uses the reply. The destroyed signal aborts the reply instead.
    QNetworkReply* reply = sendGet(request(url), maxBytes, nullptr, &result.error);
    if (!reply)
        return result;

    QPointer<QObject> guard(context);
    // Tells a context that was destroyed during the wait from one that was null from the start.
    const bool guarded = context != nullptr;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (context)
        QObject::connect(context, &QObject::destroyed, reply, &QNetworkReply::abort);
    // A reply that has already finished will not emit finished again, and the loop would wait
    // forever.
    if (!reply->isFinished())
        loop.exec();

    if (guarded && !guard) {
        result.error = QStringLiteral("The download was cancelled.");
    } else if (isTooLarge(reply)) {
        result.error = replyError(reply);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = QStringLiteral("Download from %1 failed: %2").arg(url.toDisplayString(), reply->errorString());
    } else {
        result.body = reply->readAll();
        // Checks the bytes really read, so the cap does not depend on progress reports alone.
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
