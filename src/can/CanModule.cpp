#include "can/CanModule.h"

namespace CanModule {

void install()
{
}

} // namespace CanModule
