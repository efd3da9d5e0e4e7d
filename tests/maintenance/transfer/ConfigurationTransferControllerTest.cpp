/*
 * Drives the controller that backs up settings, reviews a shared file or a saved copy, and
 * prepares the chosen changes for the next launch. Calls that need the store, folders or audio
 * devices start a job; the tests wait until the controller is no longer busy and then read its
 * state. A review runs from opening, through the choice of sections and mappings, to a prepared
 * record or a message saying why not. Each fixture replaces one part of the computer, such as
 * windows, folders or audio devices, so a test can change it between the review and the
 * preparation.
 */
#include "TALVORN/maintenance/transfer/ConfigurationTransferController.h"

#include "TALVORN/maintenance/transfer/ConfigurationExporter.h"
#include "TALVORN/files/favorites/FavoritesSettingsSection.h"
#include "TALVORN/power/awakerules/AwakeRulesSettingsSection.h"
#include "TALVORN/windows/workspaces/WorkspacesSettingsSection.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/maintenance/transfer/ConfigurationFixtures.h"
#include "tests/maintenance/transfer/LentSections.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <atomic>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Section = ConfigurationSection;

// In-memory defaults that, the first time a key is read off the main thread, change it first: a
// setting changed by someone else between the review's check and the job's own.
class ChangingDefaults final : public platform::Defaults {
public:
    explicit ChangingDefaults(const QVariantMap& initial)
        : m_inner(initial) {}

    // While this is empty the class only passes calls on. Both fields are read without a lock on
    // the job's thread, so a test sets them while no job runs.
    QString changedKey;
    QVariant changedValue;

    std::optional<QVariant> value(const QString& key) const override {
        // The order of the conditions matters: the flag is exchanged last, so reads on the main
        // thread do not use up the single change. The first read on another thread finds the flag
        // false, sets it and makes the change; later reads find it true.
        if (!changedKey.isEmpty() && QThread::currentThread() != qApp->thread() && !m_changed.exchange(true))
            (void)m_inner.setValue(changedKey, changedValue);
        // The read that triggered the change already sees the new value if it asks for the changed
        // key.
        return m_inner.value(key);
    }
    std::expected<void, platform::PlatformError> setValue(const QString& key, const QVariant& value) override {
        return m_inner.setValue(key, value);
    }
    std::expected<void, platform::PlatformError> remove(const QString& key) override { return m_inner.remove(key); }
    QVariantMap persistentDomain() const override { return m_inner.persistentDomain(); }
    std::expected<void, platform::PlatformError> setPersistentDomain(const QVariantMap& domain) override {
        return m_inner.setPersistentDomain(domain);
    }
    std::expected<void, platform::PlatformError> synchronize() override { return m_inner.synchronize(); }

private:
    // value() is const in the interface but writes to the inner defaults here, hence the mutable
    // members.
    mutable platform::FakeDefaults m_inner;
    // Atomic so that two threads reading at once cannot both make the change.
    mutable std::atomic<bool> m_changed = false;
};

class ConfigurationTransferControllerTest : public ::testing::Test {
protected:
    QString folder = temporaryFolder() + QStringLiteral("/TALVORN/Configuration");
    // One setting has a value from the start, and the rest are absent. That lets the tests tell a
    // stored value from a removal.
    ChangingDefaults defaults{QVariantMap{{QStringLiteral("talvorn.textActions.transform.v1"), QStringLiteral("plain")}}};
    // The controller works on the `defaults` above by reference. Being declared after them it is
    // destroyed first, so they outlive it.
    std::unique_ptr<ConfigurationTransferController> controller;

    // Not part of a SetUp, because some tests have to fill the folder before the controller reads
    // it.
    void make() {
        controller = std::make_unique<ConfigurationTransferController>(defaults, ConfigurationFileStore(folder));
        EXPECT_TRUE(controller->isBusy()) << "the first state reading runs at once";
        settle();
    }

    // To be called after each call that starts a job: what the controller publishes is not final
    // until then, and a second job would be refused. The assertion ends this helper and not the
    // test that called it.
    void settle() { ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); })) << "the job never ended"; }

    // A shared file of the utilities section, written where the user would pick it.
    QString sharedFile() {
        // The export starts from separate, empty defaults, so the file does not repeat what the
        // controller's own defaults hold.
        platform::FakeDefaults other;
        auto record = ConfigurationExporter::fromDefaults(other, {Section::utilities});
        EXPECT_OK(record);
        // The file says "uppercase" where this computer has "plain", which gives the review a real
        // change to show.
        testing::editLent<PortableUtilityPreferences>(
            *record, [](auto& utilities) { utilities.textTransform = QStringLiteral("uppercase"); });
        const QString path = temporaryFolder() + QStringLiteral("/shared.json");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed as it leaves scope at the return, so the controller finds
        // the complete record.
        file.write(*PortableConfiguration::encoded(*record));
        return path;
    }
};

