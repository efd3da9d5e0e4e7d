#pragma once

#include "TALVORN/maintenance/importers/RectangleMigration.h"
#include "TALVORN/maintenance/transfer/ConfigurationFileSnapshot.h"
#include "TALVORN/maintenance/transfer/ConfigurationFileWorker.h"
#include "TALVORN/maintenance/transfer/ConfigurationMappings.h"
#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"
#include "TALVORN/maintenance/transfer/ConfigurationRecovery.h"
#include "TALVORN/maintenance/transfer/PortableConfiguration.h"
#include "TALVORN/vocabulary/SettingsSection.h"

#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

// The main-thread side of a settings transfer: what the store holds, the one file or recovery copy
// under review with the user's choices for it, and one job at a time. File work runs on a serial
// worker thread; a job's result reaches the published state only while its token is the latest, so a
// superseded or abandoned job leaves no trace. Every failure is the one `message` line.
class ConfigurationTransferController final : public QObject {
    Q_OBJECT

public:
    // What the review asks of this computer, each answered at once on the main thread. A lookup left
    // empty finds nothing: every application counts as missing, no window or display is offered.
    struct Lookups {
        // The desktop entry installed under a desktop-file id.
        std::function<std::optional<QUrl>(const QString& identifier)> applicationLocation;
        // The application a desktop entry names as a record may take it; none for an entry no record
        // may take (hidden from menus, or TALVORN itself).
        std::function<std::optional<SettingsApplicationChoice>(const QUrl& entry)> applicationAt;
        std::function<QList<SettingsOpenWindow>()> captureCandidates;
        std::function<QList<SettingsDisplay>()> currentDisplays;
        // Makes and confirms the folders chosen for saved folders, on the transfer's worker thread; none
        // makes every folder choice fail.
        std::shared_ptr<SettingsFolderAccess> folders;
        // Reads this computer's audio devices for imported profiles, on the worker thread; none reads
        // nothing, so every device choice waits for a reading.
        std::shared_ptr<SettingsAudioAccess> audio;
    };

    ConfigurationTransferController(platform::Defaults& defaults, ConfigurationFileStore store, Lookups lookups = {},
                                    QObject* parent = nullptr);
    ~ConfigurationTransferController() override;

