#pragma once

#include "TALVORN/clipboard/snippets/SnippetArchive.h"
#include "TALVORN/clipboard/snippets/SnippetError.h"
#include "TALVORN/clipboard/snippets/SnippetExpander.h"
#include "TALVORN/clipboard/snippets/SnippetExpansionPreferences.h"
#include "TALVORN/clipboard/snippets/TextSnippet.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QObject>
#include <QUuid>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
} // namespace platform

// The saved-text library and the Text Snippets module's controller: the list stored as one archive in
// the settings, protected against edits from two windows, a recovery copy before destructive changes,
// refusal to touch a stored library it cannot read, import, export, copying, requests to open a
// saved text, and the typing shortcuts. Main thread only.
class SnippetLibrary final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* key = "talvorn.snippets.v1";
    static constexpr const char* recoveryKey = "talvorn.snippets.v1.recovery";
    static constexpr qsizetype maximumCopyBytes = 262144;

    SnippetLibrary(platform::Defaults& defaults, SnippetExpander::Dependencies expansion, QObject* parent = nullptr);
    ~SnippetLibrary() override;

    const QList<TextSnippet>& snippets() const { return m_snippets; }
    bool needsRecovery() const { return m_needsRecovery; }
    const std::optional<QString>& message() const { return m_message; }
    bool isEnabled() const { return m_isEnabled; }
    const std::optional<QUuid>& requestedSnippetID() const { return m_requestedSnippetID; }
    const QUuid& requestGeneration() const { return m_requestGeneration; }
    const SnippetExpansionPreferences& expansion() const { return m_expansion; }
    SnippetExpander::Status expansionStatus() const { return m_expansionStatus; }
    SnippetExpander& expander() const { return *m_expander; }

    // Run after every load and every successful import (the model refreshes the module's state).
    void setOnStateChanged(std::function<void()> callback) { m_onStateChanged = std::move(callback); }

    // Reads the stored library again.
    void load();
    void setEnabled(bool enabled);
    // disabled while off, failed while the stored library needs recovery, else ready.
    ModuleRuntimeState runtimeState() const;

    // Adds (no original) or replaces the stored snippet that still equals `original`.
    std::expected<void, SnippetError> save(const TextSnippet& snippet, const std::optional<TextSnippet>& original);
    // Keeps the library as it was under the recovery key first.
    std::expected<void, SnippetError> remove(const TextSnippet& snippet);
    // Appends copies of the archive's snippets with new ids; replaces an unreadable library.
    std::expected<void, SnippetError> importArchive(const SnippetArchive& archive);
    // The bytes of an export: the library, or the preserved unreadable data while it needs recovery.
    std::expected<QByteArray, SnippetError> exportData() const;
    bool hasRecoveryCopy() const;
    std::optional<QByteArray> recoveryCopy() const;
    // Puts `text` on the clipboard as plain text; a refused write leaves the clipboard as it was.
    std::expected<void, SnippetError> copy(const QString& text, platform::Pasteboard& pasteboard);
    void requestSnippet(const QUuid& id);
    // New typing-shortcut settings from the text page: stored and applied when they differ.
    void setExpansion(const SnippetExpansionPreferences& preferences);
    void updateExpansion();
    // The settings store's unsaved changes may have changed: the line saying the texts are not on
    // disk yet goes once the store holds nothing unsaved.
    void settingsSaveChanged();

    // A copy of `snippet` with a new id, its title followed by " Copy" (cut to 80 characters), and an
    // abbreviation that no snippet of `library` uses: the original's with the lowest number from 2 on
    // that keeps it a valid keyword, or none.
    static TextSnippet duplicateOf(const TextSnippet& snippet, const QList<TextSnippet>& library);

signals:
    void snippetsChanged();
    void needsRecoveryChanged();
    void messageChanged();
    void isEnabledChanged();
    void requestChanged();
    void expansionChanged();
    void expansionStatusChanged();

private:
    std::expected<void, SnippetError> ensureAvailable() const;
    std::expected<void, SnippetError> commit(const QList<TextSnippet>& snippets);
    void setSnippets(const QList<TextSnippet>& snippets);
    void setNeedsRecovery(bool needsRecovery);
    void setMessage(const std::optional<QString>& message);
    void stateChanged();

    platform::Defaults& m_defaults;
    QList<TextSnippet> m_snippets;
    bool m_needsRecovery = false;
    std::optional<QString> m_message;
    // m_message is the line saying the texts are not on disk yet.
    bool m_messageSaysUnsaved = false;
    bool m_isEnabled = false;
    std::optional<QUuid> m_requestedSnippetID;
    QUuid m_requestGeneration = QUuid::createUuid();
    SnippetExpansionPreferences m_expansion;
    SnippetExpander::Status m_expansionStatus = SnippetExpander::Status::off;
    SnippetExpander* m_expander;
    std::function<void()> m_onStateChanged;
};

} // namespace talvorn
