/*
 * Picks between an installed MountLookup and a built-in SystemMountLookup, through Installed.
 */
#include "platform/MountLookup.h"

#include "platform/Installed.h"
#include "platform/SystemMountLookup.h"

MountLookup::~MountLookup()
{
    // Removes this lookup from Installed before it is gone, so current() does not hand out a
    // destroyed object.
    Installed<const MountLookup>::forget(this);
}

const MountLookup &MountLookup::current()
{
    // Made on the first call and kept until exit.
    static const SystemMountLookup system;
    return Installed<const MountLookup>::current(system);
}

void MountLookup::setCurrent(const MountLookup *lookup)
{
    Installed<const MountLookup>::install(lookup);
}
