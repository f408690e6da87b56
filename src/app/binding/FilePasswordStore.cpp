/*
 * Keeps named passwords encrypted in one JSON file, with the key in a second file beside it. Each
 * operation loads the entry map afresh from disk, so only the directory is held in memory; write()
 * and remove() save the whole map after a change. On the way in a text passes seal() and then
 * Base64; on the way out it is decoded and goes through open(), which checks the tag before
 * decrypting. Failures come back as an empty key, nullopt or false, so callers must test for them.
 */
#include "app/binding/FilePasswordStore.h"

#include "lib/RegularFile.h"
#include "lib/Tools.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {

const int keySize = 32;
const int nonceSize = 16;
const int tagSize = 32;
const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Takes the key first, while QMessageAuthenticationCode::hash() wants the message first.
QByteArray hmac(const QByteArray& key, const QByteArray& data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

// XOR with the same stream undoes itself, so this both encrypts and decrypts. 70 bytes take three
// blocks, counters 0 to 2, and use 6 bytes of the last.
QByteArray keystreamXor(const QByteArray& encKey, const QByteArray& nonce, const QByteArray& data)
{
    QByteArray out = data;
    quint64 counter = 0;
    for (qsizetype offset = 0; offset < out.size(); offset += 32, ++counter) {
        QByteArray block = encKey + nonce;
        // Appends the counter as 8 bytes, highest first. Another order would garble stored texts
        // past their first 32 bytes.
        for (int shift = 56; shift >= 0; shift -= 8)
            block.append(char((counter >> shift) & 0xff));
        const QByteArray stream = QCryptographicHash::hash(block, QCryptographicHash::Sha256);
        for (qsizetype i = 0; i < 32 && offset + i < out.size(); ++i)
            out[offset + i] = char(out.at(offset + i) ^ stream.at(i));
    }
    return out;
}

// Ties the tag to the entry name. The zero byte ends the name and the nonce has a fixed size, so
// bytes cannot shift from one field to the next unnoticed, as long as names hold no zero byte.
QByteArray macInput(const QString& name, const QByteArray& nonce, const QByteArray& cipher)
{
    return name.toUtf8() + '\0' + nonce + cipher;
}

bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        bytes[i] = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

bool writeOwnerOnly(const QString& path, const QByteArray& content)
{
    // QSaveFile collects the content in a temporary file and commit() renames it over path, so an
    // early return leaves the old content in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set before the first byte is written, so the content does not lie there with wider
    // permissions meanwhile.
    file.setPermissions(ownerOnly);
    if (file.write(content) != content.size())
        return false;
    if (!file.commit())
        return false;
    QFile::setPermissions(path, ownerOnly);
    return true;
}

} // namespace

FilePasswordStore::FilePasswordStore(const QString& directory, QObject* parent)
    : AbstractPasswordStore(parent)
    , m_directory(directory)
{ }

QString FilePasswordStore::dataFilePath() const
{
    return QDir(m_directory).absoluteFilePath(QStringLiteral("passwords.dat"));
}

QString FilePasswordStore::keyFilePath() const
{
    return QDir(m_directory).absoluteFilePath(QStringLiteral("passwords.key"));
}

// The result is 16 bytes of nonce, the ciphertext and 32 bytes of tag: a 3-byte text gives 51. The
// nonce must be new for each call, since repeating it under the same key repeats the keystream.
QByteArray FilePasswordStore::seal(const QByteArray& key, const QString& name, const QByteArray& plain,
                                   const QByteArray& nonce)
{
    // The two labels derive separate keys from one and must match those in open(); with a changed
    // label, stored entries fail their check.
    const QByteArray encKey = hmac(key, "varnix password encryption");
    const QByteArray macKey = hmac(key, "varnix password authentication");
    const QByteArray cipher = keystreamXor(encKey, nonce, plain);
    return nonce + cipher + hmac(macKey, macInput(name, nonce, cipher));
}

std::optional<QByteArray> FilePasswordStore::open(const QByteArray& key, const QString& name, const QByteArray& sealed)
{
    // Exactly 48 bytes passes and stands for an empty text, which is not the same as nullopt.
    if (sealed.size() < nonceSize + tagSize)
        return std::nullopt;
    const QByteArray nonce = sealed.left(nonceSize);
    const QByteArray cipher = sealed.mid(nonceSize, sealed.size() - nonceSize - tagSize);
    const QByteArray tag = sealed.right(tagSize);
    const QByteArray encKey = hmac(key, "varnix password encryption");
    const QByteArray macKey = hmac(key, "varnix password authentication");
    if (!equalConstantTime(tag, hmac(macKey, macInput(name, nonce, cipher))))
        return std::nullopt;
    return keystreamXor(encKey, nonce, cipher);
}

