// The island's own feeds and their notices: levels (volume, brightness, Caps Lock), downloads, the
// network, removable disks, Do Not Disturb and other programs' notifications.
#include "TALVORN/island/controller/IslandController.h"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QStringList>
#include <cmath>

namespace talvorn {

// Starts and stops each feed by the current settings, and turns what the feeds report into
// notices. It reads the settings only when called, so it has to run again after they, or the
// island's running state, change. Each handler fills in an IslandNotice and hands it to
// showNotice, which may refuse it; a click action, where there is one, travels with the notice and
// runs from handleClick. Installing from a disk image takes three steps: the offer, the progress
// notice and the outcome.
void IslandController::updateFeeds() {
    if (isRunning() && m_behavior.showsLevels)
        m_levels->start();
    else
        m_levels->stop();
    if (isRunning() && m_behavior.showsDownloads)
        m_downloads->start();
    else
        m_downloads->stop();
    if (isRunning() && m_behavior.replacesIndicator && m_behavior.showsLevels && m_behavior.showsNotices)
        m_indicatorKeys->start();
    else
        m_indicatorKeys->stop();
    m_indicatorKeys->setShowing(showsLevelsNow());
    m_system->startNetworkWatch(isRunning() && m_behavior.showsNotices && m_behavior.showsNetwork);
    m_system->startVolumeObservers(isRunning() && m_behavior.showsNotices && m_behavior.showsDisks);
    m_system->setPolling(isRunning() && m_behavior.showsNotices && m_behavior.showsFocus);
    m_banners->hidesBanners = m_behavior.hidesBanners;
    m_banners->update(isRunning() && m_behavior.showsNotices && m_behavior.showsNotifications,
                      isRunning() && m_behavior.showsNotices && m_behavior.showsCalls);
}

std::optional<IslandCalendar::Event> IslandController::nextMeeting() const {
    // With the calendar off there is no next meeting, whatever events are still loaded. Dismissed
    // ids go into the search, so that a meeting waved away can give place to a later one.
    if (!m_behavior.calendar)
        return std::nullopt;
    return IslandCalendar::nextEvent(m_calendar->events(), m_deps.clock.wallNow(), m_dismissedMeetings);
}

bool IslandController::handleBanner(const NotificationBanner& banner) {
    // Turned away before anything is built: a notification must not take the place of a ringing
    // call, and the false tells the caller that the island did not show it.
    if (!canShowBannerNotice() || (m_notice && m_notice->incomingCall))
        return false;
    IslandNotice notice;
    notice.kind = IslandNoticeKind::message;
    notice.symbol = QStringLiteral("bell.badge.fill");
    notice.title = banner.title;
    QStringList detail{banner.app};
    // The body is preferred and the subtitle stands in for it. App "Mail" with body "Lunch?" reads
    // "Mail · Lunch?"; with neither text, the app's name stands alone.
    if (const std::optional<QString>& text = banner.body ? banner.body : banner.subtitle)
        detail.append(*text);
    notice.detail = detail.join(QStringLiteral(" · "));
    notice.shortText = firstWordLabel(banner.app);
    notice.seconds = 5;
    if (!banner.desktopEntry.isEmpty())
        notice.appBundleID = banner.desktopEntry;
    // Only the installed application opens, as itself: nothing of the notification is handed to it.
    std::function<void()> action = [self = QPointer(this), entry = banner.desktopEntry, app = banner.app] {
        // The action may outlive the controller, so it holds a QPointer and copies of the two
        // strings, not a reference to the banner.
        if (!self)
            return;
        if (!entry.isEmpty() && self->m_deps.openApplication) {
            self->m_deps.openApplication(entry);
            return;
        }
        // Reached when the notification names no desktop entry or nothing can open one.
        // handleClick has already dismissed the clicked notice, so this one takes its place and
        // stays.
        IslandNotice problem;
        problem.kind = IslandNoticeKind::problem;
        problem.symbol = QStringLiteral("bell.fill");
        problem.title = QStringLiteral("Open ") + app + QStringLiteral(" to reply");
        problem.detail = QStringLiteral("The notification changed. Open the app from your applications menu.");
        problem.seconds = 5;
        self->showNotice(problem);
    };
    const QUuid id = notice.id;
    showNotice(notice, std::move(action));
    // showNotice gives no answer, so the result is read from the state: true needs both the notice
    // phase and this very notice, told by its id. A refused notice, or a phase that hides it,
    // gives false.
    return m_phase == IslandPhase::notice && m_notice && m_notice->id == id;
}

void IslandController::handleBannerIssue(const QString& text) {
    IslandNotice notice;
    notice.kind = IslandNoticeKind::problem;
    notice.symbol = QStringLiteral("bell.fill");
    notice.title = QStringLiteral("System banner stayed open");
    notice.detail = text;
    notice.seconds = 5;
    showNotice(notice);
}

void IslandController::handleFocusEvent(const QString& name, bool on) {
    IslandNotice notice;
    notice.kind = IslandNoticeKind::focus;
    // A nameless mode is called "Focus". A mode named "Work" reads "Work" with the detail "Focus
    // is on" when it starts, and "Work off" without a detail when it ends.
    const QString title = name.isEmpty() ? QStringLiteral("Focus") : name;
    if (on) {
        notice.symbol = QStringLiteral("moon.fill");
        notice.title = title;
        notice.detail = QStringLiteral("Focus is on");
        notice.shortText = QStringLiteral("On");
    } else {
        notice.symbol = QStringLiteral("moon");
        notice.title = title + QStringLiteral(" off");
        notice.shortText = QStringLiteral("Off");
    }
    notice.seconds = 2.2;
    showNotice(notice);
}

void IslandController::handleDiskEvent(const IslandSystemWatch::DiskEvent& event) {
    IslandNotice notice;
    notice.kind = IslandNoticeKind::disk;
    if (event.kind == IslandSystemWatch::DiskEvent::Kind::image) {
        // A disk image is worth a notice only if it holds an application and there is an installer
        // to use. Of several applications, the first is offered.
        if (event.apps.isEmpty() || !m_deps.diskImages)
            return;
        notice.symbol = QStringLiteral("arrow.down.app.fill");
        notice.title = QStringLiteral("Install ") + m_deps.diskImages->name(event.apps.first()) + QLatin1Char('?');
        notice.detail = QStringLiteral("Click to copy it to Applications and eject the disk image");
        notice.shortText = QStringLiteral("Install");
        notice.seconds = 10;
        // The paths are copied into the action, since the click comes after this event is gone.
        showNotice(notice, [this, app = event.apps.first(), volume = event.mountPoint] { installFromDiskImage(app, volume); });
        return;
    }
    if (event.kind == IslandSystemWatch::DiskEvent::Kind::mounted) {
        notice.symbol = QStringLiteral("externaldrive.fill");
        notice.title = event.name + QStringLiteral(" connected");
        notice.detail = event.detail;
        notice.shortText = QStringLiteral("Disk");
        // Any event that is neither an image nor a mount is told as an ejection.
        notice.seconds = 4;
    } else {
        notice.symbol = QStringLiteral("eject.fill");
        notice.title = event.name + QStringLiteral(" ejected");
        notice.detail = QStringLiteral("Safe to unplug");
        notice.shortText = QStringLiteral("✓");
        notice.seconds = 2.6;
    }
    showNotice(notice);
}

void IslandController::installFromDiskImage(const QString& app, const QString& volume) {
    // Checked again although the offer was made with an installer present, because the click comes
    // later.
    if (!m_deps.diskImages)
        return;
    // Read before the install starts and carried into the callback, so the progress and the
    // outcome speak of the application by the same name.
    const QString name = m_deps.diskImages->name(app);
    IslandNotice notice;
    notice.kind = IslandNoticeKind::disk;
    notice.symbol = QStringLiteral("arrow.down.app.fill");
    notice.title = QStringLiteral("Installing ") + name + QStringLiteral("…");
    notice.shortText = QStringLiteral("…");
    // Long enough to span a usual copy; the outcome's notice normally replaces it sooner. It has
    // no action, so a click on it simply opens the island.
    notice.seconds = 30;
    showNotice(notice);
    // A busy installer never answers: the installing notice then runs out by itself.
    m_deps.diskImages->install(app, volume, m_behavior.trashesDiskImages,
                               [self = QPointer(this), name](const DiskImageInstalling::Outcome& outcome) {
                                   if (self)
                                       self->finishDiskImageInstall(outcome, name);
                               });
}

void IslandController::finishDiskImageInstall(const DiskImageInstalling::Outcome& outcome, const QString& name) {
    using Kind = DiskImageInstalling::Outcome::Kind;
    IslandNotice notice;
    switch (outcome.kind) {
    case Kind::cancelled:
        // dismissNotice does not settle the phase, so updatePhase has to follow, or the island
        // would stay in the notice phase with nothing to show.
        dismissNotice();
        updatePhase();
        return;
    case Kind::installed: {
        notice.kind = IslandNoticeKind::disk;
        notice.symbol = QStringLiteral("checkmark.circle.fill");
        notice.title = name + QStringLiteral(" installed");
        notice.detail = QStringLiteral("Click to open it");
        notice.shortText = QStringLiteral("✓");
        notice.seconds = 5;
        // The meaning of outcome.text depends on the kind: here it leads to the installed program,
        // while for a failure it is the message shown as the detail.
        const std::optional<QString> program =
            m_deps.diskImages ? m_deps.diskImages->program(outcome.text) : std::nullopt;
        // The action copies the opener and the path, so it needs nothing from the controller when
        // it runs. Without a program or an opener it is an empty function, which handleClick
        // treats as no action.
        showNotice(notice, program && m_deps.openInstalled ? std::function<void()>([open = m_deps.openInstalled, path = *program] { open(path); })
                                                           : std::function<void()>());
        return;
    }
    case Kind::failed:
        notice.kind = IslandNoticeKind::problem;
        notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
        notice.title = name + QStringLiteral(" wasn't installed");
        notice.detail = outcome.text;
        notice.seconds = 6;
        showNotice(notice);
        return;
    }
}

void IslandController::handleNetworkEvent(const SystemNotice& event) {
    IslandNotice notice;
    notice.kind = IslandNoticeKind::network;
    notice.symbol = event.symbol;
    notice.title = event.title;
    notice.detail = event.detail;
    notice.seconds = 2.6;
    showNotice(notice);
}

bool IslandController::showsLevelsNow() const {
    // An open island, a drop in progress or a full-screen program each rules the levels out.
    // updateFeeds passes the result to m_indicatorKeys, so it has to be refreshed when one of
    // these changes.
    return isRunning() && !m_isOpen && !m_isDropping && !m_fullScreenHidden;
}

std::optional<IslandDownload> IslandController::downloadInput() const {
    const QList<IslandDownloads::Item>& items = m_downloads->items();
    // No entry at all is returned when the feed is off or idle, so a caller need not check for a
    // count of zero.
    if (!m_behavior.showsDownloads || items.isEmpty())
        return std::nullopt;
    qint64 bytes = 0;
    for (const IslandDownloads::Item& item : items)
        bytes += item.bytes;
    // All downloads are told as one, by the first one's name, the sum of bytes and the count.
    // Items of 1,500,000 and 2,500,000 bytes read "4.0 MB" in an English locale, as SI units count
    // in thousands.
    return IslandDownload{items.first().name, QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat),
                          int(items.size())};
}

