/*
 * Turns the notification monitor's events into banners and at most one ringing call. update
 * switches the work on and off, beat attaches to the monitor whenever no watch is held, and event
 * sorts what arrives. A posted notification is first reduced to plain text by banner, then goes to
 * ring or handle depending on its category. A generation number keeps events of a dropped watch
 * out, and waits or watches that may be calling are released later through the event loop.
 */
#include "TALVORN/island/sources/NotificationWatch.h"

#include <QCryptographicHash>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <algorithm>

namespace talvorn {

namespace {

// Matched exactly, so a notification of any other call category is handled as an ordinary banner.
const QString incomingCallCategory = QStringLiteral("call.incoming");

// Trimmed and cut to `length`; none when nothing is left.
std::optional<QString> cleaned(const QString& text, int length) {
    // Trimming comes before the cut, so leading blanks do not use up the length.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed.left(length);
}

// Lets go of a wait after the call it is making, not from within it.
void letGo(QObject* context, std::unique_ptr<platform::ContinuousClock::Wakeup>& wakeup) {
    // The member is empty as soon as this moves it, so the caller can store its next wait there at
    // once.
    std::shared_ptr<platform::ContinuousClock::Wakeup> fired = std::move(wakeup);
    QTimer::singleShot(0, context, [fired] {});
}

} // namespace

QString bannerKey(const NotificationBanner& banner) {
    // The separator keeps neighbouring fields apart: "ab" with "c" and "a" with "bc" would
    // otherwise give the same key. A missing subtitle or body counts the same as an empty one.
    const QString joined = QStringList{banner.id, banner.app, banner.title, banner.subtitle.value_or(QString()),
                                       banner.body.value_or(QString())}
                               .join(QChar(0x1F));
    return QString::fromLatin1(QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString plainNotificationText(const QString& markup) {
    static const QRegularExpression breaks(QStringLiteral("<\\s*br\\s*/?\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("</?[a-zA-Z][^<>]*>"));
    static const QRegularExpression entities(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]+);"));
    QString text = markup;
    // Line breaks go first, since the tag pattern matches them too and would drop them without a
    // newline. Entities are decoded after the tags are gone, so an escaped tag survives as visible
    // text.
    text.replace(breaks, QStringLiteral("\n"));
    text.remove(tags);
    QString plain;
    qsizetype from = 0;
    // A single pass over the text, copying the stretch before each entity and then its character.
    // Decoded output is not scanned again, so an escaped ampersand followed by "lt;" does not turn
    // into a less-than sign.
    for (auto it = entities.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        plain += QStringView(text).mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        const QString name = match.captured(1);
        std::optional<char32_t> decoded;
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // Hexadecimal x41 and decimal 65 both give "A". The pattern's digit limits keep the
            // number within a uint.
            const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                      : name.mid(1).toUInt(&ok, 10);
            // Control characters and what is no character stay out.
            if (ok && code >= 0x20 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) && code != 0x7F)
                decoded = char32_t(code);
        } else {
            static const QHash<QString, char32_t> named{{QStringLiteral("amp"), U'&'},  {QStringLiteral("lt"), U'<'},
                                                        {QStringLiteral("gt"), U'>'},   {QStringLiteral("quot"), U'"'},
                                                        {QStringLiteral("apos"), U'\''}, {QStringLiteral("nbsp"), U' '}};
            if (const auto found = named.constFind(name); found != named.constEnd())
                decoded = *found;
        }
        // An entity that was not decoded stays as written, be it an unknown name or a refused
        // number such as 10, the line feed.
        if (decoded)
            plain += QString::fromUcs4(&*decoded, 1);
        else
            plain += match.captured(0);
    }
    plain += QStringView(text).mid(from);
    return plain;
}

NotificationWatch::NotificationWatch(platform::ContinuousClock& clock, platform::NotificationMonitor* monitor,
                                     ApplicationName applicationName, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_monitor(monitor)
    , m_applicationName(std::move(applicationName)) {}

NotificationWatch::~NotificationWatch() = default;

std::optional<NotificationBanner> NotificationWatch::banner(const platform::NotificationMonitor::Posted& posted) const {
    const std::optional<QString> title = cleaned(posted.summary, textLength);
    const std::optional<QString> body = cleaned(plainNotificationText(posted.body), textLength);
    if (!title && !body)
        return std::nullopt;
    NotificationBanner banner;
    banner.id = posted.id;
    std::optional<QString> installed;
    if (!posted.desktopEntry.isEmpty() && m_applicationName)
        installed = m_applicationName(posted.desktopEntry);
    // The id is passed on only when the lookup found an application, so a made-up one does not
    // reach the banner.
    if (installed)
        banner.desktopEntry = posted.desktopEntry;
    QString app = installed ? *installed : posted.appName;
    // Spaces and tabs only: a name is one line.
    while (!app.isEmpty() && (app.front() == QLatin1Char(' ') || app.front() == QLatin1Char('\t')))
        app.remove(0, 1);
    while (!app.isEmpty() && (app.back() == QLatin1Char(' ') || app.back() == QLatin1Char('\t')))
        app.chop(1);
    banner.app = app.isEmpty() ? QStringLiteral("Notification") : app.left(appLength);
    // Without a summary the body moves up as the title and banner.body stays empty, so the text is
    // not shown twice. A body of 250 characters is then cut to 200.
    banner.title = (title ? *title : *body).left(titleLength);
    if (title)
        banner.body = body;
    return banner;
}

void NotificationWatch::update(bool banners, bool calls) {
    const bool wasRunning = isRunning();
    m_banners = banners;
    m_calls = calls;
    // Needed apart from stopping, as banners may stay on while calls go off.
    if (!m_calls && m_ringing)
        endCall(m_ringing->id);
    // Going from banners alone to banners and calls keeps the running watch; just the flags
    // change.
    if (isRunning() == wasRunning)
        return;
    if (!isRunning()) {
        // The heartbeat goes before the watch, as its next beat would attach again.
        m_heartbeat.reset();
        detach();
        m_seen.clear();
        return;
    }
    beat();
}

void NotificationWatch::beat() {
    if (!m_watch)
        attach();
    m_heartbeat = m_clock.wakeAt(m_clock.continuousNow() + heartbeat, [this] {
        letGo(this, m_heartbeat);
        beat();
    });
}

void NotificationWatch::attach() {
    if (!m_monitor)
        return;
    // Events of a watch let go of (still queued, or from within watch()) are not this one's.
    const quint64 generation = ++m_generation;
    // Cleared before watch() is called, because a Lost event may come from within that call, when
    // m_watch is still empty.
    m_lost = false;
    std::unique_ptr<platform::NotificationMonitor::Watch> watch =
        m_monitor->watch([self = QPointer(this), generation](const platform::NotificationMonitor::Event& event) {
            if (self && self->m_generation == generation)
                self->event(event);
        });
    // After such an early Lost the returned watch is dropped here, and m_watch stays empty so that
    // the next beat tries again.
    if (!m_lost)
        m_watch = std::move(watch);
}

void NotificationWatch::detach() {
    m_attached = false;
    ++m_generation;
    // The watch may be the one calling: it is let go after its call.
    std::shared_ptr<platform::NotificationMonitor::Watch> watch = std::move(m_watch);
    if (watch)
        QTimer::singleShot(0, this, [watch] {});
}

void NotificationWatch::event(const platform::NotificationMonitor::Event& event) {
    if (!isRunning())
        return;
    if (std::holds_alternative<platform::NotificationMonitor::Ready>(event)) {
        m_attached = true;
    } else if (std::holds_alternative<platform::NotificationMonitor::Lost>(event)) {
        // The next heartbeat watches again.
        m_lost = true;
        // A ringing call is left alone here; it ends by its time, by a later Closed event or by
        // update.
        detach();
    } else if (const auto* closed = std::get_if<platform::NotificationMonitor::Closed>(&event)) {
        endCall(closed->id);
    } else if (const auto* one = std::get_if<platform::NotificationMonitor::Posted>(&event)) {
        posted(*one);
    }
}

void NotificationWatch::posted(const platform::NotificationMonitor::Posted& posted) {
    const std::optional<NotificationBanner> read = banner(posted);
    // This program's own notifications are its own to show.
    if (!read || read->app == QLatin1String("TALVORN"))
        return;
    // An incoming call does not fall through to the banners, even while calls are off.
    if (posted.category == incomingCallCategory) {
        if (m_calls)
            ring(*read);
        return;
    }
    if (m_banners)
        handle(*read, posted);
}

void NotificationWatch::handle(const NotificationBanner& banner, const platform::NotificationMonitor::Posted& posted) {
    const QString key = bannerKey(banner);
    if (std::find(m_seen.begin(), m_seen.end(), key) != m_seen.end())
        return;
    // The oldest key makes room, and a repeat does not renew its place: after 200 newer banners
    // the same one counts as new.
    if (int(m_seen.size()) >= seenAtMost)
        m_seen.pop_front();
    // Remembered before the handler runs, so a banner the island declines is not offered again.
    m_seen.push_back(key);
    if (!onBanner)
        return;
    const bool shown = onBanner(banner);
    if (!hidesBanners || !shown)
        return;
    if (!posted.closable || !m_monitor) {
        if (onIssue)
            onIssue(stayedOpenText);
        return;
    }
    // The answer may come after this object is gone, hence the QPointer.
    m_monitor->close(posted.id, [self = QPointer(this)](bool closed) {
        if (self && !closed && self->onIssue)
            self->onIssue(stayedOpenText);
    });
}

void NotificationWatch::ring(const NotificationBanner& banner) {
    RingingCall call{banner.id, banner.title, banner.app, banner.desktopEntry};
    // The same call posted again does not extend its time: posted at 0 s and 30 s, it still ends
    // at 60 s. A differing call replaces the old one and its wait, with no report of an end in
    // between.
    if (m_ringing == call)
        return;
    m_ringing = call;
    m_ringEnd = m_clock.wakeAt(m_clock.continuousNow() + ringingAtMost, [this, id = call.id] {
        // Must come before endCall, which resets m_ringEnd and would otherwise destroy the wait
        // that is calling.
        letGo(this, m_ringEnd);
        endCall(id);
    });
    if (onCall)
        onCall(m_ringing);
}

void NotificationWatch::endCall(const QString& id) {
    // A call without an id ends only by its time.
    if (!m_ringing || m_ringing->id != id)
        return;
    // The id may refer into m_ringing itself, as it does when update calls, so it must not be read
    // after this reset.
    m_ringing.reset();
    m_ringEnd.reset();
    if (onCall)
        onCall(std::nullopt);
}

} // namespace talvorn
