/*
 * Words a skip as one sentence for the user: the kind picks the text, and the detail or cause
 * fills its gaps where it has them.
 */
#include "TALVORN/clipboard/controller/ClipboardSkip.h"

namespace talvorn {

QString ClipboardSkip::sentence() const {
    switch (kind) {
    case Kind::excluded:
        return QStringLiteral("Skipped a copy from %1, which history leaves out.").arg(detail);
    case Kind::unidentified:
        return QStringLiteral("Skipped a copy from an application that could not be told. While some applications "
                              "are left out of history, such copies are not kept.");
    case Kind::markedPrivate:
        return QStringLiteral("Skipped a copy marked private by the application that made it.");
    case Kind::remote:
        return QStringLiteral("Skipped a copy from another device.");
    case Kind::empty:
        return QStringLiteral("Skipped an empty copy.");
    case Kind::unsupported:
        return QStringLiteral("Skipped a copy history does not keep: %1.").arg(detail);
    case Kind::unanswered:
        return QStringLiteral("Skipped a copy: the application that made it did not answer in time.");
    case Kind::untraced:
        // One call fills both markers in a single pass, so a "%2" inside a program's name is left
        // as it is. Detail "xclip" gives "a copy from xclip that nothing ties"; an empty detail
        // still reads as a whole sentence.
        return QStringLiteral("Skipped a copy %1 that nothing ties to the program that ran it: while %2 is left out "
                              "of history, such copies are not kept.")
            .arg(detail.isEmpty() ? QStringLiteral("from a program that could not be told") : QStringLiteral("from ") + detail,
                 cause);
    case Kind::tooLarge:
        return QStringLiteral("Skipped a copy too large for history, which keeps %1.").arg(detail);
    }
    // Reached only by a value outside the enumeration; without a default label, compilers can warn
    // of a kind lacking its case.
    return {};
}

} // namespace talvorn