TEST_F(ConfigurationTransferControllerTest, ANewControllerOffersEverySectionAndReadsTheStore) {
    make();
    EXPECT_EQ(controller->selectedSections.size(), 12);
    EXPECT_FALSE(controller->hasPreparedRecord());
    EXPECT_EQ(controller->message(), std::nullopt);
    EXPECT_FALSE(controller->canPrepareImport()) << "nothing under review";
    // Without a review there is no plan at all, which is reported as an error and not as an empty
    // list of changes.
    EXPECT_EQ(controller->pendingChanges().error().kind, ConfigurationTransferError::Kind::invalid);
}

TEST_F(ConfigurationTransferControllerTest, ABackupHoldsAllTwelveSectionsAndOneJobRunsAtATime) {
    make();
    controller->createBackup();
    controller->createBackup(); // refused: a job runs
    settle();
    // A single copy after the wait shows that the second request was dropped and not queued behind
    // the first.
    ASSERT_EQ(controller->recoveries().size(), 1);
    EXPECT_EQ(controller->recoveries()[0].sections.size(), 12);
    EXPECT_EQ(controller->message(),
              QStringLiteral("Local configuration backup created. It can contain private paths and references; keep "
                             "it on this computer."));
    // A separate store object reads the copy from the folder, so this checks what is on disk and
    // not what the controller remembers.
    const auto copy = ConfigurationFileStore(folder).readRecovery(controller->recoveries()[0].id);
    ASSERT_OK(copy);
    // The defaults hold one value and the copy has fifteen entries. Keys without a value are
    // recorded too, so that a restore can remove what was added later.
    EXPECT_EQ(copy->values.size(), 15);
}

TEST_F(ConfigurationTransferControllerTest, ASharedFileIsReviewedAndPreparedForTheNextLaunch) {
    make();
    controller->openSharedImport(sharedFile());
    settle();
    ASSERT_TRUE(controller->shared());
    // The controller starts with twelve sections selected, but what is on offer follows the file
    // under review, and this file holds one.
    EXPECT_EQ(controller->availableSections(), QList<Section>{Section::utilities});
    ASSERT_TRUE(controller->canPrepareImport());
    const auto preview = controller->settingsPreviewText();
    ASSERT_OK(preview);
    EXPECT_TRUE(preview->contains(QStringLiteral("\"textTransform\": \"uppercase\""))) << preview->toStdString();
    // Writes the prepared record to the store and leaves the settings for the next launch. Success
    // also ends the review, so the file has to be opened again for another import.
    controller->prepareForNextLaunch();
    settle();
    EXPECT_EQ(controller->message(), QStringLiteral("Import prepared. Quit and reopen TALVORN when ready."));
    EXPECT_TRUE(controller->hasPreparedRecord());
    ASSERT_TRUE(controller->pending());
    EXPECT_EQ(controller->pending()->source, PendingConfiguration::Source::shared);
    EXPECT_FALSE(controller->hasPendingImport()) << "the review closes";

    // Nothing new opens while an import stands; cancelling lets it go.
    controller->openSharedImport(sharedFile());
    // Not being busy straight after the call shows that the request was turned down at once,
    // without a job.
    EXPECT_FALSE(controller->isBusy());
    // Cancelling is a job of its own. It removes the prepared record and leaves a status in the
    // store that says so.
    controller->cancelPrepared();
    settle();
    EXPECT_FALSE(controller->hasPreparedRecord());
    ASSERT_TRUE(controller->status());
    EXPECT_EQ(controller->status()->state, ConfigurationTransferStatus::State::cancelled);
}

TEST_F(ConfigurationTransferControllerTest, ASettingChangedAfterTheReviewRefusesThePreparation) {
    make();
    controller->openSharedImport(sharedFile());
    settle();
    // The change is made on the main thread after the review ended, so the controller's first
    // check, before it starts a job, can already see it.
    ASSERT_OK(defaults.setValue(QStringLiteral("talvorn.textActions.transform.v1"), QStringLiteral("lowercase")));
    controller->prepareForNextLaunch();
    EXPECT_FALSE(controller->isBusy()) << "refused before any job";
    EXPECT_EQ(controller->message(), ConfigurationTransferError::settingsChanged().message);
    // Asks a separate store object, to make sure that nothing reached the folder.
    EXPECT_FALSE(ConfigurationFileStore(folder).hasPending());
}

TEST_F(ConfigurationTransferControllerTest, ASettingChangedWhileThePreparationWaitsIsCaughtInsideTheJob) {
    make();
    controller->openSharedImport(sharedFile());
    settle();
    // A different setting from the one the file changes, but one of the same section. The check
    // therefore covers more than the values about to be written.
    defaults.changedKey = QStringLiteral("talvorn.diskSpace.metric");
    defaults.changedValue = QStringLiteral("Allocated Size");
    // The check on the main thread still sees the old value and lets the job start. The job's
    // first read then brings in the change, so its own comparison has to catch it.
    controller->prepareForNextLaunch();
    settle();
    EXPECT_EQ(controller->message(), ConfigurationTransferError::settingsChanged().message);
    EXPECT_FALSE(controller->hasPreparedRecord());
    EXPECT_TRUE(controller->shared()) << "the review stays open to be looked at again";
}

