#pragma once

#include "TALVORN/devices/displays/SoftwareDimming.h"
#include "platform/power/ContinuousClock.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// Darkens screens below the hardware minimum with click-through overlays. Every change is a preview
// that returns to the previous amount after 15 seconds unless kept; kept amounts live only while the
// application runs. Main thread.
class SoftwareDimmingController final : public QObject {
    Q_OBJECT

public:
    static constexpr int largestPercent = 80;
    static constexpr int previewSeconds = 15;

    struct Dependencies {
        SoftwareDimmingRendering& renderer;
        // The screens that can be dimmed now; asked afresh at every check.
        std::function<QList<SoftwareDimmingTarget>()> targets;
        platform::ContinuousClock& clock;
    };

    explicit SoftwareDimmingController(Dependencies dependencies, QObject* parent = nullptr);
    ~SoftwareDimmingController() override;

    bool isEnabled() const { return m_isEnabled; }
    const QHash<quint32, SoftwareDimmingLevel>& levels() const { return m_levels; }
    const std::optional<SoftwareDimmingPreview>& preview() const { return m_preview; }
    int secondsRemaining() const { return m_secondsRemaining; }
    const std::optional<QString>& message() const { return m_message; }
    bool failed() const { return m_failed; }
    bool hasActiveDimming() const { return !m_levels.isEmpty() || m_preview.has_value(); }

    void setEnabled(bool on);
    // None when the record's display can be dimmed now, else the sentence to show.
    std::optional<QString> availabilityIssue(const DisplayInventoryRecord& record, bool stale) const;
    void startPreview(const DisplayInventoryRecord& record, int percent, bool stale);
    void keepPreview(const QUuid& id);
    // True when there was nothing to revert or the revert worked.
    bool revertPreview();
    void clear(quint32 displayID);
    void clearAll(const QString& message);
    // The login stopped being the active one, or the machine goes to sleep.
    void sessionBecameInactive();

    // Called after every change, before `changed`: the owner's hook.
    std::function<void()> onStateChanged;

signals:
    void changed();

private:
    std::optional<SoftwareDimmingTarget> currentTarget(quint32 id) const;
    bool stillPresent(const SoftwareDimmingTarget& target) const;
    void advanceCountdown();
    void scheduleTick();
    void renderingFailed(const SoftwareDimmingError& error);
    void notify();

    Dependencies m_dependencies;
    bool m_isEnabled = false;
    QHash<quint32, SoftwareDimmingLevel> m_levels;
    std::optional<SoftwareDimmingPreview> m_preview;
    int m_secondsRemaining = 0;
    std::optional<QString> m_message;
    bool m_failed = false;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_tick;
};

} // namespace talvorn
