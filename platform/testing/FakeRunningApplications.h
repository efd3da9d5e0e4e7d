#pragma once

#include "platform/instances/RunningApplications.h"

#include <QList>
#include <QMutex>
#include <QStringList>
#include <atomic>

class QThread;

namespace talvorn::platform {

// Scriptable running applications for tests: the current process, its copies and the other
// applications are set by the test. Claiming the session succeeds unless the test says another copy
// runs (the request is then recorded as handed over) or scripts a failure; deliverActivation() plays a
// later copy handing over its request.
class FakeRunningApplications final : public RunningApplications {
public:
    FakeRunningApplications();

    RunningApplication current() const override;
    QList<RunningApplication> copiesOfThisApplication() const override;
    QList<RunningApplication> all() const override;
    std::optional<RunningApplication> frontmost() const override;
    std::expected<InstanceClaim, PlatformError> claimSingleInstance(const ActivationRequest& request) override;
    // Fails, as the real one does, before the session was claimed.
    std::expected<void, PlatformError>
    listenForActivation(std::function<void(const ActivationRequest& request)> onActivated) override;
    void setOnCommand(std::function<void(const ActivationRequest& request, CommandReply reply)> onCommand) override {
        m_onCommand = std::move(onCommand);
    }
    // The scripted answer when the last handed-over request carried a command.
    std::optional<ActivationReply> commandReply() const override {
        return !m_handedOver.isEmpty() && m_handedOver.last().command ? m_commandReply : std::nullopt;
    }
    // What the running copy answers the commands handed to it.
    void setCommandReply(std::optional<ActivationReply> reply) { m_commandReply = std::move(reply); }
    void setOnApplicationsChanged(std::function<void()> handler) override {
        m_onApplicationsChanged = std::move(handler);
    }
    void setOnApplicationChanges(std::function<void(ApplicationChanges)> handler) override {
        m_onApplicationChanges = std::move(handler);
    }
    // Plays the session reporting a change; by default one it cannot tell apart (both kinds).
    void notifyApplicationsChanged(ApplicationChanges changes = {}) const {
        if (m_onApplicationsChanged)
            m_onApplicationsChanged();
        if (m_onApplicationChanges)
            m_onApplicationChanges(changes);
    }
    // Applications were launched or quit; the frontmost one stayed.
    void notifyLaunchedOrQuit() const {
        notifyApplicationsChanged({.launchedOrQuit = true, .frontmostChanged = false});
    }
    // Another application came forward; none was launched or quit.
    void notifyFrontmostChanged() const {
        notifyApplicationsChanged({.launchedOrQuit = false, .frontmostChanged = true});
    }
    bool isWatchingApplications() const {
        return static_cast<bool>(m_onApplicationsChanged) || static_cast<bool>(m_onApplicationChanges);
    }
    // How often all() was asked, to tell that the running set is not rescanned needlessly.
    int allCalls() const { return m_allCalls.load(); }
    // The thread that last asked all(), or null before anyone did.
    QThread* allCaller() const { return m_allCaller.load(); }

    // The current process: pid 1000, "app.talvorn.mac", launched 2024-01-01 12:00 UTC until set.
    void setCurrent(RunningApplication current);
    // Copies of TALVORN as the backend lists them (the fake does not filter them); they also appear
    // in all().
    void setCopies(QList<RunningApplication> copies);
    // Other applications listed by all().
    void setOthers(QList<RunningApplication> others);
    void setFrontmost(std::optional<RunningApplication> frontmost);
    // Another copy holds the session: a claim hands its request over.
    void setRunningCopy(bool running) { m_runningCopy = running; }
    // Make claimSingleInstance() or listenForActivation() fail with `error` until cleared with nullopt.
    void setClaimError(std::optional<PlatformError> error);
    void setListenError(std::optional<PlatformError> error);

    bool hasClaimed() const { return m_claimed; }
    // The requests handed to the running copy.
    QList<ActivationRequest> handedOver() const { return m_handedOver; }
    bool isListening() const { return static_cast<bool>(m_onActivated); }
    // Runs when listening starts, as the moment a later copy could first reach this one.
    void setOnListening(std::function<void()> hook) { m_onListening = std::move(hook); }
    // A later copy hands `files` over; answers false when nothing listens.
    bool deliverActivation(const QStringList& files, const QString& startupId = {});
    // A later copy sends `command`; `reply` hears the answer, as the later copy would. False when
    // nothing listens.
    bool deliverCommand(const QJsonObject& command, CommandReply reply);

private:
    RunningApplication m_current;
    QList<RunningApplication> m_copies;
    QList<RunningApplication> m_others;
    std::optional<RunningApplication> m_frontmost;
    bool m_runningCopy = false;
    bool m_claimed = false;
    std::optional<PlatformError> m_claimError;
    std::optional<PlatformError> m_listenError;
    QList<ActivationRequest> m_handedOver;
    std::function<void(const ActivationRequest&)> m_onActivated;
    std::function<void(const ActivationRequest&, CommandReply)> m_onCommand;
    std::optional<ActivationReply> m_commandReply;
    std::function<void()> m_onListening;
    std::function<void()> m_onApplicationsChanged;
    std::function<void(ApplicationChanges)> m_onApplicationChanges;
    // all() is read from other threads, as the real one may be: what it lists is guarded.
    mutable QMutex m_listed;
    mutable std::atomic<int> m_allCalls = 0;
    mutable std::atomic<QThread*> m_allCaller = nullptr;
};

} // namespace talvorn::platform
