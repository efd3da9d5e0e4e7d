#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// The clipboard applications whose history can be taken over, in the order they are offered.
enum class ClipboardImportSource { maccy, alfred, clipy, raycast };

class ClipboardImportSources final {
public:
    // Maccy's own identifier, which names its sandbox container.
    static inline const QString maccyBundleID = QStringLiteral("org.p0deje.Maccy");

    static const QList<ClipboardImportSource>& all();
    // "maccy", "alfred", "clipy", "raycast".
    static QString rawValue(ClipboardImportSource source);
    // Exact, case-sensitive.
    static std::optional<ClipboardImportSource> fromRawValue(const QString& raw);
    // "Maccy", "Alfred", "Clipy", "Raycast"; never translated.
    static QString displayName(ClipboardImportSource source);

    // Where each keeps its history under `home`, in the order tried; none for Raycast, whose export
    // the user chooses.
    static QList<QString> locations(ClipboardImportSource source, const QString& home);
    // The first location where anything exists (a plain existence test; nothing is opened).
    static std::optional<QString> firstExistingLocation(ClipboardImportSource source, const QString& home);
};

} // namespace talvorn
