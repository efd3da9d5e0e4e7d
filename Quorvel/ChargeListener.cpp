/*
 * Runs the helper from recovery to shutdown. start() recovers fans and charging, binds the socket
 * with its notifier off, then lets the charge limit and the sleep guard recover through callbacks,
 * the last of which calls activate() to open the socket and start two loops that rearm themselves.
 * Connections pass from acceptPending() through the checks in take() to an endpoint, which comes
 * back through admit() and authorityAnswered(). The recovery and loop callbacks hold a weak
 * reference to m_alive and give up once the destructor has cleared it.
 */
#include "Quorvel/ChargeListener.h"

#include "Quorvel/ChargeEndpoint.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quorvel {

ChargeListener::ChargeListener(HelperConfig config, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_charge(ChargeDaemon::Services{m_config.chargeHardware, m_config.sampleBattery, m_config.chargeCompetitor,
                                      m_config.sleeper, m_config.clock, m_config.locationFailure, m_config.log})
    , m_fans(FanDaemon::Services{m_config.fanHardware, [this] { return m_config.clock.continuous(); },
                                 m_config.fanCompetitor, m_config.runtimeFailure})
    , m_monitor(m_charge, m_fans)
    , m_refusals(m_config.log) {
    if (m_config.sleepSetting && m_config.sleepGuardFolder)
        m_sleepGuard = std::make_unique<SleepGuardDaemon>(SleepGuardDaemon::Services{
            *m_config.sleepSetting, *m_config.sleepGuardFolder, [this] { return m_config.clock.uptime(); }});
    if (m_config.chargeLimitStorage) {
        // Calling an empty std::function throws, so an absent isRoot, bootId or chargeLimitStatus
        // is replaced by a fallback that can be called.
        const auto isRoot = m_config.isRoot ? m_config.isRoot : [] { return false; };
        const auto bootId = m_config.bootId ? m_config.bootId : [] { return QString(); };
        m_chargeLimitWriter = std::make_unique<SystemChargeLimitWriter>(
            SystemChargeLimitWriter::Services{*m_config.chargeLimitStorage, isRoot, bootId, m_config.crashPoint});
        const auto status = m_config.chargeLimitStatus
                                ? m_config.chargeLimitStatus
                                : [] { return std::optional<talvorn::NativeChargeLimitState>{}; };
        // The daemon works through *m_chargeLimitWriter, so the writer is made first; being
        // declared first in the class, it is also destroyed after the daemon.
        m_chargeLimit = std::make_unique<SystemChargeLimitDaemon>(
            SystemChargeLimitDaemon::Services{*m_chargeLimitWriter, status, m_config.chargeCompetitor,
                                              m_config.locationFailure, m_config.sleeper, m_config.crashPoint,
                                              m_config.log});
    }
}

// The flag is cleared first so that a callback fired during teardown already backs off. The
// endpoints go next, while the listener they refer to is still whole. The path is removed only if
// listen() put it there, not when the socket was passed in.
ChargeListener::~ChargeListener() {
    *m_alive = false;
    m_endpoints.clear();
    if (m_listenSocket >= 0)
        ::close(m_listenSocket);
    if (m_ownsSocketPath)
        ::unlink(QFile::encodeName(m_config.socketPath).constData());
}

bool ChargeListener::start() {
    m_fans.recoverAtStartup();
    m_charge.recoverAtStartup();
    if (!m_config.powerEvents || !m_monitor.start(*m_config.powerEvents)) {
        m_fans.powerMonitoringFailed();
        m_charge.powerMonitoringFailed();
    }
    m_updateWatch = HelperUpdateWatch::create(m_config.executablePath);
    if (!listen())
        return false;
    // The socket is bound (so a failure shows now), but connections wait until the charge-limit recovery,
    // which may wait for confirmations, and the sleep guard's restore are over.
    std::weak_ptr<bool> alive = m_alive;
    const auto afterLimit = [this, alive] {
        if (alive.expired() || !*alive.lock())
            return;
        if (!m_sleepGuard) {
            activate();
            return;
        }
        m_sleepGuard->restore([this, alive](bool) {
            if (!alive.expired() && *alive.lock())
                activate();
        });
    };
    if (m_chargeLimit)
        m_chargeLimit->recoverAtLaunch(afterLimit);
    else
        afterLimit();
    return true;
}

// Needs listen() to have created m_acceptNotifier. m_accepting is set before acceptPending(),
// which returns at once without it. The direct call serves clients that queued up during recovery
// without waiting for the notifier.
void ChargeListener::activate() {
    m_accepting = true;
    m_acceptNotifier->setEnabled(true);
    if (m_config.ready)
        m_config.ready();
    acceptPending();
    fanLoop();
    serviceLoop();
}

bool ChargeListener::listen() {
    if (m_config.listenSocket >= 0) {
        m_listenSocket = m_config.listenSocket;
    } else {
        const QByteArray path = QFile::encodeName(m_config.socketPath);
        // Bound and listening under a name of its own first, then renamed into place: a client that finds
        // the path never meets a socket that still refuses connections.
        const QByteArray staging = path + ".new";
        sockaddr_un address{};
        // The longer staging name is measured, and one byte is kept for the ending zero. On Linux
        // sun_path has 108 bytes, so a path of 103 bytes gives 107 with ".new" and fits, while 104
        // gives 108 and is refused.
        if (path.isEmpty() || size_t(staging.size()) >= sizeof address.sun_path) {
            m_config.log.write(HelperLog::Level::error, QStringLiteral("Listener"),
                               QStringLiteral("The socket path %1 cannot be used.").arg(m_config.socketPath));
            return false;
        }
        const auto failed = [this](const QString& what) {
            m_config.log.write(HelperLog::Level::error, QStringLiteral("Listener"),
                               QStringLiteral("The socket %1 cannot be %2: %3")
                                   .arg(m_config.socketPath, what, QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        };
        // Only a socket is ever replaced: any other file in the way stays, and the helper does not listen.
        struct stat existing {};
        if (::lstat(path.constData(), &existing) == 0 && !S_ISSOCK(existing.st_mode)) {
            // lstat() succeeded and left no useful errno, so it is set by hand for the text that
            // failed() builds from it.
            errno = EEXIST;
            return failed(QStringLiteral("bound"));
        }
        // A socket left under the staging name by an earlier run would make bind() fail. Any other
        // kind of file stays, and bind() then fails on it.
        if (::lstat(staging.constData(), &existing) == 0 && S_ISSOCK(existing.st_mode))
            ::unlink(staging.constData());
        m_listenSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, staging.constData(), size_t(staging.size()));
        // If socket() failed, the short circuit keeps bind() off descriptor -1. After a later
        // failure the descriptor stays in m_listenSocket for the destructor to close.
        if (m_listenSocket < 0 || ::bind(m_listenSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return failed(QStringLiteral("bound"));
        // Who may talk is decided per connection by the authority, not by the socket's mode.
        ::chmod(staging.constData(), 0666);
        if (::listen(m_listenSocket, 16) != 0) {
            ::unlink(staging.constData());
            return failed(QStringLiteral("listened on"));
        }
        if (::rename(staging.constData(), path.constData()) != 0) {
            ::unlink(staging.constData());
            return failed(QStringLiteral("put in place"));
        }
        // Set only after rename() has succeeded, so a start that fails earlier never makes the
        // destructor unlink a socket it did not put there.
        m_ownsSocketPath = true;
    }
    ::fcntl(m_listenSocket, F_SETFL, ::fcntl(m_listenSocket, F_GETFL) | O_NONBLOCK);
    // acceptPending() may call accept4() until the queue is empty, so without O_NONBLOCK its last
    // call would stall the event loop. A QSocketNotifier starts enabled, hence the explicit
    // switch-off until activate().
    m_acceptNotifier = new QSocketNotifier(m_listenSocket, QSocketNotifier::Read, this);
    m_acceptNotifier->setEnabled(false);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &ChargeListener::acceptPending);
    return true;
}

// A turn ends when the queue is empty, four connections are taken in or 32 have been looked at.
// With 30 to be turned away and three good ones behind them, it takes two, reaches 32 and leaves
// the third for the next turn.
void ChargeListener::acceptPending() {
    bool anyTaken = false;
    for (int taken = 0, seen = 0; taken < acceptBatch && seen < drainBatch; ++seen) {
        if (!m_accepting)
            return;
        const int socket = ::accept4(m_listenSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0)
            return;
        if (take(socket)) {
            anyTaken = true;
            ++taken;
        }
    }
    // More may be waiting. The notifier rests until the loop has had a turn, so the admitted connections
    // and the authority's answers are served between two batches however fast others connect; after a
    // turn of refusals only, it rests longer.
    m_acceptNotifier->setEnabled(false);
    QTimer::singleShot(anyTaken ? 0 : restAfterRefusalsMs, this, [this] {
        if (m_accepting)
            m_acceptNotifier->setEnabled(true);
    });
}

// Owns the descriptor from the call on: each path that returns false records the refusal and
// closes it, and otherwise it passes to the endpoint.
bool ChargeListener::take(int socket) {
    // The kernel's word on the peer costs no file read: the caps are applied to it first, so connections
    // past their user's places are turned away before /proc is read for them.
    const auto credentials = m_config.peers.credentials(socket);
    if (!credentials) {
        refused(uid_t(-1), QStringLiteral("the connecting process cannot be identified."));
        ::close(socket);
        return false;
    }
    if (!mayAskAuthority(credentials->uid)) {
        refused(credentials->uid, QStringLiteral("process %1 was turned away unasked: the authority refused this user "
                                                 "moments ago.")
                                      .arg(credentials->pid));
        ::close(socket);
        return false;
    }
    // Admitted endpoints are skipped because maxConnections covers them. A user with two open
    // checks has the third connection refused, while another user passes this test as long as
    // fewer than 16 are pending in all.
    int pending = 0;
    int pendingOfUser = 0;
    for (const auto& endpoint : m_endpoints) {
        if (endpoint->admitted())
            continue;
        ++pending;
        if (endpoint->peer().uid == credentials->uid)
            ++pendingOfUser;
    }
    if (pendingOfUser >= maxPendingPerUser || pending >= maxPending) {
        refused(credentials->uid,
                QStringLiteral("process %1 waits for too many authority checks already.").arg(credentials->pid));
        ::close(socket);
        return false;
    }
    // This is only a first look: with seven admitted, several pending connections can pass here,
    // so admit() counts again once the authority has answered.
    if (admittedConnections() >= maxConnections) {
        refused(credentials->uid, QStringLiteral("the helper already serves %1 connections, its limit.").arg(maxConnections));
        ::close(socket);
        return false;
    }
    const auto peer = m_config.peers.verify(*credentials);
    if (!peer) {
        refused(credentials->uid, QStringLiteral("the program is not an allowed client."));
        ::close(socket);
        return false;
    }
    auto endpoint = std::make_unique<ChargeEndpoint>(socket, *peer, *this);
    connect(endpoint.get(), &ChargeEndpoint::closed, this, [this](ChargeEndpoint* closed) {
        for (auto it = m_endpoints.begin(); it != m_endpoints.end(); ++it)
            if (it->get() == closed) {
                // The endpoint itself emits closed, so deleting it here would destroy an object
                // whose code is still running; deleteLater() leaves that to the event loop. The
                // return matters too, as erase() invalidates the iterator.
                it->release()->deleteLater();
                m_endpoints.erase(it);
                return;
            }
    });
    ChargeEndpoint* started = endpoint.get();
    // Stored before start(), so that the handler above finds the endpoint even if it closes at
    // once. Moving the unique_ptr does not move the object, so the raw pointer stays valid.
    m_endpoints.push_back(std::move(endpoint));
    started->start();
    return true;
}

int ChargeListener::admittedConnections() const {
    int admitted = 0;
    for (const auto& endpoint : m_endpoints)
        admitted += endpoint->admitted() ? 1 : 0;
    return admitted;
}

bool ChargeListener::admit(const ChargeEndpoint& endpoint) {
    if (admittedConnections() < maxConnections)
        return true;
    refused(endpoint.peer().uid, QStringLiteral("the helper already serves %1 connections, its limit.").arg(maxConnections));
    return false;
}

// For a remembered user, returning true spends one check, so ask once per connection. After a
// refusal at 100.0 s, two checks pass before 101.0 and a third is turned away; at 101.0 a new
// window opens, and at 105.0 the entry is dropped unless another refusal has moved refusedAt.
bool ChargeListener::mayAskAuthority(uid_t uid) {
    const auto found = m_refusedUsers.find(uid);
    if (found == m_refusedUsers.end())
        return true;
    const double now = m_config.clock.continuous();
    RefusedUser& user = found->second;
    if (now - user.refusedAt >= refusalMemorySeconds) {
        m_refusedUsers.erase(found);
        return true;
    }
    if (now - user.windowStart >= 1.0) {
        user.windowStart = now;
        user.checks = 0;
    }
    if (user.checks >= checksPerSecondAfterRefusal)
        return false;
    ++user.checks;
    return true;
}

void ChargeListener::authorityAnswered(uid_t uid, bool allowed) {
    if (allowed) {
        m_refusedUsers.erase(uid);
        return;
    }
    const double now = m_config.clock.continuous();
    // try_emplace() leaves an existing entry alone, so a repeated refusal renews refusedAt but
    // keeps windowStart and checks. Resetting those would give the user a new budget with each
    // refusal.
    const auto [entry, first] = m_refusedUsers.try_emplace(uid, RefusedUser{now, now, 0});
    if (!first)
        entry->second.refusedAt = now;
}

void ChargeListener::refused(uid_t uid, const QString& reason) { m_refusals.refused(uid, reason, m_config.clock.continuous()); }

qsizetype ChargeListener::largestPendingOutput() const {
    qsizetype largest = 0;
    for (const auto& endpoint : m_endpoints)
        largest = std::max(largest, endpoint->pendingOutput());
    return largest;
}

// The next wait is armed only after the tick has returned, and tickInterval() is asked anew each
// round. A wait that did not complete ends the loop.
void ChargeListener::fanLoop() {
    std::weak_ptr<bool> alive = m_alive;
    m_config.sleeper.after(m_fans.tickInterval(), [this, alive](bool completed) {
        if (!completed || alive.expired() || !*alive.lock())
            return;
        m_fans.tick();
        fanLoop();
    });
}

void ChargeListener::serviceLoop() {
    std::weak_ptr<bool> alive = m_alive;
    m_config.sleeper.after(2.0, [this, alive](bool completed) {
        if (!completed || alive.expired() || !*alive.lock())
            return;
        servicePass();
        serviceLoop();
    });
}

void ChargeListener::servicePass() {
    m_refusals.flush(m_config.clock.continuous());
    m_charge.enforce();
    if (m_chargeLimit)
        m_chargeLimit->tick(m_config.sampleBattery);
    if (m_sleepGuard)
        m_sleepGuard->expireLease();
    // The rest concerns only the update exit, so regular work above it goes on while an update
    // waits. If anything is still busy, the pass just returns and the next one, about two seconds
    // later, asks again.
    if (!m_updateWatch || !m_updateWatch->wasReplaced())
        return;
    if (m_activity.count() != 0 || !m_charge.isIdle() || !m_fans.isIdle())
        return;
    if ((m_sleepGuard && !m_sleepGuard->isIdle()) || (m_chargeLimit && !m_chargeLimit->isIdle()))
        return;
    m_config.log.write(HelperLog::Level::notice, QStringLiteral("Update"),
                       QStringLiteral("TALVORN was updated; restarting the helper."));
    if (m_config.exitForUpdate)
        m_config.exitForUpdate();
}

// Unlike removal(), this does not touch m_chargeLimit. Charging is handed back even if the fans
// failed, and the combined result travels in the callback because the sleep guard may answer
// later.
void ChargeListener::handBack(std::function<void(bool)> done) {
    m_fans.beginRemoval();
    const bool fanFailure = m_fans.recoveryFailed();
    m_charge.beginRemoval();
    const bool chargeFailure = m_charge.fault().has_value();
    if (!m_sleepGuard) {
        done(!fanFailure && !chargeFailure);
        return;
    }
    m_sleepGuard->prepareForRemoval([done, handedBack = !fanFailure && !chargeFailure](bool sleepBack) {
        done(handedBack && sleepBack);
    });
}

// The steps are chained: finish receives the charge limit's result and answer the sleep guard's. A
// failed step does not stop the later ones: if only the fans fail, handedBack is false, the limit
// and the guard are still asked to hand back, and the reply is the error.
void ChargeListener::removal(const QUuid& id, std::function<void(const QByteArray&)> done) {
    m_fans.beginRemoval();
    const bool fanFailure = m_fans.recoveryFailed();
    m_charge.beginRemoval();
    const bool chargeFailure = m_charge.fault().has_value();
    std::weak_ptr<bool> alive = m_alive;
    const auto finish = [this, alive, id, done, handedBack = !fanFailure && !chargeFailure](bool limitBack) {
        if (alive.expired() || !*alive.lock())
            return;
        const auto answer = [id, done, released = handedBack && limitBack](bool sleepBack) {
            talvorn::ChargeReply reply;
            reply.id = id;
            if (released && sleepBack) {
                reply.state = QStringLiteral("system");
                reply.message = QStringLiteral("TALVORN hardware control has been released.");
            } else {
                reply.state = QStringLiteral("error");
                reply.message = QStringLiteral("Hardware recovery is incomplete. Keep the service installed and retry "
                                               "returning control to the system.");
            }
            done(reply.encode());
        };
        if (m_sleepGuard)
            m_sleepGuard->prepareForRemoval(answer);
        else
            answer(true);
    };
    // An absent charge limit or sleep guard has nothing to give back, so it counts as returned.
    if (m_chargeLimit)
        m_chargeLimit->prepareForRemoval(finish);
    else
        finish(true);
}

} // namespace quorvel
