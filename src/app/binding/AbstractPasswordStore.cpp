/*
 * Picks the password store once, at creation, so callers can work with the interface alone.
 */
#include "app/binding/AbstractPasswordStore.h"

#include "app/binding/FilePasswordStore.h"
#include "app/binding/KeychainPasswordStore.h"

#include <QDebug>

AbstractPasswordStore::AbstractPasswordStore(QObject* parent)
    : QObject(parent)
{ }

// The parent owns the new store; without a parent the caller must delete it.
AbstractPasswordStore* AbstractPasswordStore::createDefault(const QString& dataDirectory, QObject* parent)
{
    if (KeychainPasswordStore::isAvailable())
        return new KeychainPasswordStore(parent);
    qDebug() << Q_FUNC_INFO << "no Secret Service, passwords go to the encrypted file store";
    return new FilePasswordStore(dataDirectory, parent);
}
