/*
 * Pairs each refusal kind with the sentence shown for it, and lets a start failure carry the
 * specific cause when one was given.
 */
#include "TALVORN/power/keepawake/AwakeTaskError.h"

namespace talvorn {

AwakeTaskError AwakeTaskError::make(Kind kind) {
    switch (kind) {
    case Kind::disabled:
        return {kind, QStringLiteral("Open TALVORN and enable Keep Awake before starting a task session.")};
    case Kind::invalid:
        return {kind, QStringLiteral("Enter a task name and a maximum duration from 1 to 10,080 minutes.")};
    case Kind::unavailable:
        return {kind, QStringLiteral("Keep Awake could not start. Review the session limit and safety status in "
                                     "TALVORN.")};
    case Kind::expired:
        return {kind, QStringLiteral("This task session has already ended, or its ID is invalid. No other session "
                                     "was changed.")};
    }
    // Reached only by a value outside the enum; the kind is kept with an empty message.
    return {kind, {}};
}

AwakeTaskError AwakeTaskError::unavailable(const std::optional<QString>& cause) {
    // A cause of only spaces counts as none, so the caller is not shown a blank message.
    if (!cause || cause->trimmed().isEmpty())
        return make(Kind::unavailable);
    return {Kind::unavailable, cause->trimmed()};
}

} // namespace talvorn
