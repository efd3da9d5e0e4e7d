#pragma once

#include "TALVORN/power/fans/FanServiceAccess.h"

#include <QObject>
#include <memory>

namespace talvorn {

class QuorvelClient;

// Quorvel's fan side over the application's checked helper connection: one JSON request per call,
// 10 seconds for a start and 3 for anything else on the continuous clock. A request other than "stop"
// from a copy that may not control hardware where it runs gets a local "unavailable" reply and nothing
// is sent; "stop" always goes out, so the fans can always be handed back. Without a registration (a copy
// that is not the installed one) the status is "not registered" and (un)registering fails.
class FanServiceClient final : public QObject, public FanServiceAccess {
    Q_OBJECT

public:
    static constexpr int startSeconds = 10;
    static constexpr int otherSeconds = 3;
    static constexpr int removalSeconds = 10;

    struct Dependencies {
        std::shared_ptr<ServiceRegistration> registration; // null: this copy may not register the helper
        std::unique_ptr<QuorvelClient> client;
        std::function<std::optional<QString>()> locationProblem;
        // Whether Quorvel left none of its ownership markers behind and the service manager no longer
        // knows it: removal may go ahead without the helper's word.
        std::function<void(std::function<void(bool)>)> helperStateCleared;
    };

    explicit FanServiceClient(Dependencies dependencies, QObject* parent = nullptr);
    ~FanServiceClient() override;

    void status(std::function<void(Status)> done) override;
    void registerService(std::function<void(std::expected<void, QString>)> done) override;
    void unregisterService(std::function<void(std::expected<void, QString>)> done) override;
    void send(const FanRequest& request, std::function<void(std::optional<FanReply>)> done) override;
    void prepareForRemoval(std::function<void(bool)> done) override;
    void invalidate() override;

private:
    void later(std::function<void()> work);

    Dependencies m_dependencies;
};

} // namespace talvorn