TEST_F(ConfigurationTransferControllerTest, AFailedJobShowsItsErrorOverTheStoresOwnNotice) {
    // QFile does not create missing folders, and no controller has run yet that could have made
    // this one.
    QDir().mkpath(folder);
    // Twenty copies written straight into the folder bring the store to the point where one more
    // backup is refused.
    for (int index = 0; index < 20; ++index) {
        ConfigurationRecovery copy = makeRecovery(makePending());
        writeRecord(folder, ConfigurationFileStore::recoveryFileName(copy.id), copy.toJson());
    }
    // This is valid JSON but an array where a status record is an object, so reading it fails and
    // the store has a notice to show.
    writeFile(folder + QStringLiteral("/status.json"), "[]");
    make();
    EXPECT_EQ(controller->message(), ConfigurationFileSnapshot::unreadableStatusMessage);
    controller->createBackup();
    settle();
    // Both messages apply now, as the status file is still unreadable. The error of the job just
    // run has to win, or the failed backup would go unnoticed.
    EXPECT_EQ(controller->message(), ConfigurationTransferError::tooManyRecoveries(ConfigurationFileStore::recoveryLimit).message);
    EXPECT_EQ(controller->recoveries().size(), 20) << "the store's state is read again after the failure";
}

TEST_F(ConfigurationTransferControllerTest, ARestoreReviewOffersTheCopysSectionsAndPausesItsRules) {
    make();
    // The copy under review is one the controller made itself, so it covers the twelve sections
    // with "plain" as its single stored value.
    controller->createBackup();
    settle();
    controller->reviewRecovery(controller->recoveries()[0].id);
    settle();
    ASSERT_TRUE(controller->restoring());
    EXPECT_EQ(controller->availableSections().size(), 12);
    // Narrowing the selection narrows the plan: three changes remain of the fifteen values in the
    // copy.
    controller->selectedSections = {Section::utilities};
    const auto plan = controller->pendingChanges();
    ASSERT_OK(plan);
    EXPECT_EQ(plan->size(), 3);
    const auto preview = controller->settingsPreviewText();
    ASSERT_OK(preview);
    // The preview is a JSON object with the setting keys as its members, so it can be parsed and
    // asked for single settings.
    const QJsonObject shown = QJsonDocument::fromJson(preview->toUtf8()).object();
    EXPECT_EQ(shown.value(QStringLiteral("talvorn.textActions.transform.v1")).toString(), QStringLiteral("plain"));
    // A missing member would be undefined, for which isNull() is false. This therefore also shows
    // that the removal is listed in the preview.
    EXPECT_TRUE(shown.value(QStringLiteral("talvorn.diskSpace.metric")).isNull()) << "a removal shows as null";
    controller->cancelReview();
    EXPECT_FALSE(controller->hasPendingImport());
    EXPECT_EQ(controller->selectedSections, QSet<Section>{Section::utilities}) << "the choice stays";
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

// A shared file naming applications, with one workspace window, reviewed against lookups of this
// computer that the test controls.
class ConfigurationTransferMatchingTest : public ::testing::Test {
protected:
    QString root = testing::temporaryFolder();
    platform::FakeDefaults defaults;
    // These three tables are this computer as the controller sees it. The lookups read them anew
    // on each call, so a test can close a window or unplug a display by editing them.
    QHash<QString, QUrl> installed;
    QList<WorkspaceCandidate> windows;
    QList<WorkspaceDisplay> displays;
    std::unique_ptr<ConfigurationTransferController> controller;
    // Kept as members because the mappings are stored under the identifiers of the rule and of the
    // workspace, which are created anew for each test.
    PortableAwakeRule editorRule;
    PortableWorkspace workspace;

    // Writes a minimal desktop entry, with the identifier as its visible name, and returns its
    // location. `extra` goes after the common lines and so must bring its own line end.
    QUrl desktopEntry(const QString& id, const QString& extra = {}) {
        const QString path = root + QLatin1Char('/') + id + QStringLiteral(".desktop");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[Desktop Entry]\nType=Application\nName=" + id + "\nExec=true\n" + extra).toUtf8());
        return QUrl::fromLocalFile(path);
    }

    void SetUp() override {
        installed.insert(QStringLiteral("org.gnome.TextEditor"), desktopEntry(QStringLiteral("org.gnome.TextEditor")));
        // This entry can be located but is hidden from menus. Being installed and being offered as
        // a rule's application are two questions, and it answers them differently.
        installed.insert(QStringLiteral("org.example.Agent"),
                         desktopEntry(QStringLiteral("org.example.Agent"), QStringLiteral("NoDisplay=true\n")));
        // Installed, but nothing in the shared file refers to it, so it must not turn up among the
        // mappings.
        installed.insert(QStringLiteral("org.gnome.Terminal"), desktopEntry(QStringLiteral("org.gnome.Terminal")));

        PortableConfiguration file;
        editorRule.id = QUuid::createUuid();
        editorRule.trigger = PortableAwakeRule::Trigger::application;
        editorRule.applicationBundleID = QStringLiteral("org.gnome.TextEditor");
        // Copies of the first rule with another application. Each needs a fresh identifier, since
        // the mappings are kept per rule and a shared one would merge them.
        PortableAwakeRule agentRule = editorRule;
        agentRule.id = QUuid::createUuid();
        agentRule.applicationBundleID = QStringLiteral("org.example.Agent");
        PortableAwakeRule missingRule = editorRule;
        missingRule.id = QUuid::createUuid();
        missingRule.applicationBundleID = QStringLiteral("org.example.missing");
        testing::setLent(file, QList<PortableAwakeRule>{editorRule, agentRule, missingRule});
        // The window's application is not among the installed ones, although a window carrying
        // that identifier is open here. Its capital letters also put the sorting of the missing
        // applications to the test.
        workspace = PortableWorkspace{QUuid::createUuid(),
                                      {PortableWorkspaceWindow{QUuid::createUuid(), QStringLiteral("Org.Example.Upper"),
                                                               QStringLiteral("display-1"),
                                                               NormalizedWindowRegion{0, 0, 0.5, 0.5}}}};
        testing::setLent(file, QList<PortableWorkspace>{workspace});
        const QString path = root + QStringLiteral("/shared.json");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const auto bytes = PortableConfiguration::encoded(file);
        ASSERT_OK(bytes);
        out.write(*bytes);
        // Closed by hand because `out` lives until the end of this function, while the controller
        // opens the same file further down.
        out.close();

        // The display has the identifier used in the shared file, so it can be matched without the
        // user's help.
        displays = {WorkspaceDisplay{QStringLiteral("display-1"), {}}};
        WorkspaceCandidate open{WindowSnapshot{}, QStringLiteral("Org.Example.Upper"),
                                QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)};
        // The number, the process and the title together identify the open window; the tests below
        // alter one of them at a time.
        open.window.windowID = 5;
        open.window.processID = 77;
        open.window.title = QStringLiteral("Notes");
        windows = {open};

        ConfigurationTransferController::Lookups lookups;
        lookups.applicationLocation = [this](const QString& id) -> std::optional<QUrl> {
            const auto it = installed.constFind(id);
            return it == installed.cend() ? std::nullopt : std::optional(*it);
        };
        // The application's own function is used here, so the desktop entries written above are
        // really read and the hidden one is turned down by the real rule.
        lookups.applicationAt = &awakeRuleApplicationChoice;
        lookups.captureCandidates = [this] { return settingsOpenWindows(windows); };
        lookups.currentDisplays = [this] { return settingsDisplays(displays); };
        controller = std::make_unique<ConfigurationTransferController>(
            defaults, ConfigurationFileStore(root + QStringLiteral("/Configuration")), lookups);
        // The first reading of the store has to end before the file is opened, because one job
        // runs at a time.
        ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy(); }));
        controller->openSharedImport(path);
        ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy(); }));
        ASSERT_TRUE(controller->shared()) << controller->message().value_or(QString()).toStdString();
    }
};

