// Relative paths from archives and from every caller of the output writer.
#include "TALVORN/output/ArchiveEntryPaths.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using namespace talvorn;
using talvorn::fuzz::require;

// Reads the input as one path, without and then with a trailing slash allowed, and checks what the
// sanitizer accepts; then as an output name, and last as a list of paths, one a line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = QString::fromUtf8(bytes);
    for (const bool trailing : {false, true}) {
        const auto components = sanitizedArchiveEntryPath(path, trailing);
        if (!components)
            continue;
        require(path.toUtf8().size() <= 1024 && components->size() <= 32, "accepted paths are bounded");
        for (const QString& c : *components) {
            require(!c.isEmpty() && c != QLatin1String(".") && c != QLatin1String("..") && !c.startsWith(QLatin1String("._"))
                        && c != QLatin1String("__MACOSX") && !c.contains(QLatin1Char('\\')) && !c.contains(QLatin1Char(':'))
                        && c.toUtf8().size() <= 255 && !c.endsWith(QLatin1Char('.')) && !c.endsWith(QLatin1Char(' ')),
                    "accepted components are safe names", bytes);
        }
        QString joined = components->join(QLatin1Char('/'));
        // Joining loses a final slash: "a/b/" splits into a and b and joins to "a/b", so it is put
        // back before comparing. With trailing false, an accepted path ending in a slash would
        // fail the check.
        if (trailing && path.endsWith(QLatin1Char('/')))
            joined += QLatin1Char('/');
        require(joined == path, "the components restore the path", bytes);
        require(foldedArchiveEntryKey(path, trailing).has_value(), "an accepted path has a key");
    }
    if (const auto name = archiveOutputName(path, true))
        require(isSafeArchiveComponent(*name), "an output name is one safe component", bytes);
    QList<ArchiveEntryPathItem> entries;
    // An empty input still gives one empty entry. The result below is dropped: this part only
    // exercises the call.
    for (const QString& line : path.split(QLatin1Char('\n')))
        entries.append({line, line.endsWith(QLatin1Char('/'))});
    (void)uniqueArchiveEntryPaths(entries);
    return 0;
}
