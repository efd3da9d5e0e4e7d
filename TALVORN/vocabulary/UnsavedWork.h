#pragma once

#include <QList>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// The one owner of "not saved yet": every store whose writes the disk refused (a full disk, a
// read-only file or folder) reports here why its changes wait, and clears the report once they are on
// disk. Home, the pages, the tray and the quit read this one list, in these sentences, so no surface
// misses a store and no two say it differently. Main thread only.
class UnsavedWork final : public QObject {
    Q_OBJECT

public:
    struct Source {
        // Stable and short: "settings", "clipboard", "notes".
        QString id;
        // What waits, as a plural that reads in a sentence: "settings changes", "clipboard copies".
        QString what;
        // Writes what waits once more; calls `done` when that attempt has ended (at once for a store
        // that writes synchronously). Answers through report(), as every write does.
        std::function<void(std::function<void()> done)> retry;
        // Writes what waits into `folder` (which is not the store's own), for the next start to apply;
        // answers whether it was kept. Null when the store has no such copy.
        std::function<bool(const QString& folder)> keepAside;
    };

    struct Waiting {
        QString id;
        QString what;
        // The store's own full sentence: why the disk refused.
        QString reason;

        friend bool operator==(const Waiting&, const Waiting&) = default;
    };

    explicit UnsavedWork(QObject* parent = nullptr);
    ~UnsavedWork() override;

    // Registers a store, replacing one of the same id; its waiting state is kept.
    void add(Source source);
    // A store's news: why its changes wait, or nothing once every one of them is saved.
    void report(const QString& id, std::optional<QString> reason);
    // Reports `reason()` as `id` now and each time `store` emits `signal`; nothing once it is gone.
    template <typename Store, typename Signal>
    void follow(const QString& id, Store* store, Signal signal, std::function<std::optional<QString>()> reason) {
        const auto read = [this, id, store = QPointer<Store>(store), reason = std::move(reason)] {
            report(id, store ? reason() : std::nullopt);
        };
        connect(store, signal, this, read);
        read();
    }
    // The same for a store that tells the bare cause ("the disk is full"), said as causeSentence.
    template <typename Store, typename Signal>
    void followCause(const QString& id, Store* store, Signal signal, std::function<std::optional<QString>()> cause) {
        follow(id, store, signal, [cause = std::move(cause)]() -> std::optional<QString> {
            if (const std::optional<QString> said = cause())
                return causeSentence(*said);
            return std::nullopt;
        });
    }
    // A Source's retry for a store that writes off the main thread: `start` begins the write, and the
    // attempt has ended once `busy` answers false as `store` emits `signal` (at once when nothing
    // started), or after `bound` at the latest, so a quit never waits on a store that went quiet.
    template <typename Store, typename Signal>
    static std::function<void(std::function<void()>)> retryUntilIdle(Store* store, Signal signal,
                                                                     std::function<void()> start,
                                                                     std::function<bool()> busy,
                                                                     std::chrono::milliseconds bound = retryBound) {
        return [store = QPointer<Store>(store), signal, start, busy, bound](std::function<void()> done) {
            if (!store) {
                done();
                return;
            }
            start();
            if (!busy()) {
                done();
                return;
            }
            auto once = std::make_shared<std::function<void()>>(std::move(done));
            auto connection = std::make_shared<QMetaObject::Connection>();
            const auto finish = [once, connection] {
                QObject::disconnect(*connection);
                if (*once)
                    std::exchange(*once, {})();
            };
            *connection = QObject::connect(store, signal, store, [busy, finish] {
                if (!busy())
                    finish();
            });
            QTimer::singleShot(bound, QCoreApplication::instance(), finish);
        };
    }
    static constexpr std::chrono::milliseconds retryBound{5000};
    // A store's cause ("the disk is full") as the reason's sentence: "The disk is full."
    static QString causeSentence(const QString& cause);
    // A keepAside's file: `bytes` as `name` in `folder`, readable by the user alone; a write the disk
    // refuses leaves what an earlier quit kept there as it was. Answers whether it was kept.
    static bool keepFile(const QString& folder, const QString& name, const QByteArray& bytes);
    // What a quit kept aside as `name` in `folder`, for a store that opens after the start: once
    // `ready()` answers true (now, or as `store` emits `signal`), `adopt` takes the bytes; once it
    // has, the file goes and the start says so of `what`. A store that never opens leaves the file
    // for a later start.
    template <typename Store, typename Signal>
    void applyWhenReady(const QString& folder, const QString& name, Store* store, Signal signal,
                        std::function<bool()> ready, std::function<bool(const QByteArray&)> adopt, QString what) {
        const QString path = QDir(folder).filePath(name);
        if (folder.isEmpty() || !QFileInfo::exists(path))
            return;
        auto connection = std::make_shared<QMetaObject::Connection>();
        const auto attempt = [this, path, ready, adopt, what, connection] {
            if (!ready())
                return;
            QObject::disconnect(*connection);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || !adopt(file.readAll()))
                return;
            file.close();
            QFile::remove(path);
            tell(appliedSentence(what));
        };
        *connection = connect(store, signal, this, attempt);
        attempt();
    }

    // In the order the stores were added.
    QList<Waiting> waiting() const;
    bool hasWaiting() const { return !m_waiting.isEmpty(); }
    std::optional<Waiting> waitingFor(const QString& id) const;

    // Tries one store, or every waiting one, once more; `done` runs once every attempt has ended.
    void retry(const QString& id, std::function<void()> done = {});
    void retryAll(std::function<void()> done = {});
    // Keeps what every waiting store holds in `folder`; answers what could not be kept.
    QList<Waiting> keepAside(const QString& folder);
    // The user chose to lose what waits: a store that is still refused when it closes keeps nothing
    // aside then.
    void giveUp() { m_givenUp = true; }
    bool givenUp() const { return m_givenUp; }

    // The sentences every surface shows.
    // One store: "Your latest settings changes are not saved yet: <reason> They stay in effect, and
    // TALVORN saves them as soon as it can."
    static QString notSavedSentence(const Waiting& waiting);
    // The quit question's text: what waits and why, one store a paragraph.
    static QString quitText(const QList<Waiting>& waiting);
    // A short line for a menu: "Not saved yet: settings changes, clipboard copies".
    static QString shortLine(const QList<Waiting>& waiting);
    // Said at the start after a quit that could not ask kept `count` changes aside and they were
    // applied again.
    static QString appliedSentence(const QString& what, int count);
    // The same for a store that does not count its changes.
    static QString appliedSentence(const QString& what);

    // What the start found and did with changes kept aside, until the user dismisses it.
    void tell(const QString& notice);
    QStringList notices() const { return m_notices; }
    void dismissNotices();

signals:
    void changed();

private:
    QList<Source> m_sources;
    QList<Waiting> m_waiting;
    QStringList m_notices;
    bool m_givenUp = false;
};

} // namespace talvorn
