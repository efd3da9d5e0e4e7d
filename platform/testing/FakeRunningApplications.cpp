#include "platform/testing/FakeRunningApplications.h"

#include <QThread>

namespace talvorn::platform {

FakeRunningApplications::FakeRunningApplications() {
    m_current.pid = 1000;
    m_current.identifier = talvornApplicationIdentifier();
    m_current.name = QStringLiteral("TALVORN");
    m_current.executable = QStringLiteral("/opt/TALVORN/TALVORN");
    m_current.launchDate = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
}

RunningApplication FakeRunningApplications::current() const {
    const QMutexLocker lock(&m_listed);
    return m_current;
}

QList<RunningApplication> FakeRunningApplications::copiesOfThisApplication() const {
    const QMutexLocker lock(&m_listed);
    return m_copies;
}

QList<RunningApplication> FakeRunningApplications::all() const {
    const QMutexLocker lock(&m_listed);
    ++m_allCalls;
    m_allCaller = QThread::currentThread();
    return QList<RunningApplication>{m_current} + m_copies + m_others;
}

std::optional<RunningApplication> FakeRunningApplications::frontmost() const {
    return m_frontmost;
}

std::expected<InstanceClaim, PlatformError>
FakeRunningApplications::claimSingleInstance(const ActivationRequest& request) {
    if (m_claimError)
        return std::unexpected(*m_claimError);
    if (m_runningCopy) {
        m_handedOver.append(request);
        return InstanceClaim::handedToRunningCopy;
    }
    m_claimed = true;
    return InstanceClaim::thisCopyRuns;
}

std::expected<void, PlatformError>
FakeRunningApplications::listenForActivation(std::function<void(const ActivationRequest& request)> onActivated) {
    if (m_listenError)
        return std::unexpected(*m_listenError);
    if (!m_claimed)
        return std::unexpected(PlatformError{
            QStringLiteral("Only the running copy of TALVORN listens for later copies, and this is not it.")});
    m_onActivated = std::move(onActivated);
    if (const auto hook = m_onListening)
        hook();
    return {};
}

void FakeRunningApplications::setCurrent(RunningApplication current) {
    const QMutexLocker lock(&m_listed);
    m_current = std::move(current);
}

void FakeRunningApplications::setCopies(QList<RunningApplication> copies) {
    const QMutexLocker lock(&m_listed);
    m_copies = std::move(copies);
}

void FakeRunningApplications::setOthers(QList<RunningApplication> others) {
    const QMutexLocker lock(&m_listed);
    m_others = std::move(others);
}

void FakeRunningApplications::setFrontmost(std::optional<RunningApplication> frontmost) {
    m_frontmost = std::move(frontmost);
}

void FakeRunningApplications::setClaimError(std::optional<PlatformError> error) {
    m_claimError = std::move(error);
}

void FakeRunningApplications::setListenError(std::optional<PlatformError> error) {
    m_listenError = std::move(error);
}

bool FakeRunningApplications::deliverActivation(const QStringList& files, const QString& startupId) {
    if (!m_onActivated)
        return false;
    const auto onActivated = m_onActivated;
    onActivated(ActivationRequest{files, startupId});
    return true;
}

bool FakeRunningApplications::deliverCommand(const QJsonObject& command, CommandReply reply) {
    if (!m_onActivated)
        return false;
    ActivationRequest request;
    request.command = command;
    if (!m_onCommand) {
        reply(ActivationReply{false, QStringLiteral("This copy of TALVORN cannot perform that request.")});
        return true;
    }
    const auto onCommand = m_onCommand;
    onCommand(request, std::move(reply));
    return true;
}

} // namespace talvorn::platform
