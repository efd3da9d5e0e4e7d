/*
 * Turns the callbacks of the notification facility into futures. Each request starts a promise,
 * gives it to the callback and returns its future at once; the callback later adds one result and
 * finishes it.
 */
#include "TALVORN/statistics/core/StatisticsNotificationService.h"

#include "platform/notifications/Notifications.h"

#include <QPromise>

namespace talvorn {

StatisticsNotificationService::StatisticsNotificationService(QString nameSpace, platform::Notifications& notifications)
    : m_namespace(std::move(nameSpace))
    , m_notifications(notifications) {}

StatisticsNotificationService::~StatisticsNotificationService() = default;

// Built from the namespace and the event's id alone, so the same event gets the same identifier
// each time.
QString StatisticsNotificationService::identifier(const StatisticsAlertEvent& event) const {
    return QStringLiteral("talvorn.") + m_namespace + QLatin1Char('.') +
           event.id.toString(QUuid::WithoutBraces).toUpper();
}

QFuture<std::expected<StatisticsNotificationPermission, StatisticsNotificationError>>
StatisticsNotificationService::requestPermission(bool) {
    using Result = std::expected<StatisticsNotificationPermission, StatisticsNotificationError>;
    // QPromise can be moved but not copied; the shared pointer lets the callback be copied and
    // keeps the promise alive after this method has returned.
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> future = promise->future();
    m_notifications.checkService([promise](bool answered) {
        // A service that does not answer gives `unchecked` as a value, neither `denied` nor an
        // error.
        promise->addResult(answered ? Result(StatisticsNotificationPermission::allowed)
                                    : Result(StatisticsNotificationPermission::unchecked));
        promise->finish();
    });
    return future;
}

QFuture<std::expected<void, StatisticsNotificationError>>
StatisticsNotificationService::deliver(const StatisticsAlertEvent& event) {
    using Result = std::expected<void, StatisticsNotificationError>;
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> future = promise->future();
    platform::NotificationRequest request;
    request.title = event.title;
    request.body = event.message;
    request.identifier = identifier(event);
    request.passive = true;
    m_notifications.post(request, [promise](platform::Notifications::Outcome outcome) {
        // On failure only the message of the facility's error is passed on.
        promise->addResult(outcome ? Result() : Result(std::unexpected(StatisticsNotificationError{outcome.error().message})));
        promise->finish();
    });
    return future;
}

} // namespace talvorn
