/*
 * Turns a failure kind into an error value with a ready sentence to show, so that code meeting a
 * failure names just the kind; a failure the system explains itself brings its own sentence
 * instead.
 */
#include "TALVORN/output/PrivateStoreError.h"

namespace talvorn {

PrivateStoreError PrivateStoreError::of(Kind kind)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a kind is added. `passedOn` has no fixed sentence: asked for by kind alone, it leaves
    // the switch and gets the general one below.
    switch (kind) {
    case Kind::storage:
        return {kind, QStringLiteral("The private file could not be safely read or saved. Existing saved data "
                                     "was kept.")};
    case Kind::unreadable:
        return {kind, QStringLiteral("The private file is unreadable or larger than expected. It was kept as "
                                     "it is.")};
    case Kind::changed:
        return {kind, QStringLiteral("The private file changed while it was in use. Read it again and try "
                                     "again.")};
    case Kind::full:
        return {kind, QStringLiteral("The data is too large to be saved. Existing saved data was kept.")};
    case Kind::identityUnavailable:
        return {kind, QStringLiteral("The private file was saved, but its identity could not be read "
                                     "afterwards. Read it again before the next change.")};
    case Kind::cancelled:
        return {kind, QStringLiteral("The operation was cancelled.")};
    case Kind::passedOn:
        break;
    }
    return {Kind::passedOn, QStringLiteral("The private file could not be safely read or saved.")};
}

PrivateStoreError PrivateStoreError::passedOn(const QString& message)
{
    return {Kind::passedOn, message};
}

} // namespace talvorn
