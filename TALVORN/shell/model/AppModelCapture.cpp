// Screen capture's place in the application model: the one coordinator, its global shortcuts ("TVCP")
// in the registration pass as "capture.<action>", and its quit row.
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/vocabulary/UnsavedWork.h"

#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/library/CaptureLibraryIndex.h"
#include "TALVORN/capture/screenshots/ScreenshotController.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/model/ShortcutOwner.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "platform/Platform.h"
#include "platform/capture/ScreenCapture.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QUrl>

namespace talvorn {

namespace {

// Shared by the code that keeps the index aside and the code that reads it back; the two must
// agree on the name or kept records are not found.
const QString keptCaptureIndexName = QStringLiteral("capture-library.json");

// The records a quit that could not ask kept aside become the library's index again. Answers whether
// they were.
bool applyKeptCaptureIndex(CaptureLibrary& library, const QString& folder) {
    QFile file(QDir(folder).filePath(keptCaptureIndexName));
    // The empty folder is refused because QDir would take it as the current directory, and a file
    // of this name there would be read as kept records. No file is the ordinary case and passes
    // without a warning.
    if (folder.isEmpty() || !file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const auto index = CaptureLibraryIndex::fromJson(file.readAll());
    file.close();
    if (!index) {
        qWarning().noquote() << QStringLiteral("The capture library changes kept aside in %1 could not be read: %2")
                                    .arg(file.fileName(), index.error());
        return false;
    }
    const auto written = library.writeIndex(index->records, index->collections);
    // A successful answer from writeIndex is not enough: the library may still hold an unsaved
    // index. Either case counts as failure, and the warning takes its text from the library's
    // issue in the one and from the returned error in the other.
    if (!written || library.hasUnsavedIndex()) {
        qWarning().noquote() << QStringLiteral("The capture library changes kept aside in %1 wait there: %2")
                                    .arg(file.fileName(), written ? library.operationIssue().value_or(QString())
                                                                  : written.error());
        return false;
    }
    // Removed only now that the library has written the records. Each failure above returns
    // earlier and leaves the file for another start to try.
    QFile::remove(file.fileName());
    return true;
}

} // namespace
namespace {

class CaptureShortcutOwner final : public ShortcutOwner {
public:
    CaptureShortcutOwner(CaptureCoordinator& coordinator, std::function<bool()> included)
        : m_coordinator(coordinator)
        , m_included(std::move(included)) {}

