#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

namespace talvorn {

class UnsavedWork;

namespace platform {
class Defaults;
}

// Keeps the user told while changes to settings are held in memory because the disk refused them
// (full, read-only, a folder in the database's place), and writes them again every retryInterval
// until they are saved; the store also writes them with the next change the user makes. It reports to
// the application's one list of unsaved work, which every surface and the quit read.
//
// A quit that cannot ask (a logout) keeps the held changes in a side file in another folder
// (keepAside); the next start applies that file before anything reads a setting (applyKeptAside).
//
// Main thread only. The store tells it of a change on whichever thread wrote; it takes the news on
// its own thread, so a write from the hang watchdog's thread is shown all the same.
class SettingsSaveWatch final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds retryInterval{5};
    static inline const QString sourceID = QStringLiteral("settings");
    static inline const QString sideFileName = QStringLiteral("settings.json");

    // `defaults` may be null: nothing is ever unsaved then. `unsaved` may be null (no list to tell).
    // `asideFolder` holds the side file of changes kept aside (empty: none); it goes once nothing waits.
    explicit SettingsSaveWatch(std::shared_ptr<platform::Defaults> defaults, UnsavedWork* unsaved = nullptr,
                               QString asideFolder = {}, QObject* parent = nullptr);
    ~SettingsSaveWatch() override;

    // What the window says while changes are unsaved; empty while every change is saved.
    QString failure() const { return m_failure; }
    bool hasFailure() const { return !m_failure.isEmpty(); }
    // What the store's notices say now (one withdrawn once its fault is over).
    QStringList notices() const;
    // Those the failure does not say already: a database the disk will not take, with changes
    // waiting for it, is one state in one banner.
    QStringList noticesBesideFailure() const;

    // Writes the held changes now, as the "Try Again" button asks.
    void retry();

    // Where kept-aside changes go: `folder`/settings.json. Writes every change held in memory there;
    // answers whether they were kept (true too when nothing was held).
    static bool keepAside(platform::Defaults& defaults, const QString& folder);
    // Applies the side file in `folder`, if any, to `defaults`: answers how many changes it held, or
    // nothing when there was none. The file goes once its changes are on disk; while the disk still
    // refuses them they wait in memory like any other change, and the file stays until then.
    static std::optional<int> applyKeptAside(platform::Defaults& defaults, const QString& folder);
    // Drops the side file: the user chose to lose what waited.
    static void forgetKeptAside(const QString& folder);

signals:
    void failureChanged();

private:
    void refresh();

    std::shared_ptr<platform::Defaults> m_defaults;
    UnsavedWork* m_unsaved = nullptr;
    QString m_asideFolder;
    QTimer m_retry;
    QString m_failure;
};

} // namespace talvorn