// Does not replace an existing key file, even with create set: entries sealed under the old key
// could not be opened with a new one.
QByteArray FilePasswordStore::loadKey(bool create)
{
    if (QFileInfo::exists(keyFilePath())) {
        QByteArray key;
        QString error;
        if (!RegularFile::read(keyFilePath(), &key, &error, keySize)) {
            qDebug().noquote() << Q_FUNC_INFO << error;
            return QByteArray();
        }
        if (key.size() != keySize) {
            qDebug() << Q_FUNC_INFO << "unusable key file" << keyFilePath();
            return QByteArray();
        }
        return key;
    }
    if (!create)
        return QByteArray();
    QDir().mkpath(m_directory);
    const QByteArray key = randomBytes(keySize);
    if (!writeOwnerOnly(keyFilePath(), key)) {
        qDebug() << Q_FUNC_INFO << "cannot write" << keyFilePath();
        return QByteArray();
    }
    return key;
}

bool FilePasswordStore::loadEntries(QMap<QString, QByteArray>* entries) const
{
    entries->clear();
    if (!QFileInfo::exists(dataFilePath()))
        return true;
    QByteArray content;
    QString refusal;
    if (!RegularFile::read(dataFilePath(), &content, &refusal)) {
        qDebug().noquote() << Q_FUNC_INFO << refusal;
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    // A value that is no string becomes empty bytes, which open() later refuses as too short, so
    // one bad entry does not block the others.
    for (auto it = object.begin(); it != object.end(); ++it)
        entries->insert(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
    return true;
}

bool FilePasswordStore::saveEntries(const QMap<QString, QByteArray>& entries)
{
    QJsonObject object;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        object.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    QDir().mkpath(m_directory);
    if (!writeOwnerOnly(dataFilePath(), QJsonDocument(object).toJson(QJsonDocument::Indented))) {
        showError(tr("Cannot write the password file %1").arg(dataFilePath()));
        return false;
    }
    return true;
}

std::optional<QString> FilePasswordStore::read(const QString& name)
{
    QMap<QString, QByteArray> entries;
    if (!loadEntries(&entries)) {
        qDebug() << Q_FUNC_INFO << "cannot parse" << dataFilePath();
        return std::nullopt;
    }
    if (!entries.contains(name))
        return std::nullopt;
    // No key is created for reading, because a new one could not open an existing entry.
    const QByteArray key = loadKey(false);
    if (key.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> plain = open(key, name, entries.value(name));
    if (!plain) {
        qDebug() << Q_FUNC_INFO << "entry fails its check:" << name;
        return std::nullopt;
    }
    return QString::fromUtf8(*plain);
}

bool FilePasswordStore::write(const QString& name, const QString& text)
{
    QMap<QString, QByteArray> entries;
    // After a failed load the old file must be copied before saveEntries() replaces it. A copy
    // already made in the same second counts as kept.
    if (!loadEntries(&entries)) {
        // Keep the unreadable file for the user; start a fresh one.
        const QString copy = dataFilePath() + ".broken-" + QDateTime::currentDateTime().toString("yyyy-MM-dd_hh-mm-ss");
        // What is not a regular file (a FIFO would stop the copy) is not replaced either.
        if (!RegularFile::isRegular(dataFilePath()) || (!QFile::exists(copy) && !QFile::copy(dataFilePath(), copy))) {
            qDebug() << Q_FUNC_INFO << "cannot keep a copy of" << dataFilePath();
            return false;
        }
        QFile::setPermissions(copy, ownerOnly);
        entries.clear();
    }
    const QByteArray key = loadKey(true);
    if (key.isEmpty())
        return false;
    entries.insert(name, seal(key, name, text.toUtf8(), randomBytes(nonceSize)));
    return saveEntries(entries);
}

bool FilePasswordStore::remove(const QString& name)
{
    QMap<QString, QByteArray> entries;
    if (!loadEntries(&entries))
        return false;
    // No entry under this name is already the wanted result, so the file is not rewritten.
    if (!entries.remove(name))
        return true;
    return saveEntries(entries);
}
