/*
 * Fills the download hooks of the item tables, the channel setup and the desktop manager, and the
 * project side's vehicle database hook, with functions that open the matching dialog. A kind name
 * becomes a list address and a files address, the browser is built with both, and its text goes
 * back to the caller. Without a configured host, the kind-based downloads tell the user and return
 * an empty result.
 */
#include "online/OnlineModule.h"

#include "channels/ChannelSetupModel.h"
#include "desktops/MdiManager.h"
#include "lib/Tools.h"
#include "online/CarDB.h"
#include "online/NetworkFileBrowser.h"
#include "projects/ProjectToolHooks.h"
#include "tables/AbstractItemTableCommon.h"

#include <QCoreApplication>
#include <QDebug>
#include <QWidget>

namespace OnlineModule {

KindUrls_t urlsOfKind(const QString& kind)
{
    // Same composition as the item tables: a host without scheme is taken as https.
    QString host = AbstractItemTableCommon::onlineServicesHost();
    if (host.isEmpty() || kind.isEmpty())
        return {};
    if (!host.contains(QLatin1String("://")))
        host.prepend(QStringLiteral("https://"));
    // Trailing slashes go, since one is added with the kind below: "h//" becomes "h", then
    // "h/kind".
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    const QString base = host + QLatin1Char('/') + kind;
    return {base + QStringLiteral("/?list=all"), base + QStringLiteral("/files/")};
}

namespace {

QString downloadWithBrowser(const QString& listUrl, const QString& filesUrl, const QString& extension, QWidget* parent)
{
    // The text is read right after construction, so the browser must have finished with the user
    // inside its constructor.
    NetworkFileBrowser browser(listUrl, filesUrl, extension, parent);
    return browser.text();
}

QString downloadChannelPreset(const QString& kind, QWidget* parent)
{
    const KindUrls_t urls = urlsOfKind(kind);
    // Both addresses are filled or empty together, so testing one is enough.
    if (urls.listUrl.isEmpty()) {
        showInfo(QCoreApplication::translate("OnlineModule", "No online-services address is set."), parent);
        return QString();
    }
    return downloadWithBrowser(urls.listUrl, urls.filesUrl, QStringLiteral("xml"), parent);
}

MdiManager::ServerDownload_t downloadDesktop(const QString& kind, QWidget* parent)
{
    const KindUrls_t urls = urlsOfKind(kind);
    if (urls.listUrl.isEmpty()) {
        showInfo(QCoreApplication::translate("OnlineModule", "No online-services address is set."), parent);
        return {};
    }
    NetworkFileBrowser browser(urls.listUrl, urls.filesUrl, QStringLiteral("xml"), parent);
    return {browser.text(), browser.getChosenName()};
}

} // namespace

void install()
{
    AbstractItemTableCommon::serverDownloader().set(downloadWithBrowser);
    ChannelSetupModel::serverDownloader().set(downloadChannelPreset);
    MdiManager::serverDownloader().set(downloadDesktop);
    ProjectToolHooks::hooks().vehicleDatabase.set([](TableEditor* editor, QWidget* parent) {
        // Runs modally in its constructor.
        CarDB dialog(editor, parent);
    });
}

} // namespace OnlineModule
