#pragma once
// The direction of one logged exchange with a device.

#include <QMetaType>

enum SerialCommDir {
    SerialCommSent = 0,     // bytes written to the device
    SerialCommReceived = 1, // bytes read from it
};

Q_DECLARE_METATYPE(SerialCommDir)
