#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// The kinds of clipboard content. The text value is at once the display name and the stored form.
enum class ClipboardKind { text, link, image, files };

class ClipboardKinds final {
public:
    static const QList<ClipboardKind>& all();
    // "Text", "Web Link", "Image", "File References".
    static QString text(ClipboardKind kind);
    static std::optional<ClipboardKind> fromText(const QString& text);
};

} // namespace talvorn
