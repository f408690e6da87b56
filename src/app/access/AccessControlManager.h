#pragma once

#include <QObject>
#include <QString>

// Global lock state of the protected settings pages. A page is protected when
// "ACM/<its access-control key>" exists in the settings file.
class AccessControlManager : public QObject
{
    Q_OBJECT
public:
    explicit AccessControlManager(QObject* parent = nullptr);

    bool locked = false;
    // Set together with locked; stays set until the process ends.
    bool manufacturerMode = false;

    void lock();
    void unlock();
    void protect(const QString& key);
    void unprotect(const QString& key);
    bool isProtected(const QString& key) const;

    static QString settingsKey(const QString& key);

signals:
    void signal_manufacturerModeEnabled();
    void signal_unlock();
};

// The process-wide one (created by AppModule::createObjects).
extern AccessControlManager& accessControlManager;
