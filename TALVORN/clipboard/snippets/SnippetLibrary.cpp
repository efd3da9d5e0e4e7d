#include "TALVORN/clipboard/snippets/SnippetLibrary.h"

#include "TALVORN/kit/TypedReplacement.h"
#include "TALVORN/shortcuts/TextLength.h"
#include "platform/defaults/Defaults.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QSet>

namespace talvorn {

namespace {

const QString libraryKey = QString::fromLatin1(SnippetLibrary::key);
const QString libraryRecoveryKey = QString::fromLatin1(SnippetLibrary::recoveryKey);
const QString expansionKey = QString::fromLatin1(SnippetExpansionPreferences::key);

} // namespace

SnippetLibrary::SnippetLibrary(platform::Defaults& defaults, SnippetExpander::Dependencies expansion, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_expander(new SnippetExpander(std::move(expansion), this)) {
    if (const auto stored = m_defaults.data(expansionKey))
        if (const auto decoded = SnippetExpansionPreferences::fromJson(*stored))
            m_expansion = *decoded;
    connect(m_expander, &SnippetExpander::statusChanged, this, [this](SnippetExpander::Status status) {
        if (status == m_expansionStatus)
            return;
        m_expansionStatus = status;
        emit expansionStatusChanged();
    });
    load();
}

SnippetLibrary::~SnippetLibrary() = default;

void SnippetLibrary::load() {
    const auto stored = m_defaults.value(libraryKey);
    const bool wasRecovering = m_needsRecovery;
    if (!stored) {
        setSnippets({});
        setNeedsRecovery(false);
    } else if (stored->typeId() != QMetaType::QByteArray) {
        setNeedsRecovery(true);
        setMessage(SnippetError::recoveryRequired().message);
    } else if (const auto archive = SnippetArchive::decode(stored->toByteArray()); !archive) {
        setNeedsRecovery(true);
        setMessage(SnippetError::recoveryRequired().message);
    } else {
        setSnippets(archive->snippets);
        setNeedsRecovery(false);
        setMessage(std::nullopt);
    }
    // A reload that ends or starts the recovery state changes whether typing shortcuts may run.
    if (wasRecovering != m_needsRecovery)
        updateExpansion();
    stateChanged();
}

void SnippetLibrary::setEnabled(bool enabled) {
    if (m_isEnabled != enabled) {
        m_isEnabled = enabled;
        emit isEnabledChanged();
    }
    if (!enabled && m_requestedSnippetID) {
        m_requestedSnippetID.reset();
        emit requestChanged();
    }
    updateExpansion();
}

ModuleRuntimeState SnippetLibrary::runtimeState() const {
    if (!m_isEnabled)
        return ModuleRuntimeState::disabled;
    return m_needsRecovery ? ModuleRuntimeState::failed : ModuleRuntimeState::ready;
}

std::expected<void, SnippetError> SnippetLibrary::ensureAvailable() const {
    if (!m_isEnabled)
        return std::unexpected(SnippetError::disabled());
    if (m_needsRecovery)
        return std::unexpected(SnippetError::recoveryRequired());
    return {};
}

std::expected<void, SnippetError> SnippetLibrary::save(const TextSnippet& snippet, const std::optional<TextSnippet>& original) {
    if (auto available = ensureAvailable(); !available)
        return available;
    if (!snippet.isValid())
        return std::unexpected(SnippetError::invalidArchive());
    QList<TextSnippet> next = m_snippets;
    if (!original) {
        for (const TextSnippet& stored : next)
            if (stored.id == snippet.id)
                return std::unexpected(SnippetError::changed());
        next.append(snippet);
    } else {
        qsizetype index = -1;
        for (qsizetype i = 0; i < next.size(); ++i)
            if (next.at(i).id == original->id) {
                index = i;
                break;
            }
        if (index < 0 || next.at(index) != *original || snippet.id != original->id)
            return std::unexpected(SnippetError::changed());
        next[index] = snippet;
    }
    return commit(next);
}

std::expected<void, SnippetError> SnippetLibrary::remove(const TextSnippet& snippet) {
    if (auto available = ensureAvailable(); !available)
        return available;
    if (!m_snippets.contains(snippet))
        return std::unexpected(SnippetError::changed());
    const auto current = exportData();
    if (!current)
        return std::unexpected(current.error());
    m_defaults.setValue(libraryRecoveryKey, *current);
    QList<TextSnippet> next;
    for (const TextSnippet& stored : m_snippets)
        if (stored.id != snippet.id)
            next.append(stored);
    return commit(next);
}

std::expected<void, SnippetError> SnippetLibrary::importArchive(const SnippetArchive& archive) {
    if (!m_isEnabled)
        return std::unexpected(SnippetError::disabled());
    if (auto valid = SnippetArchive::encoded(archive.version, archive.snippets); !valid)
        return std::unexpected(valid.error());
    QList<TextSnippet> next = m_needsRecovery ? QList<TextSnippet>() : m_snippets;
    // A file that is sound in itself, one of whose abbreviations a saved text already has (a backup of
    // this very library): nothing is imported, and the message names the clash rather than call the
    // file invalid.
    for (const TextSnippet& incoming : archive.snippets)
        for (const TextSnippet& kept : std::as_const(next))
            if (incoming.abbreviation && kept.abbreviation == incoming.abbreviation) {
                SnippetError clash = SnippetError::invalidArchive();
                clash.message = QStringLiteral("\u201C%1\u201D in this file uses the abbreviation %2, which the saved text "
                                               "\u201C%3\u201D already has. Nothing was imported; change one of the two "
                                               "abbreviations and import again.")
                                    .arg(incoming.title, *incoming.abbreviation, kept.title);
                return std::unexpected(clash);
            }
    for (TextSnippet copy : archive.snippets) {
        copy.id = QUuid::createUuid();
        next.append(copy);
    }
    if (auto valid = SnippetArchive::encoded(SnippetArchive::currentVersion, next); !valid)
        return std::unexpected(valid.error());
    if (const auto stored = m_defaults.value(libraryKey))
        m_defaults.setValue(libraryRecoveryKey, *stored);
    if (auto committed = commit(next); !committed)
        return committed;
    setNeedsRecovery(false);
    // The commit above told the expander while the library still counted as unreadable.
    updateExpansion();
    stateChanged();
    return {};
}

std::expected<QByteArray, SnippetError> SnippetLibrary::exportData() const {
    if (m_needsRecovery) {
        const auto raw = m_defaults.data(libraryKey);
        if (!raw)
            return std::unexpected(SnippetError::recoveryRequired());
        return *raw;
    }
    return SnippetArchive::encoded(SnippetArchive::currentVersion, m_snippets);
}

bool SnippetLibrary::hasRecoveryCopy() const {
    return recoveryCopy().has_value();
}

std::optional<QByteArray> SnippetLibrary::recoveryCopy() const {
    return m_defaults.data(libraryRecoveryKey);
}

std::expected<void, SnippetError> SnippetLibrary::copy(const QString& text, platform::Pasteboard& pasteboard) {
    if (!m_isEnabled)
        return std::unexpected(SnippetError::disabled());
    const qsizetype bytes = text.toUtf8().size();
    if (bytes == 0 || bytes > maximumCopyBytes)
        return std::unexpected(SnippetError::invalidTemplate());
    const QByteArray utf8 = text.toUtf8();
    // One write that replaces the contents whole: when the server refuses it, the clipboard keeps
    // what it held.
    const platform::Pasteboard::Item item{{{QStringLiteral("UTF8_STRING"), utf8},
                                           {QStringLiteral("text/plain;charset=utf-8"), utf8},
                                           {QStringLiteral("text/plain"), utf8}}};
    if (!pasteboard.write(item))
        return std::unexpected(SnippetError::copyFailed());
    return {};
}

void SnippetLibrary::requestSnippet(const QUuid& id) {
    if (!m_isEnabled)
        return;
    for (const TextSnippet& snippet : m_snippets) {
        if (snippet.id != id)
            continue;
        m_requestedSnippetID = id;
        m_requestGeneration = QUuid::createUuid();
        emit requestChanged();
        return;
    }
}

void SnippetLibrary::setExpansion(const SnippetExpansionPreferences& preferences) {
    if (preferences == m_expansion)
        return;
    m_expansion = preferences;
    m_defaults.setValue(expansionKey, preferences.toJson());
    emit expansionChanged();
    updateExpansion();
}

void SnippetLibrary::updateExpansion() {
    m_expander->update(m_snippets, m_expansion, m_isEnabled && !m_needsRecovery);
}

TextSnippet SnippetLibrary::duplicateOf(const TextSnippet& snippet, const QList<TextSnippet>& library) {
    TextSnippet copy = snippet;
    copy.id = QUuid::createUuid();
    const QString title = snippet.title + QStringLiteral(" Copy");
    // Cut to the first 80 user-perceived characters.
    QString cut;
    for (qsizetype end = 1; end <= title.size(); ++end) {
        if (userPerceivedLength(title.left(end)) > 80)
            break;
        cut = title.left(end);
    }
    copy.title = cut;
    if (!snippet.abbreviation)
        return copy;
    QSet<QString> used;
    for (const TextSnippet& stored : library)
        if (stored.abbreviation)
            used.insert(*stored.abbreviation);
    copy.abbreviation.reset();
    for (int number = 2; number < 1000; ++number) {
        const QString candidate = *snippet.abbreviation + QString::number(number);
        if (!isValidSnippetKeyword(candidate))
            break;
        if (!used.contains(candidate)) {
            copy.abbreviation = candidate;
            break;
        }
    }
    return copy;
}

std::expected<void, SnippetError> SnippetLibrary::commit(const QList<TextSnippet>& snippets) {
    const auto bytes = SnippetArchive::encoded(SnippetArchive::currentVersion, snippets);
    if (!bytes)
        return std::unexpected(bytes.error());
    const auto written = m_defaults.setValue(libraryKey, *bytes);
    // A store that keeps a refused change in effect writes it once it can: the texts are the user's
    // now, and the page says they are not on disk yet. One that dropped it leaves the library as it was.
    if (!written && m_defaults.data(libraryKey) != *bytes)
        return std::unexpected(SnippetError::notSaved(written.error().message));
    setSnippets(snippets);
    // The store's refusal is its own sentence about settings; the page says it of the saved texts,
    // with the cause alone.
    const std::optional<platform::PlatformError> cause = written ? std::nullopt : m_defaults.unsavedChanges();
    setMessage(written ? std::nullopt
                       : std::optional(SnippetError::unsavedMessage(cause ? cause->message : written.error().message)));
    m_messageSaysUnsaved = !written;
    updateExpansion();
    return {};
}

void SnippetLibrary::setSnippets(const QList<TextSnippet>& snippets) {
    if (snippets == m_snippets)
        return;
    m_snippets = snippets;
    emit snippetsChanged();
}

void SnippetLibrary::setNeedsRecovery(bool needsRecovery) {
    if (needsRecovery == m_needsRecovery)
        return;
    m_needsRecovery = needsRecovery;
    emit needsRecoveryChanged();
}

void SnippetLibrary::settingsSaveChanged() {
    if (m_messageSaysUnsaved && !m_defaults.unsavedChanges())
        setMessage(std::nullopt);
}

void SnippetLibrary::setMessage(const std::optional<QString>& message) {
    m_messageSaysUnsaved = false;
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

void SnippetLibrary::stateChanged() {
    if (m_onStateChanged)
        m_onStateChanged();
}

} // namespace talvorn
