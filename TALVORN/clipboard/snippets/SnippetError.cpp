#include "TALVORN/clipboard/snippets/SnippetError.h"

namespace talvorn {

SnippetError SnippetError::make(Kind kind, const QString& detail) {
    SnippetError error{kind, detail, {}};
    switch (kind) {
    case Kind::missingInput:
        error.message = QStringLiteral("Enter a value for ") + detail + QStringLiteral(".");
        break;
    case Kind::invalidArchive:
        error.message = QStringLiteral("Choose a valid snippet library (up to 200 snippets and 2 MB). Each "
                                       "snippet needs a title and text.");
        break;
    case Kind::invalidTemplate:
        error.message = QStringLiteral("Use {{date}}, {{time}}, {{year}}, or {{input:Name}}. Close each "
                                       "variable with }} and use at most 16 input names.");
        break;
    case Kind::changed:
        error.message = QStringLiteral(
            "This snippet changed in another window. Cancel and reopen it to edit the latest version.");
        break;
    case Kind::disabled:
        error.message = QStringLiteral("Enable Text Snippets to use this action.");
        break;
    case Kind::copyFailed:
        error.message = QStringLiteral("The text could not be copied. Try Copy Text again.");
        break;
    case Kind::recoveryRequired:
        error.message = QStringLiteral(
            "The saved library could not be read. Export the preserved data or restore a valid library.");
        break;
    case Kind::unreadableDocument:
        error.message = detail;
        break;
    case Kind::notSaved:
        error.message = detail + QStringLiteral(" The saved texts were left as they were; try again.");
        break;
    }
    return error;
}

SnippetError SnippetError::missingInput(const QString& name) { return make(Kind::missingInput, name); }
SnippetError SnippetError::invalidArchive() { return make(Kind::invalidArchive); }
SnippetError SnippetError::invalidTemplate() { return make(Kind::invalidTemplate); }
SnippetError SnippetError::changed() { return make(Kind::changed); }
SnippetError SnippetError::disabled() { return make(Kind::disabled); }
SnippetError SnippetError::copyFailed() { return make(Kind::copyFailed); }
SnippetError SnippetError::recoveryRequired() { return make(Kind::recoveryRequired); }
SnippetError SnippetError::unreadableDocument(const QString& account) {
    return make(Kind::unreadableDocument, account);
}
SnippetError SnippetError::notSaved(const QString& reason) { return make(Kind::notSaved, reason); }

QString SnippetError::unsavedMessage(const QString& reason) {
    return QStringLiteral("Your saved texts aren't saved to disk yet. %1 They stay here, and TALVORN saves them as "
                          "soon as it can.")
        .arg(reason);
}

} // namespace talvorn
