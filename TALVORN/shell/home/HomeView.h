#pragma once

#include "TALVORN/shell/mainwindow/ControlTile.h"
#include "TALVORN/shell/tiles/ControlTileView.h"
#include "platform/x11/DisplaySession.h"

#include <QList>
#include <QScrollArea>
#include <functional>
#include <optional>
#include <span>

namespace talvorn {

class AppModel;
class DSStatusStrip;
class HomeAttention;
class HomeRecent;
class InterfaceSettings;
class KitBorderedButton;
class KitText;
class NavigationRouter;
class TileBoard;
class TileGallery;

// The content of the Home page, in one scrolling column: the interface settings' problem line, the
// board of control tiles the user arranges for Home, "Needs Attention" and the recent captures. The only thing it changes
// is the Home list of tiles, stored through the interface settings at every edit; until the first edit
// Home shows the panel's tiles. Every navigation that starts here moves the window's own router.
// Main thread only.
class HomeView final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int padding = 24;
    static constexpr int sectionSpacing = 24;
    static constexpr int widestRow = 880;
    static constexpr int boardRowHeight = 88;
    static constexpr int boardSpacing = 12;
    // Set once the user has read the Wayland session's note: it is said once, not at every start.
    static inline const QString waylandNoteSeenKey = QStringLiteral("talvorn.home.waylandNoteSeen");
    // What Home says of a Wayland session, where TALVORN's windows are on its X11 display (XWayland) and
    // the X11 backends stay off: which tools need an X11 session. None in an X11 session.
    static std::optional<QString> sessionNote(platform::DisplaySession::Kind session);

    // `pageExists`: links to pages that do not exist are left out. `tiles`: the tile views that exist.
    HomeView(AppModel& model, NavigationRouter& router, InterfaceSettings& interface,
             std::function<bool(TalvornDestination)> pageExists,
             std::span<const ControlTileView::Row> tiles = ControlTileView::rows(),
             QWidget* parent = nullptr);
    ~HomeView() override;

    // The ten tiles of a new panel, in their order: what "Reset" restores.
    static QList<ControlTile> standardTiles();
    // The stored Home list, else the panel's.
    QList<ControlTile> homeTiles() const;
    // The tiles that could be added: every tile not on Home whose view exists, in catalogue order.
    QList<ControlTile> hiddenTiles() const;
    void addTile(ControlTile tile);
    void resetTiles();
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing);

    // What the page shows now; none where a part is not shown.
    DSStatusStrip* issueStrip() const { return m_issue; }
    // Which tools need an X11 session, on a Wayland session until the user has read it; none otherwise.
    DSStatusStrip* waylandNote() const { return m_waylandNote; }
    // Shows `note` at the top of Home until the user says it is read (then never again); none: nothing.
    void setSessionNote(const std::optional<QString>& note);
    KitBorderedButton* editButton() const { return m_edit; }
    KitBorderedButton* resetButton() const { return m_reset; }
    QWidget* hintBar() const { return m_hints; }
    TileBoard* board() const { return m_board; }
    // "No controls yet…": shown while Home has no tiles and the gallery has some to offer.
    KitText* emptyText() const { return m_empty; }
    // In arrange mode, while it has tiles to offer or every tile is on Home; none otherwise.
    TileGallery* gallery() const { return m_gallery; }
    QAbstractButton* menuBarLink() const { return m_menuBarLink; }
    HomeAttention* attention() const { return m_attention; }
    // The newest captures; none while screen capture has not started.
    HomeRecent* recent() const { return m_recent; }

protected:
    // Escape leaves arranging the tiles, as the Done button does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshIssue();

    void refreshControls();

    AppModel& m_model;
    NavigationRouter& m_router;
    InterfaceSettings& m_interface;
    std::function<bool(TalvornDestination)> m_pageExists;
    std::vector<ControlTileView::Row> m_tileRows;
    bool m_editing = false;

    QWidget* m_sessionSlot;
    QWidget* m_issueSlot;
    DSStatusStrip* m_issue = nullptr;
    DSStatusStrip* m_waylandNote = nullptr;
    KitBorderedButton* m_edit;
    KitBorderedButton* m_reset;
    QWidget* m_hints;
    TileBoard* m_board;
    KitText* m_empty;
    QWidget* m_addSection;
    KitText* m_addTitle;
    QWidget* m_gallerySlot;
    TileGallery* m_gallery = nullptr;
    QAbstractButton* m_menuBarLink = nullptr;
    HomeAttention* m_attention;
    HomeRecent* m_recent = nullptr;
};

} // namespace talvorn
