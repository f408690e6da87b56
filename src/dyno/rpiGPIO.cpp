/*
 * Forwards output, cleanup and poll calls to the current port, which starts as the owned null port
 * and is never null, so no method checks it. After init a timer polls that port from the event
 * loop.
 */
#include "dyno/rpiGPIO.h"

#include "dyno/NullGpioPort.h"

#include <QTimer>

// port reads nullPort, so nullPort must stay declared before it in the class.
rpiGPIO::rpiGPIO()
    : nullPort(std::make_unique<NullGpioPort>())
    , port(nullPort.get())
{ }

rpiGPIO::~rpiGPIO() = default;

void rpiGPIO::init()
{
    if (!timer) {
        timer = std::make_unique<QTimer>();
        connect(timer.get(), &QTimer::timeout, this, &rpiGPIO::slot_updateSwitchState);
    }
    timer->start(10);
}

void rpiGPIO::cleanup()
{
    port->cleanup();
}

void rpiGPIO::setLowSide(quint8 pin, bool state)
{
    port->setLowSide(pin, state);
}

void rpiGPIO::setRelay(quint8 pin, bool state)
{
    port->setRelay(pin, state);
}

GpioPort* rpiGPIO::setPort(GpioPort* newPort)
{
    GpioPort* previous = port;
    // The null port is kept while another is in use, so it can be put back at any time.
    port = newPort ? newPort : nullPort.get();
    return previous;
}

void rpiGPIO::slot_updateSwitchState()
{
    port->poll();
}
