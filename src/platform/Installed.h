#pragma once

// The one installed implementation of an interface `T` (not owned), for the
// interfaces that desktop builds and tests swap. An implementation uninstalls
// itself when it goes away.
template<class T>
class Installed
{
public:
    // The installed one, else `fallback`.
    static T &current(T &fallback) { return s_current ? *s_current : fallback; }
    static void install(T *implementation) { s_current = implementation; }
    // Uninstalls `implementation` if it is the installed one.
    static void forget(const T *implementation)
    {
        if (s_current == implementation)
            s_current = nullptr;
    }

private:
    static inline T *s_current = nullptr;
};