TEST_F(ConfigurationTransferMatchingTest, OpeningAFileFindsWhatThisComputerLacksAndMapsWhatItHas) {
    // The file names four applications. Two can be located and two cannot; the order is by
    // character code, in which a capital O comes before a small o.
    EXPECT_EQ(controller->missingApps(),
              (QStringList{QStringLiteral("Org.Example.Upper"), QStringLiteral("org.example.missing")}))
        << "ascending, capitals first; an installed entry hidden from menus is not missing";
    ASSERT_TRUE(controller->mappings.applications.contains(editorRule.id));
    EXPECT_EQ(controller->mappings.applications.value(editorRule.id).bundleID,
              QStringLiteral("org.gnome.TextEditor"));
    EXPECT_EQ(controller->mappings.applications.size(), 1) << "the hidden entry gives no rule application";
    EXPECT_EQ(controller->mappings.displays.value(QStringLiteral("display-1")), QStringLiteral("display-1"))
        << "a display connected here maps to itself";
    EXPECT_EQ(controller->currentWindows().size(), 1);
}

TEST_F(ConfigurationTransferMatchingTest, ChoicesThatNoLongerPointAtAnythingAreDroppedOnTheNextLookup) {
    // A window is chosen for one window of one workspace, so the key joins both identifiers. The
    // choice is good at this point and goes stale through the new title below.
    controller->mappings.windows.insert(ConfigurationMappings::joinedKey(workspace.id, workspace.windows[0].id),
                                        settingsOpenWindows(windows).first());
    // Replaces the match made on opening with a display that is not in the table.
    controller->mappings.displays.insert(QStringLiteral("display-1"), QStringLiteral("display-9"));
    windows[0].window.title = QStringLiteral("Notes — edited");
    // Runs to its end within the call, so the results can be read without waiting.
    controller->matchApplications();
    EXPECT_TRUE(controller->mappings.windows.isEmpty()) << "a window whose title changed is another window";
    // The stale choice is removed and not quietly turned back into the match with display-1, which
    // leaves the decision to the user.
    EXPECT_TRUE(controller->mappings.displays.isEmpty()) << "display-9 is not connected";
}

