#include "TALVORN/shell/shortcutspage/ShortcutManagerModel.h"

#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/shortcutspage/CaptureShortcutRows.h"
#include "TALVORN/shell/shortcutspage/LauncherShortcutRows.h"
#include "TALVORN/shell/shortcutspage/RegionShortcutRows.h"
#include "TALVORN/shell/shortcutspage/TextServiceShortcutRows.h"
#include "TALVORN/shell/shortcutspage/WindowShortcutRows.h"
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"

#include <algorithm>

namespace talvorn {

ShortcutManagerModel::Sources ShortcutManagerModel::standardSources(AppModel& model) {
    Sources sources;
    sources.push_back(std::make_unique<WindowShortcutRows>(model));
    sources.push_back(std::make_unique<RegionShortcutRows>(model));
    sources.push_back(std::make_unique<CaptureShortcutRows>(model));
    sources.push_back(std::make_unique<TextServiceShortcutRows>(model));
    sources.push_back(std::make_unique<LauncherShortcutRows>(model));
    return sources;
}

ShortcutManagerModel::ShortcutManagerModel(AppModel& model, QObject* parent)
    : ShortcutManagerModel(model, standardSources(model), parent) {}

ShortcutManagerModel::ShortcutManagerModel(AppModel& model, Sources sources, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_sources(std::move(sources))
    , m_rows(new ShortcutEntryListModel(this)) {
    for (const std::unique_ptr<ShortcutRowSource>& source : m_sources)
        source->observe(this, [this] { rebuild(); });
    connect(&m_model, &AppModel::activeWindowShortcutRecordersChanged, this, &ShortcutManagerModel::rebuild);
    connect(&m_model, &AppModel::competingWindowUtilitiesChanged, this, &ShortcutManagerModel::rebuild);
    connect(&m_model, &AppModel::windowShortcutsChanged, this, &ShortcutManagerModel::rebuild);
    rebuild();
}

ShortcutManagerModel::~ShortcutManagerModel() = default;

void ShortcutManagerModel::setQuery(const QString& query) {
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    rebuild();
}

void ShortcutManagerModel::setFilter(ShortcutFilter filter) {
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit filterChanged();
    rebuild();
}

void ShortcutManagerModel::setErrorMessage(const std::optional<QString>& message) {
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void ShortcutManagerModel::dismissError() {
    setErrorMessage(std::nullopt);
}

void ShortcutManagerModel::requestRestoreWindowDefaults() {
    if (m_confirmRestore || !canRestoreWindowDefaults())
        return;
    m_confirmRestore = true;
    emit confirmRestoreChanged();
}

void ShortcutManagerModel::finishRestoreWindowDefaults(bool restore) {
    if (!m_confirmRestore)
        return;
    m_confirmRestore = false;
    emit confirmRestoreChanged();
    if (restore)
        m_model.resetWindowShortcuts();
}

bool ShortcutManagerModel::isVisible(const ShortcutCatalogEntry& entry,
                                     const QHash<ShortcutActionID, QSet<ShortcutActionID>>& conflicts) const {
    // Pausing the hot keys turns a refused registration into an inactive one; the row being
    // recorded must not leave the list (and end its own recording) because of that.
    if (m_recordingAction == entry.id)
        return true;
    if (!entry.matches(m_query))
        return false;
    switch (m_filter) {
    case ShortcutFilter::all:
        return true;
    case ShortcutFilter::assigned:
        return entry.shortcut.has_value();
    case ShortcutFilter::conflicts:
        return entry.registration == GlobalHotKeyRegistrationState::conflict || conflicts.contains(entry.id);
    }
    Q_UNREACHABLE();
    return true;
}

QList<ShortcutCatalogEntry> ShortcutManagerModel::visibleEntries() const {
    QList<ShortcutCatalogEntry> visible;
    for (const ShortcutCatalogEntry& entry : m_entries) {
        if (isVisible(entry, m_collisions))
            visible.append(entry);
    }
    return visible;
}

bool ShortcutManagerModel::hasVisibleEntries() const {
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [this](const ShortcutCatalogEntry& entry) { return isVisible(entry, m_collisions); });
}

std::optional<QString> ShortcutManagerModel::statusNote(const ShortcutCatalogEntry& entry) const {
    if (!entry.shortcut)
        return std::nullopt;
    if (!entry.moduleEnabled)
        return entry.id.groupTitle() + QStringLiteral(" is off");
    if (entry.recording)
        return QStringLiteral("Paused while you record keys");
    if (!entry.permissionGranted)
        return QStringLiteral("Needs an X11 session with a window manager");
    if (entry.registration == GlobalHotKeyRegistrationState::inactive)
        return QStringLiteral("Works when its feature is in use");
    return std::nullopt;
}

QStringList ShortcutManagerModel::collisionNames(const ShortcutCatalogEntry& entry) const {
    const auto found = m_collisions.constFind(entry.id);
    if (found == m_collisions.cend())
        return {};
    QStringList names;
    for (const ShortcutCatalogEntry& other : m_entries) {
        if (found->contains(other.id))
            names.append(other.title + QStringLiteral(" (") + other.id.groupTitle() + QLatin1Char(')'));
    }
    return names;
}

ShortcutRowSource* ShortcutManagerModel::sourceFor(const ShortcutActionID& action) const {
    for (const std::unique_ptr<ShortcutRowSource>& source : m_sources) {
        if (source->owns(action))
            return source.get();
    }
    return nullptr;
}

std::optional<KeyboardShortcut> ShortcutManagerModel::defaultShortcut(const ShortcutActionID& action) const {
    const ShortcutRowSource* source = sourceFor(action);
    return source ? source->defaultShortcut(action) : std::nullopt;
}

bool ShortcutManagerModel::isAtDefault(const ShortcutCatalogEntry& entry) const {
    return entry.shortcut == defaultShortcut(entry.id);
}

int ShortcutManagerModel::assignedCount() const {
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(),
                             [](const ShortcutCatalogEntry& entry) { return entry.shortcut.has_value(); }));
}

