#pragma once

#include "platform/MountLookup.h"

#include <QString>

#include <optional>

// Where a folder's path led when the folder was last known to be in place:
// the mount and device (MountLookup), and how much of the path existed.
// Later it tells whether the path still leads there. A drive that went
// away shows as another mount or device at a path that reaches less deep
// (its empty mount point is left); a drive plugged in again may show under
// another mount and device while the path reaches as deep as before.
class FolderPlace
{
public:
    // Remembers nothing: the folder counts as in place.
    FolderPlace() = default;
    // Remembers where `folder` leads now.
    static FolderPlace of(const QString &folder);

    bool remembers() const { return m_place.has_value(); }
    QString folder() const { return m_folder; }

    // Whether the path leads to the mount and device remembered. True when
    // nothing is remembered, or when the system cannot tell now (the write
    // that follows then fails or succeeds on its own).
    bool onSameMount() const;
    // Whether the part of the path that existed when remembered exists now.
    // Where that part ended at a mount point, it must be a mount point
    // again: a drive that went away leaves its mount point behind.
    bool reachesAsDeep() const;

private:
    // Whether `place`'s existing folder is the root of its mount (its
    // parent is on another mount or device).
    static bool isMountRoot(const MountLookup::Place &place);

    QString m_folder;
    std::optional<MountLookup::Place> m_place;
    bool m_endedAtMountRoot = false;
};