TEST_F(ConfigurationTransferMatchingTest, TheLastCheckRefusesAMappedWindowThatWasRelaunched) {
    // Keeps the one rule whose application was found. The other two have none mapped, and leaving
    // them out makes the window and the display the things under test.
    PortableConfiguration reduced = *controller->shared();
    testing::setLent(reduced, QList<PortableAwakeRule>{editorRule});
    controller->mappings.windows.insert(ConfigurationMappings::joinedKey(workspace.id, workspace.windows[0].id),
                                        settingsOpenWindows(windows).first());
    // The passing check comes first, so that the two refusals below can be put down to the one
    // thing changed before each.
    EXPECT_OK(controller->validateMappings(reduced));
    // Number and title are the same, but another process owns the window. That counts as a
    // different window.
    windows[0].window.processID = 78;
    EXPECT_EQ(controller->validateMappings(reduced).error().kind, ConfigurationTransferError::Kind::needsMapping);
    // The process goes back to 77 before the second check, so the display is the one thing that is
    // wrong.
    displays.clear();
    windows[0].window.processID = 77;
    EXPECT_EQ(controller->validateMappings(reduced).error().kind, ConfigurationTransferError::Kind::needsMapping)
        << "its display was disconnected";
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

// Folder references made up from the path; resolving fails for paths in `gone`.
class ScriptedFolders final : public FolderAccessing {
public:
    QSet<QString> gone;
    // Counted on the job's thread and read by the test, hence atomic.
    std::atomic<int> resolved = 0;

    std::expected<SavedFolderReference, FolderFavoritesError> makeReference(const QString& path, std::stop_token) override {
        if (!path.startsWith(QLatin1Char('/')))
            return std::unexpected(FolderFavoritesError::chooseFolder);
        // The identity is the same for each path, so the tests tell folders apart by their path
        // alone.
        return SavedFolderReference{path.toUtf8(), path, FolderIdentity{QStringLiteral("volume"), 7, 1'700'000'000, 0}};
    }
    std::expected<QString, FolderFavoritesError> resolve(const SavedFolderReference& reference, std::stop_token) override {
        // Counted before the path is looked up in `gone`, so that a failed attempt counts as well.
        ++resolved;
        if (gone.contains(reference.lastKnownPath))
            return std::unexpected(FolderFavoritesError::unavailable);
        return reference.lastKnownPath;
    }
};

class ConfigurationTransferChoicesTest : public ::testing::Test {
protected:
    QString root = testing::temporaryFolder();
    platform::FakeDefaults defaults;
    // Shared with the controller's lookups: a path added to `gone` later affects the folders
    // already chosen.
    std::shared_ptr<ScriptedFolders> folders = std::make_shared<ScriptedFolders>();
    std::unique_ptr<ConfigurationTransferController> controller;
    // The file gives a favorite an identifier and a kind but no path, so its folder has to be
    // chosen on this computer.
    PortableFavorite favorite{QUuid::createUuid(), SavedFolderKind::project};

    void settle() { ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy(); })); }

    void SetUp() override {
        PortableConfiguration file;
        testing::setLent(file, QList<PortableFavorite>{favorite});
        // A second section, so that something is left to prepare when the saved folders are
        // deselected.
        testing::setLent(file, PortableUtilityPreferences{});
        const QString path = root + QStringLiteral("/shared.json");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(*PortableConfiguration::encoded(file));
        out.close();
        ConfigurationTransferController::Lookups lookups;
        lookups.folders = settingsFolderAccess(folders);
        lookups.applicationAt = &awakeRuleApplicationChoice;
        controller = std::make_unique<ConfigurationTransferController>(
            defaults, ConfigurationFileStore(root + QStringLiteral("/Configuration")), lookups);
        settle();
        controller->openSharedImport(path);
        settle();
        ASSERT_TRUE(controller->shared());
    }
};

TEST_F(ConfigurationTransferChoicesTest, AChosenApplicationMustCarryTheRulesOwnIdentifier) {
    const QString entry = root + QStringLiteral("/org.gnome.TextEditor.desktop");
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Text Editor\nExec=true\n");
    file.close();
    // Differs from the name of the desktop entry in letter case alone.
    SettingsSectionApplication rule{QUuid::createUuid(), 0, QStringLiteral("org.gnome.texteditor")};
    // The choice is settled within the call, as the message can be read right after it.
    controller->chooseApplication(QUrl::fromLocalFile(entry), rule);
    EXPECT_EQ(controller->message(), QStringLiteral("Choose the application with bundle ID org.gnome.texteditor."))
        << "letter case counts";
    EXPECT_TRUE(controller->mappings.applications.isEmpty());
    // The rule keeps its identifier and only the application it asks for changes. The same entry
    // is now accepted, and the earlier message goes away.
    rule.bundleID = QStringLiteral("org.gnome.TextEditor");
    controller->chooseApplication(QUrl::fromLocalFile(entry), rule);
    EXPECT_EQ(controller->message(), std::nullopt);
    // The name comes from the entry's Name line and not from its identifier.
    EXPECT_EQ(controller->mappings.applications.value(rule.id).name, QStringLiteral("Text Editor"));
}

