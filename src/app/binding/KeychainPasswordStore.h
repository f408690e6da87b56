#pragma once
// Passwords in the platform's credential store (Secret Service), one entry
// per name under the service "varnix". Calls wait for the store's answer.

#include "app/binding/AbstractPasswordStore.h"

class KeychainPasswordStore : public AbstractPasswordStore
{
    Q_OBJECT

public:
    explicit KeychainPasswordStore(QObject* parent = nullptr);

    std::optional<QString> read(const QString& name) override;
    bool write(const QString& name, const QString& text) override;
    bool remove(const QString& name) override;
    QString kind() const override { return QStringLiteral("keychain"); }

    // A session bus is there and the store answers a lookup.
    static bool isAvailable();
};
