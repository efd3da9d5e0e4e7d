/*
 * Takes a recipe from its files to a saved result by driving the controllers of the image, PDF,
 * archive, sound and video tools. `run` marks the tool as working, picks the method for the recipe
 * and hands it a callback that settles the status and finishes the future. The methods chain their
 * steps as continuations, which check through a QPointer that the object they need still exists.
 * The result's path is read back at the end from a controller, `m_cutOutOutput` or
 * `m_soundOutput`, so these are cleared before a new run. `m_note` carries a remark from a method
 * to the status that ends its run.
 */
#include "TALVORN/files/filetools/FileRecipeRunner.h"

#include "TALVORN/output/HiddenOutputFile.h"

#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/archives/ArchiveNames.h"
#include "TALVORN/files/archives/OtherArchiveListing.h"
#include "TALVORN/files/filetools/SoundConverterController.h"
#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/output/FileJobExecution.h"
#include "TALVORN/files/pdf/PDFToolController.h"
#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/video/VideoQuickConverter.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/vocabulary/ModuleDirectory.h"
#include "TALVORN/vocabulary/Navigation.h"

#include <QDir>
#include <cstring>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <unistd.h>

namespace talvorn {

namespace {

// What the quick video recipes make, and at which size.
std::optional<std::pair<VideoQuickFormat, VideoQuickSize>> quickVideoChoice(FileRecipe recipe)
{
    // Doubles as the test for a quick video recipe in `offers` and `run`. smallerVideo lands in
    // the default, so it is not offered.
    switch (recipe) {
    case FileRecipe::shareVideo: return std::pair{VideoQuickFormat::mp4, VideoQuickSize::hd};
    case FileRecipe::bestVideo: return std::pair{VideoQuickFormat::mp4, VideoQuickSize::original};
    case FileRecipe::gifVideo: return std::pair{VideoQuickFormat::gif, VideoQuickSize::hd};
    case FileRecipe::audioVideo: return std::pair{VideoQuickFormat::audio, VideoQuickSize::original};
    default: return std::nullopt;
    }
}

// Continues on the main thread once the job ended, was cancelled, or never started: either way `next`
// runs once, through the event loop, never inside this call.
template <typename Next>
void afterJob(const std::optional<QFuture<void>>& task, Next next)
{
    // With no task to wait for, `next` runs right here, before afterJob returns. A caller must
    // therefore have its own state ready before it calls.
    if (!task) {
        next();
        return;
    }
    // The continuation is tied to the shared job context, not to a runner or a tool, so `next` has
    // to check for itself whether those are still alive.
    thenQueued(whenEnded(*task), fileJobContinuationContext(), std::move(next));
}

// Make Smaller's preset for pictures: each keeps its format and goes below 500 KB where it can.
ImageToolOptions smallerImageOptions()
{
    // The limit counts for each picture on its own: ten pictures may come to 10 × 500,000 =
    // 5,000,000 bytes together and still meet it.
    ImageToolOptions options;
    options.format = ImageToolFormat::original;
    options.quality = 80;
    options.maximumEdge = 0;
    options.background = ImageToolBackground::preserve;
    options.targetEnabled = true;
    options.targetKiB = 10'240;
    options.targetDecimalBytes = 500'000;
    options.targetScope = ImageTargetScope::each;
    return options;
}

// Make Smaller's preset for PDFs: the pictures inside at screen quality, below 500 KB where it can.
PDFToolOptions smallerPDFOptions()
{
    // The tool makes one PDF per save, and `shrinkPDFs` gives it one file at a time, so there the
    // limit applies to each file's own result.
    PDFToolOptions options;
    options.quality = PDFToolQuality::screen;
    options.targetEnabled = true;
    options.targetMegabytes = 10;
    options.targetDecimalBytes = 500'000;
    return options;
}

// The recipes that go straight to `convertImages` with a preset of their own. smallerImages is
// left out because it may end in a review, and cutOut because it does not use the image controller
// to do its work.
bool isImageConversion(FileRecipe recipe)
{
    return recipe == FileRecipe::jpegImages || recipe == FileRecipe::pngImages || recipe == FileRecipe::heicImages ||
           recipe == FileRecipe::webImages;
}

// The parent folder, for a file and a folder alike: /home/me/Photos gives /home/me, so a zip of a
// folder lands beside it and not inside it.
QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

QString baseNameOf(const QString& path)
{
    // A folder's name is kept whole, since a dot in it starts no file type: "Trip 2.0" stays "Trip
    // 2.0". A file loses only its last ending, so "notes.tar.gz" gives "notes.tar". A name such as
    // ".env" comes out empty, and the zip recipe has a fallback for that.
    const QFileInfo info(path);
    return info.isDir() ? info.fileName() : info.completeBaseName();
}

// Blocks until the user answers, with the event loop running meanwhile. An empty list means the
// panel was cancelled, and `choose` then starts nothing.
QStringList runPanel(FileRecipe recipe, QWidget* parent)
{
    QFileDialog panel(parent, FileRecipes::title(recipe));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setLabelText(QFileDialog::Accept, FileRecipes::title(recipe));
    panel.setWindowTitle(FileRecipeRunner::panelMessage(recipe));
    // Zipping takes folders as well as files, which needs a panel of its own; the one built above
    // is then not shown.
    if (recipe == FileRecipe::zip) {
        std::unique_ptr<QFileDialog> both = makeFilesAndFoldersPanel(parent, FileRecipes::title(recipe));
        both->setWindowTitle(FileRecipeRunner::panelMessage(recipe));
        if (both->exec() != QDialog::Accepted)
            return {};
        return filesAndFoldersChosen(*both);
    }
    // Extracting works on a single archive, as `runArchive` reads only the first file, so the
    // panel lets the user pick just one.
    panel.setFileMode(recipe == FileRecipe::unzip ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
    panel.setDirectory(QDir::homePath());
    // Qt's panel takes no wildcard media types, so the kinds are offered by their names' endings.
    QString kinds;
    switch (FileRecipes::tool(recipe)) {
    case FileRecipeTool::images:
        kinds = QStringLiteral("Pictures (*.jpg *.jpeg *.png *.heic *.heif *.avif *.webp *.tif *.tiff *.gif *.bmp)");
        break;
    case FileRecipeTool::videos:
        kinds = FileRecipes::soundFormat(recipe)
                    ? QStringLiteral("Sound files (*.wav *.aiff *.aif *.flac *.m4a *.mp3 *.ogg *.opus *.aac)")
                    : QStringLiteral("Videos (*.mp4 *.mov *.m4v *.mkv *.webm *.avi)");
        break;
    case FileRecipeTool::pdf: kinds = QStringLiteral("PDF documents (*.pdf)"); break;
    case FileRecipeTool::zip:
        kinds = QStringLiteral("Archives (*.zip *.rar *.7z *.tar *.gz *.tgz *.xz *.bz2 *.zst *.iso *.001)");
        break;
    }
    // The second filter lets a file through whatever its ending, so the kinds above are a help in
    // finding files and no guarantee for the code that reads them.
    panel.setNameFilters({kinds, QStringLiteral("All files (*)")});
    if (panel.exec() != QDialog::Accepted)
        return {};
    return panel.selectedFiles();
}

// A tool a recipe drives answers `sentence` when it is busy; otherwise it is free for the recipe.
template <typename Tool>
bool refuseWhenBusy(const Tool& tool, const QString& sentence, const std::function<void(std::optional<QString>)>& done)
{
    // An answer of true means `done` has already been called, so the caller must return at once
    // and not report a second time.
    if (!tool.isBusy())
        return false;
    done(sentence);
    return true;
}

// A recipe starts on a cleared tool, and the application hears of it.
template <typename Tool>
void clearForRecipe(Tool& tool)
{
    // Callers set the run's options and output name after this call, because a reset can put such
    // settings back.
    tool.reset();
    if (tool.onStateChanged)
        tool.onStateChanged();
}

// The tool's own sentence for what went wrong, else `fallback`.
template <typename Tool>
QString messageOr(const QPointer<Tool>& tool, const QString& fallback)
{
    // A tool that was destroyed meanwhile also gets the fallback, so callers may ask without
    // checking the pointer first.
    return tool && tool->message() ? *tool->message() : fallback;
}

// What a recipe that previews and saves says when a step fails and the tool has no sentence of its own,
// naming what it reads ("images", "PDFs") and what it saves ("images", "PDF").
struct PreviewAndSaveSentences {
    // One sentence for each step of `previewAndSave`, in the order the steps run: reading,
    // preview, folder, save.
    QString unread;
    QString unprepared;
    QString unusableFolder;
    QString unsaved;

    // naming("PDFs", "PDF") gives "These PDFs can't be read." and "The PDF couldn't be saved.":
    // the sources are many, the saved file is one.
    static PreviewAndSaveSentences naming(const QString& read, const QString& saved)
    {
        return {QStringLiteral("These %1 can't be read.").arg(read), QStringLiteral("The %1 couldn't be prepared.").arg(saved),
                QStringLiteral("The folder next to the %1 can't be used.").arg(read),
                QStringLiteral("The %1 couldn't be saved.").arg(saved)};
    }
};

// After `reading` the files into the tool: the preview, the folder beside the files, and the save of
// exactly what was previewed. `loaded` tells whether anything was read in and `destination` starts the
// folder's check; `finish` runs once, with the first step's failure or with none.
template <typename Tool, typename Loaded, typename Destination>
void previewAndSave(const std::optional<QFuture<void>>& reading, QPointer<Tool> tool, const QString& folder, Loaded loaded,
                    Destination destination, const PreviewAndSaveSentences& sentences,
                    std::shared_ptr<std::function<void(std::optional<QString>)>> finish)
{
    // A finished task does not tell whether it succeeded, was cancelled or never started. Each
    // step is therefore judged by what the tool holds afterwards: inputs, a preview, a
    // destination, an output. The lambdas copy what they use because they outlive this call.
    afterJob(reading, [tool, folder, loaded, destination, sentences, finish] {
        if (!tool || !loaded(*tool))
            return (*finish)(messageOr(tool, sentences.unread));
        afterJob(tool->preparePreview(), [tool, folder, destination, sentences, finish] {
            if (!tool || !tool->preview())
                return (*finish)(messageOr(tool, sentences.unprepared));
            // `destination` may answer no task at all. This continuation then runs at once, finds
            // no destination and ends the run before anything is saved.
            afterJob(destination(*tool, folder), [tool, sentences, finish] {
                if (!tool || !tool->destination())
                    return (*finish)(messageOr(tool, sentences.unusableFolder));
                afterJob(tool->exportPreview(), [tool, sentences, finish] {
                    if (!tool || !tool->output())
                        return (*finish)(messageOr(tool, sentences.unsaved));
                    (*finish)(std::nullopt);
                });
            });
        });
    });
}

} // namespace

// The state of one batch of cut-outs, shared by the steps that follow each other through the event
// loop and freed with the last of them.
struct CutOutRun {
    QStringList files;
    // The index of the file to take next. It moves on before the work starts, so a file that fails
    // is passed over and not tried again.
    qsizetype next = 0;
    // The latest failure; a later one replaces it.
    std::optional<QString> problem;
    std::function<void(std::optional<QString>)> done;
};

FileRecipeRunner::FileRecipeRunner(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
    if (!m_dependencies.filePanel)
        m_dependencies.filePanel = runPanel;
}

FileRecipeRunner::~FileRecipeRunner() = default;

ImageToolOptions FileRecipeRunner::imageOptions(FileRecipe recipe)
{
    ImageToolOptions options;
    // The common start for the conversions: no size limit and no longest edge. The cases below
    // change only what differs, and a recipe that is no picture conversion gets these values as
    // they are.
    options.targetEnabled = false;
    options.targetKiB = 10'240;
    options.targetDecimalBytes = std::nullopt;
    options.targetScope = ImageTargetScope::each;
    options.maximumEdge = 0;
    switch (recipe) {
    case FileRecipe::jpegImages:
        options.format = ImageToolFormat::jpeg;
        options.quality = 92;
        // JPEG can't store transparency, so clear areas need a colour to land on.
        options.background = ImageToolBackground::white;
        break;
    case FileRecipe::pngImages:
        options.format = ImageToolFormat::png;
        options.quality = 85;
        options.background = ImageToolBackground::preserve;
        break;
    case FileRecipe::heicImages: {
        // Not every system can write HEIC. Where it can't, the recipe makes a JPEG instead, and
        // the background has to change with the format, from kept to white.
        const bool heic = writableImageTypes().contains(QStringLiteral("public.heic"));
        options.format = heic ? ImageToolFormat::heic : ImageToolFormat::jpeg;
        options.quality = 80;
        options.background = heic ? ImageToolBackground::preserve : ImageToolBackground::white;
        break;
    }
    case FileRecipe::webImages:
        options.format = ImageToolFormat::jpeg;
        options.quality = 82;
        options.maximumEdge = 1600;
        options.background = ImageToolBackground::white;
        break;
    case FileRecipe::smallerImages:
        // Replaces everything set above, as this recipe brings its own size limit.
        return smallerImageOptions();
    default:
        break;
    }
    return options;
}

// Nothing means that no recipe of this tool has run yet or that its last status was dismissed.
std::optional<FileRecipeStatus> FileRecipeRunner::status(FileRecipeTool tool) const
{
    const auto found = m_status.constFind(tool);
    if (found == m_status.constEnd())
        return std::nullopt;
    return *found;
}

bool FileRecipeRunner::isWorking(FileRecipeTool tool) const
{
    // A finished run keeps its entry, with a result or a problem in it, so finding one is not
    // enough: only `working` tells that the run is still going on.
    const auto found = m_status.constFind(tool);
    return found != m_status.constEnd() && found->working.has_value();
}

// `run` asks this before it starts, and that is why the methods below use their controller without
// checking it for null.
bool FileRecipeRunner::offers(FileRecipe recipe) const
{
    if (recipe == FileRecipe::smallerImages || recipe == FileRecipe::cutOut || isImageConversion(recipe))
        return m_dependencies.images != nullptr;
    if (FileRecipes::soundFormat(recipe))
        return m_dependencies.sounds != nullptr;
    if (recipe == FileRecipe::zip || recipe == FileRecipe::unzip)
        return m_dependencies.archives != nullptr;
    if (recipe == FileRecipe::combinePDF || recipe == FileRecipe::smallerPDF)
        return m_dependencies.pdf != nullptr;
    // Asks only whether there is a function that supplies the converter, without calling it.
    if (quickVideoChoice(recipe))
        return bool(m_dependencies.videoQuick);
    // Making a video smaller comes with the classic video tool.
    return false;
}

QString FileRecipeRunner::panelMessage(FileRecipe recipe)
{
    // For pngImages this reads "Convert to PNG: Lossless, keeps transparency. The originals stay
    // as they are."
    return FileRecipes::title(recipe) + QStringLiteral(": ") + FileRecipes::subtitle(recipe) +
           QStringLiteral(". The originals stay as they are.");
}

QString FileRecipeRunner::freeNumberedName(const QString& folder, const QString& base, const std::optional<QString>& extension)
{
    const QDir dir(folder);
    QString name;
    // Tries the numbers 1 to 999 and answers the first name that is not there yet; if all are
    // taken, it answers the last one tried. Nothing is reserved, so the name is free only as of
    // this check.
    for (int index = 1; index <= 999; ++index) {
        name = numberedFileName(base, index, extension);
        if (!archiveItemExists(dir.filePath(name)))
            return name;
    }
    return name;
}

void FileRecipeRunner::setStatus(FileRecipeTool tool, FileRecipeStatus status)
{
    // Replaces the tool's whole status, so nothing of an earlier run, such as its result or note,
    // shows beside the new one.
    m_status.insert(tool, std::move(status));
    emit statusChanged();
}

void FileRecipeRunner::dismiss(FileRecipeTool tool)
{
    // The signal goes out only if there was a status to remove, so dismissing twice causes one
    // update.
    if (m_status.remove(tool) > 0)
        emit statusChanged();
}

QFuture<void> FileRecipeRunner::run(FileRecipe recipe, QStringList files, Ending ending)
{
    const FileRecipeTool tool = FileRecipes::tool(recipe);
    // A refused run answers a future that is already finished and leaves the status alone. The
    // check for files also has to come first because the folder is taken from the first of them.
    if (isWorking(tool) || files.isEmpty() || !offers(recipe))
        return QtFuture::makeReadyFuture();
    const TalvornModule module = FileRecipes::module(tool);
    // A recipe may be started while its module is switched off or unknown to the directory; the
    // module is switched on so that the user can find the tool that did the work.
    const std::optional<ModuleState> state = m_dependencies.modules.moduleState(module);
    if (!state || !state->isEnabled)
        m_dependencies.modules.setModuleEnabled(module, true);
    // The first file decides the folder for the recipes that are handed one: with /a/one.pdf and
    // /b/two.pdf, the combined PDF goes to /a.
    const QString folder = folderOf(files.first());
    // From here `isWorking` is true for this tool, and a second recipe of the same tool is refused
    // until `finish` sets the next status.
    setStatus(tool, FileRecipeStatus{FileRecipes::title(recipe) + QStringLiteral("\u2026"), std::nullopt, std::nullopt, std::nullopt, false});
    // `resultPath` prefers a cut-out over the image controller's output, so a path kept from
    // before would be shown as the result of a later conversion.
    if (tool == FileRecipeTool::images)
        m_cutOutOutput.reset();

    // Shared because the callback is a std::function, which must be copyable, while a QPromise can
    // only be moved.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // Only these two recipes can end in a review; for the others the wish is ignored and the
    // result is saved directly.
    const bool review = (recipe == FileRecipe::smallerImages || recipe == FileRecipe::smallerPDF) && ending == Ending::review;
    QPointer<FileRecipeRunner> self(this);
    Done finish = [self, tool, review, promise](std::optional<QString> problem) {
        if (self) {
            FileRecipeStatus status;
            // The exchange comes first in the condition so that the flag is cleared on a failure
            // too and can't mark the next run as handed over.
            if (std::exchange(self->m_handedToStudio, false) && !problem) {
                status.reviewing = true;
            } else if (review) {
                status.problem = problem;
                status.reviewing = !problem;
            } else if (problem) {
                // A problem hides any result, as the path is not even read. A method that wants to
                // show both reports no problem and leaves the sentence in `m_note`, as
                // `shrinkPDFs` does.
                status.problem = problem;
            } else {
                // No reported problem is not yet a success: without a path to show, the run still
                // ends with a sentence for the user.
                status.result = self->resultPath(tool);
                if (!status.result)
                    status.problem = QStringLiteral("Nothing was made. Open the tool to see why.");
                else
                    status.note = self->m_note;
            }
            // Cleared whether it was shown or not, so that it can't turn up under a later run.
            self->m_note.reset();
            self->setStatus(tool, status);
        }
        // Comes after the status is set, so whoever waits for the future finds the final one. It
        // also runs when the runner is gone, and the waiting then still ends.
        promise->finish();
    };

    // The review cases must be asked before the plain ones for the same recipes. What reaches the
    // last branch is zip or unzip, since `offers` has refused smallerVideo already.
    if (recipe == FileRecipe::smallerImages && review)
        reviewImages(files, std::move(finish));
    else if (recipe == FileRecipe::smallerPDF && review)
        reviewPDFs(files, std::move(finish));
    else if (recipe == FileRecipe::smallerPDF)
        shrinkPDFs(files, folder, std::move(finish));
    else if (recipe == FileRecipe::smallerImages)
        convertImages(recipe, files, folder, std::move(finish));
    else if (recipe == FileRecipe::combinePDF)
        combinePDFs(recipe, files, folder, std::move(finish));
    else if (recipe == FileRecipe::cutOut)
        cutOut(files, std::move(finish));
    else if (isImageConversion(recipe))
        convertImages(recipe, files, folder, std::move(finish));
    else if (FileRecipes::soundFormat(recipe))
        convertSounds(recipe, files, std::move(finish));
    else if (quickVideoChoice(recipe))
        convertVideos(recipe, files, std::move(finish));
    else
        runArchive(recipe, files, folder, std::move(finish));
    return future;
}

void FileRecipeRunner::choose(FileRecipe recipe, QWidget* parent)
{
    if (isWorking(FileRecipes::tool(recipe)))
        return;
    // The event loop runs while the panel is open, so another recipe may have started by the time
    // it closes; `run` checks again for that reason.
    const QStringList files = m_dependencies.filePanel(recipe, parent);
    if (!files.isEmpty())
        run(recipe, files);
}

std::optional<QString> FileRecipeRunner::resultPath(FileRecipeTool tool) const
{
    const auto outputPath = [](const std::optional<ArchiveOutput>& output) -> std::optional<QString> {
        if (!output)
            return std::nullopt;
        return output->url.toLocalFile();
    };
    switch (tool) {
    // Sound recipes and quick video recipes both leave their first file here, as they share one
    // tool and so never run side by side.
    case FileRecipeTool::videos: return m_soundOutput;
    case FileRecipeTool::pdf: return m_dependencies.pdf ? outputPath(m_dependencies.pdf->output()) : std::nullopt;
    case FileRecipeTool::zip: return m_dependencies.archives ? outputPath(m_dependencies.archives->output()) : std::nullopt;
    case FileRecipeTool::images:
        if (m_cutOutOutput)
            return m_cutOutOutput;
        return m_dependencies.images ? outputPath(m_dependencies.images->output()) : std::nullopt;
    }
    return std::nullopt;
}

void FileRecipeRunner::reveal(FileRecipeTool tool) const
{
    const std::optional<FileRecipeStatus> current = status(tool);
    if (!current || !current->result || !m_dependencies.reveal)
        return;
    // A picture folder is shown open at its first picture: the folder alone would be selected inside
    // the one the sources came from, which looks like nothing was made.
    QString target = *current->result;
    // With the result /a/Web Images and a first picture /a/Web Images/1.jpg, the picture is
    // revealed. A result that is itself a file is not the folder of that picture, so it stays the
    // target.
    if (tool == FileRecipeTool::images && m_dependencies.images)
        if (const QStringList written = m_dependencies.images->outputFiles();
            !written.isEmpty() && QFileInfo(written.first()).path() == target)
            target = written.first();
    m_dependencies.reveal(target);
}

void FileRecipeRunner::openTool(TalvornModule module)
{
    // The page always opens at images; which tool's size limit the user gets to see is carried by
    // the name of the sheet requested next.
    m_dependencies.navigation.showDestination(TalvornDestination::fileTools, TalvornModule::images);
    m_dependencies.navigation.setRequestedSheet(QStringLiteral("size-limit-") + moduleCode(module));
    if (m_dependencies.showMainWindow)
        m_dependencies.showMainWindow();
}

void FileRecipeRunner::cancelSounds()
{
    if (m_dependencies.sounds)
        m_dependencies.sounds->cancel();
    // Quick videos run under the same tool as sounds, so a cancel has to reach them too. The
    // converter is fetched only during a run, as otherwise there is nothing to stop.
    if (isWorking(FileRecipeTool::videos) && m_dependencies.videoQuick)
        if (VideoQuickConverter* videos = m_dependencies.videoQuick())
            videos->stop();
}

void FileRecipeRunner::convertImages(FileRecipe recipe, const QStringList& files, const QString& folder, Done done)
{
    ImageToolController* images = m_dependencies.images;
    if (refuseWhenBusy(*images, QStringLiteral("Images are busy with another job."), done))
        return;
    clearForRecipe(*images);
    // The recipe's options are used for the run only and never stored, so a quit or a crash mid-run
    // leaves the user's own options saved.
    const ImageToolOptions saved = images->options();
    // From here on each way out must go through `finish` below, which puts the saved options back
    // and gives up the hold.
    images->setOptions(imageOptions(recipe));
    images->setHeldByRecipe(true);
    images->setOutputName(freeNumberedName(folder, FileRecipes::outputBaseName(recipe), std::nullopt));

    QPointer<ImageToolController> tool(images);
    QPointer<FileRecipeRunner> self(this);
    auto finish = std::make_shared<Done>([self, tool, saved, done](std::optional<QString> problem) {
        if (tool) {
            // A lossless picture can come out larger than a source that was compressed harder or
            // lossily: said, never left for the user to find.
            if (!problem && self && tool->preview()) {
                // Compares the new data with the size of the source file: a 300,000-byte JPEG that
                // becomes a 1,200,000-byte PNG is named with both sizes, while one of equal size
                // is not.
                QStringList grown;
                for (const ImageToolResult& result : tool->preview()->results)
                    if (result.data.size() > result.input.entry.stamp.size)
                        grown.append(QStringLiteral("\u201C%1\u201D (%2 \u2192 %3)")
                                         .arg(result.name, decimalFileSize(result.input.entry.stamp.size),
                                              decimalFileSize(result.data.size())));
                // The added explanation fits only the lossless formats; a JPEG that grew is listed
                // without it.
                const bool lossless = tool->preview()->options.format == ImageToolFormat::png
                    || tool->preview()->options.format == ImageToolFormat::tiff;
                if (!grown.isEmpty())
                    self->m_note = (grown.size() == 1 ? QStringLiteral("Larger than its original: ")
                                                      : QStringLiteral("Larger than their originals: "))
                        + grown.join(QStringLiteral(", ")) + QLatin1Char('.')
                        + (lossless ? losslessGrowthNote() : QString());
            }
            // Options and hold are given back before `done`, because `done` publishes the status
            // and finishes the future, and whoever reacts to that may use the tool at once.
            tool->setOptions(saved);
            tool->setHeldByRecipe(false);
        }
        done(problem);
    });
    previewAndSave(
        images->load(files), tool, folder, [](const ImageToolController& t) { return !t.inputs().isEmpty(); },
        [](ImageToolController& t, const QString& chosen) -> std::optional<ImageToolController::Task> {
            // A size limit the pictures cannot meet saves nothing: the tool's own sentence says how close it got.
            if (t.preview() && !t.preview()->meetsTarget())
                return std::nullopt;
            // Reached only when there is no size limit in the way; the early return above leaves
            // the tool without a destination, and that ends the chain unsaved.
            return t.chooseDestination(chosen);
        },
        PreviewAndSaveSentences::naming(QStringLiteral("images"), QStringLiteral("images")), finish);
}

void FileRecipeRunner::reviewImages(const QStringList& files, Done done)
{
    ImageToolController* images = m_dependencies.images;
    if (refuseWhenBusy(*images, QStringLiteral("Images are busy with another job."), done))
        return;
    clearForRecipe(*images);
    // Unlike in `convertImages`, the preset stays and is saved: the user goes on working with it
    // in the opened tool, so there is nothing to put back.
    images->setOptions(smallerImageOptions());
    images->saveOptions();
    // Opened before the reading starts, so the user sees the tool while the pictures come in.
    openTool(TalvornModule::images);
    QPointer<ImageToolController> tool(images);
    // The run stops after the reading. Previewing and saving are left to the user, and a report
    // without a problem becomes the reviewing status in `finish`.
    afterJob(images->load(files), [tool, done] {
        if (!tool || tool->inputs().isEmpty())
            return done(messageOr(tool, QStringLiteral("These pictures couldn't be read.")));
        done(std::nullopt);
    });
}

void FileRecipeRunner::reviewPDFs(const QStringList& files, Done done)
{
    PDFToolController* pdf = m_dependencies.pdf;
    if (refuseWhenBusy(*pdf, QStringLiteral("PDFs are busy with another job."), done))
        return;
    clearForRecipe(*pdf);
    // The preset stays in the tool, as with the pictures, because the user is about to adjust it
    // there.
    pdf->setOptions(smallerPDFOptions());
    openTool(TalvornModule::pdf);
    QPointer<PDFToolController> tool(pdf);
    // Only the reading is waited for; no output name or folder is set, since this run saves
    // nothing itself.
    afterJob(pdf->readPages(files), [tool, done] {
        if (!tool || tool->sources().isEmpty())
            return done(messageOr(tool, QStringLiteral("These PDFs couldn't be read.")));
        done(std::nullopt);
    });
}

void FileRecipeRunner::combinePDFs(FileRecipe recipe, const QStringList& files, const QString& folder, Done done)
{
    PDFToolController* pdf = m_dependencies.pdf;
    if (refuseWhenBusy(*pdf, QStringLiteral("PDFs are busy with another job."), done))
        return;
    // The run's options are the recipe's; the user's own come back on every way out. They are kept
    // before the clearing, which puts the tool's options back to their defaults.
    const PDFToolOptions saved = pdf->options();
    clearForRecipe(*pdf);
    PDFToolOptions options;
    // Combining should only join the pages, so the pictures inside keep their quality and no size
    // limit applies.
    options.quality = PDFToolQuality::original;
    options.targetEnabled = false;
    options.targetMegabytes = 10;
    options.targetDecimalBytes = std::nullopt;
    pdf->setOptions(options);
    pdf->setOutputName(freeNumberedName(folder, FileRecipes::outputBaseName(recipe), QStringLiteral("pdf")));

    QPointer<PDFToolController> tool(pdf);
    // Wraps `done` so that the options come back whether the chain succeeds or stops at any of its
    // steps. The output is read later, when `done` asks for the result.
    auto finish = std::make_shared<Done>([tool, saved, done](std::optional<QString> problem) {
        if (tool)
            tool->setOptions(saved);
        done(problem);
    });
    previewAndSave(
        pdf->readPages(files), tool, folder, [](const PDFToolController& t) { return !t.sources().isEmpty(); },
        [](PDFToolController& t, const QString& chosen) { return t.checkDestination(chosen); },
        PreviewAndSaveSentences::naming(QStringLiteral("PDFs"), QStringLiteral("PDF")), finish);
}

void FileRecipeRunner::shrinkPDFs(QStringList files, const QString& folder, Done done)
{
    PDFToolController* pdf = m_dependencies.pdf;
    if (refuseWhenBusy(*pdf, QStringLiteral("PDFs are busy with another job."), done))
        return;
    // The tool makes one PDF of all its sources, so each file is read and saved on its own, as
    // "<name> smaller.pdf" beside it; the user's options come back on every way out.
    const PDFToolOptions saved = pdf->options();
    QPointer<PDFToolController> tool(pdf);
    // The files still to do, shared by the rounds of the loop; it empties from the front.
    auto left = std::make_shared<QStringList>(std::move(files));
    auto firstProblem = std::make_shared<std::optional<QString>>();
    // Each file's save holds the loop until it ended; the loop holds itself only weakly.
    auto next = std::make_shared<std::function<void()>>();
    QPointer<FileRecipeRunner> self(this);
    *next = [self, tool, saved, left, firstProblem, folder, done, weak = std::weak_ptr(next)] {
        // Reached once after the last file, or earlier if the tool was destroyed. In that case
        // there are no options to put back and only the report is left.
        if (!tool || left->isEmpty()) {
            if (!tool)
                return done(firstProblem->value_or(QStringLiteral("Nothing was made.")));
            tool->setOptions(saved);
            // What was saved is the result; a file that failed is said beside it.
            if (*firstProblem && tool->output() && self) {
                // Passed on as a note and not as a problem, because `finish` would otherwise leave
                // out the result's path.
                self->m_note = *firstProblem;
                return done(std::nullopt);
            }
            return done(*firstProblem);
        }
        const QString source = left->takeFirst();
        // Each file needs a cleared tool, or its PDF would be built on what the previous round
        // left behind. The reset drops the options too, so they are set again every time.
        clearForRecipe(*tool);
        tool->setOptions(smallerPDFOptions());
        // "report.pdf" gives the base "report smaller". The folder is the one `run` took from the
        // first file, for the later files as well.
        tool->setOutputName(freeNumberedName(folder, baseNameOf(source) + QStringLiteral(" smaller"), QStringLiteral("pdf")));
        // This callback owns the loop while a file is being worked on. Were the loop to own
        // itself, it would never be freed; with the weak pointer it goes away together with the
        // last callback.
        auto finished = std::make_shared<Done>([source, firstProblem, next = weak.lock()](std::optional<QString> problem) {
            // The first failure is kept and later ones are dropped, with the file named in front:
            // "b.pdf: These PDFs can't be read." The loop goes on to the next file either way.
            if (problem && !*firstProblem)
                *firstProblem = QFileInfo(source).fileName() + QStringLiteral(": ") + *problem;
            if (next)
                (*next)();
        });
        previewAndSave(
            tool->readPages({source}), tool, folder, [](const PDFToolController& t) { return !t.sources().isEmpty(); },
            [](PDFToolController& t, const QString& chosen) { return t.checkDestination(chosen); },
            PreviewAndSaveSentences::naming(QStringLiteral("PDFs"), QStringLiteral("PDF")), finished);
    };
    (*next)();
}

void FileRecipeRunner::cutOut(QStringList files, Done done)
{
    m_cutOutOutput.reset();
    auto run = std::make_shared<CutOutRun>();
    // Files past the limit are left out of the batch without a message.
    run->files = files.mid(0, maximumCutOuts);
    run->done = std::move(done);
    cutOutNext(run);
}

void FileRecipeRunner::cutOutNext(std::shared_ptr<CutOutRun> run)
{
    // The batch is over. The result's path was stored as soon as the first cut-out was written, so
    // here only the problem is left to report, and if nothing was written there must be one.
    if (run->next >= run->files.size()) {
        if (!m_cutOutOutput)
            return run->done(run->problem ? run->problem : QStringLiteral("Nothing was made."));
        return run->done(run->problem);
    }
    const QString source = run->files[run->next++];
    // Copied before the worker starts, since the worker runs on another thread and must not reach
    // into the runner, which may be gone by then.
    const BackgroundRemover::BlockingRunner blocking = m_dependencies.blockingRunner;
    // What one file came to: a path or a problem, and never both.
    struct Outcome {
        std::optional<QString> written;
        std::optional<QString> problem;
    };
    // The cut-out and its PNG, which can be a hundred megabytes, are made and written off the main
    // thread; the free name is taken by an exclusive create, so a file made meanwhile stays.
    QFuture<Outcome> work = QtConcurrent::run([source, blocking, notes = m_dependencies.workingNames]() -> Outcome {
        const QString name = QFileInfo(source).fileName();
        const std::expected<QByteArray, QString> png = BackgroundRemover::cutOutFile(source, {}, blocking);
        // The file is named in front because the sentence may stand for one picture out of
        // several.
        if (!png)
            return {std::nullopt, name + QStringLiteral(": ") + png.error()};
        const QString base = QFileInfo(source).completeBaseName() + QStringLiteral(" cut out");
        const auto reason = [&name](int error) { return name + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(error)); };
        // "dog.jpg" leads to the base "dog cut out". The picture is written to a hidden file
        // first, so a failed write leaves no half-made PNG under the visible name.
        auto out = HiddenOutputFile::create(folderOf(source), numberedFileName(base, 1, QStringLiteral("png")), notes.get());
        if (!out)
            return {std::nullopt, reason(out.error())};
        if (auto written = out->write(*png); !written)
            return {std::nullopt, reason(written.error())};
        // The name is built anew for each number tried, up to 999. If the last one is taken as
        // well, the error is EEXIST, which gets a sentence of its own.
        auto published = out->publish([&base](int index) { return numberedFileName(base, index, QStringLiteral("png")); }, 999);
        if (!published)
            return {std::nullopt, published.error() == EEXIST ? name + QStringLiteral(": A file with that name already exists.")
                                                              : reason(published.error())};
        return {*published, std::nullopt};
    });
    QPointer<FileRecipeRunner> self(this);
    thenQueued(work, fileJobContinuationContext(), [self, run](const Outcome& outcome) {
        // Without the runner there is no one to show a result to, and the files not yet started
        // are left alone.
        if (!self)
            return;
        if (outcome.problem)
            run->problem = outcome.problem;
        // Only the first path is kept, so the result shown is the first picture that worked, even
        // when later ones follow.
        if (outcome.written && !self->m_cutOutOutput)
            self->m_cutOutOutput = outcome.written;
        // The next file starts only now, so one picture at a time is held in memory.
        self->cutOutNext(run);
    });
}

void FileRecipeRunner::convertSounds(FileRecipe recipe, const QStringList& files, Done done)
{
    SoundConverterController* sounds = m_dependencies.sounds;
    // Clears the path of the previous sound or video run, which `resultPath` would otherwise show
    // for this one.
    m_soundOutput.reset();
    // The controller does the busy check itself and answers false. The format can be read without
    // a test because `run` sends only recipes that have one.
    if (!sounds->convert(files.mid(0, maximumSounds), *FileRecipes::soundFormat(recipe))) {
        done(QStringLiteral("Sound conversion is busy with another job."));
        return;
    }
    QPointer<FileRecipeRunner> self(this);
    QPointer<SoundConverterController> tool(sounds);
    // The run is over once the controller published its last state, which comes after its worker ended.
    auto connection = std::make_shared<QMetaObject::Connection>();
    // Called at every change of state, so it ignores those during the work. It disconnects itself
    // before it reports, which keeps `done` to one call. The connection is held through a shared
    // pointer because it exists only after `connect` returned, later than this lambda.
    auto finished = [self, tool, done, connection] {
        if (tool && tool->isBusy())
            return;
        QObject::disconnect(*connection);
        if (!self || !tool)
            return done(QStringLiteral("Nothing was made."));
        const QStringList made = tool->converted();
        if (!made.isEmpty())
            self->m_soundOutput = made.first();
        if (made.isEmpty())
            return done(tool->problem() ? tool->problem() : QStringLiteral("Nothing was made."));
        // Some files may have failed while others were converted; the problem is passed on even
        // though a path was stored.
        done(tool->problem());
    };
    *connection = connect(sounds, &SoundConverterController::stateChanged, this, finished);
    // Covers a controller destroyed in the middle of a run, when no last state would arrive. The
    // disconnect succeeds only if the run has not reported yet, so a finished run is not reported
    // again.
    connect(sounds, &QObject::destroyed, this, [connection, done] {
        if (QObject::disconnect(*connection))
            done(QStringLiteral("Nothing was made."));
    });
}

void FileRecipeRunner::convertVideos(FileRecipe recipe, const QStringList& files, Done done)
{
    m_soundOutput.reset();
    VideoQuickConverter* videos = m_dependencies.videoQuick();
    // Always has a value here, because `run` takes this branch only for recipes with a quick video
    // choice.
    const auto [format, size] = *quickVideoChoice(recipe);
    QPointer<FileRecipeRunner> self(this);
    thenQueued(videos->convertFiles(files, format, size), this, [self, done](const VideoQuickDirectResult& result) {
        if (!self)
            return done(QStringLiteral("Nothing was made."));
        if (!result.saved.isEmpty())
            self->m_soundOutput = result.saved.first();
        // Several remarks become one note, joined by spaces; `finish` shows it only if the run
        // ends with a result and no problem.
        if (!result.notes.isEmpty())
            self->m_note = result.notes.join(QLatin1Char(' '));
        // With nothing saved there must be a sentence, so a generic one stands in for a missing
        // message. With something saved, the message may be empty and the run then counts as a
        // success.
        if (result.saved.isEmpty())
            return done(result.message.value_or(QStringLiteral("Nothing was made.")));
        done(result.message);
    });
}

void FileRecipeRunner::runArchive(FileRecipe recipe, const QStringList& files, const QString& folder, Done done)
{
    ArchiveController* archives = m_dependencies.archives;
    if (refuseWhenBusy(*archives, QStringLiteral("Archives is busy with another job."), done))
        return;
    clearForRecipe(*archives);
    QPointer<ArchiveController> tool(archives);
    // The second half, shared by zipping and extracting: choose the folder, start the job, check
    // for an output. It may run only after the files or the archive were read, and it reports
    // through `done` itself.
    auto writeOut = [tool, folder, done] {
        if (!tool)
            return done(QStringLiteral("Nothing was saved."));
        afterJob(tool->chooseDestination(folder), [tool, done] {
            if (!tool || !tool->destination())
                return done(messageOr(tool, QStringLiteral("The folder next to the files can't be used.")));
            afterJob(tool->start(), [tool, done] {
                if (!tool || !tool->output())
                    return done(messageOr(tool, QStringLiteral("Nothing was saved.")));
                done(std::nullopt);
            });
        });
    };
    if (recipe == FileRecipe::zip) {
        archives->setMode(ArchiveMode::create);
        // A single item lends the archive its name, so the folder "Trip" becomes "Trip.zip";
        // several items have no common name and become "Archive".
        const QString base = files.size() == 1 ? baseNameOf(files.first()) : QStringLiteral("Archive");
        // The base is empty for a file such as ".env", where nothing stands before the last dot,
        // and the general name is used then.
        archives->setOutputName(freeNumberedName(folder, base.isEmpty() ? QStringLiteral("Archive") : base, QStringLiteral("zip")));
        afterJob(archives->load(files), [tool, writeOut, done] {
            if (!tool || !tool->plan())
                return done(messageOr(tool, QStringLiteral("These files can't be zipped.")));
            writeOut();
        });
        return;
    }
    // One run extracts one archive; further files in the list are not read.
    const QString archive = files.first();
    archives->setMode(ArchiveMode::extract);
    archives->setOutputName(numberedArchiveName(folder, archiveFolderName(QFileInfo(archive).fileName()), archiveItemExists));
    // The reading the Archives drop area does: a ZIP our own reader refuses (a password, ZIP64, a variant
    // it does not know) goes on to the reader of the other formats.
    QPointer<FileRecipeRunner> self(this);
    afterJob(archives->loadArchive(archive), [self, tool, folder, writeOut, done] {
        // An archive counts as read if either reader has a listing, so both must be missing before
        // the run gives up.
        if (!tool || (!tool->contents() && !tool->other()))
            return done(messageOr(tool, QStringLiteral("This archive can't be opened.")));
        if (tool->other() && tool->other()->encrypted && tool->password().isEmpty()) {
            // The page's own password question takes it from here: the archive stays loaded in Archives,
            // with the folder beside it chosen, and Extract there uses the password typed.
            afterJob(tool->chooseDestination(folder), [self, done] {
                if (!self)
                    return done(std::nullopt);
                // Set right before `done`, which reads and clears it. Without it `finish` would
                // look for an output, find none and say that nothing was made.
                self->m_handedToStudio = true;
                if (self->m_dependencies.showMainWindow)
                    self->m_dependencies.showMainWindow();
                self->m_dependencies.navigation.showDestination(TalvornDestination::fileTools, TalvornModule::archives);
                done(std::nullopt);
            });
            // Without this return the extraction would start without the password the archive
            // needs.
            return;
        }
        writeOut();
    });
}

} // namespace talvorn
