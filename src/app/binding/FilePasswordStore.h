#pragma once
// Passwords in an owner-only file, for systems without a credential store.
//
// "passwords.dat" maps each name to nonce | ciphertext | tag (Base64, JSON).
// The key is 32 random bytes in its own owner-only file "passwords.key"; the
// settings file never holds it. Encryption key and MAC key are derived from it
// with HMAC-SHA256; the ciphertext is the text XOR a SHA-256 counter-mode
// keystream over (encryption key, nonce, counter); the tag is HMAC-SHA256 over
// name, nonce and ciphertext, so a changed or moved entry is refused.

#include "app/binding/AbstractPasswordStore.h"

#include <QByteArray>
#include <QMap>

class FilePasswordStore : public AbstractPasswordStore
{
    Q_OBJECT

public:
    explicit FilePasswordStore(const QString& directory, QObject* parent = nullptr);

    std::optional<QString> read(const QString& name) override;
    bool write(const QString& name, const QString& text) override;
    bool remove(const QString& name) override;
    QString kind() const override { return QStringLiteral("file"); }

    QString dataFilePath() const;
    QString keyFilePath() const;

    // The sealing itself, open for tests.
    static QByteArray seal(const QByteArray& key, const QString& name, const QByteArray& plain,
                           const QByteArray& nonce);
    static std::optional<QByteArray> open(const QByteArray& key, const QString& name, const QByteArray& sealed);

private:
    // Reads (creating when asked) the key; empty on failure.
    QByteArray loadKey(bool create);
    // False when the data file exists but cannot be read or parsed.
    bool loadEntries(QMap<QString, QByteArray>* entries) const;
    bool saveEntries(const QMap<QString, QByteArray>& entries);

    QString m_directory;
};
