#pragma once

#include <QString>

// A program version "major.minor.bugfix". Parts that are missing or no decimal
// number are -1. Ordered by major*1000000 + minor*1000 + bugfix.
class AppVersion
{
public:
    AppVersion() = default; // -1.-1.-1, empty text, nothing logged
    AppVersion(const QString& text);
    AppVersion(const char* text); // UTF-8; null counts as empty

    int majorVersion() const { return m_major; }
    int minorVersion() const { return m_minor; }
    int bugfixVersion() const { return m_bugfix; }
    const QString& text() const { return m_text; } // as given, unchanged

    bool operator<(const AppVersion& other) const;

private:
    int key() const;

    int m_major = -1;
    int m_minor = -1;
    int m_bugfix = -1;
    QString m_text;
};
