/*
 * Holds one volume list and pushes it to the registered watches, synchronously on the caller's
 * stack. A watch hears the list once on registration and again on each set(); a successful eject
 * goes through set() as well. Watches are owned by the caller and take themselves off the list
 * when destroyed, so this object must outlive them.
 */
#pragma once

#include "platform/disks/DiskVolumes.h"

#include <QStringList>
#include <vector>

namespace talvorn::platform {

// Mounted volumes in memory: tests mount and unmount, and every watch hears the new list at once.
class FakeDiskVolumes final : public DiskVolumes {
public:
    std::unique_ptr<Watch> watch(std::function<void(const QList<Volume>&)> changed) override {
        auto watch = std::make_unique<FakeWatch>(this, std::move(changed));
        m_watches.push_back(watch.get());
        // The first call comes before the caller has received the watch, so the callback cannot
        // rely on holding it yet.
        watch->changed(m_volumes);
        return watch;
    }
    void set(const QList<Volume>& volumes) {
        m_volumes = volumes;
        // Goes over a copy because a callback may register another watch, which would grow the
        // vector during the loop. The new watch misses nothing: the list was stored first, and
        // watch() hands it over.
        for (FakeWatch* watch : std::vector<FakeWatch*>(m_watches))
            watch->changed(volumes);
    }
    int watches() const { return int(m_watches.size()); }

    // Ejects answer at once; a refused one leaves the volume mounted.
    void eject(const QString& mountPoint, std::function<void(bool)> done) override {
        ejects.push_back(mountPoint);
        if (refusesEject) {
            done(false);
            return;
        }
        QList<Volume> left = m_volumes;
        left.removeIf([&](const Volume& v) { return v.mountPoint == mountPoint; });
        set(left);
        // Watches have already heard the shorter list by now. A mount point that is not in the
        // list also answers true, after the unchanged list was sent again.
        done(true);
    }
    QStringList ejects;
    bool refusesEject = false;

private:
    struct FakeWatch final : Watch {
        FakeWatch(FakeDiskVolumes* owner, std::function<void(const QList<Volume>&)> changed)
            : owner(owner)
            , changed(std::move(changed)) {}
        ~FakeWatch() override { std::erase(owner->m_watches, this); }
        FakeDiskVolumes* owner;
        std::function<void(const QList<Volume>&)> changed;
    };
    QList<Volume> m_volumes;
    std::vector<FakeWatch*> m_watches;
};

} // namespace talvorn::platform
