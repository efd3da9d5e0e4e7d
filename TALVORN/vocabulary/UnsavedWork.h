#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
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
