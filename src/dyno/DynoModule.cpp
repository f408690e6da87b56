/*
 * Keeps the GPIO object, which must not be used through gpio before createObjects() has run.
 */
#include "dyno/DynoModule.h"

#include "dyno/rpiGPIO.h"
#include "lib/ProcessObject.h"

namespace {
constinit ProcessObject<rpiGPIO> gpioObject;
} // namespace

rpiGPIO& gpio = gpioObject.object();

void DynoModule::createObjects()
{
    gpioObject.create();
}
