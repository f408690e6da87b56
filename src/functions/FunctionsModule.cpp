#include "functions/FunctionsModule.h"

#include "functions/Argument.h"

namespace FunctionsModule {

void install()
{
    AbstractArgument::factory().set([](QObject* parent) -> AbstractArgument* { return new Argument(parent); });
}

} // namespace FunctionsModule
