/*
 * Records where a folder's path leads once, then compares a fresh MountLookup result against that
 * record. isMountRoot decides whether the existing part of the path ended at a mount boundary by
 * looking up its parent.
 */
#include "platform/FolderPlace.h"

#include <QFileInfo>

FolderPlace FolderPlace::of(const QString &folder)
{
    FolderPlace place;
    place.m_folder = folder;
    place.m_place = MountLookup::current().placeOf(folder);
    place.m_endedAtMountRoot = place.m_place && isMountRoot(*place.m_place);
    return place;
}

bool FolderPlace::isMountRoot(const MountLookup::Place &place)
{
    const QString parent = QFileInfo(place.existing).absolutePath();
    // The absolutePath of "/" is "/", so the filesystem root counts as a mount root.
    if (parent == place.existing)
        return true; // the root folder
    const std::optional<MountLookup::Place> above = MountLookup::current().placeOf(parent);
    return above && !above->sameMountAs(place);
}

bool FolderPlace::onSameMount() const
{
    if (!m_place)
        return true;
    const std::optional<MountLookup::Place> now = MountLookup::current().placeOf(m_folder);
    return !now || now->sameMountAs(*m_place);
}

bool FolderPlace::reachesAsDeep() const
{
    if (!m_place)
        return true;
    const std::optional<MountLookup::Place> now = MountLookup::current().placeOf(m_folder);
    if (!now)
        return false;
    const QString &then = m_place->existing;
    if (now->existing == then)
        return !m_endedAtMountRoot || isMountRoot(*now);
    // A deeper reach counts as well: from "/mnt/a", "/mnt/a/b" passes but "/mnt/ab" does not. A
    // remembered "/" needs no separator appended.
    return now->existing.startsWith(then + QLatin1Char('/')) || (then == QLatin1String("/") && now->existing.startsWith(then));
}
