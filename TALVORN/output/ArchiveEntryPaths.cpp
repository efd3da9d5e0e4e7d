/*
 * Decides which relative paths an archive may hold and which names new output may take. The
 * single-name checks, the folded key and the list check all go through one splitter, which returns
 * a path's components or refuses the whole path; it repairs nothing beyond dropping one trailing
 * slash when asked. The list check builds folded keys for each entry and its leading folders, and
 * uses them to find entries that would land on the same item. The functions work on text alone and
 * keep no state between calls.
 */
#include "TALVORN/output/ArchiveEntryPaths.h"

#include "shared/ControlCharacters.h"

#include <QHash>
#include <QSet>

namespace talvorn {

namespace {

using Limits = ArchiveEntryPathLimits;

bool unsafeComponent(const QString& component)
{
    // An empty component comes from a doubled slash, as in "a//b". Names starting with "._" and
    // "__MACOSX" hold macOS metadata, and Windows drops a trailing period or space, so "a." and
    // "a" would merge there. The length counts UTF-8 bytes, not characters: 127 two-byte letters
    // (254 bytes) fit, 128 do not.
    return component.isEmpty() || component == QLatin1String(".") || component == QLatin1String("..")
        || component.startsWith(QLatin1String("._")) || component == QLatin1String("__MACOSX")
        || component.toUtf8().size() > Limits::componentBytes || component.endsWith(QLatin1Char('.'))
        || component.endsWith(QLatin1Char(' '));
}

// Composing comes last, so "É" typed as one character and as "E" with a combining accent both end
// as the same "é".
QString foldedComponent(const QString& component)
{
    // Case only: accents and widths stay distinct, as the case-insensitive comparison of a POSIX
    // English locale keeps them.
    return component.toCaseFolded().normalized(QString::NormalizationForm_C);
}

} // namespace

std::expected<QStringList, ArchiveError> sanitizedArchiveEntryPath(const QString& path, bool allowsTrailingSlash)
{
    const auto refuse = [&path] { return std::unexpected(ArchiveError::unsafePath(path)); };
    // Backslash and colon are ordinary characters on Linux, but Windows reads them as a separator
    // and a drive or stream mark. The byte limit includes a trailing slash, since that is dropped
    // only later.
    if (path.isEmpty() || path.toUtf8().size() > Limits::pathBytes || path.startsWith(QLatin1Char('/'))
        || path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char(':')) || containsControlCharacters(path))
        return refuse();
    QString rest = path;
    // Only one slash goes: "a/b//" becomes "a/b/", whose empty last component is refused below.
    if (allowsTrailingSlash && rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    const QStringList components = rest.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (components.size() > Limits::components)
        return refuse();
    for (const QString& component : components) {
        if (unsafeComponent(component))
            return refuse();
    }
    return components;
}

bool isSafeArchiveComponent(const QString& name)
{
    // "a/b" passes the path rules but gives two components, so the count is needed as well.
    const auto components = sanitizedArchiveEntryPath(name, false);
    return components && components->size() == 1;
}

std::expected<QString, ArchiveError> foldedArchiveEntryKey(const QString& path, bool allowsTrailingSlash)
{
    const auto components = sanitizedArchiveEntryPath(path, allowsTrailingSlash);
    if (!components)
        return std::unexpected(components.error());
    QStringList folded;
    folded.reserve(components->size());
    for (const QString& component : *components)
        folded.append(foldedComponent(component));
    return folded.join(QLatin1Char('/'));
}

std::optional<QString> newOutputFolderNameIssue(const QString& name)
{
    const auto components = sanitizedArchiveEntryPath(name, false);
    if (components && components->size() == 1)
        return std::nullopt;
    return QStringLiteral("Use one new folder name without slashes, reserved names, or a trailing space or period.");
}

QString pathInFolder(const QString& folder, const QString& name)
{
    // The root already ends in a slash, so "/" and "a" give "/a", not "//a".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool utf8BytesEqual(const QString& a, const QString& b)
{
    return a.toUtf8() == b.toUtf8();
}

std::expected<void, ArchiveError> uniqueArchiveEntryPaths(const QList<ArchiveEntryPathItem>& entries,
                                                          const ArchiveCancellation& cancellation)
{
    if (entries.size() > Limits::entries)
        return std::unexpected(ArchiveError::limit());
    // `spellings` maps the folded key of each entry and each leading folder to the spelling first
    // seen. `kinds` holds the keys of listed entries only, with true for a folder. `parents` holds
    // the keys of folders that entries lie in, listed or not.
    QHash<QString, QString> spellings;
    QHash<QString, bool> kinds;
    QSet<QString> parents;
    for (const ArchiveEntryPathItem& entry : entries) {
        if (isCancelled(cancellation))
            return std::unexpected(ArchiveError::cancelled());
        const auto components = sanitizedArchiveEntryPath(entry.path, entry.directory);
        if (!components)
            return std::unexpected(ArchiveError::unsafePath(entry.path));
        const qsizetype count = components->size();
        QString prefix;
        QString key;
        for (qsizetype k = 0; k < count; ++k) {
            // For "Docs/A.txt" the first round gives prefix "Docs" and key "docs", the second
            // "Docs/A.txt" and "docs/a.txt".
            prefix = k == 0 ? components->at(0) : prefix + QLatin1Char('/') + components->at(k);
            key = k == 0 ? foldedComponent(components->at(0))
                         : key + QLatin1Char('/') + foldedComponent(components->at(k));
            const auto spelled = spellings.constFind(key);
            // Leading folders are compared too: "Docs/a" followed by "docs/b" collides at the
            // first component, although the full paths differ beyond case.
            if (spelled != spellings.constEnd() && !utf8BytesEqual(*spelled, prefix))
                return std::unexpected(ArchiveError::collision(entry.path));
            spellings.insert(key, prefix);
            // Implied folders count as well. With entries of the form "d1/f", "d2/f" and so on,
            // each adds two keys, so entry 2,501 goes over the limit of 5,000.
            if (spellings.size() > Limits::foldedPrefixes)
                return std::unexpected(ArchiveError::limit());
        }
        // Other spellings were stopped above, so this catches the same path listed twice, and a
        // file "a" beside a folder "a/".
        if (kinds.contains(key))
            return std::unexpected(ArchiveError::collision(entry.path));
        kinds.insert(key, entry.directory);
        const QStringList pieces = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString parent;
        // The bound leaves out the entry itself: "a/b/c" adds "a" and "a/b".
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
            parent = i == 0 ? pieces.at(0) : parent + QLatin1Char('/') + pieces.at(i);
            parents.insert(parent);
        }
    }
    // This waits until the whole list is read, because the file "a" may come after "a/b". A parent
    // without an entry of its own passes. The error carries the folded key, not the spelling in
    // the archive.
    for (const QString& parent : parents) {
        const auto kind = kinds.constFind(parent);
        if (kind != kinds.constEnd() && !*kind)
            return std::unexpected(ArchiveError::collision(parent));
    }
    return {};
}

std::expected<QString, ArchiveError> archiveOutputName(const QString& name, bool appendsZIPExtension)
{
    QString result = name;
    if (appendsZIPExtension && !result.toLower().endsWith(QLatin1String(".zip")))
        result += QLatin1String(".zip");
    // The check follows the suffix because ".zip" counts toward the length: a name of 252 bytes
    // grows to 256 and is refused.
    if (!isSafeArchiveComponent(result))
        return std::unexpected(ArchiveError::unsafePath(result));
    return result;
}

} // namespace talvorn
