#pragma once
// The one form of extension point: a function that a later subsystem installs
// and an earlier one calls, so no include has to run upwards. A hook is empty
// until installed; calling an empty hook gives the default result, so the
// caller keeps its own fallback in one place.
//
// Seams hand out their hooks through a function returning a reference to a
// function-local static, so a hook exists before its first use whatever the
// order of static initialisation. Installing happens in the subsystem's
// Module install() (see src/app/mainwindow/Modules.cpp); GUI thread only.

#include <QList>
#include <functional>
#include <type_traits>
#include <utility>

template<typename Signature> class Hook;

template<typename R, typename... Args> class Hook<R(Args...)>
{
public:
    using Function = std::function<R(Args...)>;

    // Installs f and returns the previous function (an empty f removes it), so
    // a test can put back what it found.
    Function set(Function f) { return std::exchange(installed, std::move(f)); }
    // Back to empty (tests).
    void reset() { installed = nullptr; }
    bool isSet() const { return bool(installed); }

    // The installed function's result; R() when none is installed.
    R operator()(Args... args) const
    {
        if (installed)
            return installed(std::forward<Args>(args)...);
        if constexpr (!std::is_void_v<R>)
            return R();
    }

    // The installed function's result; fallback when none is installed.
    template<typename D, typename Result = R, std::enable_if_t<!std::is_void_v<Result>, int> = 0>
    R callOr(D&& fallback, Args... args) const
    {
        if (installed)
            return installed(std::forward<Args>(args)...);
        return R(std::forward<D>(fallback));
    }

private:
    Function installed;
};

// An extension point that takes any number of functions and runs them all, in
// the order they were added.
template<typename Signature> class HookList;

template<typename... Args> class HookList<void(Args...)>
{
public:
    using Function = std::function<void(Args...)>;

    // Empty functions are ignored.
    void add(Function f)
    {
        if (f)
            installed.append(std::move(f));
    }
    void reset() { installed.clear(); }
    bool isEmpty() const { return installed.isEmpty(); }
    qsizetype size() const { return installed.size(); }

    // A function may add further ones; those run from the next call on.
    void operator()(Args... args) const
    {
        const QList<Function> functions = installed;
        for (const Function& f : functions)
            f(args...);
    }

private:
    QList<Function> installed;
};
