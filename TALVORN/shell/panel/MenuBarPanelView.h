#pragma once

#include "TALVORN/shell/mainwindow/ControlTile.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "TALVORN/vocabulary/TalvornModule.h"
#include "TALVORN/shell/panel/PanelFaceStage.h"

#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace talvorn {

class FocusRingOverlay;

class AppModel;
class InterfaceSettings;
class NavigationRouter;
class PanelDetailView;
class SceneBridge;

// The quick-controls view in the status item's panel, 360 points wide: the board of controls above a
// footer that opens the main window, the settings window or quits. An opened tile replaces the board
// by its detail under a header to go back or to open the tile's page in the main window; the two slide
// past each other (PanelFaceStage).
//
// The board scrolls above the footer when it is taller than the screen allows, so the footer is never
// cut off; a detail scrolls beyond 460 points. A page opens in the main window that comes forward: the
// front main window's own router when it has one, else the model's.
//
// Built by the panel's owner for every opening with the model and the scene bridge (both must outlive
// it) and the owner's two actions; every new view opens on the board. Main thread only.
class MenuBarPanelView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 360;
    static constexpr int padding = 12;
    static constexpr int spacing = 12;
    static constexpr int detailHeightLimit = 460;

    struct TileSpan {
        int columns;
        int rows;
        friend bool operator==(const TileSpan&, const TileSpan&) = default;
    };
    struct TilePage {
        TalvornDestination destination;
        std::optional<TalvornModule> module;
        friend bool operator==(const TilePage&, const TilePage&) = default;
    };
    // The tile's size in the board's four-column grid.
    static TileSpan tileSpan(ControlTile tile);
    // The page that "Open in TALVORN" opens for the tile.
    static TilePage tilePage(ControlTile tile);

    MenuBarPanelView(AppModel& model, SceneBridge& bridge, std::function<void()> close,
                     std::function<void()> showQuickActions, QWidget* parent = nullptr);
    ~MenuBarPanelView() override;

    AppModel& model() const { return m_model; }
    InterfaceSettings& interface() const;
    // The tile whose detail is shown; none shows the board.
    std::optional<ControlTile> opened() const { return m_opened; }

    // A tile face asks to open: its detail replaces the board.
    void openTile(ControlTile tile);
    // Back to the board (the back button, Ctrl+Left).
    void closeTile();
    // "Open TALVORN": the Home page in the main window.
    void openHome();
    // "Settings": closes the panel and opens the settings window when one can be opened.
    void openSettings();
    // "Quit TALVORN": asks the application to quit; the panel stays until the application goes.
    void quit();
    // "Open in TALVORN" of the opened tile.
    void openTilePage();
    // A detail's request for a page of the main window.
    void openDetailPage(TalvornDestination destination, std::optional<TalvornModule> module);
    // An entry that already chose its page: closes the panel and brings the main window forward.
    void openMainWindow();

    // The board's scrolling part, above the footer; the board's sections are added to its layout.
    QWidget* boardBody() const { return m_boardBody; }
    QScrollArea* boardScroll() const { return m_boardScroll; }
    QWidget* footer() const { return m_footer; }
    // The detail's parts while a tile is open; null on the board.
    QWidget* detailHeader() const { return m_detailHeader; }
    QScrollArea* detailScroll() const { return m_detailScroll; }
    PanelDetailView* detailView() const { return m_detailView; }
    // Where the board and the detail take turns: a detail comes in from the trailing edge, the board
    // from the leading one.
    PanelFaceStage* stage() const { return m_stage; }
    FocusRingOverlay* focusRing() const { return m_focusRing; }

    // The natural height, capped so that the panel fits the screen's available height.
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitDetail();
    QWidget* makeBoard();
    QWidget* makeFooter(QWidget* parent);
    QWidget* makeDetail(ControlTile tile);
    void showFace(QWidget* face, PanelFaceStage::Edge from);
    // Draws the buttons' symbols again in the current appearance.
    void refreshSymbols();
    int heightLimit() const;
    // The router of the main window that showMainWindow brings forward.
    NavigationRouter& frontRouter() const;
    void openPage(TalvornDestination destination, std::optional<TalvornModule> module);

    AppModel& m_model;
    SceneBridge& m_bridge;
    std::function<void()> m_close;
    std::function<void()> m_showQuickActions;
    std::optional<ControlTile> m_opened;
    QVBoxLayout* m_layout = nullptr;
    FocusRingOverlay* m_focusRing = nullptr;
    PanelFaceStage* m_stage = nullptr;
    QWidget* m_boardBody = nullptr;
    QScrollArea* m_boardScroll = nullptr;
    QWidget* m_footer = nullptr;
    QWidget* m_detailHeader = nullptr;
    QScrollArea* m_detailScroll = nullptr;
    PanelDetailView* m_detailView = nullptr;
    // The symbol buttons of the face shown, with their symbols; the back button draws its own.
    std::vector<std::pair<QToolButton*, QString>> m_symbolButtons;
    QToolButton* m_backButton = nullptr;
};

} // namespace talvorn
