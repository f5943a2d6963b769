#pragma once

#include "platform/MountLookup.h"

// The system's answer: statx() gives the device and, where the kernel
// tells it (Linux 5.8 and later), the mount's identifier; elsewhere the
// mount is looked up in /proc/self/mountinfo (the last mount listed whose
// mount point holds the path). Symbolic links are followed, as a write
// through the path follows them. A few system calls per question, and a
// read of the mount table only where statx() cannot tell the mount.
class SystemMountLookup final : public MountLookup
{
public:
    std::optional<Place> placeOf(const QString &path) const override;
};
