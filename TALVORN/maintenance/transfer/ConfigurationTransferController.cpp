/*
 * Lets a user review settings from a shared file, a recovery copy or a migration document, and
 * prepares the chosen ones for the next launch. Each action that needs file or device work starts
 * a job on a one-thread pool; the job returns either an error or a closure, which finishJob runs
 * on the controller's own thread. Opening a source fills one of m_shared, m_restoring and
 * m_rectangle and records the current settings as a baseline. Selections and mappings then shape
 * pendingChanges, and prepareForNextLaunch hands that plan over only if the settings still match
 * the baseline. Changed fields are marked with touch and announced together by publish.
 */
#include "TALVORN/maintenance/transfer/ConfigurationTransferController.h"

#include "TALVORN/vocabulary/SettingsSection.h"
#include "platform/defaults/Defaults.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <algorithm>
#include <ranges>
#include <utility>

namespace talvorn {

namespace {

using Error = ConfigurationTransferError;

const QString preparedMessage = QStringLiteral("Import prepared. Quit and reopen TALVORN when ready.");
// Starts with a space because it is appended to preparedMessage.
const QString unrecordedNote = QStringLiteral(" Its status could not be recorded.");
const QString backupMessage = QStringLiteral(
    "Local configuration backup created. It can contain private paths and references; keep it on this computer.");
// Said when no folder access was lent, as the folders themselves say it of a folder out of reach.
const QString foldersUnavailable = QStringLiteral(
    "The saved folder is unavailable. Connect its disk, check access, or use Relink Folder to choose it again.");
const QString audioUnreadable = QStringLiteral(
    "Audio devices could not be read. Refresh the choices, or leave audio unchanged for the imported profiles.");

// Initialised before main through a call into another source file, which works because the section
// table there is built on first call.
const QString profilesName = configurationSectionName(ConfigurationSection::profiles);

// The profiles the file carries, as their own section names them; none without that section.
QList<SettingsSectionProfile> namedProfiles(const PortableConfiguration& file) {
    const auto profiles = file.lent.constFind(ConfigurationSection::profiles);
    if (profiles == file.lent.cend())
        return {};
    // The section's own code is looked up by name at run time. If nothing is registered under it,
    // the file counts as carrying no profiles, just as if the section were absent.
    const auto lender = settingssections::find(profilesName);
    return lender ? lender->namedProfiles(*profiles) : QList<SettingsSectionProfile>{};
}

// Decides whether a job reads the audio devices at all, so a profiles section that names no
// profile causes no device reading.
bool carriesProfiles(const PortableConfiguration& file) { return !namedProfiles(file).isEmpty(); }

// The audio devices as the worker reads them now; none when there is no access or the read fails.
std::optional<QList<SettingsAudioDevice>> readAudio(const std::shared_ptr<SettingsAudioAccess>& audio) {
    if (!audio)
        return std::nullopt;
    auto reading = audio->devices();
    if (!reading)
        return std::nullopt;
    return *std::move(reading);
}

// The profiles saved here among stored values, and the data of their keys that an import merges into:
// none stored is none; a value that is no data or does not decode is the profiles section's
// `unreadableSection`.
struct SavedProfiles {
    // The raw bytes are kept next to the decoded profiles because SettingsImportContext takes the
    // stored data, not the decoded form.
    QHash<QString, QByteArray> data;
    QList<SettingsSavedProfile> profiles;
};

std::expected<SavedProfiles, ConfigurationTransferError> savedProfiles(const ConfigurationMutation::List& values) {
    const auto unreadable = std::unexpected(
        ConfigurationTransferError::unreadableSection(configurationSectionTitle(ConfigurationSection::profiles)));
    const QStringList keys = configurationSectionKeys(ConfigurationSection::profiles);
    SavedProfiles saved;
    for (const ConfigurationMutation& value : values) {
        // Keys of other sections are passed over, so a caller can hand in a whole baseline. A
        // profiles key without a value means that nothing is stored, which is not an error.
        if (!keys.contains(value.key) || !value.value)
            continue;
        const auto* data = std::get_if<QByteArray>(&value.value->payload);
        if (!data)
            return unreadable;
        saved.data.insert(value.key, *data);
    }
    const auto lender = settingssections::find(profilesName);
    // With nothing stored there is nothing to decode. Without a registered section the data is
    // still returned, with an empty profile list.
    if (saved.data.isEmpty() || !lender)
        return saved;
    auto profiles = lender->savedProfiles(SettingsImportContext{saved.data, std::nullopt});
    if (!profiles)
        return unreadable;
    saved.profiles = *std::move(profiles);
    return saved;
}

// The windows the file's workspaces name, as their own section lists them; none without that section.
QList<SettingsSectionWindow> namedWindows(const PortableConfiguration& file) {
    const auto workspaces = file.lent.constFind(ConfigurationSection::workspaces);
    if (workspaces == file.lent.cend())
        return {};
    // An empty result also switches off the window and display steps of matchApplications and
    // validateMappings, which both stop asking for windows when none are named.
    const auto lender = settingssections::find(configurationSectionName(ConfigurationSection::workspaces));
    return lender ? lender->namedWindows(*workspaces) : QList<SettingsSectionWindow>{};
}

// The records of the file's sections that wait for an application of this computer, section by section.
QList<SettingsSectionApplication> namedApplicationChoices(const PortableConfiguration& file) {
    QList<SettingsSectionApplication> named;
    for (auto section = file.lent.cbegin(); section != file.lent.cend(); ++section)
        if (const auto lender = settingssections::find(configurationSectionName(section.key())))
            named.append(lender->namedApplicationChoices(section.value()));
    return named;
}

// Keeps the order of the mutations and does not remove duplicates.
QStringList keysOf(const ConfigurationMutation::List& mutations) {
    QStringList keys;
    for (const ConfigurationMutation& mutation : mutations)
        keys.append(mutation.key);
    return keys;
}

QStringList keysOfSections(const QList<ConfigurationSection>& sections) {
    QStringList keys;
    for (ConfigurationSection section : sections)
        keys.append(configurationSectionKeys(section));
    return keys;
}

} // namespace

ConfigurationTransferController::ConfigurationTransferController(platform::Defaults& defaults,
                                                                 ConfigurationFileStore store, Lookups lookups,
                                                                 QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_lookups(std::move(lookups))
    , m_worker(std::make_shared<const ConfigurationFileWorker>(std::move(store))) {
    // One job's file work at a time, in the order asked.
    m_pool.setMaxThreadCount(1);
    // Everything starts selected; opening a source later replaces this set with the sections that
    // source holds.
    for (ConfigurationSection section : allConfigurationSections())
        selectedSections.insert(section);
    // Comes last because it already starts a job, which needs the pool and the worker. The
    // controller is therefore busy from construction until the first snapshot is delivered.
    refresh();
}

ConfigurationTransferController::~ConfigurationTransferController() {
    // A job still on the worker posts its result to this object; waiting here means it is discarded
    // with the object's other events instead of reaching a controller that is gone.
    m_pool.waitForDone();
}

// The body runs on the pool thread, so it works from values captured beforehand and leaves changes
// to the controller's fields to the closure it returns. That closure runs later in finishJob, on
// the thread this object lives in.
void ConfigurationTransferController::startJob(std::function<Outcome(const ConfigurationFileWorker&)> body) {
    // The new token makes any earlier job stale, since finishJob accepts only the token stored
    // last.
    const QUuid token = QUuid::createUuid();
    m_generation = token;
    m_busy = true;
    touch(Field::busy);
    // Clears the text of the previous action, so a job that ends without a message of its own
    // leaves none showing.
    setMessage(std::nullopt);
    publish();
    // The lambda holds its own shared pointer to the worker, so the body does not read m_worker
    // from another thread.
    m_pool.start([this, worker = m_worker, token, body = std::move(body)] {
        Outcome outcome = body(*worker);
        // A failed job shows the store as the failure left it.
        ConfigurationFileSnapshot snapshot = outcome ? ConfigurationFileSnapshot{} : worker->loadState();
        // A queued call hands the result to this object's thread, and so the closure can change
        // fields and emit signals without a lock.
        QMetaObject::invokeMethod(
            this, [this, token, outcome = std::move(outcome), snapshot = std::move(snapshot)]() mutable {
                finishJob(token, std::move(outcome), snapshot);
            },
            Qt::QueuedConnection);
    });
}

void ConfigurationTransferController::finishJob(const QUuid& token, Outcome outcome,
                                                const ConfigurationFileSnapshot& snapshot) {
    // A job that is no longer the latest leaves no trace.
    if (token != m_generation)
        return;
    // A closure can still turn down its result: the open actions set a message and return early
    // when the current settings cannot be read. Success here means only that the worker's part
    // went through.
    if (outcome) {
        (*outcome)(*this);
    } else {
        // The snapshot's own message is not shown here; the error of the failed job is more
        // specific and is the one the user sees.
        setSnapshot(snapshot);
        setMessage(outcome.error().message);
    }
    // Cleared only after the closure has run. A closure that publishes by itself, as
    // matchApplications does, therefore notifies listeners while m_busy is still true, and the
    // publish below then announces the end of the job.
    m_busy = false;
    touch(Field::busy);
    publish();
}

void ConfigurationTransferController::publish() {
    // The set is emptied before the first signal goes out. A slot that changes something and
    // publishes again then starts from a clean set, and its marks are neither lost nor mixed with
    // the ones being announced here.
    const quint32 touched = std::exchange(m_touched, 0);
    if (touched == 0)
        return;
    using Signal = void (ConfigurationTransferController::*)();
    // Signals go out in the order of this table, whatever order the fields were touched in. A new
    // Field needs a row here; without one only stateChanged would tell of its change.
    static const std::pair<Field, Signal> signalsOf[] = {
        {Field::hasPreparedRecord, &ConfigurationTransferController::hasPreparedRecordChanged},
        {Field::pending, &ConfigurationTransferController::pendingChanged},
        {Field::recoveries, &ConfigurationTransferController::recoveriesChanged},
        {Field::status, &ConfigurationTransferController::statusChanged},
        {Field::busy, &ConfigurationTransferController::busyChanged},
        {Field::message, &ConfigurationTransferController::messageChanged},
        {Field::shared, &ConfigurationTransferController::sharedChanged},
        {Field::restoring, &ConfigurationTransferController::restoringChanged},
        {Field::rectangle, &ConfigurationTransferController::rectangleChanged},
        {Field::selectedRectangleActions, &ConfigurationTransferController::selectedRectangleActionsChanged},
        {Field::selectedSections, &ConfigurationTransferController::selectedSectionsChanged},
        {Field::mappings, &ConfigurationTransferController::mappingsChanged},
        {Field::missingApps, &ConfigurationTransferController::missingAppsChanged},
        {Field::currentDisplays, &ConfigurationTransferController::currentDisplaysChanged},
        {Field::currentWindows, &ConfigurationTransferController::currentWindowsChanged},
        {Field::profileDevices, &ConfigurationTransferController::profileDevicesChanged},
        {Field::localProfiles, &ConfigurationTransferController::localProfilesChanged},
        {Field::profileDeviceIssue, &ConfigurationTransferController::profileDeviceIssueChanged},
    };
    for (const auto& [field, signal] : signalsOf)
        if (touched & quint32(field))
            emit(this->*signal)();
    // Sent once for each publish that had something to announce, after the specific signals, for
    // listeners that depend on values computed from several fields.
    emit stateChanged();
}

// Only marks the field: the caller must publish, or be a job's closure, after which finishJob
// does. Setting the text that is already shown marks nothing.
void ConfigurationTransferController::setMessage(std::optional<QString> message) {
    if (message == m_message)
        return;
    m_message = std::move(message);
    touch(Field::message);
}

// Used alone by the backup and deletion jobs, which change the list of copies but not the prepared
// import.
void ConfigurationTransferController::setRecoveries(const QList<ConfigurationRecoverySummary>& recoveries) {
    if (recoveries == m_snapshot.recoveries)
        return;
    m_snapshot.recoveries = recoveries;
    touch(Field::recoveries);
}

void ConfigurationTransferController::setSnapshot(const ConfigurationFileSnapshot& snapshot) {
    if (snapshot.hasPreparedRecord != m_snapshot.hasPreparedRecord)
        touch(Field::hasPreparedRecord);
    // The prepared import and the status are read anew with every snapshot.
    touch(Field::pending);
    touch(Field::status);
    // Must run before the assignment below. Once m_snapshot holds the new snapshot the two lists
    // are equal, and the change of recoveries would go unannounced.
    setRecoveries(snapshot.recoveries);
    m_snapshot = snapshot;
}

// Takes effect during a job as well. A preparation already under way keeps the sections it
// captured at its start.
void ConfigurationTransferController::setSelectedSections(const QSet<ConfigurationSection>& sections) {
    if (sections == selectedSections)
        return;
    selectedSections = sections;
    touch(Field::selectedSections);
    publish();
}

void ConfigurationTransferController::setSelectedRectangleActions(const QSet<QString>& actions) {
    if (actions == selectedRectangleActions)
        return;
    selectedRectangleActions = actions;
    touch(Field::selectedRectangleActions);
    publish();
}

// The tests look at the old values, so they come before the clearing, and a review without
// profiles causes no signals for these fields. The saved profile data has no field to announce and
// is cleared silently.
void ConfigurationTransferController::resetProfileReview() {
    if (m_profileDevices)
        touch(Field::profileDevices);
    if (!m_localProfiles.isEmpty())
        touch(Field::localProfiles);
    if (m_profileDeviceIssue)
        touch(Field::profileDeviceIssue);
    m_profileDevices.reset();
    m_localProfiles.clear();
    m_savedProfileData.clear();
    m_profileDeviceIssue.reset();
}

// Callers keep the result in a local variable, because importChanges and sectionChoices are given
// its address.
SettingsImportContext ConfigurationTransferController::importContext() const {
    return {m_savedProfileData, m_profileDevices};
}

// A missing reading and an empty one differ. Without a reading the issue text is set and the
// devices stay unknown; an empty list is a valid reading of a computer with no devices and raises
// no issue.
void ConfigurationTransferController::takeAudioReading(std::optional<QList<SettingsAudioDevice>> reading) {
    m_profileDeviceIssue = reading ? std::nullopt : std::optional<QString>(audioUnreadable);
    m_profileDevices = std::move(reading);
    touch(Field::profileDevices);
    touch(Field::profileDeviceIssue);
}

// Forgets the source, its baseline and the user's choices, but leaves selectedSections alone: the
// open actions set it right afterwards, and without a source chosenSections is empty whatever is
// selected. It does not publish, so the caller can put a new review in place first and have both
// announced together.
void ConfigurationTransferController::resetReview() {
    for (Field field : {Field::shared, Field::restoring, Field::rectangle, Field::selectedRectangleActions, Field::mappings,
                        Field::missingApps, Field::currentDisplays, Field::currentWindows})
        touch(field);
    m_shared.reset();
    m_restoring.reset();
    m_rectangle.reset();
    selectedRectangleActions.clear();
    mappings = {};
    m_reviewBaseline.clear();
    m_missingApps.clear();
    m_currentDisplays.clear();
    m_currentWindows.clear();
    resetProfileReview();
}

// A system can give a process number to another program after the first has quit, so the launch
// date has to match too. A window whose launch date is unknown matches nothing, not even itself. A
// changed title also breaks the match, and the window must then be chosen again.
bool ConfigurationTransferController::isSameWindow(const SettingsOpenWindow& open, const SettingsOpenWindow& chosen) {
    return open.bundleID == chosen.bundleID && open.windowID == chosen.windowID && open.processID == chosen.processID &&
           open.launchDate && open.launchDate == chosen.launchDate && open.title == chosen.title;
}

void ConfigurationTransferController::chooseApplication(const QUrl& location, const SettingsSectionApplication& rule) {
    const auto application = m_busy || !m_lookups.applicationAt ? std::nullopt : m_lookups.applicationAt(location);
    // Only the application whose bundle ID equals the rule's is accepted. With any other choice, a
    // mapping made earlier for this rule stays as it was.
    if (application && !rule.bundleID.isEmpty() && application->bundleID == rule.bundleID) {
        mappings.applications.insert(rule.id, *application);
        touch(Field::mappings);
        setMessage(std::nullopt);
    } else {
        // A rule with an empty bundle ID can be satisfied by no application, so the text then
        // refers to the rule instead of showing a blank name.
        setMessage(QStringLiteral("Choose the application with bundle ID ") +
                   (rule.bundleID.isEmpty() ? QStringLiteral("shown in the rule") : rule.bundleID) + QLatin1Char('.'));
    }
    publish();
}

void ConfigurationTransferController::mapFolder(const QString& path, const QUuid& favorite) {
    if (m_busy)
        return;
    // The folder access is captured here, so the job does not read m_lookups from the pool thread.
    // If choosing fails, an earlier mapping of the same favorite is kept and the access's own
    // error text is shown.
    startJob([path, favorite, folders = m_lookups.folders](const ConfigurationFileWorker&) -> Outcome {
        if (!folders)
            return std::unexpected(Error::system(foldersUnavailable));
        auto reference = folders->choose(path);
        if (!reference)
            return std::unexpected(Error::system(reference.error()));
        return [id = favorite, reference = *std::move(reference)](ConfigurationTransferController& controller) {
            controller.mappings.folders.insert(id, reference);
            controller.touch(Field::mappings);
        };
    });
}

// Brings the mappings in line with what this computer offers now: it lists missing applications,
// fills gaps with obvious matches and drops choices whose target has gone. Choices that still hold
// are not overwritten, so it can be run again at any time during a review. It needs m_shared to be
// set and publishes by itself.
void ConfigurationTransferController::matchApplications() {
    if (!m_shared)
        return;
    const PortableConfiguration& file = *m_shared;
    QSet<QString> named;
    for (auto section = file.lent.cbegin(); section != file.lent.cend(); ++section)
        if (const auto lender = settingssections::find(configurationSectionName(section.key())))
            named.unite(lender->namedApplications(section.value()));
    // A QSet has no stable iteration order; sorting keeps the list of missing applications the
    // same from one refresh to the next.
    QStringList ordered(named.cbegin(), named.cend());
    std::sort(ordered.begin(), ordered.end());

    QStringList missing;
    QHash<QString, SettingsApplicationChoice> found;
    for (const QString& identifier : ordered) {
        const auto location = m_lookups.applicationLocation ? m_lookups.applicationLocation(identifier) : std::nullopt;
        // The name of the file found must be the identifier itself. For a file called
        // org.example.Editor.desktop, completeBaseName gives org.example.Editor, whereas baseName
        // would stop at the first dot and give org. A location under another name counts as
        // missing.
        if (!location || QFileInfo(location->path()).completeBaseName() != identifier) {
            missing.append(identifier);
            continue;
        }
        // Installed but no rule target (hidden from menus, or TALVORN itself): neither missing nor found.
        if (const auto application = m_lookups.applicationAt ? m_lookups.applicationAt(*location) : std::nullopt)
            found.insert(identifier, *application);
    }
    m_missingApps = missing;
    touch(Field::missingApps);
    touch(Field::mappings);

    // Fills only rules that have no application yet, so one picked through chooseApplication
    // survives a refresh.
    for (const SettingsSectionApplication& rule : namedApplicationChoices(file))
        if (!rule.bundleID.isEmpty() && !mappings.applications.contains(rule.id) && found.contains(rule.bundleID))
            mappings.applications.insert(rule.id, found.value(rule.bundleID));

    // Open windows and displays are asked for only when the file names windows; otherwise both
    // lists stay as the last reset left them, which is empty.
    if (const QList<SettingsSectionWindow> named = namedWindows(file); !named.isEmpty()) {
        m_currentDisplays = m_lookups.currentDisplays ? m_lookups.currentDisplays() : QList<SettingsDisplay>{};
        m_currentWindows = m_lookups.captureCandidates ? m_lookups.captureCandidates() : QList<SettingsOpenWindow>{};
        touch(Field::currentDisplays);
        touch(Field::currentWindows);
        QSet<QString> connected;
        for (const SettingsDisplay& display : m_currentDisplays)
            connected.insert(display.identity);
        // A display connected here under the identity the file uses is mapped to itself. The
        // others wait for the user's choice, and a display the user already mapped elsewhere is
        // left so.
        for (const SettingsSectionWindow& window : named)
            if (connected.contains(window.displayIdentity) && !mappings.displays.contains(window.displayIdentity))
                mappings.displays.insert(window.displayIdentity, window.displayIdentity);
        // Removes mappings to displays that are no longer connected. erase returns the following
        // entry, so the loop advances in its body; an increment in the loop header as well would
        // skip entries.
        for (auto it = mappings.displays.begin(); it != mappings.displays.end();)
            it = connected.contains(it.value()) ? std::next(it) : mappings.displays.erase(it);
        // Windows are never matched automatically. A choice is only kept or dropped here, and
        // closing or renaming the chosen window drops it.
        for (auto it = mappings.windows.begin(); it != mappings.windows.end();) {
            const bool open = std::any_of(m_currentWindows.cbegin(), m_currentWindows.cend(),
                                          [&](const SettingsOpenWindow& current) { return isSameWindow(current, it.value()); });
            it = open ? std::next(it) : mappings.windows.erase(it);
        }
    }
    publish();
}

void ConfigurationTransferController::refreshImportChoices() {
    if (m_busy || !m_shared)
        return;
    // Worked out before the job starts, so the pool thread never looks at the file under review.
    const bool readsAudio = carriesProfiles(*m_shared);
    startJob([readsAudio, audio = m_lookups.audio](const ConfigurationFileWorker&) -> Outcome {
        // The outer optional says whether a reading was tried, the inner one whether it worked. A
        // failed attempt must set the issue text, while no attempt must leave the device fields
        // untouched; a single optional could not tell the two apart.
        std::optional<std::optional<QList<SettingsAudioDevice>>> reading;
        if (readsAudio)
            reading.emplace(readAudio(audio));
        return [reading = std::move(reading)](ConfigurationTransferController& controller) mutable {
            // The file under review may have gone meanwhile only through another job, which this
            // one's token would have lost to.
            if (reading)
                controller.takeAudioReading(*std::move(reading));
            controller.matchApplications();
        };
    });
}

QList<SettingsSectionProfile> ConfigurationTransferController::sharedProfiles() const {
    return m_shared ? namedProfiles(*m_shared) : QList<SettingsSectionProfile>{};
}

// Pairs imported and saved profiles by id alone, so a renamed profile still matches. Imported
// profiles with no saved counterpart are left out of the result.
QHash<QUuid, SettingsSavedProfile> ConfigurationTransferController::matchedLocalProfiles() const {
    QHash<QUuid, SettingsSavedProfile> matched;
    for (const SettingsSectionProfile& imported : sharedProfiles()) {
        const auto local = std::ranges::find(m_localProfiles, imported.id, &SettingsSavedProfile::id);
        if (local != m_localProfiles.end() && !matched.contains(imported.id))
            matched.insert(imported.id, *local);
    }
    return matched;
}

// Starts from the saved profiles and adds one for each selected import that does not take the
// place of a saved one. With 3 saved and 2 selected, one of which replaces its match, the result
// is 4. A replacing mark on a profile with no saved match has no effect, and the profile counts as
// new.
qsizetype ConfigurationTransferController::profileCountAfterImport() const {
    qsizetype count = m_localProfiles.size();
    const QHash<QUuid, SettingsSavedProfile> matched = matchedLocalProfiles();
    for (const SettingsSectionProfile& imported : sharedProfiles())
        if (mappings.profiles.selected.contains(imported.id) &&
            !(matched.contains(imported.id) && mappings.profiles.replacing.contains(imported.id)))
            ++count;
    return count;
}

std::optional<QString> ConfigurationTransferController::profileImportIssue() const {
    if (!m_shared || !m_shared->hasSection(ConfigurationSection::profiles) ||
        !selectedSections.contains(ConfigurationSection::profiles))
        return std::nullopt;
    const auto lender = settingssections::find(profilesName);
    if (!lender)
        return std::nullopt;
    // The issue is found by a trial import: the profiles section is asked for the value it would
    // write, and only its error is kept. This applies the section's own rules without restating
    // them here.
    const SettingsImportContext context = importContext();
    const auto written =
        lender->importedWith(m_shared->lent.value(ConfigurationSection::profiles), mappings.sectionChoices(&context));
    return written ? std::nullopt : std::optional<QString>(written.error().message);
}

// Gives an empty list both when the devices were never read and when none serves the role;
// profileDeviceIssue tells a failed reading apart.
QList<SettingsAudioDevice> ConfigurationTransferController::profileDeviceCandidates(SettingsAudioRole role) const {
    QList<SettingsAudioDevice> candidates;
    if (!m_profileDevices)
        return candidates;
    for (const SettingsAudioDevice& device : *m_profileDevices)
        if (device.serves(role))
            candidates.append(device);
    return candidates;
}

// A call made while a job runs is dropped, not queued, so the control that made it has to show the
// stored state again.
void ConfigurationTransferController::setProfileSelected(const QUuid& profile, bool selected) {
    if (m_busy)
        return;
    if (selected)
        mappings.profiles.selected.insert(profile);
    else
        mappings.profiles.selected.remove(profile);
    touch(Field::mappings);
    publish();
}

// Marking a profile as replacing does not select it; profileCountAfterImport looks at the mark
// only for selected profiles.
void ConfigurationTransferController::setProfileReplacing(const QUuid& profile, bool replacing) {
    if (m_busy)
        return;
    if (replacing)
        mappings.profiles.replacing.insert(profile);
    else
        mappings.profiles.replacing.remove(profile);
    touch(Field::mappings);
    publish();
}

// Leads to one of three states: an entry without a device for leaving audio unchanged, an entry
// with a device, or no entry while the choice is open. leaveUnchanged wins if a uid is given as
// well.
void ConfigurationTransferController::setProfileDevice(const std::optional<QString>& uid, bool leaveUnchanged,
                                                       SettingsAudioRole role, const QUuid& profile) {
    if (m_busy)
        return;
    std::optional<SettingsDeviceChoice> choice;
    if (leaveUnchanged) {
        // emplace fills the outer optional with a choice that names no device. Assigning nullopt
        // would empty the outer one instead, and the entry would be removed further down as if
        // nothing had been chosen.
        choice.emplace(std::nullopt);
    } else if (uid) {
        // Searching only the devices that serve the role means that an output's uid given for an
        // input finds nothing and clears the choice, as an unknown uid does.
        const QList<SettingsAudioDevice> candidates = profileDeviceCandidates(role);
        const auto found = std::ranges::find(candidates, *uid, &SettingsAudioDevice::uid);
        if (found != candidates.end())
            choice.emplace(*found);
    }
    QHash<QUuid, SettingsDeviceChoice>& table = role == SettingsAudioRole::input ? mappings.profiles.inputs
                                                                                  : mappings.profiles.outputs;
    if (choice)
        table.insert(profile, *choice);
    else
        table.remove(profile);
    touch(Field::mappings);
    publish();
}

// Checks the mappings against the computer as it is now, not against the lists gathered for the
// review, which may be out of date. The caller passes a record reduced to the chosen sections, so
// rules and windows the user left out need no mapping.
std::expected<void, Error> ConfigurationTransferController::validateMappings(const PortableConfiguration& record) const {
    for (const SettingsSectionApplication& rule : namedApplicationChoices(record)) {
        const auto mapped = mappings.applications.constFind(rule.id);
        if (mapped == mappings.applications.cend() || rule.bundleID.isEmpty() ||
            QFileInfo(mapped->location.path()).completeBaseName() != rule.bundleID)
            return std::unexpected(Error::needsMapping());
        // The application is looked up again at its mapped location and must equal the stored
        // choice in full. One that was removed or changed since then has to be chosen again.
        const auto fresh = m_lookups.applicationAt ? m_lookups.applicationAt(mapped->location) : std::nullopt;
        if (!fresh || !(*fresh == *mapped))
            return std::unexpected(Error::needsMapping());
    }
    const QList<SettingsSectionWindow> named = namedWindows(record);
    if (named.isEmpty())
        return {};
    const QList<SettingsOpenWindow> open =
        m_lookups.captureCandidates ? m_lookups.captureCandidates() : QList<SettingsOpenWindow>{};
    QSet<QString> connected;
    for (const SettingsDisplay& display : m_lookups.currentDisplays ? m_lookups.currentDisplays() : QList<SettingsDisplay>{})
        connected.insert(display.identity);
    // Each named window needs both a chosen window that is still open and a mapped display that is
    // still connected; one without the other refuses the import.
    for (const SettingsSectionWindow& window : named) {
        const auto chosen = mappings.windows.constFind(window.key);
        if (chosen == mappings.windows.cend() ||
            std::none_of(open.cbegin(), open.cend(),
                         [&](const SettingsOpenWindow& current) { return isSameWindow(current, *chosen); }))
            return std::unexpected(Error::needsMapping());
        const auto display = mappings.displays.constFind(window.displayIdentity);
        if (display == mappings.displays.cend() || !connected.contains(*display))
            return std::unexpected(Error::needsMapping());
    }
    return {};
}

// Uses m_defaults and the given keys but no review state, which is why the preparation job can
// also call it from the worker.
std::expected<QString, Error> ConfigurationTransferController::currentFingerprint(const QStringList& keys) const {
    const auto current = ConfigurationMutation::currentValues(keys, m_defaults);
    if (!current)
        return std::unexpected(current.error());
    return ConfigurationMutation::fingerprint(*current);
}

// The open actions reset the review before setting their source, so at most one branch applies.
// m_rectangle can concern only the windows section.
QList<ConfigurationSection> ConfigurationTransferController::availableSections() const {
    if (m_shared)
        return m_shared->sections();
    if (m_restoring)
        return m_restoring->sections;
    if (m_rectangle)
        return {ConfigurationSection::windows};
    return {};
}

// Keeps the order of the source and ignores selected sections that the source does not hold. An
// empty result therefore means either no source or nothing selected in it.
QList<ConfigurationSection> ConfigurationTransferController::chosenSections() const {
    QList<ConfigurationSection> chosen;
    for (ConfigurationSection section : availableSections())
        if (selectedSections.contains(section))
            chosen.append(section);
    return chosen;
}

// Rebuilds the plan from the current selection and mappings at each call instead of storing it, so
// it cannot lag behind the user's choices. An error stands for an incomplete or impossible choice,
// and with no source open the result is the invalid error.
std::expected<ConfigurationMutation::List, Error> ConfigurationTransferController::pendingChanges() const {
    const QList<ConfigurationSection> chosen = chosenSections();
    if (m_shared) {
        const SettingsImportContext context = importContext();
        return ConfigurationMutation::importChanges(m_shared->filtered(QSet<ConfigurationSection>(chosen.cbegin(), chosen.cend())),
                                                    mappings, &context);
    }
    if (m_restoring) {
        // A recovery copy can cover more sections than are chosen. Its values are narrowed by key
        // before preparedForRestore sees them, so the rest of the copy plays no part in the plan.
        const QStringList keys = keysOfSections(chosen);
        ConfigurationMutation::List values;
        for (const ConfigurationMutation& value : m_restoring->values)
            if (keys.contains(value.key))
                values.append(value);
        return ConfigurationMutation::preparedForRestore(values);
    }
    if (m_rectangle) {
        auto changes = m_rectangle->mutations(selectedRectangleActions, migrationPeers());
        if (!changes)
            return std::unexpected(Error::system(changes.error().message));
        return *std::move(changes);
    }
    return std::unexpected(Error::invalid());
}

QMap<QString, QString> ConfigurationTransferController::rectangleConflicts() const {
    return m_rectangle ? m_rectangle->conflicts(selectedRectangleActions, migrationPeers()) : QMap<QString, QString>{};
}

// Builds the changes only to learn whether they can be built and discards them; pendingChanges
// makes its own.
std::optional<QString> ConfigurationTransferController::rectangleIssue() const {
    if (!m_rectangle)
        return std::nullopt;
    const auto changes = m_rectangle->mutations(selectedRectangleActions, migrationPeers());
    return changes ? std::nullopt : std::optional<QString>(changes.error().message);
}

// For a shared file the text is the file's own content, reduced to the chosen sections, so it can
// be shown before the mappings are complete. For the other sources it is the plan itself, one
// entry per defaults key.
std::expected<QString, Error> ConfigurationTransferController::settingsPreviewText() const {
    const QList<ConfigurationSection> chosen = chosenSections();
    if (m_shared) {
        const auto bytes =
            PortableConfiguration::encoded(m_shared->filtered(QSet<ConfigurationSection>(chosen.cbegin(), chosen.cend())));
        if (!bytes)
            return std::unexpected(bytes.error());
        return QString::fromUtf8(*bytes);
    }
    const auto plan = pendingChanges();
    if (!plan)
        return std::unexpected(plan.error());
    QJsonObject preview;
    for (const ConfigurationMutation& change : *plan) {
        if (!change.value) {
            // A change that carries no value is shown as null, so the key still appears in the
            // preview.
            preview.insert(change.key, QJsonValue::Null);
        } else if (const auto* data = std::get_if<QByteArray>(&change.value->payload)) {
            // Wrapped so that a bare number or text inside the data reads too.
            QJsonParseError error;
            // Stored data 5 becomes [5], an array of one element, and that element is shown. Empty
            // data becomes [] and 1,2 becomes [1,2]; both parse, but their sizes of 0 and 2 are
            // refused by the size test.
            const QJsonDocument document = QJsonDocument::fromJson('[' + *data + ']', &error);
            if (error.error != QJsonParseError::NoError || document.array().size() != 1)
                return std::unexpected(Error::undecodable());
            preview.insert(change.key, document.array().first());
        } else if (const auto* text = std::get_if<QString>(&change.value->payload)) {
            preview.insert(change.key, *text);
        } else {
            preview.insert(change.key, std::get<bool>(change.value->payload));
        }
    }
    // QJsonObject keeps its keys sorted, so the preview is in key order and not in the order of
    // the plan.
    return QString::fromUtf8(QJsonDocument(preview).toJson(QJsonDocument::Indented));
}

// The plan is built in full just to see whether it can be, so the cheaper tests come first and end
// the evaluation early.
bool ConfigurationTransferController::canPrepareImport() const {
    return !m_busy && !hasPreparedRecord() && !chosenSections().isEmpty() && pendingChanges().has_value();
}

void ConfigurationTransferController::refresh() {
    if (m_busy)
        return;
    startJob([](const ConfigurationFileWorker& worker) -> Outcome {
        // The capture is evaluated while the body runs, so the state is loaded on the pool thread
        // and the closure only applies it.
        return [snapshot = worker.loadState()](ConfigurationTransferController& controller) {
            controller.setSnapshot(snapshot);
            if (snapshot.message)
                controller.setMessage(snapshot.message);
        };
    });
}

// Refused while a prepared import exists; it has to be cancelled through cancelPrepared before
// another source can be opened.
void ConfigurationTransferController::openSharedImport(const QString& path) {
    if (m_busy || hasPreparedRecord())
        return;
    startJob([path, audio = m_lookups.audio](const ConfigurationFileWorker&) -> Outcome {
        auto file = ConfigurationFileWorker::readShared(path);
        if (!file)
            return std::unexpected(file.error());
        // The devices are read here, off the main thread, only for a file that carries profiles.
        std::optional<std::optional<QList<SettingsAudioDevice>>> reading;
        if (carriesProfiles(*file))
            reading.emplace(readAudio(audio));
        return [file = *std::move(file), reading = std::move(reading)](ConfigurationTransferController& controller) mutable {
            // The current values are read before the old review is reset, so an error here leaves
            // that review as it was. They cover all sections of the file, selected or not, and the
            // selection can then change without a new baseline.
            const auto baseline =
                ConfigurationMutation::currentValues(keysOfSections(file.sections()), controller.m_defaults);
            if (!baseline) {
                controller.setMessage(baseline.error().message);
                return;
            }
            // The baseline holds the profiles key only if the file has that section; otherwise
            // this returns an empty result without an error.
            auto local = savedProfiles(*baseline);
            if (!local) {
                controller.setMessage(local.error().message);
                return;
            }
            // Nothing below returns early, so the old review is always replaced by a complete new
            // one.
            controller.resetReview();
            controller.m_shared = file;
            const QList<ConfigurationSection> present = file.sections();
            controller.selectedSections = QSet<ConfigurationSection>(present.cbegin(), present.cend());
            const QList<SettingsSectionProfile> imported = namedProfiles(file);
            // A profiles section that names no profile starts out deselected, since there would be
            // nothing to choose in it.
            if (file.hasSection(ConfigurationSection::profiles) && imported.isEmpty())
                controller.selectedSections.remove(ConfigurationSection::profiles);
            controller.touch(Field::selectedSections);
            // Must follow resetReview, which clears all mappings and would wipe these starting
            // choices.
            controller.mappings.profiles = SettingsProfileChoices::reset(imported);
            controller.m_localProfiles = local->profiles;
            controller.m_savedProfileData = local->data;
            controller.touch(Field::localProfiles);
            controller.m_reviewBaseline = *baseline;
            // When no reading was tried, the fields stay as the reset left them: no devices and no
            // issue.
            if (reading)
                controller.takeAudioReading(*std::move(reading));
            // Runs last because it needs the file and the mappings in place, and because it
            // publishes what has been touched up to here.
            controller.matchApplications();
        };
    });
}

// The document is loaded on the worker, but the plan is built in the closure from the windows
// settings as they are at that moment. The same values become the baseline, so the plan and the
// later check for changes start from one reading.
void ConfigurationTransferController::openRectangleExport(const QString& path) {
    if (m_busy || hasPreparedRecord())
        return;
    startJob([path](const ConfigurationFileWorker&) -> Outcome {
        auto document = RectangleMigration::load(path);
        if (!document)
            return std::unexpected(Error::system(document.error().message));
        return [document = *std::move(document)](ConfigurationTransferController& controller) {
            const auto baseline = ConfigurationMutation::currentValues(
                configurationSectionKeys(ConfigurationSection::windows), controller.m_defaults);
            if (!baseline) {
                controller.setMessage(baseline.error().message);
                return;
            }
            auto plan = RectangleMigrationPlan::build(document, *baseline);
            if (!plan) {
                controller.setMessage(plan.error().message);
                return;
            }
            // Reached only with a finished plan, so a document that cannot be used leaves the
            // previous review open.
            controller.resetReview();
            controller.m_rectangle = *std::move(plan);
            controller.selectedSections = {ConfigurationSection::windows};
            controller.touch(Field::selectedSections);
            controller.m_reviewBaseline = *baseline;
        };
    });
}

void ConfigurationTransferController::reviewRecovery(const QUuid& id) {
    if (m_busy || hasPreparedRecord())
        return;
    startJob([id](const ConfigurationFileWorker& worker) -> Outcome {
        auto copy = worker.store().readRecovery(id);
        if (!copy)
            return std::unexpected(copy.error());
        // Run here to reject a copy that cannot be restored before it is offered, and to learn
        // which keys a restore touches. Only the keys are kept, since pendingChanges builds the
        // values again for the sections chosen by then.
        const auto restored = ConfigurationMutation::preparedForRestore(copy->values);
        if (!restored)
            return std::unexpected(restored.error());
        return [copy = *std::move(copy), keys = keysOf(*restored)](ConfigurationTransferController& controller) {
            // The baseline follows the keys of the restore, not the full key list of the copy's
            // sections, because prepareForNextLaunch compares the keys of the plan.
            const auto baseline = ConfigurationMutation::currentValues(keys, controller.m_defaults);
            if (!baseline) {
                controller.setMessage(baseline.error().message);
                return;
            }
            controller.resetReview();
            controller.m_restoring = copy;
            controller.selectedSections = QSet<ConfigurationSection>(copy.sections.cbegin(), copy.sections.cend());
            controller.touch(Field::selectedSections);
            controller.m_reviewBaseline = *baseline;
        };
    });
}

// Drops the review without touching the disk; a prepared import, if there is one, stays prepared.
void ConfigurationTransferController::cancelReview() {
    if (m_busy)
        return;
    resetReview();
    setMessage(std::nullopt);
    publish();
}

// Checks in order of cost: the plan first, then whether the settings changed since the review,
// then the mappings, and last, in a job, devices and folders. Until worker.prepare is reached
// nothing is stored, so a refusal at any step leaves the review open for another try. An
// incomplete plan ends it without a message, and canPrepareImport is false in that case too.
void ConfigurationTransferController::prepareForNextLaunch() {
    if (m_busy || hasPreparedRecord() || chosenSections().isEmpty())
        return;
    const auto plan = pendingChanges();
    if (!plan)
        return;
    const QStringList keys = keysOf(*plan);
    // Only the keys the plan writes are compared. If the user deselected a section, a change to
    // its settings since the review does not stand in the way.
    ConfigurationMutation::List baseline;
    for (const ConfigurationMutation& value : m_reviewBaseline)
        if (keys.contains(value.key))
            baseline.append(value);
    const auto expected = ConfigurationMutation::fingerprint(baseline);
    const auto current = currentFingerprint(keys);
    // Both fingerprints must exist before they are compared. If one failed, its own error is shown
    // in place of the notice that the settings changed.
    if (!expected || !current || *expected != *current) {
        setMessage(!expected  ? expected.error().message
                   : !current ? current.error().message
                              : Error::settingsChanged().message);
        publish();
        return;
    }
    if (m_shared) {
        const QList<ConfigurationSection> chosen = chosenSections();
        // Only a shared file can name applications, windows and displays of another computer, so
        // the other two sources need no such check.
        if (auto mapped = validateMappings(m_shared->filtered(QSet<ConfigurationSection>(chosen.cbegin(), chosen.cend())));
            !mapped) {
            setMessage(mapped.error().message);
            publish();
            return;
        }
    }
    // Imported profiles are mapped again on the worker against a fresh reading of the devices: a
    // device that went or changed since the review refuses the import.
    std::optional<PortableConfiguration> profileFile;
    if (m_shared && chosenSections().contains(ConfigurationSection::profiles) &&
        m_shared->hasSection(ConfigurationSection::profiles))
        profileFile = m_shared->filtered({ConfigurationSection::profiles});
    // shared can serve as the last case because the test for chosen sections above has already
    // ruled out having no source.
    const PendingConfiguration::Source source = m_restoring    ? PendingConfiguration::Source::recovery
                                                : m_rectangle ? PendingConfiguration::Source::rectangle
                                                              : PendingConfiguration::Source::shared;
    // The mapped folders are resolved first, only when saved folders are chosen: a folder that moved
    // away or vanished since it was chosen refuses the import.
    QList<SettingsFolderChoice> folders;
    if (m_shared && chosenSections().contains(ConfigurationSection::favorites))
        folders = mappings.folders.values();
    // The job gets copies of the plan, the choices and the baseline, so selections made while it
    // runs cannot alter what is written. It also uses this, for currentFingerprint; the pointer
    // stays valid because the destructor waits for the pool.
    startJob([this, plan = *plan, baseline, keys, source, sections = chosenSections(), folders,
              access = m_lookups.folders, reviewed = *expected, profileFile, choices = mappings,
              saved = m_savedProfileData, audio = m_lookups.audio](const ConfigurationFileWorker& worker) -> Outcome {
        if (profileFile) {
            // The saved profile data is that of the review and only the devices are read anew, so
            // a difference in the result comes from the devices. A failed reading is passed on as
            // missing.
            const SettingsImportContext fresh{saved, readAudio(audio)};
            const auto rebuilt = ConfigurationMutation::importChanges(*profileFile, choices, &fresh);
            // The profiles section has a single defaults key, so its import must give exactly one
            // change; any other number counts as a failure to map the profiles.
            if (!rebuilt || rebuilt->size() != 1)
                return std::unexpected(Error::profileNeedsDevice());
            // The rebuilt change must equal the planned one in full. Otherwise the value about to
            // be stored would differ from what the devices now call for.
            const auto planned = std::ranges::find(plan, rebuilt->first().key, &ConfigurationMutation::key);
            if (planned == plan.end() || *planned != rebuilt->first())
                return std::unexpected(Error::profileNeedsDevice());
        }
        // The first folder that cannot be confirmed ends the job, and its own error text is shown.
        // The list is empty unless favorites are chosen, in which case missing folder access is no
        // obstacle.
        for (const SettingsFolderChoice& folder : folders) {
            if (!access)
                return std::unexpected(Error::system(foldersUnavailable));
            if (auto confirmed = access->confirm(folder); !confirmed)
                return std::unexpected(Error::system(confirmed.error()));
        }
        // The settings are looked at again just before anything is written: a change made since the
        // review, even while this job waited, refuses the import.
        const auto now = currentFingerprint(keys);
        if (!now)
            return std::unexpected(now.error());
        if (*now != reviewed)
            return std::unexpected(Error::settingsChanged());
        // The baseline is handed over with the plan, both covering the keys being changed.
        const auto prepared = worker.prepare(plan, baseline, source, sections);
        if (!prepared)
            return std::unexpected(prepared.error());
        // A status that could not be recorded does not undo the preparation; it only adds a note
        // to the success message.
        return [snapshot = worker.loadState(), recorded = prepared->statusRecorded](ConfigurationTransferController& controller) {
            controller.resetReview();
            controller.setSnapshot(snapshot);
            controller.setMessage(preparedMessage + (recorded ? QString() : unrecordedNote));
        };
    });
}

void ConfigurationTransferController::cancelPrepared() {
    if (m_busy)
        return;
    // There is no test for an existing record here; the store's answer decides. The state is read
    // again afterwards, so once it shows no prepared record the open actions work again.
    startJob([](const ConfigurationFileWorker& worker) -> Outcome {
        if (auto cancelled = worker.store().cancelPending(); !cancelled)
            return std::unexpected(cancelled.error());
        return [snapshot = worker.loadState()](ConfigurationTransferController& controller) {
            controller.setSnapshot(snapshot);
            if (snapshot.message)
                controller.setMessage(snapshot.message);
        };
    });
}

void ConfigurationTransferController::createBackup() {
    if (m_busy)
        return;
    const QList<QString> all(transferableKeys().cbegin(), transferableKeys().cend());
    // The values are read before the job starts, so the copy holds the settings as they were when
    // the backup was asked for, even if other work is queued. A failed reading is reported at
    // once, and since no job runs finishJob, it has to be published here.
    const auto values = ConfigurationMutation::currentValues(all, m_defaults);
    if (!values) {
        setMessage(values.error().message);
        publish();
        return;
    }
    startJob([values = *values](const ConfigurationFileWorker& worker) -> Outcome {
        // A backup covers all sections, whatever is selected for the current review.
        const QList<ConfigurationSection> sections(allConfigurationSections().begin(), allConfigurationSections().end());
        if (auto copy = worker.store().createRecovery(sections, values); !copy)
            return std::unexpected(copy.error());
        // Only the list of copies is refreshed, so a review that is open goes on unchanged.
        return [recoveries = worker.loadState().recoveries](ConfigurationTransferController& controller) {
            controller.setRecoveries(recoveries);
            controller.setMessage(backupMessage);
        };
    });
}

// A review opened from this copy can continue after the deletion, because m_restoring holds its
// own values and does not read the file again.
void ConfigurationTransferController::deleteRecovery(const QUuid& id) {
    if (m_busy)
        return;
    startJob([id](const ConfigurationFileWorker& worker) -> Outcome {
        if (auto deleted = worker.store().deleteRecovery(id); !deleted)
            return std::unexpected(deleted.error());
        return [recoveries = worker.loadState().recoveries](ConfigurationTransferController& controller) {
            controller.setRecoveries(recoveries);
        };
    });
}

} // namespace talvorn
