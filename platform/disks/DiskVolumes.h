#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {

// The removable disks mounted for the user (under /media or /run/media), as the island tells of them
// coming and going. Main thread.
class DiskVolumes {
public:
    struct Volume {
        // The disk's label, else its mount folder's name.
        QString name;
        QString mountPoint;
        // A disk image attached as a loop device.
        bool isDiskImage = false;
        // Its free and whole size in bytes, when the mounted filesystem tells.
        std::optional<qint64> available;
        std::optional<qint64> total;
        friend bool operator==(const Volume&, const Volume&) = default;
    };

    // Destroying it stops the watch.
    class Watch {
    public:
        virtual ~Watch() = default;
    };

    virtual ~DiskVolumes() = default;

    // Every mounted volume now and after each change the disk service tells of, on the main thread,
    // until the watch is destroyed. Null when no disk service can be heard.
    virtual std::unique_ptr<Watch> watch(std::function<void(const QList<Volume>& volumes)> changed) = 0;

    // Unmounts the volume mounted at `mountPoint` and lets its disk go: a disk image's loop device is
    // detached, a removable drive ejected. Answers once, on the main thread, whether that worked
    // (a file still open on the volume keeps it mounted). None that cannot eject answers false.
    virtual void eject(const QString& mountPoint, std::function<void(bool ejected)> done) {
        (void)mountPoint;
        done(false);
    }
};

} // namespace talvorn::platform
