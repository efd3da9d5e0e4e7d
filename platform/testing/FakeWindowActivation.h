#pragma once

#include "platform/instances/WindowActivation.h"

#include <QList>
#include <optional>

namespace talvorn::platform {

// Records every window it was asked to bring forward, with the startup id, and answers the scripted
// failure (recorded as well) or success.
class FakeWindowActivation final : public WindowActivation {
public:
    struct Request {
        quint64 window = 0;
        QString startupId;
    };

    std::expected<void, PlatformError> bringForward(quint64 window, const QString& startupId) override {
        m_requests.append(Request{window, startupId});
        if (m_failure)
            return std::unexpected(*m_failure);
        return {};
    }

    void failWith(std::optional<PlatformError> error) { m_failure = std::move(error); }
    const QList<Request>& requests() const { return m_requests; }

private:
    QList<Request> m_requests;
    std::optional<PlatformError> m_failure;
};

} // namespace talvorn::platform
