#include "devices/DevicesModule.h"

namespace DevicesModule {

void install()
{
}

} // namespace DevicesModule
