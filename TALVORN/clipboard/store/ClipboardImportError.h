#pragma once

#include <QString>

namespace talvorn {

// A failure of an import; `message` is the sentence shown, `app` the application it names.
struct ClipboardImportError {
    enum class Kind {
        notFound,
        unreadable,
        unknownFormat,
        noClipboard,
        // The Raycast export reader's own failure, carried with its own message.
        passedOn,
    };

    Kind kind = Kind::unreadable;
    QString app;
    QString message;

    static ClipboardImportError notFound(const QString& app);
    static ClipboardImportError unreadable(const QString& app);
    static ClipboardImportError unknownFormat(const QString& app);
    static ClipboardImportError noClipboard();
    static ClipboardImportError passedOn(const QString& message);

    friend bool operator==(const ClipboardImportError&, const ClipboardImportError&) = default;
};

} // namespace talvorn
