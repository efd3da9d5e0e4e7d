/*
 * Names each supported application and finds where it keeps its history on disk. displayName is
 * the root of the naming: rawValue lowercases it and fromRawValue searches all() for a match, so
 * changing a display name changes the raw value too. firstExistingLocation walks the paths from
 * locations and takes the first that exists.
 */
#include "TALVORN/clipboard/store/ClipboardImportSource.h"

#include <QFileInfo>

namespace talvorn {

const QList<ClipboardImportSource>& ClipboardImportSources::all()
{
    static const QList<ClipboardImportSource> sources{ClipboardImportSource::maccy, ClipboardImportSource::alfred,
                                                      ClipboardImportSource::clipy, ClipboardImportSource::raycast};
    return sources;
}

QString ClipboardImportSources::rawValue(ClipboardImportSource source)
{
    return displayName(source).toLower();
}

std::optional<ClipboardImportSource> ClipboardImportSources::fromRawValue(const QString& raw)
{
    // The search covers only what all() lists, so a source added to the enum but not to that list
    // can't be read back.
    for (const ClipboardImportSource source : all())
        if (rawValue(source) == raw)
            return source;
    return std::nullopt;
}

QString ClipboardImportSources::displayName(ClipboardImportSource source)
{
    switch (source) {
    case ClipboardImportSource::maccy:
        return QStringLiteral("Maccy");
    case ClipboardImportSource::alfred:
        return QStringLiteral("Alfred");
    case ClipboardImportSource::clipy:
        return QStringLiteral("Clipy");
    case ClipboardImportSource::raycast:
        return QStringLiteral("Raycast");
    }
    return {};
}

QList<QString> ClipboardImportSources::locations(ClipboardImportSource source, const QString& home)
{
    const QString base = home + QLatin1Char('/');
    switch (source) {
    case ClipboardImportSource::maccy:
        // The sandbox container comes before the plain folder, so when both databases exist the
        // container's is used.
        return {base + QStringLiteral("Library/Containers/") + maccyBundleID
                    + QStringLiteral("/Data/Library/Application Support/Maccy/Storage.sqlite"),
                base + QStringLiteral("Library/Application Support/Maccy/Storage.sqlite")};
    case ClipboardImportSource::alfred:
        return {base + QStringLiteral("Library/Application Support/Alfred/Databases/clipboard.alfdb")};
    case ClipboardImportSource::clipy:
        return {base + QStringLiteral("Library/Application Support/com.clipy-app.Clipy/sqlite.db")};
    case ClipboardImportSource::raycast:
        // An empty list makes firstExistingLocation return nothing, whatever home holds.
        return {};
    }
    return {};
}

std::optional<QString> ClipboardImportSources::firstExistingLocation(ClipboardImportSource source, const QString& home)
{
    for (const QString& location : locations(source, home))
        if (QFileInfo::exists(location))
            return location;
    return std::nullopt;
}

} // namespace talvorn
