/*
 * Holds the process-wide map from case name to help text and case function that every registration
 * fills.
 */
#include "BenchRegistry.h"

std::map<std::string, BenchRegistry::Entry> &BenchRegistry::cases()
{
    // A function-local static is built on first call, so registrations running from other files'
    // static initializers find it ready whatever order those files initialize in.
    static std::map<std::string, Entry> all;
    return all;
}

bool BenchRegistry::add(const char *name, const char *help, Case run)
{
    // Registering a name a second time replaces the earlier entry.
    cases()[name] = Entry{help, std::move(run)};
    return true;
}
