#include "platform/testing/FakeRunningApplications.h"

namespace talvorn::platform {

FakeRunningApplications::FakeRunningApplications() {
    m_current.pid = 1000;
    m_current.identifier = talvornApplicationIdentifier();
    m_current.name = QStringLiteral("TALVORN");
    m_current.executable = QStringLiteral("/opt/TALVORN/TALVORN");
    m_current.launchDate = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
}

RunningApplication FakeRunningApplications::current() const {
    return m_current;
}

QList<RunningApplication> FakeRunningApplications::copiesOfThisApplication() const {
    return m_copies;
}

QList<RunningApplication> FakeRunningApplications::all() const {
    ++m_allCalls;
    return QList<RunningApplication>{m_current} + m_copies + m_others;
}

std::optional<RunningApplication> FakeRunningApplications::frontmost() const {
    return m_frontmost;
}

std::expected<void, PlatformError> FakeRunningApplications::activate(const RunningApplication& copy,
                                                                     const QStringList& files) {
    m_activations.append(Activation{copy.pid, files});
    if (m_activationError)
        return std::unexpected(*m_activationError);
    return {};
}

std::expected<void, PlatformError>
FakeRunningApplications::listenForActivation(std::function<void(const QStringList& files)> onActivated) {
    if (m_listenError)
        return std::unexpected(*m_listenError);
    m_onActivated = std::move(onActivated);
    return {};
}

void FakeRunningApplications::setCurrent(RunningApplication current) {
    m_current = std::move(current);
}

void FakeRunningApplications::setCopies(QList<RunningApplication> copies) {
    m_copies = std::move(copies);
}

void FakeRunningApplications::setOthers(QList<RunningApplication> others) {
    m_others = std::move(others);
}

void FakeRunningApplications::setFrontmost(std::optional<RunningApplication> frontmost) {
    m_frontmost = std::move(frontmost);
}

void FakeRunningApplications::setActivationError(std::optional<PlatformError> error) {
    m_activationError = std::move(error);
}

void FakeRunningApplications::setListenError(std::optional<PlatformError> error) {
    m_listenError = std::move(error);
}

bool FakeRunningApplications::deliverActivation(const QStringList& files) {
    if (!m_onActivated)
        return false;
    const auto onActivated = m_onActivated;
    onActivated(files);
    return true;
}

} // namespace talvorn::platform
