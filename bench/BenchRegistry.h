/*
 * Lets each benchmark case register itself before main runs. The macro declares the case function,
 * registers it under its stringized name from a static flag's initializer, and then opens the
 * function's definition, so the case body written after the macro becomes that function.
 */
#pragma once

#include <QStringList>

#include <functional>
#include <map>
#include <string>

// Each benchmark case registers itself by name with VELLOMAR_BENCH and is run
// by `vellomar_bench <name>`.
class BenchRegistry
{
public:
    using Case = std::function<int(const QStringList &args)>;
    struct Entry {
        std::string help;
        Case run;
    };
    static std::map<std::string, Entry> &cases();
    static bool add(const char *name, const char *help, Case run);
};

// The function is declared first so its address can be passed to add before its body;
// [[maybe_unused]] keeps cases that never read args free of warnings.
#define VELLOMAR_BENCH(name, help)                                                                                    \
    static int vellomarBench_##name(const QStringList &args);                                                         \
    static const bool vellomarBenchRegistered_##name = BenchRegistry::add(#name, help, vellomarBench_##name);          \
    static int vellomarBench_##name([[maybe_unused]] const QStringList &args)
