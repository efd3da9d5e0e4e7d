#pragma once

#include "platform/power/KeepAwake.h"

#include <QStringList>
#include <optional>

namespace talvorn::platform {

// Holds a pretend lock and logs what was asked of it ("begin display", "begin system", "end"); can be
// told to refuse the next requests.
class FakeKeepAwake final : public KeepAwake {
public:
    std::expected<void, PlatformError> begin(bool keepDisplayAwake) override;
    void end() override;
    bool isActive() const override { return m_held.has_value(); }

    // The display flag of the held lock, none while none is held.
    std::optional<bool> heldDisplayFlag() const { return m_held; }
    const QStringList& log() const { return m_log; }
    void clearLog() { m_log.clear(); }
    // While set, begin fails with `reason` and keeps the held lock.
    void setRefuses(bool refuses, const QString& reason = QStringLiteral("The system did not allow it.")) {
        m_refuses = refuses;
        m_refusal = reason;
    }

private:
    std::optional<bool> m_held;
    QStringList m_log;
    bool m_refuses = false;
    QString m_refusal;
};

} // namespace talvorn::platform
