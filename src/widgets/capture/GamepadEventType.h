#pragma once

#include <QMetaType>
#include <QtGlobal>

// Kind of control a gamepad binding refers to. A text form may carry another
// number; it is kept as read and shows like GamepadEventNone.
enum GamepadEventType : qint32 {
    GamepadEventNone = 0,
    GamepadEventButton = 1,
    GamepadEventAxis = 2,
};

Q_DECLARE_METATYPE(GamepadEventType)
