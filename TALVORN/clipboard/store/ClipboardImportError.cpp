/*
 * Builds import failures whose message is a complete sentence, ready to show without looking at
 * kind. The first three factories put the given application name both in app and in the sentence.
 */
#include "TALVORN/clipboard/store/ClipboardImportError.h"

namespace talvorn {

ClipboardImportError ClipboardImportError::notFound(const QString& app)
{
    return {Kind::notFound, app, QStringLiteral("No %1 history was found on this computer.").arg(app)};
}

ClipboardImportError ClipboardImportError::unreadable(const QString& app)
{
    return {Kind::unreadable, app,
            QStringLiteral("TALVORN couldn't read %1's history. Check that it is a file your account can read, "
                           "then try again.")
                .arg(app)};
}

ClipboardImportError ClipboardImportError::unknownFormat(const QString& app)
{
    return {Kind::unknownFormat, app,
            QStringLiteral("This version of %1 stores its history in a way TALVORN doesn't understand yet. Nothing "
                           "was imported.")
                .arg(app)};
}

// Takes no name because the sentence itself speaks of Raycast's own export option.
ClipboardImportError ClipboardImportError::noClipboard()
{
    return {Kind::noClipboard, QStringLiteral("Raycast"),
            QStringLiteral("This export has no clipboard history. In Raycast, include Clipboard History when you export.")};
}

// app stays empty: the text arrives finished, so no name is inserted.
ClipboardImportError ClipboardImportError::passedOn(const QString& message)
{
    return {Kind::passedOn, QString(), message};
}

} // namespace talvorn
