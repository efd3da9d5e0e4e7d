#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QMenu;
class QProgressBar;

namespace talvorn {

namespace platform {
class Defaults;
}

class DSChip;
class DisplayWallpaperCard;
class KitText;
class V2Empty;
class V3Page;
class WallpaperController;
class WallpaperStudioCard;
class WallpaperTile;

// The Wallpapers page: what each display shows, the studio that makes new pictures, the collections to
// pick a picture from, the user's own folders, and the Options sheet (fit and colour, displays, changing by itself, light and dark).
// Everything it changes goes through the controller; it keeps only the collection it shows. Main
// thread.
class WallpapersPageV2 final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        WallpaperController& wallpapers;
        platform::Defaults& defaults;
        // Shows a file or folder in the file manager.
        std::function<void(const QString& path)> reveal;
        // Asks the user for a folder of pictures; none when cancelled. Null: the desktop's folder dialog.
        std::function<std::optional<QString>()> chooseFolder = {};
        // The studio's folder, the size of its pictures, the main display and its random source; see
        // WallpaperStudioCard. Empty or null: the desktop's own.
        QString studioFolder = {};
        std::function<QSize()> studioOutputSize = {};
        std::function<std::optional<QSizeF>()> mainDisplay = {};
        std::function<quint64()> random = {};
    };

    explicit WallpapersPageV2(Dependencies dependencies, QWidget* parent = nullptr);

    V3Page* page() const { return m_page; }
    const QString& selected() const { return m_selected; }
    // What a chip click does: shows the collection, listing it when it wasn't.
    void select(const QString& collection);
    // What "Add Folder…" does.
    void addFolder();
    // What the folder chip's "Remove from TALVORN" does.
    void removeFolder(const QString& folder);
    // The folder chip's menu; the caller owns it.
    QMenu* makeFolderMenu(const QString& folder, QWidget* parent);
    // What the page does each time it comes on screen.
    void appear();
    void openOptions();

    QList<DisplayWallpaperCard*> displayCards() const;
    WallpaperStudioCard* studioCard() const { return m_studio; }
    QList<WallpaperTile*> tiles() const;
    QList<DSChip*> chips() const;
    QAbstractButton* changeBackButton() const { return m_changeBack; }
    QAbstractButton* nextButton() const { return m_next; }
    KitText* messageText() const { return m_message; }
    KitText* countText() const { return m_count; }
    V2Empty* emptyView() const { return m_empty; }
    bool showsProgress() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildDesktop();
    QWidget* buildMake();
    QWidget* buildPick();
    QWidget* optionsSheet();
    void refreshDesktop();
    void refreshCards();
    void refreshChips();
    void refreshPictures();

    Dependencies m_dependencies;
    WallpaperController& m_wallpapers;
    QString m_selected;
    V3Page* m_page = nullptr;
    QAbstractButton* m_changeBack = nullptr;
    QAbstractButton* m_next = nullptr;
    QWidget* m_cards = nullptr;
    KitText* m_message = nullptr;
    WallpaperStudioCard* m_studio = nullptr;
    QWidget* m_chipRow = nullptr;
    QWidget* m_pictureArea = nullptr;
    QWidget* m_grid = nullptr;
    KitText* m_count = nullptr;
    QProgressBar* m_progress = nullptr;
    V2Empty* m_empty = nullptr;
    // The pictures the grid shows now, so a change elsewhere doesn't rebuild it.
    std::optional<QStringList> m_shownPictures;
};

} // namespace talvorn
