#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/capture/screenshots/ScreenshotController.h"
#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/archives/ArchiveEngine.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/pdf/PDFToolController.h"
#include "TALVORN/files/rename/BatchRenameController.h"
#include "TALVORN/files/shelf/DropBoxController.h"
#include "TALVORN/files/shelf/DropBoxTemporaryFolder.h"
#include "TALVORN/files/shelf/DropBoxPanel.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/files/shelf/ShelfOutputSource.h"
#include "TALVORN/files/shelf/ShelfFileAccess.h"
#include "TALVORN/kit/LocalItemOpener.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/files/video/VideoToolController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/SettingsSaveWatch.h"
#include "TALVORN/shell/model/VisionGateRunner.h"
#include "platform/Platform.h"
#include "platform/power/Power.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <QPointer>
#include <QPromise>
#include <QtConcurrent>

#include <functional>
#include <type_traits>

namespace talvorn {

namespace {

// What a hand-off replaces in a tool, the count spelled out: without a translation loaded, a "%n"
// text's "(s)" shows as it stands.
QString replacesChosen(qsizetype count, const char* one, const char* many, const char* tool) {
    if (count == 1)
        return QStringLiteral("Replaces the %1 chosen in %2.").arg(QLatin1String(one), QLatin1String(tool));
    return QStringLiteral("Replaces the %1 %2 chosen in %3.").arg(count).arg(QLatin1String(many), QLatin1String(tool));
}

} // namespace

void AppModel::startShelf(bool enabled) {
    ShelfController::Dependencies dependencies{*m_settingsStore.defaults(), std::make_shared<ShelfFileAccess>()};
    // Files and links open through the kit's checked opener: a program or launcher is never run by
    // opening it from the Shelf.
    if (platform::ProcessLauncher* processes = m_platform.processLauncher.get())
        dependencies.opener = std::make_shared<LocalItemOpener>(
            [](const QUrl& url) {
                return ApplicationLaunchValidator::Application{url, QStringLiteral("Unavailable"), std::nullopt};
            },
            *processes, LocalItemOpener::systemDefaultHandler(), LocalItemOpener::systemHandlerLookup());
    dependencies.reveal = [this](const QList<QUrl>& files) {
        if (FinderRevealService* reveal = finderReveal())
            reveal->reveal(files);
    };
    m_shelf = std::make_unique<ShelfController>(std::move(dependencies));
    // An item kept while the disk refused it is said to be unsaved until the store catches up.
    if (m_settingsSaves)
        connect(m_settingsSaves.get(), &SettingsSaveWatch::failureChanged, m_shelf.get(),
                &ShelfController::settingsSaveChanged);
    m_shelf->setEnabled(enabled);
    followModuleController(m_shelf.get(), TalvornModule::shelf);
}

bool AppModel::keepOnShelf(const QList<ShelfIncoming>& values, std::function<void(const QList<bool>&)> done,
                           bool switchOn) {
    if (!m_shelf || values.isEmpty())
        return false;
    if (!m_shelf->isEnabled() && switchOn)
        setModuleEnabled(TalvornModule::shelf, true);
    if (!m_shelf->isEnabled() || m_shelf->collections().isEmpty())
        return false;
    return m_shelf->add(values.mid(0, ShelfController::addLimit), m_shelf->collections().first().id, std::move(done))
        .has_value();
}

DropBoxController* AppModel::dropBox() {
    if (m_dropBox)
        return m_dropBox.get();
    if (!m_platform.power || !m_platform.power->clock)
        return nullptr;
    DropBoxController::Dependencies dependencies{*m_settingsStore.defaults(), *m_platform.power->clock,
                                                 m_platform.globalInput.get(), m_platform.dragPasteboard.get()};
    dependencies.screens = [] {
        QList<DropBoxScreen> screens;
        // The primary screen first: it is where a box opened without a pointer position goes.
        QList<QScreen*> ordered = QGuiApplication::screens();
        if (QScreen* primary = QGuiApplication::primaryScreen()) {
            ordered.removeAll(primary);
            ordered.prepend(primary);
        }
        for (const QScreen* screen : ordered)
            screens.append({QRectF(screen->geometry()), QRectF(screen->availableGeometry())});
        return screens;
    };
    dependencies.makePanel = [](DropBoxController& controller) { return std::make_unique<DropBoxPanel>(controller); };
    dependencies.temporaryFolder = DropBoxTemporaryFolder::location();
    // Each ZIP on an engine of its own; it keeps no notes of working names, since the job folder is
    // the box's own and swept.
    dependencies.makeArchiveEngine = [] { return std::make_unique<ArchiveEngine>(std::make_shared<FileOpsLinux>()); };
    // Cut Out is the image tools' background removal, off the main thread and through the vision gate.
    dependencies.cutOut = [](const QString& picture) {
        return QtConcurrent::run([picture] { return BackgroundRemover::cutOutFile(picture, {}, visionGateRunner()); });
    };
    m_dropBox = std::make_unique<DropBoxController>(std::move(dependencies));
    m_dropBox->keepOnShelf = [this](const QList<ShelfIncoming>& values, std::function<void(const QList<bool>&)> done) {
        // The box asks the user to turn the Shelf on rather than doing it behind their back.
        return keepOnShelf(values, std::move(done), false);
    };
    return m_dropBox.get();
}

QuitComponent AppModel::shelfQuitComponent() const {
    QuitComponent component;
    component.owner = m_shelf.get();
    QPointer<ShelfController> shelf(m_shelf.get());
    // A late result of the running operation is dropped; nothing of it needs waiting for.
    component.stopNow = [shelf] {
        if (shelf) {
            shelf->setTerminating(true);
            shelf->cancelOperation();
        }
    };
    component.restoreAfterCancelledQuit = [shelf] {
        if (shelf)
            shelf->setTerminating(false);
    };
    return component;
}

const QList<ShelfToolReceiver>& AppModel::shelfTools() {
    if (!m_shelfTools.isEmpty())
        return m_shelfTools;
    // One receiver of a tool that is running: it is on as its module is, a hand-off switches that
    // module on, and the tool's published change (where it has one) renews the receiver's revision, so
    // a review made before the tool changed no longer holds. `describe` adds what the tool can take now
    // and what a hand-off would replace; `load` starts the loading, nothing when the tool refuses it.
    // Only the controller names the tool's type; the other parameters take it from there.
    const auto receiver = [this]<typename Tool>(
                              ShelfFileTool kind, TalvornModule module, Tool* controller,
                              std::type_identity_t<void (Tool::*)()> changed,
                              std::type_identity_t<std::function<void(const Tool&, ShelfToolState&)>> describe,
                              std::type_identity_t<std::function<std::optional<QFuture<void>>(Tool&, const QList<QUrl>&)>> load) {
        if (!controller)
            return;
        QPointer<Tool> tool(controller);
        QPointer<AppModel> self(this);
        m_shelfTools.append(ShelfToolReceiver{
            kind, QUuid::createUuid(),
            [tool, describe] {
                ShelfToolState state;
                if (!tool)
                    return state;
                state.isEnabled = tool->isEnabled();
                describe(*tool, state);
                return state;
            },
            [self, module] {
                if (self)
                    self->setModuleEnabled(module, true);
            },
            [tool, load](const QList<QUrl>& files) -> std::optional<QFuture<void>> {
                if (!tool)
                    return std::nullopt;
                return load(*tool, files);
            }});
        if (changed)
            connect(controller, changed, this, [this, kind] {
                for (ShelfToolReceiver& row : m_shelfTools)
                    if (row.tool == kind)
                        row.revision = QUuid::createUuid();
            });
    };
    const auto localPaths = [](const QList<QUrl>& files) {
        QStringList paths;
        for (const QUrl& file : files)
            paths.append(file.toLocalFile());
        return paths;
    };
    // Receivers in the order the Shelf offers them: the screenshot markup, the image tools, PDF Tools,
    // the archives, text recognition (the video tools and Batch Rename take their places as they come).
    receiver(
        ShelfFileTool::screenshots, TalvornModule::screenshots, m_screenshots.get(), &ScreenshotController::stateChanged,
        [](const ScreenshotController& tool, ShelfToolState& state) {
            state.canReceive = !tool.isBusy() && !tool.isTerminating() && !tool.cleanupIssue();
            if (tool.image()) {
                state.currentNames.append(tool.image()->name);
                state.replacementDescription = tr("Replaces the screenshot being marked up, with its edits.");
            }
        },
        [](ScreenshotController& tool, const QList<QUrl>& files) -> std::optional<QFuture<void>> {
            if (files.size() != 1)
                return std::nullopt;
            return tool.openImage(files.first().toLocalFile());
        });
    receiver(
        ShelfFileTool::images, TalvornModule::images, m_images.get(), &ImageToolController::stateChanged,
        [](const ImageToolController& tool, ShelfToolState& state) {
            state.canReceive = !tool.isBusy() && !tool.isTerminating();
            for (const ImageToolInput& input : tool.inputs())
                state.currentNames.append(QFileInfo(input.root.path).fileName());
            if (!state.currentNames.isEmpty())
                state.replacementDescription =
                    replacesChosen(state.currentNames.size(), "picture", "pictures", "Image Tools");
        },
        [localPaths](ImageToolController& tool, const QList<QUrl>& files) -> std::optional<QFuture<void>> {
            return tool.load(localPaths(files));
        });
    receiver(
        ShelfFileTool::videos, TalvornModule::videos, m_videos.get(), &VideoToolController::stateChanged,
        [](const VideoToolController& tool, ShelfToolState& state) {
            state.canReceive = tool.canReceiveFiles();
            for (const VideoToolInput& input : tool.inputs())
                state.currentNames.append(input.entry.archivePath);
            if (!state.currentNames.isEmpty())
                state.replacementDescription =
                    replacesChosen(state.currentNames.size(), "video", "videos", "Video Tools");
        },
        [localPaths](VideoToolController& tool, const QList<QUrl>& files) -> std::optional<QFuture<void>> {
            if (!tool.canReceiveFiles())
                return std::nullopt;
            return tool.load(localPaths(files));
        });
    receiver(
        ShelfFileTool::pdf, TalvornModule::pdf, m_pdf.get(), &PDFToolController::stateChanged,
        [](const PDFToolController& tool, ShelfToolState& state) {
            state.canReceive = !tool.isBusy() && !tool.isTerminating() && !tool.cleanupIssue();
            for (const PDFToolSource& source : tool.sources())
                state.currentNames.append(source.entry.archivePath);
            if (!state.currentNames.isEmpty())
                state.replacementDescription = tr("Replaces the %n PDF(s) chosen in PDF Tools.", nullptr, int(state.currentNames.size()));
        },
        [localPaths](PDFToolController& tool, const QList<QUrl>& files) -> std::optional<QFuture<void>> {
            return tool.readPages(localPaths(files));
        });
    receiver(
        ShelfFileTool::zip, TalvornModule::archives, m_archives.get(), &ArchiveController::stateChanged,
        [](const ArchiveController& tool, ShelfToolState& state) {
            state.canReceive = !tool.isBusy() && !tool.isTerminating();
            if (const auto& plan = tool.plan()) {
                for (const ArchiveSourceRoot& root : plan->roots)
                    state.currentNames.append(QFileInfo(root.path).fileName());
            }
            if (tool.mode() == ArchiveMode::extract && (tool.contents() || tool.other()) && tool.lastArchive()) {
                state.currentNames.append(QFileInfo(*tool.lastArchive()).fileName());
                state.replacementDescription = tr("Switches Archives to making a ZIP and closes the preview of %1.")
                                                   .arg(state.currentNames.first());
            } else if (!state.currentNames.isEmpty())
                state.replacementDescription = replacesChosen(state.currentNames.size(), "item", "items", "Archives");
        },
        [localPaths](ArchiveController& tool, const QList<QUrl>& files) -> std::optional<QFuture<void>> {
            // Switching to create mode empties the extraction preview: only once the loading can start,
            // so a refused hand-off leaves what the user was looking at.
            if (!tool.isEnabled() || tool.isBusy() || tool.isTerminating())
                return std::nullopt;
            const QStringList paths = localPaths(files);
            tool.setMode(ArchiveMode::create);
            return tool.loadBesideOriginals(paths);
        });
    receiver(
        ShelfFileTool::ocr, TalvornModule::ocr, m_ocr.get(), &OCRController::changed,
        [](const OCRController& tool, ShelfToolState& state) {
            state.canReceive = !tool.isBusy() && !tool.isTerminating();
            if (tool.image()) {
                state.currentNames.append(tool.image()->name);
                state.replacementDescription = tr("Replaces the picture in Text Recognition.");
            }
        },
        [](OCRController& tool, const QList<QUrl>& files) -> std::optional<QFuture<void>> {
            if (files.isEmpty())
                return std::nullopt;
            const std::optional<QUuid> job = tool.chooseImage(files.first().toLocalFile(), false);
            if (!job)
                return std::nullopt;
            // The hand-off is done when the picture's job ends, as the tool tells.
            auto promise = std::make_shared<QPromise<void>>();
            promise->start();
            tool.whenJobEnds(*job, [promise] { promise->finish(); });
            return promise->future();
        });
    // Batch Rename's row keeps its first revision: the tool itself keeps files it is handed from
    // replacing a workspace that changed meanwhile.
    receiver(
        ShelfFileTool::rename, TalvornModule::rename, m_rename.get(), nullptr,
        [](const files::BatchRenameController& tool, ShelfToolState& state) {
            state.canReceive = tool.canAcceptShelfFiles();
            for (const QString& path : tool.files())
                state.currentNames.append(QFileInfo(path).fileName());
            if (!state.currentNames.isEmpty())
                state.replacementDescription =
                    replacesChosen(state.currentNames.size(), "file", "files", "Batch Rename");
        },
        [](files::BatchRenameController& tool, const QList<QUrl>& files) -> std::optional<QFuture<void>> {
            return tool.receiveShelfFiles(files);
        });
    return m_shelfTools;
}

const QList<std::shared_ptr<ShelfOutputSource>>& AppModel::shelfOutputs() {
    if (!m_shelfOutputs.isEmpty())
        return m_shelfOutputs;
    // A tool offers its output only while it is on, idle, not quitting and has no clean-up waiting.
    const auto offered = [](const auto* tool) -> std::optional<ArchiveOutput> {
        if (!tool || !tool->isEnabled() || tool->isBusy() || tool->isTerminating() || tool->cleanupIssue())
            return std::nullopt;
        return tool->output();
    };
    if (ScreenshotController* screenshots = m_screenshots.get()) {
        QPointer<ScreenshotController> tool(screenshots);
        m_shelfOutputs.append(ShelfOutputSource::make(ShelfFileTool::screenshots, screenshots,
                                                      &ScreenshotController::stateChanged,
                                                      [tool, offered] { return offered(tool.data()); }));
    }
    if (ImageToolController* images = m_images.get()) {
        QPointer<ImageToolController> tool(images);
        m_shelfOutputs.append(ShelfOutputSource::make(ShelfFileTool::images, images, &ImageToolController::stateChanged,
                                                      [tool, offered] { return offered(tool.data()); }));
    }
    if (VideoToolController* videos = m_videos.get()) {
        QPointer<VideoToolController> tool(videos);
        m_shelfOutputs.append(ShelfOutputSource::make(ShelfFileTool::videos, videos, &VideoToolController::stateChanged,
                                                      [tool, offered] { return offered(tool.data()); }));
    }
    if (PDFToolController* pdf = m_pdf.get()) {
        QPointer<PDFToolController> tool(pdf);
        m_shelfOutputs.append(ShelfOutputSource::make(ShelfFileTool::pdf, pdf, &PDFToolController::stateChanged,
                                                      [tool, offered] { return offered(tool.data()); }));
    }
    if (ArchiveController* archives = m_archives.get()) {
        QPointer<ArchiveController> tool(archives);
        m_shelfOutputs.append(ShelfOutputSource::make(ShelfFileTool::zip, archives, &ArchiveController::stateChanged,
                                                      [tool, offered] { return offered(tool.data()); }));
    }
    return m_shelfOutputs;
}

} // namespace talvorn
