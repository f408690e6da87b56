#pragma once
// What the online subsystem installs into earlier ones: the online file browser
// behind "Import from server" of the item tables and the channel-setup tables,
// and behind "Load from server" of the desktop manager.

#include <QString>

namespace OnlineModule {

// Once at start-up; calling it again is harmless.
void install();

// The files and list addresses of an online kind on the online-services host
// (the item tables' host setting); both empty while no host is set.
struct KindUrls_t
{
    QString listUrl;
    QString filesUrl;
};
KindUrls_t urlsOfKind(const QString& kind);

} // namespace OnlineModule