    QString identifierPrefix() const override { return QStringLiteral("capture"); }
    // The capture keys are live while any of the capture modules is on.
    bool isIncluded() const override { return m_included(); }
    QList<ShortcutClaim> claims() const override { return ShortcutClaim::fromAssignments(m_coordinator.shortcutAssignments()); }
    void applyContext(const ShortcutOwnerContext& context) override {
        // Passes on the included state with the recording flag and the conflicting keys, so the
        // coordinator can tell that its keys should not be live.
        m_coordinator.applyShortcuts(context.recording, context.conflictingKeys, context.isIncluded);
    }

private:
    CaptureCoordinator& m_coordinator;
    std::function<bool()> m_included;
};

} // namespace

// Makes the coordinator once; a later call returns at once. Screen capture and hot keys must
// exist, as both are dereferenced here, while the other platform services are passed as plain
// pointers. The library's unsaved-work hooks come next, then the callbacks through which the
// coordinator reaches the model, and last its shortcut owner.
void AppModel::startCapture() {
    if (m_capture)
        return;
    CaptureCoordinator::Dependencies dependencies{
        *m_settingsStore.defaults(), *m_platform.screenCapture, m_platform.pasteboard.get(),
        std::make_unique<GlobalShortcutRegistry>(*m_platform.hotKeys, GlobalShortcutRegistry::signatureFrom("TVCP"))};
    dependencies.appearance = m_platform.appearance.get();
    dependencies.notifications = m_platform.notifications.get();
    dependencies.trash = m_platform.trash.get();
    dependencies.windows = m_platform.windowSystem.get();
    dependencies.keys = m_platform.keyListener.get();
    dependencies.cameras = m_platform.cameras.get();
    m_capture = std::make_shared<CaptureCoordinator>(std::move(dependencies));
    CaptureCoordinator* capture = m_capture.get();
    {
        CaptureLibrary* library = &capture->library();
        UnsavedWork::Source source{QStringLiteral("captureLibrary"), QStringLiteral("capture library changes"), {}, {}};
        // done is called before this returns, and also when the library is gone, so a round of
        // retries always gets its answer from here.
        source.retry = [library = QPointer<CaptureLibrary>(library)](std::function<void()> done) {
            if (library)
                library->saveHeldIndex();
            done();
        };
        source.keepAside = [library = QPointer<CaptureLibrary>(library)](const QString& folder) {
            // False means no file was written, either because the library is gone or because its
            // index is already saved.
            if (!library || !library->hasUnsavedIndex())
                return false;
            CaptureLibraryIndex index;
            index.records = library->metadata();
            index.collections = library->collections();
            return UnsavedWork::keepFile(folder, keptCaptureIndexName, index.toJson());
        };
        m_unsavedWork->add(std::move(source));
        // Kept changes are applied during the start, and the user is told only if they really
        // reached the library's index.
        if (applyKeptCaptureIndex(*library, unsavedAsideFolder()))
            m_unsavedWork->tell(UnsavedWork::appliedSentence(QStringLiteral("capture library changes")));
        m_unsavedWork->followCause(QStringLiteral("captureLibrary"), library, &CaptureLibrary::operationIssueChanged,
                                   [library] { return library->unsavedCause(); });
    }
    QPointer<AppModel> self(this);
    capture->enable = [self](TalvornModule module) {
        if (self)
            self->setModuleEnabled(module, true);
    };
    capture->screenshotsEnabled = [self] { return self && self->isModuleOn(TalvornModule::screenshots); };
    capture->recording = [self] { return self ? self->screenRecording() : nullptr; };
    // Empty when the model or its screenshot controller is missing; otherwise whatever picture
    // that controller holds at the moment of asking.
    capture->sessionPicture = [self]() -> std::optional<ScreenshotImage> {
        if (!self || !self->screenshots())
            return std::nullopt;
        return self->screenshots()->image();
    };
    // The card's Shelf goes where the island's drop goes: the first collection, the Shelf switched on.
    capture->keepOnShelf = [self](const QString& path, std::function<void(std::expected<void, QString>)> done) {
        ShelfController* shelf = self ? self->shelf() : nullptr;
        if (!shelf)
            return done(std::unexpected(QStringLiteral("The Shelf isn't available in this session.")));
        // The shelf answers later and may be gone by then, so the callback watches it instead of
        // using the bare pointer, and falls back to a general sentence when there is no message to
        // read.
        const QPointer<ShelfController> watched(shelf);
        const bool taken = self->keepOnShelf({QUrl::fromLocalFile(path)}, [watched, done](const QList<bool>& kept) {
            // One path was handed over, so only the first answer matters. An empty list reads as
            // false here and is reported as not kept.
            if (kept.value(0))
                return done({});
            const QString why = watched ? watched->message().value_or(QString()) : QString();
            done(std::unexpected(why.isEmpty() ? QStringLiteral("The Shelf didn't keep this capture. Try again.") : why));
        }, true);
        // A refusal is answered here, because the shelf took nothing to report on later. An
        // enabled shelf without collections gets the advice to make one; any other refusal uses
        // the shelf's own message, or the busy sentence if it has none.
        if (!taken)
            done(std::unexpected(shelf->isEnabled() && shelf->collections().isEmpty()
                                     ? QStringLiteral("The Shelf has no collection. Make one on the Shelf page, then try again.")
                                     : shelf->message().value_or(QStringLiteral("The Shelf is busy. Try again in a moment."))));
    };
    capture->onShortcutConfigurationChanged = [self] {
        if (self)
            self->scheduleGlobalShortcutPass();
    };
    // The modules are asked each time the owner is, so switching one needs no new owner. With
    // screenshots off and text recognition on, for example, the keys are still included.
    m_captureShortcutOwner = std::make_shared<CaptureShortcutOwner>(*capture, [self] {
        return self
               && (self->isModuleOn(TalvornModule::screenshots) || self->isModuleOn(TalvornModule::screenRecording)
                   || self->isModuleOn(TalvornModule::ocr));
    });
    // The list holds a bare pointer; m_captureShortcutOwner keeps the object alive and must not be
    // reset while the list still names it.
    m_shortcutOwners.push_back(m_captureShortcutOwner.get());
}

// Unlike the battery and camera components, this one sets its steps even without a coordinator,
// and each step tests for it when run.
QuitComponent AppModel::captureQuitComponent() const {
    QuitComponent row;
    row.owner = m_capture.get();
    QPointer<CaptureCoordinator> capture(m_capture.get());
    // Every quit request takes the capture surfaces down; the keys go only once quitting is agreed.
    row.stopNow = [capture] {
        if (capture)
            capture->closeSurfaces();
    };
    // done is called with or without a coordinator, so the quit goes on either way.
    row.endForQuit = [capture](QuitComponent::Done done) {
        if (capture)
            capture->shutDown();
        done();
    };
    return row;
}

} // namespace talvorn
