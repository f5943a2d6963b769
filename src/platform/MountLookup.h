#pragma once

#include <QString>

#include <optional>

// Which mount and device a path is on: the question behind "did the drive
// this folder was on go away?". A drive that is unmounted leaves its empty
// mount point at the same path, on another device; a bind mount that goes
// away leaves the folder below it, on the same device but another mount; a
// drive plugged in again may come back under a new device number.
//
// The system's answer comes from SystemMountLookup; tests install one of
// their own to tell any story of mounts without mounting anything.
class MountLookup
{
public:
    // Where a path leads.
    struct Place {
        // The path itself when it exists, else its nearest parent that does.
        QString existing;
        quint64 device = 0;
        // The mount's identifier; none where the system cannot tell it.
        std::optional<quint64> mountID;

        // The same mount of the same device (a mount that cannot be told on
        // either side is judged by the device alone).
        bool sameMountAs(const Place &other) const
        {
            if (device != other.device)
                return false;
            return !mountID || !other.mountID || *mountID == *other.mountID;
        }
    };

    virtual ~MountLookup();

    // Where `path` leads now; none when that cannot be told.
    virtual std::optional<Place> placeOf(const QString &path) const = 0;

    // The installed lookup (not owned), else the system's.
    static const MountLookup &current();
    static void setCurrent(const MountLookup *lookup);
};
