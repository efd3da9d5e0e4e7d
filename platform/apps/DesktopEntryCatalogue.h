#pragma once

#include "platform/apps/DesktopEntry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn::platform {

// An immutable set of application entries (one per id, hidden ones already removed) with the lookups
// identification makes. Where several entries fit a question equally, the answer prefers one shown in
// menus (NoDisplay unset) and then the lowest id, so the same set always gives the same answer.
class DesktopEntryCatalogue final {
public:
    DesktopEntryCatalogue() = default;
    explicit DesktopEntryCatalogue(QList<DesktopEntry> entries);

    const QList<DesktopEntry>& entries() const { return m_entries; }
    const DesktopEntry* find(const QString& id) const;
    // The indexed spelling of an id that differs only in letter case.
    std::optional<QString> idIgnoringCase(const QString& id) const;
    // A WM_CLASS part: entries whose StartupWMClass is `value` (exactly, else ignoring case); then ids
    // equal to it ignoring case; then reverse-DNS ids whose last component is ("org.gnome.Nautilus"
    // for "nautilus").
    std::optional<QString> matchWindowClass(const QString& value) const;
    // A process's executable (absolute, links resolved, as /proc shows it) and command line. A program
    // that interpreters run is known by its script in the command line; any other by its executable:
    // the same path as an entry's program, else the same file name.
    std::optional<QString> matchProcess(const QString& executable, const QStringList& commandLine) const;

private:
    std::optional<QString> best(const QList<qsizetype>& candidates) const;
    std::optional<QString> bestForProgram(const QList<qsizetype>& candidates,
                                          const QString& programName) const;

    QList<DesktopEntry> m_entries; // sorted by id
    QHash<QString, qsizetype> m_byId;
    QHash<QString, QList<qsizetype>> m_byLowerId;
    QHash<QString, QList<qsizetype>> m_byLowerLastComponent;
    QHash<QString, QList<qsizetype>> m_byWindowClass;
    QHash<QString, QList<qsizetype>> m_byLowerWindowClass;
    QHash<QString, QList<qsizetype>> m_byProgramPath;
    QHash<QString, QList<qsizetype>> m_byProgramName;
    QHash<QString, QList<qsizetype>> m_byScript;
    QHash<QString, QList<qsizetype>> m_byScriptName;
};

} // namespace talvorn::platform
