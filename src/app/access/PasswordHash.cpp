/*
 * Turns a password into a storable hash and checks a password against such a hash. make() salts
 * and derives; verify() picks the legacy or current form, reads salt and iteration count back out
 * of the stored text, derives again with them and compares the digests. Because the count travels
 * with each hash, a new default leaves older ones valid.
 */
#include "app/access/PasswordHash.h"

#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {
const QByteArray prefix = QByteArrayLiteral("pbkdf2-sha256");
// Upper bound that keeps a tampered settings file from stalling the prompt.
constexpr int maxIterations = 10000000;
} // namespace

QByteArray PasswordHash::derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              digestLength);
}

QByteArray PasswordHash::make(const QString& password, int iterations)
{
    QByteArray salt(saltLength, Qt::Uninitialized);
    // Fills 16 / 4 = 4 words, so saltLength must remain a multiple of 4 or the last bytes would
    // stay uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), saltLength / int(sizeof(quint32)));
    const QByteArray digest = derive(password, salt, iterations);
    return prefix + '$' + QByteArray::number(iterations) + '$' + salt.toBase64() + '$' + digest.toBase64();
}

bool PasswordHash::isLegacy(const QByteArray& stored)
{
    // The current form contains '$' and so cannot be taken for a legacy one.
    if (stored.size() != 32)
        return false;
    for (char c : stored) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

QByteArray PasswordHash::legacy(const QString& password)
{
    const QByteArray once = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5);
    // The second round hashes the 16 raw digest bytes, not their hex text.
    return QCryptographicHash::hash(once, QCryptographicHash::Md5).toHex();
}

bool PasswordHash::constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // No early exit, so the time taken does not tell where the first difference lies.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool PasswordHash::verify(const QString& password, const QByteArray& stored)
{
    if (isLegacy(stored))
        return constantTimeEqual(legacy(password), stored);

    // Base64 has no '$', so a well-formed hash splits into exactly four fields.
    const QList<QByteArray> parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != prefix)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > maxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2], QByteArray::AbortOnBase64DecodingErrors);
    const auto digest = QByteArray::fromBase64Encoding(parts[3], QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !digest || salt.decoded.isEmpty() || digest.decoded.size() != digestLength)
        return false;
    return constantTimeEqual(derive(password, salt.decoded, iterations), digest.decoded);
}