    bool hasPreparedRecord() const { return m_snapshot.hasPreparedRecord; }
    const std::optional<PendingConfiguration>& pending() const { return m_snapshot.pending; }
    const QList<ConfigurationRecoverySummary>& recoveries() const { return m_snapshot.recoveries; }
    const std::optional<ConfigurationTransferStatus>& status() const { return m_snapshot.status; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<PortableConfiguration>& shared() const { return m_shared; }
    const std::optional<ConfigurationRecovery>& restoring() const { return m_restoring; }
    const std::optional<RectangleMigrationPlan>& rectangle() const { return m_rectangle; }
    bool hasPendingImport() const { return m_shared || m_restoring || m_rectangle; }
    // Applications the file names that this computer lacks, ascending.
    const QStringList& missingApps() const { return m_missingApps; }
    const QList<SettingsDisplay>& currentDisplays() const { return m_currentDisplays; }
    const QList<SettingsOpenWindow>& currentWindows() const { return m_currentWindows; }
    // This computer's audio devices as last read for the imported profiles; none until read or after
    // a failed read, which `profileDeviceIssue` then explains.
    const std::optional<QList<SettingsAudioDevice>>& profileDevices() const { return m_profileDevices; }
    const std::optional<QString>& profileDeviceIssue() const { return m_profileDeviceIssue; }
    // The profiles saved on this computer when the shared file was opened.
    const QList<SettingsSavedProfile>& localProfiles() const { return m_localProfiles; }

    QSet<ConfigurationSection> selectedSections;
    ConfigurationMappings mappings;
    // The Rectangle rows chosen to replace their arrangements' shortcuts.
    QSet<QString> selectedRectangleActions;

    // The page's toggles; each publishes its field.
    void setSelectedSections(const QSet<ConfigurationSection>& sections);
    void setSelectedRectangleActions(const QSet<QString>& actions);

    // The shortcuts the other owners of global shortcuts hold, which a Rectangle shortcut must not take.
    void setMigrationPeers(std::function<QList<ShortcutAssignment>()> peers) { m_migrationPeers = std::move(peers); }
    QList<ShortcutAssignment> migrationPeers() const { return m_migrationPeers ? m_migrationPeers() : QList<ShortcutAssignment>{}; }
    // The selected Rectangle rows' conflicts, and why the selection cannot be prepared (none when it can).
    QMap<QString, QString> rectangleConflicts() const;
    std::optional<QString> rectangleIssue() const;

    // The profiles of the shared file under review as their section names them, in the file's order;
    // none when the file carries no profiles.
    QList<SettingsSectionProfile> sharedProfiles() const;
    // The saved profile with the same identifier, for each profile of the shared file that has one
    // (also known as localProfileMatches).
    QHash<QUuid, SettingsSavedProfile> matchedLocalProfiles() const;
    // How many profiles this computer keeps after the import: the saved ones and every selected
    // imported one that does not replace its saved namesake.
    qsizetype profileCountAfterImport() const;
    // Why the profile choices do not make a library yet, as preparing would say it; none when they do
    // or when no profiles are chosen for import.
    std::optional<QString> profileImportIssue() const;
    // The devices of the last reading that can take `role` now, in reading order (also known as
    // profileDeviceOptions).
    QList<SettingsAudioDevice> profileDeviceCandidates(SettingsAudioRole role) const;
    // The profile choices; each does nothing while a job runs. A device identifier that no candidate
    // for the role has removes the choice; `leaveUnchanged` ignores the identifier.
    void setProfileSelected(const QUuid& profile, bool selected);
    void setProfileReplacing(const QUuid& profile, bool replacing);
    void setProfileDevice(const std::optional<QString>& uid, bool leaveUnchanged, SettingsAudioRole role,
                          const QUuid& profile);

    // The sections the open review offers, in the file's fixed order or the copy's own.
    QList<ConfigurationSection> availableSections() const;
    QList<ConfigurationSection> chosenSections() const;
    // The changes preparing would write for the chosen sections (also known as importPlan).
    std::expected<ConfigurationMutation::List, ConfigurationTransferError> pendingChanges() const;
    bool canPrepareImport() const;
    // What the page shows before preparing: the chosen part of a shared file as the file itself, or
    // the changes as one JSON object from key to new value (a removal as null), keys sorted (also known
    // as importPreviewText).
    std::expected<QString, ConfigurationTransferError> settingsPreviewText() const;

    // Each does nothing while a job runs; the openers and preparing also wait while an import stands.
    void refresh();
    // Also known as openShared.
    void openSharedImport(const QString& path);
    // Reads a Rectangle export and reviews its window shortcuts against the ones in force.
    void openRectangleExport(const QString& path);
    void reviewRecovery(const QUuid& id);
    // Also known as discardReview.
    void cancelReview();
    // Also known as prepareImport: the plan's keys must still hold the values they had at the review.
    void prepareForNextLaunch();
    // Also known as cancelPreparedImport.
    void cancelPrepared();
    // A recovery copy of all twelve sections as they are now.
    void createBackup();
    // The name the recovery copies' button knows it by; the store refuses it past its most copies.
    void createLocalBackup() { createBackup(); }
    void deleteRecovery(const QUuid& id);

    // The user's application for an imported application rule: kept only when it is an application
    // with the rule's own identifier, else the message says which one to choose.
    void chooseApplication(const QUrl& location, const SettingsSectionApplication& rule);
    // The user's folder for the imported saved folder `favorite` (its identifier), as a reference made on
    // the worker (also known as chooseFolder); a second choice replaces the first.
    void mapFolder(const QString& path, const QUuid& favorite);

    // Looks up what the file names on this computer again: missing applications, the application of
    // each imported rule where the same one is installed (a choice already made stays), this
    // computer's displays and windows; drops display and window choices that point at nothing present
    // (also known as refreshImportChoices).
    void matchApplications();
    // The same as a job that first reads this computer's audio devices again when the file carries
    // profiles ("Refresh Audio Devices", "Refresh Mapping Choices").
    void refreshImportChoices();
    // The last check before preparing: every mapped rule application is still that application at that
    // place, every workspace window's mapped window is still open as it was, on a connected display.
    std::expected<void, ConfigurationTransferError> validateMappings(const PortableConfiguration& record) const;


signals:
    // One per published field, each after that field changed.
    void hasPreparedRecordChanged();
    void pendingChanged();
    void recoveriesChanged();
    void statusChanged();
    void busyChanged();
    void messageChanged();
    void sharedChanged();
    void restoringChanged();
    void rectangleChanged();
    void selectedRectangleActionsChanged();
    void selectedSectionsChanged();
    void mappingsChanged();
    void missingAppsChanged();
    void currentDisplaysChanged();
    void currentWindowsChanged();
    void profileDevicesChanged();
    void localProfilesChanged();
    void profileDeviceIssueChanged();
    // Once after each operation or job result that changed any of the fields above, after their own
    // signals: the page redraws once for a change of many.
    void stateChanged();

private:
    enum class Field : quint32 {
        hasPreparedRecord = 1u << 0,
        pending = 1u << 1,
        recoveries = 1u << 2,
        status = 1u << 3,
        busy = 1u << 4,
        message = 1u << 5,
        shared = 1u << 6,
        restoring = 1u << 7,
        rectangle = 1u << 8,
        selectedRectangleActions = 1u << 9,
        selectedSections = 1u << 10,
        mappings = 1u << 11,
        missingApps = 1u << 12,
        currentDisplays = 1u << 13,
        currentWindows = 1u << 14,
        profileDevices = 1u << 15,
        localProfiles = 1u << 16,
        profileDeviceIssue = 1u << 17,
    };
    void touch(Field field) { m_touched |= quint32(field); }
    // Emits the signals of the fields touched since the last call, then `stateChanged`.
    void publish();
    void setMessage(std::optional<QString> message);
    void setSnapshot(const ConfigurationFileSnapshot& snapshot);
    void setRecoveries(const QList<ConfigurationRecoverySummary>& recoveries);
    void resetProfileReview();
    // The audio read of a refresh: a reading, or none when it failed.
    void takeAudioReading(std::optional<QList<SettingsAudioDevice>> reading);
    // What the profile choices are applied to: the saved profiles as read and the last device reading.
    SettingsImportContext importContext() const;

    // What a job hands back to the main thread: the change to publish, or the failure.
    using Outcome = std::expected<std::function<void(ConfigurationTransferController&)>, ConfigurationTransferError>;
    void startJob(std::function<Outcome(const ConfigurationFileWorker&)> body);
    void finishJob(const QUuid& token, Outcome outcome, const ConfigurationFileSnapshot& snapshot);
    void resetReview();
    std::expected<QString, ConfigurationTransferError> currentFingerprint(const QStringList& keys) const;

    // Whether the open window is the one chosen: same application, window, process, launch and title.
    static bool isSameWindow(const SettingsOpenWindow& open, const SettingsOpenWindow& chosen);

    platform::Defaults& m_defaults;
    Lookups m_lookups;
    QStringList m_missingApps;
    QList<SettingsDisplay> m_currentDisplays;
    QList<SettingsOpenWindow> m_currentWindows;
    std::shared_ptr<const ConfigurationFileWorker> m_worker;
    QThreadPool m_pool;
    ConfigurationFileSnapshot m_snapshot;
    bool m_busy = false;
    std::optional<QString> m_message;
    std::optional<PortableConfiguration> m_shared;
    std::optional<ConfigurationRecovery> m_restoring;
    std::optional<RectangleMigrationPlan> m_rectangle;
    std::function<QList<ShortcutAssignment>()> m_migrationPeers;
    ConfigurationMutation::List m_reviewBaseline;
    std::optional<QList<SettingsAudioDevice>> m_profileDevices;
    std::optional<QString> m_profileDeviceIssue;
    QList<SettingsSavedProfile> m_localProfiles;
    // The stored data of the profiles' keys when the shared file was opened, which the import merges into.
    QHash<QString, QByteArray> m_savedProfileData;
    quint32 m_touched = 0;
    QUuid m_generation = QUuid::createUuid();
};

} // namespace talvorn
