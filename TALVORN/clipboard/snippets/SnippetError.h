#pragma once

#include <QString>

namespace talvorn {

// The one error of the saved-text features. Every value carries the sentence the user reads, word for
// word, wherever an operation fails.
struct SnippetError {
    enum class Kind {
        missingInput,
        invalidArchive,
        invalidTemplate,
        changed,
        disabled,
        copyFailed,
        recoveryRequired,
        // A file or stored value that is not a saved-text library document at all; the message is the
        // JSON reader's own account of what is wrong.
        unreadableDocument,
        // The settings store refused the library and kept nothing of it; detail is its sentence.
        notSaved,
    };

    Kind kind;
    // The input's name for missingInput, the reader's account for unreadableDocument, the store's
    // sentence for notSaved; empty otherwise.
    QString detail;
    QString message;

    static SnippetError missingInput(const QString& name);
    static SnippetError invalidArchive();
    static SnippetError invalidTemplate();
    static SnippetError changed();
    static SnippetError disabled();
    static SnippetError copyFailed();
    static SnippetError recoveryRequired();
    static SnippetError unreadableDocument(const QString& account);
    static SnippetError notSaved(const QString& reason);
    // What the page says while the store holds the library in memory only, for `reason`.
    static QString unsavedMessage(const QString& reason);

    bool operator==(const SnippetError& other) const { return kind == other.kind && detail == other.detail; }

private:
    static SnippetError make(Kind kind, const QString& detail = {});
};

} // namespace talvorn
