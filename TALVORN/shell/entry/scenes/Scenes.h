#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMainWindow;
class QWidget;

namespace talvorn {

namespace platform {
class Appearance;
} // namespace platform

class ActionMenuState;
enum class TalvornDestination;
class AppModel;
class SceneBridge;

// Every window the application can show, named by its scene identifier: the group of main windows
// ("main", any number of them, each identified as "main-<n>" so the scene bridge can find it) and the
// single windows ("acknowledgements", "settings", "welcome"), each of which exists at most once and comes forward
// when opened again.
//
// Built once by start-up with the model and the scene bridge, both of which must outlive it. It
// installs its open-window and open-settings actions in the bridge at once; it opens no window by itself: start-up shows
// the first main window with SceneBridge::showMainWindow. Destroying it closes its windows. Main
// thread only.
class Scenes final : public QObject {
    Q_OBJECT

public:
    // `appearance`, when given, is followed by every window (light or dark, contrast, motion); it
    // must outlive the scenes.
    Scenes(AppModel& model, SceneBridge& bridge, platform::Appearance* appearance = nullptr,
           QObject* parent = nullptr);
    ~Scenes() override;

    // The open-window action: "main" opens a new main window; the identifier of a single window opens
    // it or brings it forward; any other identifier does nothing.
    void openWindow(const QString& identifier);

    // A new main window that starts on `destination` and keeps its own navigation.
    void openPageWindow(TalvornDestination destination);
    // The main windows that are open, in the order they were opened.
    QList<QMainWindow*> mainWindows() const;
    // The open single window with this identifier, or none.
    QWidget* singleWindow(const QString& identifier) const;

    // The flags the menus are enabled from; made on first use and kept for the life of the scenes.
    ActionMenuState& actionMenu();

private:
    // A window that exists at most once. A scene whose content belongs to a tool adds a row to
    // singleScenes().
    struct SingleScene {
        QString identifier;
        QString title;
        QSize defaultSize;
        std::function<QWidget*(AppModel& model, SceneBridge& bridge)> makeContent;
        // A window that only shows something closes on Escape; one whose content has its own use for
        // Escape (a tour, a form) leaves it to the content.
        bool escapeCloses = false;
    };
    static const std::vector<SingleScene>& singleScenes();

    void openMainWindow(std::optional<TalvornDestination> initial = std::nullopt);
    void openSingleWindow(const SingleScene& scene);

    AppModel& m_model;
    SceneBridge& m_bridge;
    platform::Appearance* m_appearance;
    std::unique_ptr<ActionMenuState> m_actionMenu;
    int m_mainWindowCount = 0;
    QList<QPointer<QMainWindow>> m_mainWindows;
    QList<QPointer<QWidget>> m_singleWindows;
};

} // namespace talvorn
