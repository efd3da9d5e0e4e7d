/*
 * Builds the clipboard's errors, each a kind paired with the message that goes with it. Most kinds
 * have one fixed message, chosen in a single switch; decoding and passed-on errors take their text
 * from the caller through their own factories, and the switch gives those two a general text when
 * only the kind is known.
 */
#include "TALVORN/clipboard/store/ClipboardError.h"

namespace talvorn {

ClipboardError ClipboardError::of(Kind kind)
{
    switch (kind) {
    case Kind::library:
        return {kind, QStringLiteral("Saved clipboard data is unreadable. Preserve a recovery copy before "
                                     "resetting it. History capture stays paused.")};
    case Kind::full:
        return {kind, QStringLiteral("Clipboard storage is full. Remove items or use smaller images. "
                                     "Favorites are never removed by history cleanup.")};
    case Kind::item:
        // The limits named in these messages are plain literals, not taken from the constants that
        // enforce them, so a changed limit needs its wording changed here too.
        return {kind, QStringLiteral("This clipboard item is unsupported or exceeds the limits. Use plain "
                                     "text up to 64 KiB, a web link, a static image, or up to 20 local "
                                     "file references.")};
    case Kind::changed:
        return {kind, QStringLiteral("The clipboard, selection, or privacy settings changed. Review the "
                                     "current selection and try again.")};
    case Kind::unavailable:
        return {kind, QStringLiteral("This clipboard content could not be read. History is paused; start it again "
                                     "once the application that copied it answers.")};
    case Kind::permission:
        return {kind, QStringLiteral("The clipboard can't be read in this session. Start TALVORN in a desktop "
                                     "session with a display before starting history.")};
    case Kind::storage:
        return {kind, QStringLiteral("The private clipboard file could not be safely read or saved. "
                                     "Existing saved data was kept.")};
    case Kind::copyFailed:
        return {kind, QStringLiteral("The selected content could not be copied. The clipboard may have "
                                     "changed; try again.")};
    case Kind::textOnly:
        // Separators count towards the limit: two texts of 32 KiB each already fill 64 KiB, so a
        // separator between them goes over.
        return {kind, QStringLiteral("Joined copying supports text and web links only, up to 64 KiB "
                                     "including separators.")};
    case Kind::settings:
        return {kind, QStringLiteral("Clipboard preferences are unreadable. Reset these preferences "
                                     "explicitly before starting history. Saved favorites are separate.")};
    case Kind::shelfType:
        return {kind, QStringLiteral("Shelf accepts text, web links, and file references. Image data must "
                                     "first be saved as a file; this transfer does not create files.")};
    case Kind::encryption:
        // This message covers both reading and saving the key and suggests a shorter history,
        // whereas the keychain one below asks the user to unlock the keyring and try again.
        return {kind, QStringLiteral("The key that encrypts long clipboard history couldn't be read from or "
                                     "saved to your keyring. Nothing was saved; keep history for a week or "
                                     "less, or check the desktop's keyring.")};
    case Kind::keychain:
        return {kind, QStringLiteral("Your keyring didn't hand over the key for your encrypted clipboard "
                                     "history. It may be locked, or access was refused. Nothing was "
                                     "changed; unlock it, then choose Try Again.")};
    case Kind::identityUnavailable:
        // Unlike the storage message, which says the existing data was kept, this one tells the
        // user that the new file is already in place, so the two are not interchangeable.
        return {kind, QStringLiteral("The new clipboard file was committed, but its identity could not be "
                                     "confirmed. Reload saved data before making another change.")};
    case Kind::cancelled:
        return {kind, QStringLiteral("The clipboard operation was cancelled.")};
    case Kind::decoding:
        return decoding(QStringLiteral("The data is not in the expected format."));
    case Kind::passedOn:
        return passedOn(QStringLiteral("The operation failed."));
    }
    // Reached only by a value that matches no case above. The result carries the storage kind, not
    // the value passed in, so kind and message agree; the inner call ends at once because storage
    // has its own case.
    return {Kind::storage, of(Kind::storage).message};
}

// The reason becomes the whole message, with nothing added, so it has to read as a full sentence
// by itself.
ClipboardError ClipboardError::decoding(const QString& reason)
{
    return {Kind::decoding, reason};
}

ClipboardError ClipboardError::passedOn(const QString& message)
{
    return {Kind::passedOn, message};
}

} // namespace talvorn
