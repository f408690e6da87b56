#pragma once
// The dyno controller's operating modes, named for debug output.

#include <QMap>
#include <QString>

class QDebug;

enum ControllerMode : qint32 {
    ControllerModeIdle = 0,
    ControllerModeInertia = 1,
    ControllerModeRemoteTorque = 2,
    ControllerModeLockSpeed = 3,
    ControllerModeLockAcc = 4,
};

// Mode number -> name; built on first use.
const QMap<qint32, QString>& controllerModeNames();

// The mode's name, or "unknown mode name", as a quoted string.
QDebug operator<<(QDebug debug, ControllerMode mode);
