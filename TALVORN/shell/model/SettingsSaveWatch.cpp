/*
 * Follows the changes a defaults store could not write and turns them into one failure sentence
 * and one entry in the list of unsaved work. The observer's news, the retry timer and the list's
 * retry hook all end in refresh(), which works out the whole state again from the store. At quit
 * the held changes can go to a side file, which applyKeptAside() reads back. That call must come
 * before a watch is built on the same folder, since the constructor's refresh() deletes the side
 * file when nothing is unsaved.
 */
#include "TALVORN/shell/model/SettingsSaveWatch.h"

#include "TALVORN/vocabulary/UnsavedWork.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/DefaultsJsonCodec.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>

namespace talvorn {

namespace {

// keepAside() writes under these two names and applyKeptAside() reads them. A name missing from
// the file reads as an empty collection, not as an error.
const QString setKey = QStringLiteral("set");
const QString removedKey = QStringLiteral("removed");

} // namespace

SettingsSaveWatch::SettingsSaveWatch(std::shared_ptr<platform::Defaults> defaults, UnsavedWork* unsaved,
                                     QString asideFolder, QObject* parent)
    : QObject(parent)
    , m_defaults(std::move(defaults))
    , m_unsaved(unsaved)
    , m_asideFolder(std::move(asideFolder)) {
    m_retry.setInterval(retryInterval);
    connect(&m_retry, &QTimer::timeout, this, &SettingsSaveWatch::retry);
    // The last chance at quitting: space freed a moment before the user quits is used.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            if (hasFailure())
                retry();
        });
    if (m_unsaved) {
        UnsavedWork::Source source{sourceID, QStringLiteral("settings changes"), {}, {}};
        // The write runs to its end inside the call, and refresh() has reported the outcome to the
        // list before done() is called.
        source.retry = [this](std::function<void()> done) {
            retry();
            done();
        };
        source.keepAside = [this](const QString& folder) { return !m_defaults || keepAside(*m_defaults, folder); };
        m_unsaved->add(std::move(source));
    }
    if (!m_defaults)
        return;
    // Queued always: the store calls from the writer's thread, and with its own lock held in fakes.
    m_defaults->setSaveObserver([this] {
        QMetaObject::invokeMethod(this, &SettingsSaveWatch::refresh, Qt::QueuedConnection);
    });
    // Picks up changes that were already held before the observer was set, such as those just
    // applied from a side file.
    refresh();
}

SettingsSaveWatch::~SettingsSaveWatch() {
    if (!m_defaults)
        return;
    // Once cleared the store never calls the observer again, so no news reaches a watch that is gone.
    m_defaults->setSaveObserver(nullptr);
    // Changes made while the application ends (the start counter a clean end clears) come after the
    // quit asked about what waited: they are kept aside too, unless the user chose to lose what waited.
    if (m_asideFolder.isEmpty() || (m_unsaved && m_unsaved->givenUp()) || !m_defaults->unsavedChanges())
        return;
    // One more try at the proper place; the side file is written only if this fails.
    if (m_defaults->saveUnsavedChanges())
        return;
    if (!keepAside(*m_defaults, m_asideFolder))
        qWarning().noquote() << QStringLiteral("TALVORN ends without saving your latest settings changes, and could "
                                               "not keep them aside in %1 either.")
                                    .arg(m_asideFolder);
}

QStringList SettingsSaveWatch::notices() const {
    return m_defaults ? m_defaults->notices() : QStringList();
}

QStringList SettingsSaveWatch::noticesBesideFailure() const {
    QStringList shown = notices();
    const auto unsaved = m_defaults ? m_defaults->unsavedChanges() : std::nullopt;
    // Either text may hold the other, so both directions are tested: the notice "Disk full." is
    // dropped beside the message "Not saved: Disk full.", and so is a longer notice that quotes
    // the whole message.
    if (unsaved)
        shown.removeIf([&](const QString& notice) { return notice.contains(unsaved->message) || unsaved->message.contains(notice); });
    return shown;
}

void SettingsSaveWatch::retry() {
    if (!m_defaults)
        return;
    (void)m_defaults->saveUnsavedChanges();
    // Asks the store again, which is why the result of the write can be ignored.
    refresh();
}

void SettingsSaveWatch::refresh() {
    const auto unsaved = m_defaults ? m_defaults->unsavedChanges() : std::nullopt;
    const QString failure =
        unsaved ? UnsavedWork::notSavedSentence({sourceID, QStringLiteral("settings changes"), unsaved->message})
                : QString();
    // Starting a running QTimer begins its interval anew, so without the isActive() test frequent
    // changes could put the retry off again and again.
    if (unsaved && !m_retry.isActive())
        m_retry.start();
    else if (!unsaved)
        m_retry.stop();
    if (m_unsaved)
        m_unsaved->report(sourceID, unsaved ? std::optional<QString>(unsaved->message) : std::nullopt);
    // What a quit kept aside is on disk now.
    if (!unsaved && !m_asideFolder.isEmpty())
        forgetKeptAside(m_asideFolder);
    // Failed retries come back here with the same sentence; listeners hear only of a real change.
    if (failure == m_failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

bool SettingsSaveWatch::keepAside(platform::Defaults& defaults, const QString& folder) {
    const auto held = defaults.unsavedValues();
    if (held.isEmpty())
        return true;
    QVariantMap set;
    QVariantList removed;
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        // An empty optional stands for a removed key: held values {a: 1, b: none} become set {a:
        // 1} and removed [b].
        if (*it)
            set.insert(it.key(), **it);
        else
            removed.append(it.key());
    }
    if (!QDir().mkpath(folder) ||
        !UnsavedWork::keepFile(folder, sideFileName,
                               platform::DefaultsJsonCodec::encode({{setKey, set}, {removedKey, removed}})))
        return false;
    // Reached only once the file is written. It passes the snapshot that went into the file, as
    // another thread may have changed a setting since.
    defaults.keptAside(held, folder);
    return true;
}

std::optional<int> SettingsSaveWatch::applyKeptAside(platform::Defaults& defaults, const QString& folder) {
    QFile file(QDir(folder).filePath(sideFileName));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The few changes of one run; a file far larger is not ours.
    constexpr qint64 sizeLimit = 16 * 1024 * 1024;
    if (file.size() > sizeLimit)
        return std::nullopt;
    const auto decoded = platform::DefaultsJsonCodec::decode(file.readAll());
    file.close();
    if (!decoded) {
        qWarning().noquote() << QStringLiteral("The settings kept aside at the last quit in %1 could not be read, "
                                               "so they were left there: %2")
                                    .arg(file.fileName(), decoded.error().message);
        return std::nullopt;
    }
    const QVariantMap set = decoded->value(setKey).toMap();
    const QVariantList removed = decoded->value(removedKey).toList();
    // Results are ignored here and for the removals, because the store is asked below whether
    // anything still waits.
    for (auto it = set.cbegin(); it != set.cend(); ++it)
        (void)defaults.setValue(it.key(), *it);
    for (const QVariant& key : removed)
        (void)defaults.remove(key.toString());
    if (!defaults.unsavedChanges())
        QFile::remove(file.fileName());
    // Counts the entries in the file, saved or still waiting: three set and one removed answer 4.
    return int(set.size() + removed.size());
}

void SettingsSaveWatch::forgetKeptAside(const QString& folder) {
    // Removing a file that does not exist merely returns false, so refresh() can call this each
    // time nothing waits.
    QFile::remove(QDir(folder).filePath(sideFileName));
}

} // namespace talvorn