void IslandController::handleFinishedDownload(const QString& path) {
    IslandNotice notice;
    notice.kind = IslandNoticeKind::file;
    notice.symbol = QStringLiteral("arrow.down.circle.fill");
    // Only the last part of the path is shown: "/tmp/a.pdf" gives "Downloaded a.pdf".
    notice.title = QStringLiteral("Downloaded ") + QFileInfo(path).fileName();
    notice.seconds = 4;
    // The click puts the file on the Shelf; until there is one, the notice only tells.
    std::function<void()> action;
    if (m_deps.putOnShelf) {
        notice.detail = QStringLiteral("Click to put it on the Shelf");
        // The function and the path are copied, so the click works from its own values. Left
        // empty, the action lets a click open the island instead.
        action = [put = m_deps.putOnShelf, path] { put(path); };
    }
    showNotice(notice, std::move(action));
}

void IslandController::handleColorCopied(const QString& text) {
    IslandNotice notice;
    notice.kind = IslandNoticeKind::capture;
    notice.symbol = QStringLiteral("eyedropper");
    notice.title = QStringLiteral("Color copied");
    notice.detail = text;
    // The copied text serves both as the detail and as the short form, unshortened.
    notice.shortText = text;
    notice.seconds = 2.2;
    showNotice(notice);
}

