#pragma once

#include "TALVORN/files/filetools/BackgroundRemover.h"
#include "TALVORN/files/filetools/FileRecipe.h"
#include "TALVORN/files/imagetools/ImageToolOptions.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace talvorn {

class ArchiveController;
class ArchiveWorkingNames;
class ImageToolController;
class ModuleDirectory;
class Navigation;
class PDFToolController;
class SoundConverterController;
class VideoQuickConverter;

// The state of a tool's last or current recipe run; the runner only ever writes one of its four forms:
// working, done (a result), failed (a problem) or waiting for review.
struct FileRecipeStatus {
    std::optional<QString> working;
    std::optional<QString> result;
    std::optional<QString> problem;
    // Said beside a result: what the new files left out or where they grew.
    std::optional<QString> note;
    bool reviewing = false;
    friend bool operator==(const FileRecipeStatus&, const FileRecipeStatus&) = default;
};

// The program's one runner of file recipes: it refuses a second run of a tool that is still working,
// switches the tool's module on, publishes a status per tool and hands the files to the recipe's family,
// which drives the tool's own controller through the steps its studio uses. No recipe changes or
// replaces a file it did not make. Main thread only.
class FileRecipeRunner final : public QObject {
    Q_OBJECT

public:
    // Asks for files to run a recipe on; empty when the user cancels.
    using FilePanel = std::function<QStringList(FileRecipe recipe, QWidget* parent)>;

    struct Dependencies {
        ModuleDirectory& modules;
        Navigation& navigation;
        // Null: that tool's recipes are not offered.
        ImageToolController* images = nullptr;
        ArchiveController* archives = nullptr;
        SoundConverterController* sounds = nullptr;
        // Brings the main window forward, opening one when none is shown.
        std::function<void()> showMainWindow = {};
        std::function<void(const QString& path)> reveal = {};
        BackgroundRemover::BlockingRunner blockingRunner = {};
        FilePanel filePanel = {};
        // Null: the PDF recipes are not offered.
        PDFToolController* pdf = nullptr;
        // The quick video converter, made when first asked for; empty: the quick video recipes are not offered.
        std::function<VideoQuickConverter*()> videoQuick = {};
        // Where the hidden names of new files are written down for the next start's sweep; null: not noted.
        std::shared_ptr<const ArchiveWorkingNames> workingNames = {};
    };

    static constexpr int maximumCutOuts = 50;
    static constexpr int maximumSounds = 100;

    explicit FileRecipeRunner(Dependencies dependencies, QObject* parent = nullptr);
    ~FileRecipeRunner() override;

    const QHash<FileRecipeTool, FileRecipeStatus>& status() const { return m_status; }
    std::optional<FileRecipeStatus> status(FileRecipeTool tool) const;
    bool isWorking(FileRecipeTool tool) const;
    // Whether this program has the tool that runs the recipe.
    bool offers(FileRecipe recipe) const;

    // How a Make Smaller recipe ends. Chosen in File Tools it opens the tool's studio at the preset size
    // limit for the user to preview and save; dropped on the island's tile, whose caption promises the
    // files beside the originals, it saves them there at that limit without a studio. Other recipes
    // always save beside the files.
    enum class Ending { review, savedBeside };

    // Runs the recipe on the files; the future ends once the status is final. A run of a tool that is
    // still working, or with no files, changes nothing and ends at once.
    QFuture<void> run(FileRecipe recipe, QStringList files, Ending ending = Ending::review);
    // Shows the recipe's file panel and runs the recipe on what was chosen.
    void choose(FileRecipe recipe, QWidget* parent = nullptr);
    void reveal(FileRecipeTool tool) const;
    void dismiss(FileRecipeTool tool);
    std::optional<QString> resultPath(FileRecipeTool tool) const;
    // Opens the module's studio at its size limit in the main window.
    void openTool(TalvornModule module);
    // Stops the sound family's conversion (and its encoder) and the quick video family's.
    void cancelSounds();

    std::optional<QString> cutOutOutput() const { return m_cutOutOutput; }
    std::optional<QString> soundOutput() const { return m_soundOutput; }

    // The panel's texts: "Sound to WAV: Uncompressed, for editing. The originals stay as they are."
    static QString panelMessage(FileRecipe recipe);
    // The free name for a numbered output in `folder`: index 1, 2… 999 through `numberedFileName`.
    static QString freeNumberedName(const QString& folder, const QString& base, const std::optional<QString>& extension);
    // The image tool's settings a picture recipe runs with: Convert to JPEG at quality 92 on white…
    static ImageToolOptions imageOptions(FileRecipe recipe);

Q_SIGNALS:
    void statusChanged();

private:
    using Done = std::function<void(std::optional<QString> problem)>;

    void setStatus(FileRecipeTool tool, FileRecipeStatus status);
    void convertImages(FileRecipe recipe, const QStringList& files, const QString& folder, Done done);
    void reviewImages(const QStringList& files, Done done);
    void reviewPDFs(const QStringList& files, Done done);
    void shrinkPDFs(QStringList files, const QString& folder, Done done);
    void combinePDFs(FileRecipe recipe, const QStringList& files, const QString& folder, Done done);
    void cutOut(QStringList files, Done done);
    void cutOutNext(std::shared_ptr<struct CutOutRun> run);
    void convertSounds(FileRecipe recipe, const QStringList& files, Done done);
    void convertVideos(FileRecipe recipe, const QStringList& files, Done done);
    void runArchive(FileRecipe recipe, const QStringList& files, const QString& folder, Done done);

    Dependencies m_dependencies;
    QHash<FileRecipeTool, FileRecipeStatus> m_status;
    std::optional<QString> m_cutOutOutput;
    std::optional<QString> m_soundOutput;
    // The note of the run that is ending, taken into its status.
    std::optional<QString> m_note;
    // The run that is ending left its files in the tool's studio for the user to finish there (an
    // archive whose password only the user knows).
    bool m_handedToStudio = false;
};

} // namespace talvorn
