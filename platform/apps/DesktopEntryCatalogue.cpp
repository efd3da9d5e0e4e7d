/*
 * Sorts the entries by id once, in the constructor, and fills hash tables that lead from ids,
 * window classes, scripts, program paths and program names to positions in that list. The lookups
 * only read: each goes through its tables from the most exact key to the loosest and passes the
 * candidate positions to best() or bestForProgram(), which turn them into one id or none. The
 * positions hold because nothing here changes m_entries after construction.
 */
#include "platform/apps/DesktopEntryCatalogue.h"

#include <QFileInfo>
#include <algorithm>

namespace talvorn::platform {

namespace {

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

DesktopEntryCatalogue::DesktopEntryCatalogue(QList<DesktopEntry> entries)
    : m_entries(std::move(entries)) {
    // Sorting has to come before the loop, since the tables store positions. Positions are
    // appended in ascending order, which gives every candidate list the id order best() relies on.
    std::sort(m_entries.begin(), m_entries.end(),
              [](const DesktopEntry& a, const DesktopEntry& b) { return a.id < b.id; });
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const DesktopEntry& entry = m_entries[i];
        m_byId.insert(entry.id, i);
        const QString lowerId = entry.id.toLower();
        m_byLowerId[lowerId].append(i);
        // "org.gnome.Nautilus" is filed under "nautilus". An id without a dot, or ending in one,
        // gets no key here, so the empty string never becomes a component.
        if (const qsizetype dot = lowerId.lastIndexOf(QLatin1Char('.')); dot >= 0 && dot + 1 < lowerId.size())
            m_byLowerLastComponent[lowerId.mid(dot + 1)].append(i);
        if (!entry.startupWMClass.isEmpty()) {
            m_byWindowClass[entry.startupWMClass].append(i);
            m_byLowerWindowClass[entry.startupWMClass.toLower()].append(i);
        }
        if (!entry.script.isEmpty()) {
            m_byScript[entry.script].append(i);
            m_byScriptName[fileName(entry.script)].append(i);
            // The interpreter itself says nothing about which application runs in it.
            continue;
        }
        QStringList names;
        if (!entry.program.isEmpty())
            names << fileName(entry.program);
        for (const QString& path : entry.programPaths) {
            // An entry listed twice under one path would count as two candidates in
            // bestForProgram() and lose its claim to be the only one.
            if (!m_byProgramPath[path].contains(i))
                m_byProgramPath[path].append(i);
            names << fileName(path);
        }
        // A program and its resolved path often share a file name; without this the entry would
        // compete with itself in bestForProgram().
        names.removeDuplicates();
        for (const QString& name : names) {
            if (!DesktopEntry::isInterpreter(name))
                m_byProgramName[name].append(i);
        }
    }
}

// The pointer leads into m_entries, so it is good only as long as this catalogue lives.
const DesktopEntry* DesktopEntryCatalogue::find(const QString& id) const {
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? nullptr : &m_entries[*it];
}

std::optional<QString> DesktopEntryCatalogue::idIgnoringCase(const QString& id) const {
    // The exact spelling goes first: with both "Foo" and "foo" present, best() alone could answer
    // "Foo" to a question for "foo".
    if (find(id))
        return id;
    return best(m_byLowerId.value(id.toLower()));
}

std::optional<QString> DesktopEntryCatalogue::matchWindowClass(const QString& value) const {
    if (value.isEmpty())
        return std::nullopt;
    const QString lower = value.toLower();
    // A missing key yields an empty list, for which best() gives nothing, so the next, looser
    // table is tried.
    for (const QList<qsizetype>& candidates :
         {m_byWindowClass.value(value), m_byLowerWindowClass.value(lower), m_byLowerId.value(lower),
          m_byLowerLastComponent.value(lower)}) {
        if (auto id = best(candidates))
            return id;
    }
    return std::nullopt;
}

std::optional<QString> DesktopEntryCatalogue::matchProcess(const QString& executable,
                                                           const QStringList& commandLine) const {
    const QString executableName = fileName(executable);
    // Either name is enough to take the script branch. An interpreter without a script argument
    // matches no entry.
    if (DesktopEntry::isInterpreter(executableName) ||
        (commandLine.size() > 0 && DesktopEntry::isInterpreter(fileName(commandLine[0])))) {
        const QString script = DesktopEntry::scriptArgument(commandLine);
        if (script.isEmpty())
            return std::nullopt;
        // A script started by its own name ("#!/usr/bin/python3" in /usr/bin/tool) is an ordinary
        // entry's program; one named after its interpreter in Exec is an entry's script.
        if (auto id = best(m_byProgramPath.value(script)))
            return id;
        if (auto id = best(m_byScript.value(script)))
            return id;
        // Unrelated scripts can share a bare file name, so from here on bestForProgram() may
        // decline to choose.
        if (auto id = bestForProgram(m_byScriptName.value(fileName(script)), fileName(script)))
            return id;
        return bestForProgram(m_byProgramName.value(fileName(script)), fileName(script));
    }
    if (executable.isEmpty())
        return std::nullopt;
    if (auto id = bestForProgram(m_byProgramPath.value(executable), executableName))
        return id;
    return bestForProgram(m_byProgramName.value(executableName), executableName);
}

std::optional<QString> DesktopEntryCatalogue::best(const QList<qsizetype>& candidates) const {
    if (candidates.isEmpty())
        return std::nullopt;
    // Candidates are in id order, so the first shown one is the lowest shown id.
    for (const qsizetype index : candidates) {
        if (!m_entries[index].noDisplay)
            return m_entries[index].id;
    }
    // With no candidate shown in menus, the lowest hidden id answers.
    return m_entries[candidates.front()].id;
}

std::optional<QString> DesktopEntryCatalogue::bestForProgram(const QList<qsizetype>& candidates,
                                                             const QString& programName) const {
    // Several entries start one program (an office suite's writer, calc and start centre): the one
    // named after the program speaks for it; otherwise only an entry that is alone in menus does, as
    // picking one of several would name the wrong application.
    const QString lowerName = programName.toLower();
    for (const qsizetype index : candidates) {
        const QString lowerId = m_entries[index].id.toLower();
        if (lowerId == lowerName || lowerId.section(QLatin1Char('.'), -1) == lowerName)
            return m_entries[index].id;
    }
    QList<qsizetype> shown;
    for (const qsizetype index : candidates) {
        if (!m_entries[index].noDisplay)
            shown.append(index);
    }
    // One shown entry beside two hidden ones is chosen; two shown ones give no answer.
    if (shown.size() == 1)
        return m_entries[shown.front()].id;
    if (shown.isEmpty() && candidates.size() == 1)
        return m_entries[candidates.front()].id;
    return std::nullopt;
}

} // namespace talvorn::platform