void IslandController::handleLevel(const IslandLevels::Change& change, bool fromKeys) {
    // A change made with the keys is shown even while the island is open; one from elsewhere is
    // dropped then.
    if (!m_behavior.showsLevels || (!fromKeys && m_isOpen))
        return;
    IslandNotice notice;
    // One notice for every level: a new step updates the one that shows.
    notice.id = m_levelNoticeID;
    notice.kind = IslandNoticeKind::level;
    // Rounded to the nearest whole number: 0.346 reads 35%.
    const QString percent = QString::number(std::lround(change.level * 100)) + QLatin1Char('%');
    switch (change.kind) {
    case IslandLevels::Change::Kind::volume:
        if (change.muted) {
            notice.symbol = QStringLiteral("speaker.slash.fill");
            notice.title = QStringLiteral("Muted");
            notice.shortText = QStringLiteral("Off");
            // Muted shows as empty whatever level the volume keeps underneath.
            notice.level = 0;
        } else {
            // The limits apply to the raw level, not the rounded text: 0.338 reads 34% and still
            // gets one wave, while 0.34 gets two and 0.67 gets three.
            notice.symbol = change.level <= 0      ? QStringLiteral("speaker.slash.fill")
                            : change.level < 0.34 ? QStringLiteral("speaker.wave.1.fill")
                            : change.level < 0.67 ? QStringLiteral("speaker.wave.2.fill")
                                                  : QStringLiteral("speaker.wave.3.fill");
            notice.title = QStringLiteral("Volume");
            notice.detail = percent;
            notice.shortText = percent;
            notice.level = change.level;
        }
        notice.seconds = 1.6;
        break;
    case IslandLevels::Change::Kind::brightness:
        // Exactly half already counts as bright.
        notice.symbol = change.level < 0.5 ? QStringLiteral("sun.min.fill") : QStringLiteral("sun.max.fill");
        notice.title = QStringLiteral("Brightness");
        notice.detail = percent;
        notice.shortText = percent;
        notice.level = change.level;
        notice.seconds = 1.6;
        break;
    case IslandLevels::Change::Kind::capsLock:
        // Caps Lock has only on and off, so neither the percentage nor the notice's level is
        // filled in.
        notice.symbol = change.on ? QStringLiteral("capslock.fill") : QStringLiteral("capslock");
        notice.title = change.on ? QStringLiteral("Caps Lock On") : QStringLiteral("Caps Lock Off");
        notice.shortText = change.on ? QStringLiteral("ABC") : QStringLiteral("abc");
        notice.seconds = 1.2;
        break;
    }
    showNotice(notice);
}

} // namespace talvorn
