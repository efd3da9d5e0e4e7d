#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>

namespace talvorn {

namespace platform {
class Defaults;
}

// Keeps the user told while changes to settings are held in memory because the disk refused them
// (full, read-only, a folder in the database's place), and writes them again every retryInterval
// until they are saved; the store also writes them with the next change the user makes.
//
// Main thread only. The store tells it of a change on whichever thread wrote; it takes the news on
// its own thread, so a write from the hang watchdog's thread is shown all the same.
class SettingsSaveWatch final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds retryInterval{5};

    // `defaults` may be null: nothing is ever unsaved then.
    explicit SettingsSaveWatch(std::shared_ptr<platform::Defaults> defaults, QObject* parent = nullptr);
    ~SettingsSaveWatch() override;

    // What the window says while changes are unsaved: the store's reason, then that the changes are
    // kept; empty while every change is saved.
    QString failure() const { return m_failure; }
    bool hasFailure() const { return !m_failure.isEmpty(); }

    // Writes the held changes now, as the "Try Again" button asks.
    void retry();

    static QString failureText(const QString& reason);

signals:
    void failureChanged();

private:
    void refresh();

    std::shared_ptr<platform::Defaults> m_defaults;
    QTimer m_retry;
    QString m_failure;
};

} // namespace talvorn
