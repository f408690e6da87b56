/*
 * Splits a version text at its dots and reads the first three parts as numbers, stopping at the
 * first that fails, so that part and the ones after it stay -1. Comparison goes through one
 * combined integer; the text itself plays no part in it.
 */
#include "lib/AppVersion.h"

#include <QDebug>
#include <QStringList>

AppVersion::AppVersion(const QString& text)
    : m_text(text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() < 3) {
        qDebug() << "App version string too short. Bugfix number missing?" << text;
        return;
    }
    bool ok = false;
    m_major = parts[0].toInt(&ok, 10);
    if (!ok) {
        m_major = -1;
        qDebug() << "Invalid major app version number" << text;
        return;
    }
    m_minor = parts[1].toInt(&ok, 10);
    if (!ok) {
        m_minor = -1;
        qDebug() << "Invalid minor app version number" << text;
        return;
    }
    m_bugfix = parts[2].toInt(&ok, 10);
    if (!ok) {
        m_bugfix = -1;
        qDebug() << "Invalid bugfix app version number" << text;
    }
}

AppVersion::AppVersion(const char* text)
    : AppVersion(QString::fromUtf8(text))
{ }

// "1.2.3" gives 1002003. "1.x.3" stops at the minor part and gives 1000000 - 1000 - 1 = 998999,
// which sorts just below "1.0.0".
int AppVersion::key() const
{
    // 32-bit key: minor and bugfix of 1000 or more spill into the next place.
    // Computed wide and wrapped so absurd majors don't overflow.
    const qint64 wide = qint64(m_major) * 1000000 + qint64(m_minor) * 1000 + qint64(m_bugfix);
    return static_cast<qint32>(static_cast<quint32>(wide));
}

bool AppVersion::operator<(const AppVersion& other) const
{
    return key() < other.key();
}
