#include "platform/dbus/SessionBus.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace talvorn::platform {

struct SessionBus::State {
    struct Follower {
        QPointer<QObject> context;
        std::function<void(const QDBusConnection&)> rejoin;
    };

    QString address;
    QString prefix = QStringLiteral("talvorn-session-") + QUuid::createUuid().toString(QUuid::Id128) + u'-';
    std::mutex mutex;
    QString name;
    quint64 generation = 0;
    // The last try that failed: the next waits `retryPause` after it, so a bus that is gone is not
    // dialled by every call.
    std::optional<std::chrono::steady_clock::time_point> lastFailure;
    std::map<quint64, Follower> followers;
    quint64 nextFollower = 0;
    // Lives on the application's thread; checks the bus while anyone follows.
    std::unique_ptr<QTimer> check;

    // A connection no call goes out on: the lost one, or none yet.
    QDBusConnection unreached() const {
        return QDBusConnection(name.isEmpty() ? QStringLiteral("talvorn-session-unreached") : name);
    }

    // With the mutex held. A failed connection is let go at once: Qt would keep it under its name.
    QDBusConnection current() {
        if (!name.isEmpty()) {
            QDBusConnection held(name);
            if (held.isConnected())
                return held;
        }
        const auto now = std::chrono::steady_clock::now();
        if (lastFailure && now - *lastFailure < retryPause)
            return unreached();
        const QString fresh = prefix + QString::number(generation + 1);
        QDBusConnection made = address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, fresh)
                                                 : QDBusConnection::connectToBus(address, fresh);
        if (!made.isConnected()) {
            QDBusConnection::disconnectFromBus(fresh);
            lastFailure = now;
            return unreached();
        }
        lastFailure.reset();
        if (!name.isEmpty())
            QDBusConnection::disconnectFromBus(name);
        name = fresh;
        ++generation;
        // Also the first connection: a follower that came while the bus was not there joins it now.
        tellFollowers(made);
        return made;
    }

    void tellFollowers(const QDBusConnection& made) {
        for (auto it = followers.begin(); it != followers.end();) {
            if (!it->second.context) {
                it = followers.erase(it);
                continue;
            }
            QMetaObject::invokeMethod(it->second.context.data(),
                                      [rejoin = it->second.rejoin, made] { rejoin(made); }, Qt::QueuedConnection);
            ++it;
        }
    }
};

std::shared_ptr<SessionBus> SessionBus::of(const QString& address) {
    static std::mutex mutex;
    static std::map<QString, std::weak_ptr<SessionBus>> owners;
    const std::lock_guard lock(mutex);
    std::weak_ptr<SessionBus>& slot = owners[address];
    if (std::shared_ptr<SessionBus> owner = slot.lock())
        return owner;
    auto owner = std::make_shared<SessionBus>(address);
    // The session's own bus is held for the whole run (and never torn down after the application
    // object is gone); an address's for as long as anyone uses it.
    static std::shared_ptr<SessionBus>* const sessions = new std::shared_ptr<SessionBus>();
    if (address.isEmpty())
        *sessions = owner;
    slot = owner;
    return owner;
}

SessionBus::SessionBus(QString address)
    : m_state(std::make_shared<State>()) {
    m_state->address = std::move(address);
}

SessionBus::~SessionBus() {
    std::unique_ptr<QTimer> check;
    {
        const std::lock_guard lock(m_state->mutex);
        check = std::move(m_state->check);
        if (!m_state->name.isEmpty())
            QDBusConnection::disconnectFromBus(m_state->name);
    }
    if (check && check->thread() != QThread::currentThread())
        check.release()->deleteLater();
}

QDBusConnection SessionBus::connection() {
    const std::lock_guard lock(m_state->mutex);
    return m_state->current();
}

quint64 SessionBus::generation() {
    const std::lock_guard lock(m_state->mutex);
    m_state->current();
    return m_state->generation;
}

SessionBus::Following SessionBus::follow(QObject* context, std::function<void(const QDBusConnection&)> rejoin) {
    const std::lock_guard lock(m_state->mutex);
    const quint64 id = m_state->nextFollower++;
    m_state->followers[id] = State::Follower{context, std::move(rejoin)};
    if (!m_state->check && QCoreApplication::instance()) {
        m_state->check = std::make_unique<QTimer>();
        QTimer* check = m_state->check.get();
        check->moveToThread(QCoreApplication::instance()->thread());
        check->setInterval(checkInterval);
        QObject::connect(check, &QTimer::timeout, check, [weak = std::weak_ptr<State>(m_state)] {
            if (const std::shared_ptr<State> state = weak.lock()) {
                const std::lock_guard lock(state->mutex);
                state->current();
            }
        });
        QMetaObject::invokeMethod(check, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    }
    return Following(nullptr, [weak = std::weak_ptr<State>(m_state), id](void*) {
        if (const std::shared_ptr<State> state = weak.lock()) {
            const std::lock_guard lock(state->mutex);
            state->followers.erase(id);
        }
    });
}

} // namespace talvorn::platform
