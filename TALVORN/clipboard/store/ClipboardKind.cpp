/*
 * Translates clipboard kinds to text and back through one switch: the reverse lookup runs it for
 * each kind in the list, so a kind missing from that list could be written but not read back.
 */
#include "TALVORN/clipboard/store/ClipboardKind.h"

namespace talvorn {

const QList<ClipboardKind>& ClipboardKinds::all()
{
    static const QList<ClipboardKind> kinds{ClipboardKind::text, ClipboardKind::link, ClipboardKind::image,
                                            ClipboardKind::files};
    return kinds;
}

QString ClipboardKinds::text(ClipboardKind kind)
{
    switch (kind) {
    case ClipboardKind::text:
        return QStringLiteral("Text");
    case ClipboardKind::link:
        return QStringLiteral("Web Link");
    case ClipboardKind::image:
        return QStringLiteral("Image");
    case ClipboardKind::files:
        return QStringLiteral("File References");
    }
    return {};
}

// The comparison is exact, so "web link" in lower case gives nullopt.
std::optional<ClipboardKind> ClipboardKinds::fromText(const QString& text)
{
    for (const ClipboardKind kind : all())
        if (ClipboardKinds::text(kind) == text)
            return kind;
    return std::nullopt;
}

} // namespace talvorn