TEST_F(ConfigurationTransferChoicesTest, FoldersAreChosenOnTheWorkerAndResolvedOnlyWhenTheirSectionIsPrepared) {
    // Making the reference is a job, so each choice has to finish before the next one is made.
    controller->mapFolder(QStringLiteral("/srv/first"), favorite.id);
    settle();
    controller->mapFolder(QStringLiteral("/srv/projects"), favorite.id);
    settle();
    EXPECT_EQ(controller->mappings.folders.value(favorite.id).lastKnownPath, QStringLiteral("/srv/projects"))
        << "a second choice replaces the first";
    // The scripted folders refuse a path that does not begin with a slash, and the job passes
    // their error on as the message.
    controller->mapFolder(QStringLiteral("relative"), favorite.id);
    settle();
    EXPECT_EQ(controller->message(), errorDescription(FolderFavoritesError::chooseFolder));

    // From here on the chosen folder cannot be resolved. Preparing the utilities alone must still
    // succeed, which it could not do if each mapping were checked.
    folders->gone.insert(QStringLiteral("/srv/projects"));
    controller->selectedSections = {ConfigurationSection::utilities};
    ASSERT_TRUE(controller->canPrepareImport());
    controller->prepareForNextLaunch();
    settle();
    // Choosing a folder makes a reference and does not resolve it, so the counter is still at zero
    // after the choices above.
    EXPECT_EQ(folders->resolved, 0) << "saved folders deselected: their folders are never touched";
    EXPECT_TRUE(controller->hasPreparedRecord());
    // The prepared import has to go first, because no file can be opened while one stands.
    controller->cancelPrepared();
    settle();

    // Opening the file anew also brings the saved folders back into the selection, as the attempt
    // to resolve one below shows.
    controller->openSharedImport(root + QStringLiteral("/shared.json"));
    settle();
    controller->mapFolder(QStringLiteral("/srv/projects"), favorite.id);
    settle();
    // The review cannot tell that the folder is gone, so preparing is still on offer; the job
    // finds out when it resolves the folder.
    ASSERT_TRUE(controller->canPrepareImport());
    controller->prepareForNextLaunch();
    settle();
    EXPECT_EQ(folders->resolved, 1);
    EXPECT_EQ(controller->message(), errorDescription(FolderFavoritesError::unavailable));
    EXPECT_FALSE(controller->hasPreparedRecord());
}

} // namespace
} // namespace talvorn

#include "tests/maintenance/transfer/ProfileTransferFixtures.h"

#include <QSignalSpy>

namespace talvorn {
namespace {

using namespace talvorn::testing;

// A shared file of two profiles, the first also saved here under its identifier, over a scripted
// sound server with a headset, a microphone-only device and a device that has gone away.
class ConfigurationProfileReviewTest : public ::testing::Test {
protected:
    QString root = temporaryFolder();
    platform::FakeDefaults defaults;
    // Shared with the lookups, so that a test can plug and unplug devices while a review is open.
    std::shared_ptr<ScriptedAudio> audio = std::make_shared<ScriptedAudio>();
    TalvornProfile saved = savedProfile(QStringLiteral("Focus"));
    // This profile has the identifier of the saved one and needs a device for both output and
    // input. The one below is new here and needs none, so a complaint about devices is about this
    // one.
    PortableProfile both{saved.id, 45, true, true, false, false};
    PortableProfile awake{QUuid::createUuid(), 90, false, false, true, true};
    // The flags say whether a device has an output, has an input and, in the third place, is
    // present. The TV has an output and would be a candidate were it not gone.
    AudioDeviceRecord headset = audioDevice(1, QStringLiteral("usb.headset"), QStringLiteral("Headset"), true, true);
    AudioDeviceRecord microphone = audioDevice(2, QStringLiteral("usb.mic"), QStringLiteral("Microphone"), false, true);
    AudioDeviceRecord gone = audioDevice(3, QStringLiteral("hdmi.tv"), QStringLiteral("TV"), true, false, false);
    std::unique_ptr<ConfigurationTransferController> controller;

    void SetUp() override {
        // Stored before the controller exists, as the saved library belongs to the state the
        // review starts from.
        ASSERT_OK(defaults.setValue(TalvornProfileLibrary::key, storedLibrary({saved})));
        audio->set({headset, microphone, gone});
        ConfigurationTransferController::Lookups lookups;
        lookups.audio = settingsAudioAccess(audio);
        controller = std::make_unique<ConfigurationTransferController>(
            defaults, ConfigurationFileStore(root + QStringLiteral("/Configuration")), lookups);
        settle();
    }

    void settle() { ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }, 20'000)) << "the job never ended"; }

    QString write(const QList<PortableProfile>& profiles) {
        PortableConfiguration record;
        record.createdAt = QDateTime::currentDateTimeUtc();
        setLent(record, profiles);
        // The path is the same for each call and opening for writing truncates, so a later call
        // replaces the earlier file.
        const QString path = root + QStringLiteral("/profiles.json");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*PortableConfiguration::encoded(record));
        return path;
    }

