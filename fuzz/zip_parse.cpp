// ZIP archives anyone can hand us: parsed whole, extracted, and written again through our own writer.
#include "TALVORN/files/archives/ZIPBuildState.h"
#include "TALVORN/files/archives/ZIPContents.h"
#include "TALVORN/output/ArchiveEntryPaths.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

using namespace talvorn;
using talvorn::fuzz::require;

namespace {

constexpr qint64 entryBytesCap = 1 << 20;
constexpr qint64 inputBytesCap = 8 << 20;

QByteArray contentsOf(int fd)
{
    QByteArray bytes;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto parsed = ZIPContents::parse(bytes, QStringLiteral("f.zip"), std::nullopt);
    if (!parsed)
        return 0;
    require(parsed->entries.size() <= 5000, "at most 5,000 entries are accepted");
    QList<ArchiveEntryPathItem> names;
    for (const ZIPEntry& entry : parsed->entries) {
        require(entry.directory == entry.path.endsWith(QLatin1Char('/')), "folders and only folders end in /");
        require(sanitizedArchiveEntryPath(entry.path, entry.directory).has_value(), "every accepted name is safe",
                entry.path.toUtf8());
        require(entry.payloadStart >= 0 && entry.payloadEnd <= bytes.size(), "payloads lie inside the data");
        names.append({entry.path, entry.directory});
    }
    require(uniqueArchiveEntryPaths(names).has_value(), "accepted names are unique under folding");

    // What we accept and extract, our writer must write again and our reader accept the same way.
    const int fd = ::memfd_create("zip", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    FileOpsLinux ops;
    bool complete = true;
    {
        ArchiveFileSink sink(ops, fd);
        ZIPBuildState state;
        qint64 total = 0;
        for (const ZIPEntry& entry : parsed->entries) {
            if (entry.size > entryBytesCap || (total += entry.size) > inputBytesCap) {
                complete = false;
                break;
            }
            const auto extracted = parsed->extractEntry(entry);
            if (!extracted) {
                require(extracted.error().kind == ArchiveError::Kind::corruptEntry, "extraction fails only as corrupt");
                complete = false;
                break;
            }
            require(extracted->size() == entry.size, "an extracted entry has its declared size");
            require(state.appendEntry(entry.path, entry.directory, *extracted, QDateTime::fromSecsSinceEpoch(0),
                                      ArchiveCompression::deflate, sink)
                        .has_value(),
                    "an accepted entry can be written again");
        }
        if (complete)
            require(state.finish(sink).has_value(), "an accepted archive can be finished again");
    }
    if (complete) {
        const auto again = ZIPContents::parse(contentsOf(fd), QStringLiteral("again.zip"), std::nullopt);
        require(again.has_value(), "our own archive of accepted entries is accepted");
        require(again->entries.size() == parsed->entries.size(), "the round trip keeps every entry");
        for (qsizetype i = 0; i < again->entries.size(); ++i) {
            const ZIPEntry& a = parsed->entries.at(i);
            const ZIPEntry& b = again->entries.at(i);
            require(a.path == b.path && a.directory == b.directory && a.size == b.size && a.crc == b.crc,
                    "the round trip keeps names, kinds, sizes and checksums in order");
        }
    }
    ::close(fd);
    return 0;
}
