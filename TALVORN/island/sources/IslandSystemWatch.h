#pragma once

#include "TALVORN/island/sources/SystemNoticeTexts.h"
#include "TALVORN/vocabulary/DiskImageInstalling.h"
#include "platform/disks/DiskVolumes.h"
#include "platform/focus/DoNotDisturb.h"
#include "platform/network/NetworkPath.h"
#include "platform/power/ContinuousClock.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// The island's feed of system events: the network's, told once a change has held for a moment, so a
// burst of changes (a Wi-Fi roam, a cable swapped) gives at most one notice, comparing the settled
// state with the newest; removable disks mounted or ejected; Do Not Disturb switched. Main thread.
class IslandSystemWatch final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds networkSettle{1500};

    struct DiskEvent {
        // image: a disk image that holds applications was mounted.
        enum class Kind { mounted, ejected, image };
        Kind kind = Kind::mounted;
        QString name;
        QString mountPoint;
        // How much of a mounted disk is free.
        std::optional<QString> detail;
        // The applications a mounted disk image offers, in the file manager's order (at most three).
        QStringList apps = {};
        friend bool operator==(const DiskEvent&, const DiskEvent&) = default;
    };

    // Without `diskImages` a disk image never offers applications (its mount and eject stay silent).
    IslandSystemWatch(platform::ContinuousClock& clock, platform::NetworkPath* network,
                      platform::DiskVolumes* disks = nullptr, platform::DoNotDisturb* focus = nullptr,
                      const DiskImageInstalling* diskImages = nullptr, QObject* parent = nullptr);

    static constexpr std::chrono::seconds focusPoll{2};
    // The desktop's one Focus mode.
    static inline const QString doNotDisturbName = QStringLiteral("Do Not Disturb");

    // Do Not Disturb went on or off.
    std::function<void(const QString& name, bool on)> onFocusEvent;
    // Looks every two seconds; the first look only learns the state.
    void setPolling(bool on);
    bool isPolling() const { return m_focusTask != nullptr; }
    ~IslandSystemWatch() override;

    // A network change worth a notice.
    std::function<void(const SystemNotice& notice)> onNetworkEvent;

    // Switching on starts from a fresh baseline: the first reading tells nothing.
    void startNetworkWatch(bool on);
    bool watchesNetwork() const { return m_networkWatch != nullptr; }

    // A disk mounted or ejected, or a disk image with applications on it mounted. A disk image's own
    // mount tells nothing else, and its eject is silent.
    std::function<void(const DiskEvent& event)> onDiskEvent;
    // Switching on takes the disks mounted now as known; the disk images seen stay remembered.
    void startVolumeObservers(bool on);
    bool watchesVolumes() const { return m_diskWatch != nullptr; }

private:
    void networkRead(const platform::NetworkPath::Reading& reading);
    void volumesRead(const QList<platform::DiskVolumes::Volume>& volumes);
    void focusPass();

    platform::ContinuousClock& m_clock;
    platform::NetworkPath* m_network;
    std::unique_ptr<platform::NetworkPath::Watch> m_networkWatch;
    std::optional<platform::NetworkPath::Reading> m_settled;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_settleTask;
    platform::DiskVolumes* m_disks;
    std::unique_ptr<platform::DiskVolumes::Watch> m_diskWatch;
    std::optional<QList<platform::DiskVolumes::Volume>> m_volumes;
    QSet<QString> m_images;
    const DiskImageInstalling* m_diskImages;
    platform::DoNotDisturb* m_focus;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_focusTask;
    // Unset until the first look after polling started; then whether it is on (unreadable: off).
    std::optional<bool> m_focusOn;
};

} // namespace talvorn
