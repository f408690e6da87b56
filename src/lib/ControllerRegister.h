#pragma once
// The dyno controller's 8-bit registers, named for debug output. Any number
// 0..255 is a value of the type; only the listed ones have a name.

#include <QMap>
#include <QString>

class QDebug;

enum ControllerRegister : quint8 {
    ControllerRegisterNull = 0,
    // The registers from here to ControllerRegisterWriteEnd are written by the host.
    ControllerRegisterWriteFirst = 108,
    ControllerRegisterWriteEnd = 163,
};

// Register number -> name; built on first use. 108 is "pwmArgument1", which
// shares its number with the start of the write range.
const QMap<quint8, QString>& controllerRegisterNames();

// The register's name, or "unknown register name", as a quoted string.
QDebug operator<<(QDebug debug, ControllerRegister reg);
