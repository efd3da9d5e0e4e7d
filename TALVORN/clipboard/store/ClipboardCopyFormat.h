#pragma once

#include <QString>

namespace talvorn {

// How several records go back on the clipboard: each in its own kind, or joined into one text.
enum class ClipboardCopyFormat { original, joined };

inline QString clipboardCopyFormatText(ClipboardCopyFormat format)
{
    return format == ClipboardCopyFormat::original ? QStringLiteral("Original Type") : QStringLiteral("Joined Text");
}

} // namespace talvorn
