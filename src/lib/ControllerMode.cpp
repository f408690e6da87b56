/*
 * Looks a mode's number up in a map built once; a number outside 0 to 4 still fits the type and
 * prints the fallback text.
 */
#include "lib/ControllerMode.h"

#include <QDebug>

const QMap<qint32, QString>& controllerModeNames()
{
    static const QMap<qint32, QString> names{
        {0, QStringLiteral("idle")},      {1, QStringLiteral("inertia")}, {2, QStringLiteral("remoteTorque")},
        {3, QStringLiteral("lockSpeed")}, {4, QStringLiteral("lockAcc")},
    };
    return names;
}

QDebug operator<<(QDebug debug, ControllerMode mode)
{
    debug << controllerModeNames().value(qint32(mode), QStringLiteral("unknown mode name"));
    return debug;
}
