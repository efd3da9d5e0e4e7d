#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"

#include "TALVORN/clipboard/controller/ClipboardPasteboard.h"
#include "TALVORN/clipboard/store/ClipboardPreferences.h"
#include "TALVORN/kit/TypedReplacement.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/defaults/Defaults.h"
#include "platform/input/KeySender.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace talvorn {

namespace {

// Runs `done` with the future's result on the main thread, unless `context` is gone by then: the
// watcher goes with it. (A QFuture continuation whose context dies first asserts in Qt 6.4.)
template <typename T, typename Done>
void whenFinished(QObject* context, QFuture<T> future, Done done) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(std::move(future));
}

} // namespace

const QString& CleanPasteController::nothingToCleanMessage() {
    static const QString message =
        QStringLiteral("Nothing to clean. The clipboard holds no text, or it's already clean.");
    return message;
}

const QStringList& CleanPasteController::passwordManagerApps() {
    // The desktop-file ids the password managers of Linux desktops install under, as packages and as
    // Flatpaks.
    static const QStringList apps{QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("keepassxc"),
                                  QStringLiteral("com.bitwarden.desktop"),   QStringLiteral("bitwarden"),
                                  QStringLiteral("1password"),               QStringLiteral("com.onepassword.OnePassword"),
                                  QStringLiteral("org.gnome.seahorse.Application"),
                                  QStringLiteral("org.gnome.World.Secrets"), QStringLiteral("org.kde.kwalletmanager5"),
                                  QStringLiteral("org.kde.kwalletmanager")};
    return apps;
}

CleanPasteController::CleanPasteController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_defaults(dependencies.defaults)
    , m_pasteboard(dependencies.pasteboard)
    , m_keys(dependencies.keys)
    , m_identity(dependencies.identity)
    , m_now(std::move(dependencies.now)) {
    // Undecodable stored values give the defaults and stay as stored until the next change.
    if (const auto stored = m_defaults.data(QString::fromLatin1(CleanPasteOptions::key)))
        m_options = CleanPasteOptions::fromJson(*stored).value_or(CleanPasteOptions{});
    if (const auto stored = m_defaults.data(QString::fromLatin1(CleanPasteStats::key)))
        m_stats = CleanPasteStats::fromJson(*stored).value_or(CleanPasteStats{});
    m_watch.setInterval(watchPeriodMs);
    m_watch.setTimerType(Qt::CoarseTimer);
    connect(&m_watch, &QTimer::timeout, this, &CleanPasteController::checkPasteboard);
}

CleanPasteController::~CleanPasteController() = default;

void CleanPasteController::setSkipsNext(bool skipsNext) {
    if (std::exchange(m_skipsNext, skipsNext) != skipsNext)
        emit skipsNextChanged();
}

