#pragma once
// What the run records need of the ANALYZE tab, which is built later: whether a
// run file is loaded there and closing it. The ANALYZE side (or the main window)
// installs the functions; until then no run is loaded and closing does nothing.

#include <QString>
#include <functional>

class AnalyzeRunsHook
{
public:
    using IsRunLoaded = std::function<bool(const QString& fileName)>;
    using CloseRun = std::function<void(const QString& fileName)>;

    // Each returns the previous function; an empty one removes it.
    static IsRunLoaded setIsRunLoaded(IsRunLoaded function);
    static CloseRun setCloseRun(CloseRun function);

    static bool isRunLoaded(const QString& fileName);
    static void closeRun(const QString& fileName);
};
