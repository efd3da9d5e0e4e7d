#pragma once

#include "TALVORN/files/shelf/DropBoxPreferences.h"
#include "TALVORN/files/shelf/ShelfIncoming.h"
#include "platform/power/ContinuousClock.h"

#include <QFuture>
#include <QList>
#include <QStringList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class Defaults;
class Pasteboard;
class DragPasteboard;
class GlobalInput;
class InputMonitor;
struct InputEvent;
} // namespace talvorn::platform

namespace talvorn {

class ArchiveEngine;

// A screen as the drop box places itself on it: its whole frame and the part panels may use.
struct DropBoxScreen {
    QRectF frame;
    QRectF visibleFrame;
};

// The window that shows the box; the controller tells it where and when.
class DropBoxPanelling {
public:
    virtual ~DropBoxPanelling() = default;
    virtual void present(const QRectF& frame) = 0;
    virtual void orderOut() = 0;
};

// The drop box: its preferences, its items, and when its panel opens (the pointer shaken, or held at
// a screen's side edge, while a drag of content runs) and hides. The session's left-button events
// are watched only while an opening preference is on; a drag carries content when the drag
// selection got a new owner since the press. Main thread only.
class DropBoxController final : public QObject {
    Q_OBJECT

public:
    static constexpr QSizeF panelSize{236, 292};
    // The panel as shown: its design size grown with the desktop's text size, which its words follow.
    static QSizeF shownPanelSize();
    static constexpr double clampMargin = 8;
    static constexpr double edgeDwell = 0.25;
    static constexpr qsizetype addLimit = 50;
    static constexpr qsizetype keepLimit = 20;
    static constexpr std::chrono::milliseconds hideWhenEmptied{600};
    static constexpr std::chrono::milliseconds hideAfterRelease{1200};
    // Job folders at least this old go at the next sweep, unless an item of the box lies in one.
    static constexpr std::chrono::seconds staleAge{3600};
    static constexpr std::chrono::seconds sweepInterval{3600};

    // Hands items to the Shelf: true when it started adding them; `done` later says, value by value,
    // which the Shelf kept (never called when the adding was dropped).
    using KeepOnShelf = std::function<bool(const QList<ShelfIncoming>& values, std::function<void(const QList<bool>& kept)> done)>;

    struct Dependencies {
        platform::Defaults& defaults;
        platform::ContinuousClock& clock;
        // Null: the box opens only on request.
        platform::GlobalInput* input = nullptr;
        platform::DragPasteboard* drags = nullptr;
        // Where Copy puts the items; null: copying says it couldn't.
        platform::Pasteboard* pasteboard = nullptr;
        // The screens in the system's order; the first is the main screen.
        std::function<QList<DropBoxScreen>()> screens = {};
        // Made at the first showing and kept; null: only the published state moves.
        std::function<std::unique_ptr<DropBoxPanelling>(DropBoxController&)> makePanel = {};
        // The folder of the ZIP and cut-out job folders, swept every hour; empty: never swept.
        QString temporaryFolder = {};
        // A new archive engine for each ZIP; empty: the box makes no ZIPs.
        std::function<std::unique_ptr<ArchiveEngine>()> makeArchiveEngine = {};
        // PNG bytes of a picture's subject on a transparent background, computed off the main thread,
        // or the sentence that says why not; empty: the box cuts nothing out.
        std::function<QFuture<std::expected<QByteArray, QString>>(const QString& picture)> cutOut = {};
    };
    explicit DropBoxController(Dependencies dependencies, QObject* parent = nullptr);
    ~DropBoxController() override;

    const DropBoxPreferences& preferences() const { return m_preferences; }
    const QList<DropBoxItem>& items() const { return m_items; }
    bool isVisible() const { return m_visible; }
    const std::optional<QString>& message() const { return m_message; }
    // Where the panel stands while visible.
    const QRectF& frame() const { return m_frame; }
    bool isMonitoring() const { return m_monitor != nullptr; }
    bool isHidePending() const { return m_hide != nullptr; }
    // A long action runs; no other long action starts meanwhile.
    bool isZipping() const { return m_zipping; }
    void setZipping(bool zipping);
    void setMessage(const std::optional<QString>& message);

    KeepOnShelf keepOnShelf;

    void setPreferences(const DropBoxPreferences& preferences);
    // Opens near `point`: centred on it, or to its right.
    void show(const QPointF& point, bool centered);
    // The tile's and the settings' button: hides the box when it shows, else opens it on the pointer.
    void toggle();
    void present(const std::optional<DropBoxScreen>& screen, QPointF origin);
    void hide();
    void scheduleHide(std::chrono::milliseconds delay);
    // The first 50 values, links and files once each, texts always.
    void add(const QList<ShelfIncoming>& incoming);
    void remove(const QSet<QUuid>& items);
    // Empties the box and hides it (the panel's close button).
    void close();
    // Hands the first 20 items to the Shelf; only those the Shelf kept leave the box.
    void keepItemsOnShelf();

    // Puts every item on the clipboard as one item; "Copied." only once the clipboard took it.
    void copyToPasteboard();
    // The local files among the items, in box order.
    QStringList filePaths() const;
    // Copies the items' files: the one file to the path `target`, several into the folder
    // `target`. Done on the thread pool; the result is the message.
    std::optional<QFuture<void>> saveCopies(const QString& target);
    bool isSaving() const { return m_saving; }
    // The local pictures among the items, by their names' extensions, in box order.
    QStringList imagePaths() const;
    bool canZip() const { return bool(m_deps.makeArchiveEngine) && !m_deps.temporaryFolder.isEmpty(); }
    bool canCutOut() const { return bool(m_deps.cutOut) && !m_deps.temporaryFolder.isEmpty(); }
    static constexpr qsizetype cutOutLimit = 20;
    // Packs the items' files into one ZIP in a new job folder, which then stands for them in the box.
    void makeZIP();
    // Cuts the first 20 pictures out of their backgrounds; each result takes its picture's place.
    void removeBackground();
    // "Photo" for one file, "Photo and 3 more" for four.
    static QString zipBaseName(const QStringList& files);

    // The origin clamped into the visible frame, 8 pixels in; the right and lower limits win.
    static QPointF clamped(QPointF origin, const QRectF& visibleFrame);

signals:
    void changed();
    // A sweep of the temporary folder ended; `removed` job folders went.
    void temporaryFolderSwept(int removed);

private:
    void installMonitors();
    void scheduleSweep(std::chrono::milliseconds delay);
    void sweepTemporaryFolder();
    void cutOutNext(QStringList pictures, QString jobFolder, int made, std::optional<QString> failure);
    void handle(const platform::InputEvent& event);
    void detectEdge(QPointF point, double time);
    std::optional<DropBoxScreen> screenAt(QPointF point, double grownBy) const;
    void publish();

    Dependencies m_deps;
    DropBoxPreferences m_preferences;
    QList<DropBoxItem> m_items;
    bool m_visible = false;
    bool m_zipping = false;
    bool m_saving = false;
    std::optional<QString> m_message;
    QRectF m_frame;
    std::unique_ptr<DropBoxPanelling> m_panel;
    std::unique_ptr<platform::InputMonitor> m_monitor;
    ShakeDetector m_shake;
    quint64 m_dragChangeAtPress = 0;
    bool m_contentDrag = false;
    std::optional<double> m_edgeSince;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_hide;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_sweep;
    bool m_sweeping = false;
};

} // namespace talvorn
