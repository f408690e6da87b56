#pragma once

#include <QByteArray>
#include <QString>

// Stored form of the settings-protection password.
//
// Current form: "pbkdf2-sha256$<iterations>$<salt base64>$<digest base64>"
// (PBKDF2-HMAC-SHA256, random 16-byte salt, 32-byte digest).
// Legacy form still accepted: 32 lower-case hex characters, MD5 of the MD5
// digest of the UTF-8 password; it is replaced after the next good unlock.
class PasswordHash
{
public:
    static constexpr int defaultIterations = 120000;
    static constexpr int saltLength = 16;
    static constexpr int digestLength = 32;

    // A fresh stored form with a new random salt.
    static QByteArray make(const QString& password, int iterations = defaultIterations);
    // Whether the password matches the stored form (either form). Compared in
    // constant time; an unknown or damaged stored form never matches.
    static bool verify(const QString& password, const QByteArray& stored);
    static bool isLegacy(const QByteArray& stored);
    static QByteArray legacy(const QString& password);
    static bool constantTimeEqual(const QByteArray& a, const QByteArray& b);

private:
    static QByteArray derive(const QString& password, const QByteArray& salt, int iterations);
};
