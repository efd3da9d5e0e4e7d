#pragma once

#include "TALVORN/windows/workspaces/WindowWorkspace.h"
#include "TALVORN/windows/workspaces/WorkspaceCaptureChoice.h"

#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class Defaults;
class WindowSystem;
} // namespace talvorn::platform

namespace talvorn {

// The saved workspaces, kept as one record in the user defaults, and the workspaces to offer because
// exactly their displays are connected again.
//
// Loading is all or nothing: a record that cannot be read as a whole is left untouched, nothing is
// shown, and saving and removing are refused until the user starts a new list, which first keeps the
// unreadable bytes under a backup key (the newest five backups are kept). Main thread only.
class WindowWorkspaceStore final : public QObject {
    Q_OBJECT

public:
    static constexpr QLatin1StringView storageKey{"talvorn.windowWorkspaces.v1"};
    static constexpr QLatin1StringView recoveryInfix{".recovery."};
    static constexpr qsizetype mostWorkspaces = 32;
    static constexpr qsizetype byteLimit = 4'194'304;
    static constexpr qsizetype keptRecoveryBackups = 5;

    // The connected displays with their identities, asked after the displays changed.
    using DisplaySource = std::function<QList<WorkspaceDisplay>()>;

    // Reads the stored record at once. With a QGuiApplication, display changes are followed on their
    // own (settled for `debounceMilliseconds`); displaysChanged() reports one as well.
    WindowWorkspaceStore(std::shared_ptr<platform::Defaults> defaults, DisplaySource displays,
                         int debounceMilliseconds = 1000, QObject* parent = nullptr);
    ~WindowWorkspaceStore() override;

    const QList<WindowWorkspace>& workspaces() const { return m_workspaces; }
    const std::optional<QString>& message() const { return m_message; }
    const QSet<QUuid>& suggestedIDs() const { return m_suggestedIDs; }
    bool needsRecovery() const { return m_needsRecovery; }

    // Adds the workspace, or replaces the one with its identifier in place. False, with the reason in
    // message(), for an invalid workspace or one that cannot be written; false without a word while
    // the stored record awaits recovery.
    bool save(const WindowWorkspace& workspace);
    // Does nothing while the stored record awaits recovery.
    void remove(const QUuid& id);
    // While the stored record awaits recovery: keeps its bytes under a new backup key and starts an
    // empty list.
    void startNewList();
    // A restore of this workspace began; it is no longer offered.
    void removeSuggestion(const QUuid& id);
    // The connected displays changed; the offers are worked out again once they have settled.
    void displaysChanged();

    // The backup keys kept now, oldest first.
    QStringList recoveryBackupKeys() const;

    // Other applications' windows on screen now whose application is known, front to back.
    static QList<WorkspaceCandidate> captureCandidates(const platform::WindowSystem& windows, qint64 ownPid);
    // The connected displays, the primary first.
    static QList<WorkspaceDisplay> currentDisplayIdentities(const platform::WindowSystem& windows);
    // A new, unsaved workspace of the selected candidates that can be recorded, in candidate order,
    // named `name` trimmed, remembering every connected display. Fewer windows than selected means
    // some were gone or too small.
    static WindowWorkspace makeWorkspace(const QSet<quint32>& selected, const QString& name,
                                         const QList<WorkspaceDisplay>& displays,
                                         const QList<WorkspaceCandidate>& candidates);
    // The windows of `listed`, in that order, each refused exactly when makeWorkspace would leave it out
    // with these candidates and displays: no candidate (no desktop entry, so a restore could not open
    // it again), or too little of it on its display.
    static QList<WorkspaceCaptureChoice> captureChoices(const QList<WindowSnapshot>& listed,
                                                        const QList<WorkspaceCandidate>& candidates,
                                                        const QList<WorkspaceDisplay>& displays);
    // The candidate recorded within the visible frame of its display; none when no display is
    // connected or too little of the window lies inside that frame.
    static std::optional<WorkspaceWindow> makeWindow(const WorkspaceCandidate& candidate,
                                                     const QList<WorkspaceDisplay>& displays);

signals:
    void workspacesChanged();
    void messageChanged();
    void suggestedIDsChanged();
    void needsRecoveryChanged();

private:
    void load();
    bool write(const QList<WindowWorkspace>& workspaces);
    void keepRecoveryBackup(const QByteArray& data);
    void updateSuggestions();
    void setMessage(std::optional<QString> message);
    void setNeedsRecovery(bool needsRecovery);
    void setSuggestedIDs(QSet<QUuid> ids);
    QString orderKey() const;

    std::shared_ptr<platform::Defaults> m_defaults;
    DisplaySource m_displays;
    QTimer m_debounce;
    QList<WindowWorkspace> m_workspaces;
    std::optional<QString> m_message;
    QSet<QUuid> m_suggestedIDs;
    bool m_needsRecovery = false;
};

} // namespace talvorn
