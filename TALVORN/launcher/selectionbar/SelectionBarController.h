#pragma once

#include "TALVORN/launcher/selectionbar/SelectionAction.h"
#include "platform/selection/SelectionReader.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace talvorn {

namespace platform {
class ApplicationIdentity;
class Defaults;
class FileManager;
class GlobalInput;
class InputMonitor;
class Pasteboard;
class WindowSystem;
struct InputEvent;
} // namespace platform


// The selection the bar shows for: the text as the application gave it, and where it is on screen
// (root pixels) when the application says.
struct SelectionSnapshot {
    QString text;
    std::optional<QRect> bounds;
    friend bool operator==(const SelectionSnapshot&, const SelectionSnapshot&) = default;
};

// The bar of buttons over text selected with the mouse in another application: watches the pointer,
// reads the selection off the main thread within a time limit, places and shows the bar, performs
// the chosen action and keeps the bar's settings. Off until the user switches it on; never reads our
// own windows, excluded applications, a paused bar or a locked session. Main thread.
class SelectionBarController final : public QObject {
    Q_OBJECT
public:
    static constexpr double dragDistance = 6.0;
    static constexpr int readDelayMilliseconds = 90;
    static constexpr int readLimitMilliseconds = 300;
    static constexpr int gap = 8;
    static constexpr int margin = 4;
    static constexpr int widestBounds = 4000;
    static constexpr int shownMilliseconds = 6000;
    static constexpr int confirmedMilliseconds = 800;
    static constexpr int openedMilliseconds = 100;
    static constexpr int leftMilliseconds = 2000;

    struct Dependencies {
        platform::Defaults& defaults;
        platform::GlobalInput* input = nullptr;
        std::shared_ptr<platform::SelectionReader> reader;
        platform::WindowSystem* windows = nullptr;
        platform::ApplicationIdentity* identity = nullptr;
        platform::Pasteboard* pasteboard = nullptr;
        platform::FileManager* fileManager = nullptr;
        // Opens an address in the user's browser or its handler; whether it was taken.
        std::function<bool(const QUrl&)> openURL;
        // Whether something is at a local path; asked on the reading thread, never for a path on a
        // network or automounted file system. Default: the mount table, then the file system.
        std::function<bool(const QString& path)> exists;
        std::function<QDateTime()> now;
    };

    explicit SelectionBarController(Dependencies dependencies, QObject* parent = nullptr);
    ~SelectionBarController() override;

    // Hooks the application model sets.
    std::function<bool(const QString&)> addTodo;
    std::function<bool(const QString&)> saveSnippet;
    std::function<std::optional<QUrl>(const QString&)> searchURL;

    const SelectionPreferences& preferences() const { return m_preferences; }
    const std::optional<SelectionSnapshot>& snapshot() const { return m_snapshot; }
    const QList<SelectionAction>& actions() const { return m_actions; }
    const std::optional<SelectionAction>& done() const { return m_done; }
    const std::optional<QString>& calculation() const { return m_calculation; }
    // The application the shown text belongs to, as its id, and its name; empty when unknown.
    const QString& ownerID() const { return m_ownerID; }
    QString ownerName() const;
    QString applicationName(const QString& id) const;

    // Whether the pointer of other applications and their selections can be watched here.
    bool isTrusted() const;
    QString untrustedReason() const;
    // Whether selections are read from the applications' accessible text (roles told apart) here;
    // without it only the X selection can be read, when the user allows it.
    bool readsAccessibleText() const;
    bool isWatching() const { return m_monitor != nullptr; }
    bool isReading() const { return m_reading; }
    QWidget* panel() const { return m_panel; }

    void refreshMonitoring();
    void handle(const platform::InputEvent& event, QPointF position);
    void scheduleRead(QPoint at);
    void show(const SelectionSnapshot& snapshot, QPoint at, bool pathExists);
    void perform(SelectionAction action);
    void hide();
    void scheduleHide(int milliseconds);
    void cancelHide();
    void pause(std::optional<int> seconds);
    void pauseUntilTomorrow();
    // Copy, change, compare: an unchanged record is neither published nor stored.
    void change(const std::function<void(SelectionPreferences&)>& edit);
    void exclude(const QString& id);

    // Where a bar of `size` goes for a selection with `bounds` (or none) released at `point`, kept
    // within the visible frame of the screen under the point. Root pixels, y down.
    static QPoint placement(QSize size, std::optional<QRect> bounds, QPoint point, const QList<QRect>& frames,
                            const QList<QRect>& visibleFrames);
    // Whether a path lies on a file system that answers without contacting a host or mounting
    // anything, by the mount table's text (/proc/self/mounts).
    static bool isLocalPath(const QString& path, const QByteArray& mounts);

signals:
    void changed();

private:
    void startMonitoring();
    void stopMonitoring();
    void startRead(QPoint at, quint64 generation);
    // The active window when a selection in it may be read: not ours, not excluded, the bar not paused.
    std::optional<quint32> readableFront() const;
    platform::SelectionReader::Request readRequest() const;
    // Tells the reader a series of clicks began, off the main thread.
    void notePress();
    void showDismissal();
    QStringList ownerIDs(qint64 pid) const;
    bool isExcluded(const QStringList& ids) const;
    QDateTime now() const;

    Dependencies m_deps;
    SelectionPreferences m_preferences;
    std::optional<SelectionSnapshot> m_snapshot;
    QList<SelectionAction> m_actions;
    std::optional<SelectionAction> m_done;
    std::optional<QString> m_calculation;
    QString m_ownerID;
    std::unique_ptr<platform::InputMonitor> m_monitor;
    std::unique_ptr<platform::InputMonitor> m_dismissal;
    std::optional<QPointF> m_downAt;
    double m_downTime = 0;
    // The first press of the current series of clicks.
    double m_seriesDownTime = 0;
    double m_lastDownTime = -1;
    QPointF m_lastDownAt;
    int m_clicks = 0;
    quint64 m_generation = 0;
    bool m_reading = false;
    std::optional<quint32> m_readFor;
    QTimer* m_readDelay = nullptr;
    QTimer* m_hiding = nullptr;
    QPointer<QWidget> m_panel;
};

} // namespace talvorn
