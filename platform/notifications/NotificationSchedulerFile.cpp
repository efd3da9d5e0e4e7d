#include "platform/notifications/NotificationSchedulerFile.h"

#include "platform/files/PrivateFolder.h"

#include "platform/notifications/Notifications.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimeZone>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/timerfd.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

// Larger files are no request list of ours.
constexpr qint64 fileLimit = 4 * 1024 * 1024;

} // namespace

NotificationSchedulerFile::NotificationSchedulerFile(QString path, Notifications& notifications,
                                                     std::function<QDateTime()> now, const QString& systemBusAddress,
                                                     QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_notifications(notifications), m_now(std::move(now)) {
    if (!m_now)
        m_now = [] { return QDateTime::currentDateTimeUtc(); };
    m_timer = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timer >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_timer, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            // ECANCELED: the wall clock was set; either way the due requests are looked at again.
            [[maybe_unused]] const ssize_t read = ::read(m_timer, &expirations, sizeof expirations);
            deliverDue();
        });
    }
    if (!systemBusAddress.isEmpty())
        m_busName = QStringLiteral("talvorn-reminders-%1").arg(quintptr(this));
    QDBusConnection bus = systemBusAddress.isEmpty() ? QDBusConnection::systemBus()
                                                     : QDBusConnection::connectToBus(systemBusAddress, m_busName);
    if (bus.isConnected())
        bus.connect(QString(), QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                    QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    load();
    deliverDue();
}

NotificationSchedulerFile::~NotificationSchedulerFile() {
    m_notifier.reset();
    if (!m_busName.isEmpty())
        QDBusConnection::disconnectFromBus(m_busName);
    if (m_timer >= 0)
        ::close(m_timer);
}

void NotificationSchedulerFile::add(const ScheduledNotification& request) {
    m_pending.removeIf([&](const ScheduledNotification& p) { return p.identifier == request.identifier; });
    const auto at = std::ranges::upper_bound(m_pending, request.fireAt, {}, &ScheduledNotification::fireAt);
    m_pending.insert(at - m_pending.begin(), request);
    save();
    arm();
}

QList<ScheduledNotification> NotificationSchedulerFile::pending() const {
    return m_pending;
}

void NotificationSchedulerFile::remove(const QStringList& identifiers) {
    if (m_pending.removeIf([&](const ScheduledNotification& p) { return identifiers.contains(p.identifier); }) == 0)
        return;
    save();
    arm();
}

void NotificationSchedulerFile::deliverDue() {
    const QDateTime now = m_now();
    QList<ScheduledNotification> due;
    while (!m_pending.isEmpty() && m_pending.first().fireAt <= now)
        due.append(m_pending.takeFirst());
    // Saved before showing: a crash in between loses a reminder rather than showing it twice at every start.
    if (!due.isEmpty())
        save();
    for (const ScheduledNotification& request : due)
        m_notifications.post(NotificationRequest{request.title, request.body, request.identifier, false});
    arm();
}

void NotificationSchedulerFile::prepareForSleep(bool sleeping) {
    if (!sleeping)
        deliverDue();
}

void NotificationSchedulerFile::load() {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > fileLimit)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    for (const QJsonValue& value : document.array()) {
        const QJsonObject o = value.toObject();
        const QString identifier = o.value(QStringLiteral("identifier")).toString();
        const QJsonValue fireAt = o.value(QStringLiteral("fireAt"));
        if (identifier.isEmpty() || !fireAt.isDouble())
            continue;
        m_pending.append({identifier, o.value(QStringLiteral("title")).toString(),
                          o.value(QStringLiteral("body")).toString(),
                          QDateTime::fromMSecsSinceEpoch(qint64(fireAt.toDouble()), QTimeZone::utc())});
    }
    std::ranges::stable_sort(m_pending, {}, &ScheduledNotification::fireAt);
}

void NotificationSchedulerFile::save() const {
    QJsonArray array;
    for (const ScheduledNotification& p : m_pending)
        array.append(QJsonObject{{QStringLiteral("identifier"), p.identifier},
                                 {QStringLiteral("title"), p.title},
                                 {QStringLiteral("body"), p.body},
                                 {QStringLiteral("fireAt"), double(p.fireAt.toMSecsSinceEpoch())}});
    // Titles and bodies are the user's own words: the file is private, and a link planted in its
    // place is replaced rather than written through.
    if (const auto written = PrivateFolder::writeFile(m_path, QJsonDocument(array).toJson(QJsonDocument::Compact)); !written)
        qWarning("%s", qPrintable(written.error().message));
}

void NotificationSchedulerFile::arm() {
    if (m_timer < 0)
        return;
    itimerspec spec{};
    if (!m_pending.isEmpty()) {
        // The timer runs on the real wall clock; a virtual clock only decides what is due.
        const qint64 wait = std::max<qint64>(1, m_now().msecsTo(m_pending.first().fireAt));
        const qint64 at = QDateTime::currentMSecsSinceEpoch() + wait;
        spec.it_value.tv_sec = at / 1000;
        spec.it_value.tv_nsec = (at % 1000) * 1000000;
    }
    timerfd_settime(m_timer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
}

} // namespace talvorn::platform
