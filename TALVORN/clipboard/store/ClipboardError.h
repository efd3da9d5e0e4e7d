#pragma once

#include <QString>

namespace talvorn {

// A failure of the clipboard history store; `message` is the sentence the user reads.
//
// The first thirteen kinds are the clipboard's own failures. The rest carry what the store passes on
// unchanged from elsewhere: a commit whose new file has no identity yet, a cancelled task, a JSON
// reader's complaint, or another service's own error (image tools, file references, the system).
struct ClipboardError {
    enum class Kind {
        library,
        full,
        item,
        changed,
        unavailable,
        permission,
        storage,
        copyFailed,
        textOnly,
        settings,
        shelfType,
        encryption,
        keychain,
        // The new file was committed but its status was not readable afterwards: reload first.
        identityUnavailable,
        cancelled,
        // Stored text that the JSON reader refused; the message says why.
        decoding,
        // Another service's failure, carried with its own message.
        passedOn,
    };

    Kind kind = Kind::storage;
    QString message;

    static ClipboardError of(Kind kind);
    static ClipboardError decoding(const QString& reason);
    static ClipboardError passedOn(const QString& message);

    friend bool operator==(const ClipboardError&, const ClipboardError&) = default;
};

} // namespace talvorn
