#include "projects/AnalyzeRunsHook.h"

#include <utility>

namespace {
AnalyzeRunsHook::IsRunLoaded& isRunLoadedFunction()
{
    static AnalyzeRunsHook::IsRunLoaded f;
    return f;
}
AnalyzeRunsHook::CloseRun& closeRunFunction()
{
    static AnalyzeRunsHook::CloseRun f;
    return f;
}
} // namespace

AnalyzeRunsHook::IsRunLoaded AnalyzeRunsHook::setIsRunLoaded(IsRunLoaded function)
{
    return std::exchange(isRunLoadedFunction(), std::move(function));
}

AnalyzeRunsHook::CloseRun AnalyzeRunsHook::setCloseRun(CloseRun function)
{
    return std::exchange(closeRunFunction(), std::move(function));
}

bool AnalyzeRunsHook::isRunLoaded(const QString& fileName)
{
    return isRunLoadedFunction() ? isRunLoadedFunction()(fileName) : false;
}

void AnalyzeRunsHook::closeRun(const QString& fileName)
{
    if (closeRunFunction())
        closeRunFunction()(fileName);
}
