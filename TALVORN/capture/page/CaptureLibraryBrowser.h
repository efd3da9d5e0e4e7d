#pragma once

#include "TALVORN/capture/library/CaptureItem.h"
#include "TALVORN/capture/page/CaptureLibraryBrowsing.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QMenu;

namespace talvorn {

class CaptureCoordinator;
class CaptureItemTile;
class CaptureSharing;
class CaptureThumbnails;
class DSChip;
class DSStatusStrip;
class KitBorderedButton;
class KitSearchField;
class KitSegmentedControl;
class KitText;
class V2Empty;
namespace platform {
class Defaults;
class Trash;
} // namespace platform

// "Your captures" on the Capture page: the captures folder as a grid of thumbnails or a list, narrowed
// by type, scope, collection and search words, in one of four orders, laid out 48 at a time, with a
// selection that bulk actions act on, and files dropped on it copied in. Its trailing controls (type,
// search, import, open folder) are a widget of their own for the section's title row. What belongs to
// the page (details, rename, preview, the New Collection prompt) goes out through the dependencies.
// Main thread; copies of dropped files run on the thread pool.
class CaptureLibraryBrowser final : public QWidget {
    Q_OBJECT

public:
    static inline const QString listKey = QStringLiteral("talvorn.capture.libraryList");
    static constexpr int minimumColumn = 196;
    static constexpr int maximumColumn = 280;
    static constexpr int gridSpacing = 12;

    struct Dependencies {
        // Both must outlive the browser.
        CaptureCoordinator& capture;
        platform::Defaults& defaults;
        CaptureThumbnails& thumbnails;
        // Null: nothing offers Move to Trash.
        platform::Trash* trash = nullptr;
        std::function<void(const CaptureItem&)> open = {};
        std::function<void(const CaptureItem&)> details = {};
        std::function<void(const CaptureItem&)> rename = {};
        std::function<void(const CaptureItem&)> quickLook = {};
        // Raises the New Collection prompt.
        std::function<void()> newCollection = {};
        // The import button's chooser: pictures and recordings, several at once; empty when cancelled.
        std::function<QStringList(QWidget* parent)> chooseFiles = {};
        // Opens a folder in the file manager.
        std::function<void(const QString& folder)> openFolder = {};
        // What each capture's "Share…" offers; null: no Share….
        std::shared_ptr<CaptureSharing> sharing = {};
    };

    explicit CaptureLibraryBrowser(Dependencies dependencies, QWidget* parent = nullptr);
    ~CaptureLibraryBrowser() override;

    // The section's trailing controls; the section takes them over.
    QWidget* takeControls();

    const CaptureLibraryBrowsing& state() const { return m_state; }
    // Changes the page state and shows the result.
    void change(const std::function<void(CaptureLibraryBrowsing&)>& edit);
    bool isList() const { return m_list; }
    void setList(bool list);
    const std::optional<QString>& issue() const { return m_issue; }
    void setIssue(const std::optional<QString>& issue);
    // "OK" of the notice strip: the page's issue and the library's operation issue both cleared.
    void dismissIssues();
    void select(const CaptureItem& item, bool toggle);
    // A capture that was chosen before its rename stays chosen under its new name.
    void renamed(const QString& from, const QString& to);

    // Takes the pictures and recordings among `urls` (false when there are none) and has the
    // coordinator import them; the last one imported becomes the selection.
    bool dropCaptures(const QList<QUrl>& urls);
    void importChosen();

    // Shown parts, for tests and screenshots.
    QList<CaptureItemTile*> tiles() const { return m_order; }
    CaptureItemTile* tile(const QString& path) const { return m_tiles.value(path); }
    QWidget* problemView() const;
    QWidget* emptyView() const;
    QWidget* noMatchView() const;
    QWidget* selectionBar() const { return m_selectionBar; }
    QWidget* noticeStrip() const { return m_noticeHost; }
    KitText* selectionCount() const { return m_selectionCount; }
    QAbstractButton* detailsButton() const;
    QString footerText() const;
    QAbstractButton* showMoreButton() const;
    KitSearchField* searchField() const { return m_search; }
    KitSegmentedControl* typeControl() const { return m_type; }
    QList<DSChip*> scopeChips() const { return m_scopes; }
    QMenu* collectionMenu() const { return m_collectionMenu; }
    QMenu* sortMenu() const { return m_sortMenu; }
    QMenu* selectionCollectionMenu() const { return m_selectionCollectionMenu; }
    QAbstractButton* trashSelectionButton() const;

signals:
    void stateChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Grid;
    void build();
    QWidget* buildControls();
    QWidget* buildFilterRow();
    QWidget* buildSelectionBar();
    void refresh();
    void refreshMenus();
    void refreshTiles(const QList<CaptureItem>& laidOut);
    CaptureItemTile* makeTile(const CaptureItem& item);
    void importFiles(const QStringList& paths);

    Dependencies m_deps;
    CaptureLibraryBrowsing m_state;
    bool m_list = false;
    std::optional<QString> m_issue;

    QPointer<QWidget> m_controls;
    KitSegmentedControl* m_type = nullptr;
    KitSearchField* m_search = nullptr;
    V2Empty* m_problem = nullptr;
    V2Empty* m_empty = nullptr;
    QWidget* m_captures = nullptr;
    QList<DSChip*> m_scopes;
    DSChip* m_collectionChip = nullptr;
    QMenu* m_collectionMenu = nullptr;
    DSChip* m_sortChip = nullptr;
    QMenu* m_sortMenu = nullptr;
    DSChip* m_gridButton = nullptr;
    DSChip* m_listButton = nullptr;
    QWidget* m_selectionBar = nullptr;
    KitText* m_selectionCount = nullptr;
    DSChip* m_detailsChip = nullptr;
    DSChip* m_trashChip = nullptr;
    QMenu* m_selectionCollectionMenu = nullptr;
    QWidget* m_noticeHost = nullptr;
    DSStatusStrip* m_notice = nullptr;
    Grid* m_grid = nullptr;
    V2Empty* m_noMatch = nullptr;
    QWidget* m_footer = nullptr;
    KitText* m_footerText = nullptr;
    KitBorderedButton* m_showMore = nullptr;
    QHash<QString, CaptureItemTile*> m_tiles;
    QList<CaptureItemTile*> m_order;
};

} // namespace talvorn
