/*
 * Maps session kinds to their titles and back. The reverse lookup walks the list of kinds and
 * compares titles, so both directions share one set of texts; a new kind must be added to the
 * switch and to the list, or it cannot be found by its text.
 */
#include "TALVORN/power/keepawake/KeepAwakeSessionKind.h"

namespace talvorn {

QString keepAwakeSessionKindText(KeepAwakeSessionKind kind) {
    switch (kind) {
    case KeepAwakeSessionKind::indefinitely: return QStringLiteral("Indefinitely");
    case KeepAwakeSessionKind::duration: return QStringLiteral("For a Duration");
    case KeepAwakeSessionKind::until: return QStringLiteral("Until a Time");
    case KeepAwakeSessionKind::application: return QStringLiteral("While an App Is Running");
    case KeepAwakeSessionKind::file: return QStringLiteral("While a File Is Changing");
    case KeepAwakeSessionKind::process: return QStringLiteral("While a Process Is Running");
    }
    // Reached for a value outside the enum, which gets an empty text.
    return {};
}

std::optional<KeepAwakeSessionKind> keepAwakeSessionKindFromText(const QString& text) {
    for (const KeepAwakeSessionKind kind : allKeepAwakeSessionKinds()) {
        // The comparison is exact, case included: "for a duration" finds nothing.
        if (keepAwakeSessionKindText(kind) == text)
            return kind;
    }
    return std::nullopt;
}

QList<KeepAwakeSessionKind> allKeepAwakeSessionKinds() {
    return {KeepAwakeSessionKind::indefinitely, KeepAwakeSessionKind::duration, KeepAwakeSessionKind::until,
            KeepAwakeSessionKind::application, KeepAwakeSessionKind::file, KeepAwakeSessionKind::process};
}

} // namespace talvorn
