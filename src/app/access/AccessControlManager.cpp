/*
 * Switches the global lock flags, announces changes by signals, and keeps page marks as entries in
 * the settings file.
 */
#include "app/access/AccessControlManager.h"

#include "app/MySettings.h"

AccessControlManager::AccessControlManager(QObject* parent)
    : QObject(parent)
{ }

QString AccessControlManager::settingsKey(const QString& key)
{
    return QStringLiteral("ACM/") + key;
}

void AccessControlManager::lock()
{
    locked = true;
    manufacturerMode = true;
    emit signal_manufacturerModeEnabled();
}

void AccessControlManager::unlock()
{
    // A second unlock stays silent, so signal_unlock marks a real change from locked to unlocked.
    if (!locked)
        return;
    locked = false;
    emit signal_unlock();
}

void AccessControlManager::protect(const QString& key)
{
    MySettings::instance().setValue(settingsKey(key), 1);
}

void AccessControlManager::unprotect(const QString& key)
{
    MySettings::instance().remove(settingsKey(key));
}

bool AccessControlManager::isProtected(const QString& key) const
{
    // Presence alone decides: a stored 0 would still protect the page.
    return MySettings::instance().contains(settingsKey(key));
}
