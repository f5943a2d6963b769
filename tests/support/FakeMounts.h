#pragma once

#include "platform/MountLookup.h"

#include <QHash>
#include <QString>

// A story of mounts told without mounting anything, installed as the
// process's MountLookup while it lives. Folders given to mount() are on
// that mount and device, with everything below them; any other path is on
// mount 1 of device 1. unmount() does to the files what an unplugged drive
// does: they are moved aside and an empty mount point is left at the path;
// mount() of that folder again brings them back, under whatever mount and
// device the test says.
class FakeMounts final : public MountLookup
{
public:
    FakeMounts();
    ~FakeMounts() override;

    static constexpr quint64 rootMount = 1;
    static constexpr quint64 rootDevice = 1;

    // `folder` (made when missing) is the mount point of mount `mountID` of
    // `device`; the files an unmount() moved aside come back.
    void mount(const QString &folder, quint64 mountID, quint64 device);
    // The mount at `folder` goes away, leaving an empty folder in its place.
    void unmount(const QString &folder);

    std::optional<Place> placeOf(const QString &path) const override;

private:
    struct Mount {
        quint64 mountID;
        quint64 device;
    };
    QHash<QString, Mount> m_mounts;
};
