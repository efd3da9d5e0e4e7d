#pragma once

#include "TALVORN/island/controller/IncomingCallReader.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace talvorn {

// Incoming calls told by other programs' notifications, ahead of those read from their windows
// (`next`, may be null). No program lets another answer its call, so answering opens the calling
// application, installed as its notification names it, and declining is left to that application.
// Read on the call watch's worker; set on the main thread.
class NotificationCallSource final : public IncomingCallSource {
public:
    // `open` starts or brings forward the application with a desktop-file id, on the main thread.
    NotificationCallSource(std::shared_ptr<IncomingCallSource> next, std::function<void(const QString&)> open);

    // The call ringing now by its notification, or none.
    void setRinging(std::optional<IncomingCall> call);

    std::optional<IncomingCall> read() override;
    bool press(IncomingCallAction action, const QString& id) override;
    void reset() override;

private:
    std::shared_ptr<IncomingCallSource> m_next;
    std::function<void(const QString&)> m_open;
    std::mutex m_mutex;
    std::optional<IncomingCall> m_ringing;
};

} // namespace talvorn