QString ShortcutManagerModel::summary() const {
    return QString::number(assignedCount()) + QStringLiteral(" of ") + QString::number(totalCount()) +
           QStringLiteral(
               " actions have a shortcut. Click one to record new keys; Esc cancels, Delete clears.");
}

bool ShortcutManagerModel::isRecording() const {
    return m_model.activeWindowShortcutRecorders() > 0;
}

bool ShortcutManagerModel::canRestoreWindowDefaults() const {
    return m_model.windowShortcuts() != defaultWindowShortcuts() && !isRecording();
}

std::optional<QString> ShortcutManagerModel::utilitiesNote() const {
    const QStringList& names = m_model.competingWindowUtilities();
    if (names.isEmpty())
        return std::nullopt;
    return names.join(QStringLiteral(", ")) +
           QStringLiteral(" is also running. If a shortcut won't work, that app may be using the same keys.");
}

void ShortcutManagerModel::apply(const std::optional<KeyboardShortcut>& shortcut,
                                 const ShortcutActionID& action) {
    if (const std::optional<QString> refusal = action.validationMessage(shortcut)) {
        setErrorMessage(refusal);
        return;
    }
    setErrorMessage(std::nullopt);
    ShortcutRowSource* source = sourceFor(action);
    if (!source)
        return;
    if (const std::expected<void, ShortcutPageError> applied = source->apply(action, shortcut); !applied)
        setErrorMessage(applied.error().message);
}

void ShortcutManagerModel::restoreDefault(const ShortcutActionID& action) {
    apply(defaultShortcut(action), action);
}

void ShortcutManagerModel::checkAgain() {
    // The permission may have come meanwhile; the keys are tried again either way.
    m_model.refreshWindowPermission();
    m_model.registerGlobalShortcuts();
}

void ShortcutManagerModel::showAll() {
    if (!m_query.isEmpty()) {
        m_query.clear();
        emit queryChanged();
    }
    if (m_filter != ShortcutFilter::all) {
        m_filter = ShortcutFilter::all;
        emit filterChanged();
    }
    rebuild();
}

void ShortcutManagerModel::setShortcutRecording(const ShortcutActionID& action, bool recording) {
    if (recording)
        m_recordingAction = action;
    else if (m_recordingAction == action)
        m_recordingAction.reset();
    m_model.setShortcutRecording(recording);
    // The count may not have moved (a stray end report), yet the pinned row did.
    rebuild();
}

QList<ShortcutPageRow> ShortcutManagerModel::makeRows() const {
    QList<ShortcutPageRow> rows;
    rows.reserve(m_entries.size());
    const QStringList& groups = ShortcutActionID::groupOrder();
    for (const QString& group : groups) {
        bool firstListed = true;
        for (const ShortcutCatalogEntry& entry : m_entries) {
            if (entry.id.groupTitle() != group)
                continue;
            ShortcutPageRow row{.entry = entry, .groupTitle = group};
            row.isVisible = isVisible(entry, m_collisions);
            row.showsDivider = row.isVisible && !firstListed;
            firstListed = firstListed && !row.isVisible;
            row.statusNote = statusNote(entry);
            if (const QStringList names = collisionNames(entry); !names.isEmpty()) {
                row.messageKind = ShortcutPageRow::MessageKind::collision;
                row.message = collisionPrefix + names.join(QStringLiteral(", ")) + QLatin1Char('.');
            } else if (entry.registration == GlobalHotKeyRegistrationState::conflict) {
                row.messageKind = ShortcutPageRow::MessageKind::conflict;
                row.message = conflictMessage;
            }
            if (entry.id.includesReverse() && entry.shortcut)
                row.shiftHint = shiftHint;
            const std::optional<KeyboardShortcut> fallback = defaultShortcut(entry.id);
            row.isAtDefault = entry.shortcut == fallback;
            row.resetHelp = QStringLiteral("Back to ") +
                            (fallback ? fallback->displayText() : QStringLiteral("no shortcut"));
            row.resetAccessibleName = QStringLiteral("Restore Default for ") + entry.title;
            rows.append(row);
        }
    }
    return rows;
}

void ShortcutManagerModel::rebuild() {
    const bool recording = isRecording();
    m_entries.clear();
    for (const std::unique_ptr<ShortcutRowSource>& source : m_sources) {
        for (ShortcutCatalogEntry entry : source->entries()) {
            entry.recording = recording;
            m_entries.append(entry);
        }
    }
    m_collisions = ShortcutCatalogEntry::conflicts(m_entries);
    m_rows->setRows(makeRows());

    const auto publish = [this](auto& stored, const auto& value, void (ShortcutManagerModel::*signal)()) {
        if (stored == value)
            return;
        stored = value;
        emit(this->*signal)();
    };
    publish(m_summary, summary(), &ShortcutManagerModel::summaryChanged);
    publish(m_recording, recording, &ShortcutManagerModel::isRecordingChanged);
    publish(m_canRestoreWindowDefaults, canRestoreWindowDefaults(),
            &ShortcutManagerModel::canRestoreWindowDefaultsChanged);
    publish(m_utilitiesNote, utilitiesNote(), &ShortcutManagerModel::utilitiesNoteChanged);
    publish(m_hasVisibleEntries, hasVisibleEntries(), &ShortcutManagerModel::hasVisibleEntriesChanged);
}

} // namespace talvorn