    void open() {
        controller->openSharedImport(write({both, awake}));
        settle();
        ASSERT_TRUE(controller->shared()) << controller->message().value_or(QString()).toStdString();
    }
};

TEST_F(ConfigurationProfileReviewTest, OpeningSelectsEveryProfileAndCountsWhatTheImportAdds) {
    open();
    EXPECT_EQ(controller->mappings.profiles.selected, (QSet<QUuid>{both.id, awake.id}));
    EXPECT_EQ(controller->mappings.profiles.copyIDs.size(), 2) << "a fresh copy identifier for each";
    EXPECT_EQ(controller->localProfiles(), QList<SettingsSavedProfile>{reviewedSaved(saved)});
    EXPECT_EQ(controller->matchedLocalProfiles().keys(), QList<QUuid>{both.id});
    // One profile is saved here and two are imported as copies, which makes three. Replacing the
    // saved one leaves only the second as an addition, so two; without that one the count is back
    // to one.
    EXPECT_EQ(controller->profileCountAfterImport(), 3);
    controller->setProfileReplacing(both.id, true);
    EXPECT_EQ(controller->profileCountAfterImport(), 2) << "replacing its namesake adds nothing";
    controller->setProfileSelected(awake.id, false);
    EXPECT_EQ(controller->profileCountAfterImport(), 1);

    EXPECT_EQ(controller->profileDeviceCandidates(SettingsAudioRole::output), QList<SettingsAudioDevice>{settingsAudioDevice(headset)})
        << "a device that is gone or has no output is no output";
    EXPECT_EQ(controller->profileDeviceCandidates(SettingsAudioRole::input), (QList<SettingsAudioDevice>{settingsAudioDevice(headset), settingsAudioDevice(microphone)}));

    // With no profiles in the file, a selected section would ask for a choice nobody can make. It
    // starts deselected, so there is no issue to report either.
    controller->openSharedImport(write({}));
    settle();
    EXPECT_FALSE(controller->selectedSections.contains(ConfigurationSection::profiles)) << "an empty list starts unchosen";
    EXPECT_EQ(controller->profileImportIssue(), std::nullopt);
}

TEST_F(ConfigurationProfileReviewTest, TheIssueLineIsWhatPreparingWouldRefuseUntilEveryRouteIsChosen) {
    open();
    EXPECT_EQ(controller->profileImportIssue(), ConfigurationTransferError::profileNeedsDevice().message);
    EXPECT_FALSE(controller->canPrepareImport());

    // The TV is known to the sound server but gone, so choosing it has the same effect as choosing
    // nothing.
    controller->setProfileDevice(QStringLiteral("hdmi.tv"), false, SettingsAudioRole::output, both.id);
    EXPECT_FALSE(controller->mappings.profiles.outputs.contains(both.id)) << "no candidate: the choice is removed";
    controller->setProfileDevice(QStringLiteral("usb.headset"), false, SettingsAudioRole::output, both.id);
    // The flag asks to leave the input as it is. That is stored as an empty choice, which counts
    // as decided, whereas a missing entry does not.
    controller->setProfileDevice(QStringLiteral("usb.headset"), true, SettingsAudioRole::input, both.id);
    EXPECT_EQ(controller->mappings.profiles.outputs.value(both.id),
              SettingsDeviceChoice(settingsAudioDevice(headset)));
    // Needed before the comparison below: value() gives a default choice for a missing key too, so
    // equality alone would not show that an entry was made.
    ASSERT_TRUE(controller->mappings.profiles.inputs.contains(both.id));
    EXPECT_EQ(controller->mappings.profiles.inputs.value(both.id), SettingsDeviceChoice{}) << "left unchanged";
    EXPECT_EQ(controller->profileImportIssue(), std::nullopt);
    ASSERT_TRUE(controller->canPrepareImport());

    // The section stays selected while none of its profiles is, which is an issue of its own and
    // not a way to skip profiles.
    controller->setProfileSelected(both.id, false);
    controller->setProfileSelected(awake.id, false);
    EXPECT_EQ(controller->profileImportIssue(), ConfigurationTransferError::profilesNeedSelection().message);
    controller->setProfileSelected(both.id, true);
    EXPECT_TRUE(controller->mappings.profiles.outputs.contains(both.id)) << "choices stay while unselected";

    controller->setSelectedSections({});
    EXPECT_EQ(controller->profileImportIssue(), std::nullopt) << "profiles deselected: nothing to say";
}

TEST_F(ConfigurationProfileReviewTest, ThePreparedImportMergesTheProfilesAndADeviceGoneSinceRefusesIt) {
    open();
    controller->setProfileDevice(QStringLiteral("usb.headset"), false, SettingsAudioRole::output, both.id);
    controller->setProfileDevice(QStringLiteral("usb.mic"), false, SettingsAudioRole::input, both.id);
    controller->setProfileReplacing(both.id, true);
    ASSERT_TRUE(controller->canPrepareImport());

    // The choice of the microphone remains in the mappings, but the job reads the devices again
    // and no longer finds it.
    audio->set({headset});
    controller->prepareForNextLaunch();
    settle();
    EXPECT_EQ(controller->message(), ConfigurationTransferError::profileNeedsDevice().message)
        << "the microphone was unplugged after the review";
    EXPECT_FALSE(controller->hasPreparedRecord());

    // The refusal kept the review and its choices, so once the microphone is back the same request
    // succeeds without a new choice.
    audio->set({headset, microphone});
    controller->prepareForNextLaunch();
    settle();
    ASSERT_TRUE(controller->hasPreparedRecord()) << controller->message().value_or(QString()).toStdString();
    const auto pending = controller->pending();
    ASSERT_TRUE(pending);
    // The prepared record carries the library as one change under its key. Its data is decoded
    // with the library's own reader, so the merged result is known to be readable.
    const auto stored = std::ranges::find(pending->mutations, TalvornProfileLibrary::key, &ConfigurationMutation::key);
    ASSERT_NE(stored, pending->mutations.end());
    const auto library = TalvornProfileLibrary::decode(std::get<QByteArray>(stored->value->payload));
    ASSERT_OK(library);
    // The replaced profile and the added one. A copy beside the original would have made three.
    ASSERT_EQ(library->profiles.size(), 2);
    EXPECT_EQ(library->profiles[0].name, QStringLiteral("Focus")) << "replaced in place, keeping its name";
    // The minutes come from the file, while the name above comes from the saved profile: a
    // replacement takes over the settings and not the name.
    EXPECT_EQ(library->profiles[0].maximumMinutes, 45);
    EXPECT_EQ(library->profiles[0].input->uid, QStringLiteral("usb.mic"));
    // The file carries no names for its profiles, so one that is added gets a generated name.
    EXPECT_EQ(library->profiles[1].name, QStringLiteral("Imported Profile 2"));
    EXPECT_TRUE(library->profiles[1].keepAwake);
}

TEST_F(ConfigurationProfileReviewTest, UnreadableDevicesAreSaidOnceAndARefreshThatReadsClearsIt) {
    // The second argument makes the reading itself fail, which is something other than a sound
    // server without devices. The file must open all the same.
    audio->set({}, true);
    open();
    // Absent and not empty: an empty list would mean that the devices were read and none was
    // there.
    EXPECT_EQ(controller->profileDevices(), std::nullopt);
    EXPECT_EQ(controller->profileDeviceIssue(),
              QStringLiteral("Audio devices could not be read. Refresh the choices, or leave audio unchanged for the "
                             "imported profiles."));
    EXPECT_TRUE(controller->profileDeviceCandidates(SettingsAudioRole::output).isEmpty());

    // Without the second argument the reading works again, so the refresh has something to find.
    audio->set({headset});
    controller->refreshImportChoices();
    EXPECT_TRUE(controller->isBusy()) << "the devices are read as a job, off the main thread";
    settle();
    EXPECT_EQ(controller->profileDeviceIssue(), std::nullopt);
    EXPECT_EQ(controller->profileDeviceCandidates(SettingsAudioRole::output), QList<SettingsAudioDevice>{settingsAudioDevice(headset)});
}

TEST_F(ConfigurationProfileReviewTest, AnUnreadableSavedLibraryKeepsTheFileClosed) {
    // Text where the library belongs, and data the profiles' own reader refuses.
    for (const QVariant& stored : {QVariant(QStringLiteral("not data")), QVariant(QByteArray(R"({"version":1})"))}) {
        ASSERT_OK(defaults.setValue(TalvornProfileLibrary::key, stored));
        // The file is in order, so the refusal comes from the library stored on this computer,
        // which the import would have to merge with.
        controller->openSharedImport(write({awake}));
        settle();
        EXPECT_FALSE(controller->shared()) << stored.toString().toStdString();
        EXPECT_EQ(controller->message(),
                  QStringLiteral("TALVORN Profiles could not be read. Resolve its recovery state before exporting it."));
    }
}

// Each published field has its own signal; one operation emits the ones it changed, then one redraw.
TEST_F(ConfigurationProfileReviewTest, EachFieldPublishesItsOwnChange) {
    // The spies are attached after SetUp has settled, so the signals of the first state reading
    // are not counted.
    QSignalSpy busy(controller.get(), &ConfigurationTransferController::busyChanged);
    QSignalSpy shared(controller.get(), &ConfigurationTransferController::sharedChanged);
    QSignalSpy mappings(controller.get(), &ConfigurationTransferController::mappingsChanged);
    QSignalSpy devices(controller.get(), &ConfigurationTransferController::profileDevicesChanged);
    QSignalSpy local(controller.get(), &ConfigurationTransferController::localProfilesChanged);
    QSignalSpy message(controller.get(), &ConfigurationTransferController::messageChanged);
    QSignalSpy state(controller.get(), &ConfigurationTransferController::stateChanged);
    open();
    EXPECT_EQ(busy.size(), 2) << "on and off";
    // A lower bound, because an operation may publish a field more than once on its way; the busy
    // state has an exact count of two.
    EXPECT_GE(shared.size(), 1);
    EXPECT_GE(devices.size(), 1);
    EXPECT_GE(local.size(), 1);
    EXPECT_EQ(message.size(), 0) << "no message came or went";

    // Cleared so that the counts below belong to the single call that follows.
    for (QSignalSpy* spy : {&busy, &shared, &mappings, &devices, &state})
        spy->clear();
    controller->setProfileSelected(awake.id, false);
    EXPECT_EQ(mappings.size(), 1);
    EXPECT_EQ(state.size(), 1);
    // Sizes cannot be negative, so a sum of zero means that each of the three stayed silent.
    EXPECT_EQ(shared.size() + busy.size() + devices.size(), 0) << "nothing else changed";

    controller->cancelReview();
    // The shared file was counted at zero just above, so this one signal comes from closing the
    // review.
    EXPECT_EQ(shared.size(), 1);
    EXPECT_EQ(devices.size(), 1) << "the device reading goes with the review";
    EXPECT_TRUE(controller->localProfiles().isEmpty());
}

} // namespace
} // namespace talvorn