void CleanPasteController::setMessage(const std::optional<QString>& message) {
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

void CleanPasteController::setEnabled(bool enabled) {
    if (std::exchange(m_isEnabled, enabled) != enabled)
        emit isEnabledChanged();
}

void CleanPasteController::setOptions(const CleanPasteOptions& options) {
    if (options == m_options)
        return;
    m_options = options;
    emit optionsChanged();
    m_defaults.setValue(QString::fromLatin1(CleanPasteOptions::key), m_options.toJson());
    restartWatcher();
}

void CleanPasteController::restartWatcher() {
    m_watch.stop();
    if (!m_isEnabled || !m_options.automatic)
        return;
    m_lastChange = m_pasteboard.changeCount();
    m_watch.start();
}

QFuture<void> CleanPasteController::checkPasteboard() {
    if (!m_isEnabled || !m_options.automatic)
        return QtFuture::makeReadyFuture();
    if (m_cleaning)
        return m_look;
    const qint64 change = m_pasteboard.changeCount();
    if (m_lastChange == change)
        return QtFuture::makeReadyFuture();
    m_lastChange = change;
    if (m_ownChange == change)
        return QtFuture::makeReadyFuture();
    if (m_skipsNext) {
        setSkipsNext(false);
        setMessage(std::nullopt);
        return QtFuture::makeReadyFuture();
    }
    m_cleaning = true;
    // Dropped with the controller, the promise ends the look for whoever waits on it.
    auto look = std::make_shared<QPromise<void>>();
    look->start();
    m_look = look->future();
    const auto finish = [this, look] {
        m_cleaning = false;
        look->finish();
    };
    const std::optional<qint64> pid = m_pasteboard.ownerProcessID();
    const quint32 owner = m_pasteboard.ownerWindow();
    const quint32 focused = m_keys.focusedWindow();
    const platform::ApplicationIdentity* identity = m_identity;
    // Held out as history holds it out: a copy whose maker is not identified while an exclusion may
    // copy through copiers for others. Answered on the pool: the identity reads the entries' programs.
    const QSet<QString> excluded = historyExclusions();
    auto asking = identity ? QtConcurrent::run([identity, pid, owner, focused, excluded] {
        return copyingApplications(*identity, pid, owner, focused, excluded);
    })
                           : QtFuture::makeReadyFuture(Copying{});
    whenFinished(this, std::move(asking), [this, change, finish](const Copying& copying) {
        // A newer copy arrived meanwhile: it is the next look's.
        if (m_pasteboard.changeCount() != change || copying.untraced || isExcluded(copying.applications))
            return finish();
        whenFinished(this, clean(false), [this, change, finish](const std::optional<CleanPasteResult>& result) {
            if (result && m_pasteboard.changeCount() == change)
                writeResult(*result);
            finish();
        });
    });
    return m_look;
}

QFuture<bool> CleanPasteController::cleanNow() {
    const qint64 change = m_pasteboard.changeCount();
    // Dropped with the controller, the promise cancels the answer.
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    QFuture<bool> cleaned = answer->future();
    whenFinished(this, clean(true), [this, change, answer](const std::optional<CleanPasteResult>& result) {
        const bool written = result && m_pasteboard.changeCount() == change;
        if (written) {
            writeResult(*result);
            setMessage(result->report.summary() + u'.');
        } else {
            setMessage(nothingToCleanMessage());
        }
        answer->addResult(written);
        answer->finish();
    });
    return cleaned;
}

void CleanPasteController::cleanAndPaste() {
    bool plain = false;
    if (const auto types = m_pasteboard.types()) {
        for (const QString& type : platform::Pasteboard::plainTextTypes())
            plain = plain || types->contains(type);
    }
    whenFinished(this, cleanNow(), [this, plain](bool cleaned) {
        if (cleaned || plain)
            pasteWhenReleased(0);
    });
}

void CleanPasteController::pasteWhenReleased(int polls) {
    // Without a way to send keys the cleaned text waits on the clipboard for the user's own paste.
    if (!m_keys.canPostKeys())
        return;
    if (m_keys.heldModifiers().toInt() != 0) {
        // A modifier still down from the shortcut would join the paste chord (Alt+Control+V is not a
        // paste): after the last poll the user pastes by hand.
        if (polls >= modifierPolls)
            return;
        QTimer::singleShot(modifierPollMs, this, [this, polls] { pasteWhenReleased(polls + 1); });
        return;
    }
    QTimer::singleShot(pasteDelayMs, this, [this] {
        // In a terminal the text is offered as PRIMARY too, and the user's selection comes back after.
        TypedReplacement::sendPaste(m_keys, m_pasteboard, {m_keys.focusedWindow(), m_pasteboard.changeCount(), platform::InjectionMark::none});
    });
}

std::function<QFuture<void>()> CleanPasteController::beforeCaptureHook() {
    return [self = QPointer<CleanPasteController>(this)] {
        return self ? self->checkPasteboard() : QtFuture::makeReadyFuture();
    };
}

QFuture<std::optional<CleanPasteResult>> CleanPasteController::clean(bool forced) {
    const std::optional<Contents> contents = readContents(m_pasteboard, m_options, forced);
    if (!contents)
        return QtFuture::makeReadyFuture(std::optional<CleanPasteResult>());
    return QtConcurrent::run([contents = *contents, options = m_options, forced] {
        return cleanContents(contents, options, forced);
    });
}

void CleanPasteController::writeResult(const CleanPasteResult& result) {
    const QByteArray utf8 = result.text.toUtf8();
    platform::Pasteboard::Item item{{{QString::fromLatin1(platform::Pasteboard::plainTextType), utf8},
                                     {QStringLiteral("text/plain;charset=utf-8"), utf8},
                                     {QStringLiteral("text/plain"), utf8}}};
    if (result.rtf)
        item.entries.append({QStringLiteral("text/rtf"), *result.rtf});
    if (result.link)
        item.entries.append({QString::fromLatin1(uriListType), result.link->toUtf8() + "\r\n"});
    // The cleaned copy is still the copying program's: history's exclusions and attribution follow it.
    m_pasteboard.writeCarrying(item, m_pasteboard.ownerProcessID());
    const qint64 change = m_pasteboard.changeCount();
    m_ownChange = change;
    m_lastChange = change;

    // A forced clean that found nothing to clean rewrote the copy but cleaned nothing.
    if (result.report.changedText || result.report.clearedFormatting) {
        m_stats.copies += 1;
        m_stats.trackers += result.report.trackers;
        m_stats.invisible += result.report.invisible;
        m_stats.redirects += result.report.unwrappedLinks;
        m_defaults.setValue(QString::fromLatin1(CleanPasteStats::key), m_stats.toJson());
        emit statsChanged();
    }

    m_last = Last{m_now(), result.report.summary()};
    emit lastChanged();
}

CleanPasteController::Copying CleanPasteController::copyingApplications(const platform::ApplicationIdentity& identity,
                                                                       std::optional<qint64> pid, quint32 owner,
                                                                       quint32 focused, const QSet<QString>& excluded) {
    // The clipboard's owner names the application that copied even when another one is in front by
    // now; the front application is asked as well, for owners that cannot be named.
    // As history judges it: what was found to have run the copier counts, a miss does not. A copier
    // nobody names, or one whose job has ended, is cleaned as any other copy unless an excluded
    // application still runs around it (a cleaned copy carries its copier, and history judges it so).
    Copying copying;
    QStringList& applications = copying.applications;
    const auto copier = identity.describeCopier(pid, owner);
    if (copier) {
        if (!copier->id.isEmpty())
            applications.append(copier->id);
        for (const QString& starter : copier->starters)
            if (!applications.contains(starter))
                applications.append(starter);
    }
    // Another client's copy whose maker is not identified, judged by history's rule.
    if ((pid || owner) && (!copier || copier->id.isEmpty() || copier->startersUnknown))
        copying.untraced = ClipboardPasteboard::untracedCause(excluded, [&identity](const QString& id) {
                               return ClipboardPasteboard::copiesThroughCopiers(identity, id);
                           }).has_value();
    if (focused)
        if (const auto id = identity.identifyWindow(focused))
            applications.append(*id);
    return copying;
}

bool CleanPasteController::isExcluded(const QStringList& applications) const {
    // History's exclusions hold here too: a cleaned copy would otherwise carry an excluded
    // application's text into history as ours.
    const QSet<QString> historyExcluded = historyExclusions();
    for (const QString& id : applications) {
        if (m_options.excludedApps.contains(id) || passwordManagerApps().contains(id))
            return true;
        const auto historyID = ClipboardPasteboard::applicationID(id);
        if (historyExcluded.contains(id) || (historyID && historyExcluded.contains(*historyID)))
            return true;
    }
    return false;
}

QSet<QString> CleanPasteController::historyExclusions() const {
    // Stored history preferences that can't be read give the defaults' exclusions, as history does.
    const auto stored = m_defaults.data(ClipboardPreferences::defaultsKey);
    const auto decoded = stored ? ClipboardPreferences::fromJson(*stored)
                                : std::expected<ClipboardPreferences, ClipboardError>(ClipboardPreferences{});
    return decoded.value_or(ClipboardPreferences{}).excludedBundleIDs;
}

} // namespace talvorn
