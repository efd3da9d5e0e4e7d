#pragma once

#include "TALVORN/devices/audio/MicrophoneMuteEngine.h"

#include <QObject>
#include <memory>
#include <optional>

namespace talvorn {

// The default input's mute on the main thread: follows the default input of every device read,
// publishes its state, and flips it through the engine one operation at a time.
class MicrophoneMuteController final : public QObject {
    Q_OBJECT
public:
    explicit MicrophoneMuteController(std::shared_ptr<MicrophoneMuteOperating> engine, QObject* parent = nullptr);
    ~MicrophoneMuteController() override;

    bool isEnabled() const { return m_enabled; }
    bool isBusy() const { return m_busy; }
    const std::optional<MicrophoneMuteState>& state() const { return m_state; }
    const std::optional<QString>& issue() const { return m_issue; }

    void setEnabled(bool enabled);
    // The default input of the latest device read (nothing without a read).
    void observeInput(const std::optional<AudioRouteIdentity>& input);
    // Reads the input's mute again, now or when the running operation ends.
    void refresh();
    bool canToggleMute() const;
    void toggleMute();

signals:
    void changed();

private:
    void finishOperation();

    std::shared_ptr<MicrophoneMuteOperating> m_engine;
    bool m_enabled = false;
    bool m_busy = false;
    bool m_pendingRefresh = false;
    std::optional<AudioRouteIdentity> m_input;
    std::optional<MicrophoneMuteState> m_state;
    std::optional<QString> m_issue;
};

} // namespace talvorn
