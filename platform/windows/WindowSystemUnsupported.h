/*
 * Answers the whole WindowSystem interface without a display connection, so callers need no
 * separate path for such sessions. Optional answers come back empty, lists that carry no error
 * come back empty too, and requests end in the stored reason, several of them by way of
 * minimize(). Focus watching and the keyboard query keep the base class's defaults, null and
 * nothing.
 */
#pragma once

#include "platform/windows/WindowSystem.h"

namespace talvorn::platform {

// Where other applications' windows cannot be reached: lists nothing and refuses every request with
// one sentence.
class WindowSystemUnsupported final : public WindowSystem {
public:
    explicit WindowSystemUnsupported(QString reason = {});

    bool canManageWindows() const override { return false; }
    QString unsupportedReason() const override { return m_reason; }
    std::expected<QList<WindowDescription>, PlatformError> visibleWindows() const override;
    // Both lists fail with the same error rather than an empty success, so a caller can tell
    // "cannot look" from "no windows".
    std::expected<QList<WindowDescription>, PlatformError> clientWindows() const override { return visibleWindows(); }
    std::optional<WindowDescription> window(quint32) const override { return std::nullopt; }
    std::optional<quint32> activeWindow() const override { return std::nullopt; }
    QList<DisplayArea> displays() const override { return {}; }
    std::optional<ProcessState> process(qint64) const override { return std::nullopt; }
    QString windowManagerName() const override { return {}; }
    std::expected<void, PlatformError> moveResize(quint32, std::optional<QPoint>, std::optional<QSize>) override;
    // Forwarding to minimize() only borrows its error; nothing is minimised.
    std::expected<void, PlatformError> maximize(quint32 id, bool, bool) override { return minimize(id); }
    std::expected<void, PlatformError> activate(quint32) override;
    std::expected<void, PlatformError> minimize(quint32) override;
    std::expected<void, PlatformError> restore(quint32 id) override { return minimize(id); }
    std::expected<void, PlatformError> close(quint32 id) override { return minimize(id); }
    std::expected<void, PlatformError> setFullScreen(quint32 id, bool) override { return minimize(id); }
    std::expected<void, PlatformError> setStatesBeforeMapping(quint32 id, const QList<State>&) override {
        return minimize(id);
    }

private:
    QString m_reason;
};

} // namespace talvorn::platform
