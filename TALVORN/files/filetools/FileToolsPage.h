#pragma once

#include "TALVORN/files/filetools/FileRecipe.h"
#include "TALVORN/files/shelf/ShelfFileTool.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QComboBox;
class QVBoxLayout;

namespace talvorn {

namespace platform {
class Defaults;
}

class ArchiveController;
class FileRecipeRunner;
class ArchiveStudioView;
class ArchivesView;
class ImageToolController;
class PDFToolController;
class KitText;
class ModuleDirectory;
class Navigation;
class RecipeTile;
class SoundConverterController;
class V3Page;
class VideoQuickConverter;
class VideoToolController;
namespace files {
class BatchRenameController;
}

// The main window's File Tools page: one tile per file studio with its state, each studio opening in
// a sheet of the page, and the Archives studio on the page itself. A request for the sheet
// "size-limit-" and a module's code opens that module's studio and is cleared.
class FileToolsPage final : public QWidget {
public:
    struct Dependencies {
        ModuleDirectory& modules;
        platform::Defaults& defaults;
        Navigation& navigation;
        // Null: that studio is not offered (its tool was not started).
        ImageToolController* images = nullptr;
        ArchiveController* archives = nullptr;
        SoundConverterController* sounds = nullptr;
        std::function<void(const QString& path)> reveal = {};
        // Null: no recipe tiles.
        FileRecipeRunner* recipes = nullptr;
        PDFToolController* pdf = nullptr;
        // Makes "Add to Shelf…" for a tool's finished output; null: the pages offer none.
        std::function<QWidget*(ShelfFileTool tool)> addToShelf = {};
        // The quick video converter, made when first asked for; empty: no video studio.
        std::function<VideoQuickConverter*()> videoQuick = {};
        files::BatchRenameController* rename = nullptr;
        // The classic video tool the video studio switches to.
        VideoToolController* videos = nullptr;
    };

    static constexpr const char* imagesSheet = "images";
    static constexpr const char* pdfSheet = "pdf";
    static constexpr const char* imagesClassicSheet = "imagesClassic";
    static constexpr const char* videosSheet = "videos";
    static constexpr const char* renameSheet = "rename";

    explicit FileToolsPage(Dependencies dependencies, QWidget* parent = nullptr);

    V3Page* page() const { return m_page; }
    ArchiveStudioView* archiveStudio() const { return m_studio; }
    KitText* imagesState() const { return m_imagesState; }
    KitText* pdfState() const { return m_pdfState; }
    KitText* soundState() const { return m_soundState; }
    QWidget* soundTile() const { return m_soundTile; }
    QWidget* renameTile() const { return m_renameTile; }
    KitText* renameState() const { return m_renameState; }
    // Files dropped on the rename tile: the module is switched on first, then the studio opens on them.
    void renameFiles(const QStringList& paths);
    void openRenameStudio();
    // The status line under a tool's recipe tiles; null for a tool with none here.
    KitText* recipeState(FileRecipeTool tool) const { return m_recipeStates.value(tool); }
    QList<RecipeTile*> recipeTiles() const { return m_recipeTiles; }
    // Converts the files into the format chosen on the sound tile.
    void convertSounds(const QStringList& paths);
    void openImageStudio();
    void openVideoStudio();
    // The archive studio or its classic page; a new page starts in the studio layout.
    void showClassic(bool classic);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addRecipeSection(QVBoxLayout* column, FileRecipeTool tool);
    void refreshRecipes();
    void answerRequestedSheet();
    void refreshStates();

    Dependencies m_dependencies;
    V3Page* m_page = nullptr;
    KitText* m_imagesState = nullptr;
    KitText* m_pdfState = nullptr;
    KitText* m_soundState = nullptr;
    QComboBox* m_soundFormat = nullptr;
    QWidget* m_soundTile = nullptr;
    QWidget* m_renameTile = nullptr;
    KitText* m_renameState = nullptr;
    QList<RecipeTile*> m_recipeTiles;
    QHash<FileRecipeTool, KitText*> m_recipeStates;
    QHash<FileRecipeTool, QWidget*> m_recipeCards;
    QHash<FileRecipeTool, QAbstractButton*> m_recipeReveal;
    QHash<FileRecipeTool, QAbstractButton*> m_recipeDismiss;
    QHash<FileRecipeTool, QAbstractButton*> m_recipeCancel;
    ArchiveStudioView* m_studio = nullptr;
    ArchivesView* m_classic = nullptr;
    QWidget* m_classicLayout = nullptr;
    // Set by a size-limit request for the video tools: the studio opens on the classic tool.
    bool m_exactVideo = false;
};

} // namespace talvorn
