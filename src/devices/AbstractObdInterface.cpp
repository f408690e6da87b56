/*
 * Turns an adapter's two socket events into one connection signal, true for connected and false
 * for disconnected, for derived adapters to share.
 */
#include "devices/AbstractObdInterface.h"

AbstractObdInterface::AbstractObdInterface(QObject* parent)
    : QObject(parent)
{ }

// Pure, yet every derived destructor calls it.
AbstractObdInterface::~AbstractObdInterface() = default;

void AbstractObdInterface::slot_socketConnected()
{
    emit signal_connectedSignal(true);
}

void AbstractObdInterface::slot_socketDisconnected()
{
    emit signal_connectedSignal(false);
}
