// The duplicate finder's scan as the controller runs it, for scripts/bench-duplicates to time from
// outside beside the floor it cannot beat (the walk plus reading the candidate bytes once):
//   talvorn_duplicates_bench make <folder> <seed>   a seeded tree: ~9,000 files, 30 % repeated in groups
//                                                   of 2-5, and same-size decoys that differ in one byte
//   talvorn_duplicates_bench samesize <folder> <seed>
//                                                   a seeded tree of ~9,000 files in fifteen sizes (~164 MB,
//                                                   all candidates): hundreds of files to a size, the copies
//                                                   scattered among them, decoys one byte apart
//   talvorn_duplicates_bench scan <folder> [threads] one scan; prints groups, files, candidates, bytes read
//                                                   (readers as the scanner picks them unless given)
//   talvorn_duplicates_bench groups <folder>        one scan; prints the groups' paths, sorted, a blank
//                                                   line after each group
//   talvorn_duplicates_bench floor <folder>         the bare statx walk, then every same-size file read
//                                                   once in 256 KiB reads; prints both times
//   talvorn_duplicates_bench pfloor <folder> [readers]
//                                                   the same walk and bytes, read by as many plain readers
//                                                   in parallel as the scanner starts (unless given)
//   talvorn_duplicates_bench sha <mebibytes>        SHA-256 over 256 KiB blocks in memory, in MB/s
//   talvorn_duplicates_bench evict <folder>         writes the folder's files out, then drops them from
//                                                   the page cache
//   talvorn_duplicates_bench entries <folder> <n>   a tree of n entries (folders of 100 small files)
//   talvorn_duplicates_bench space <folder>         one disk space scan; prints its time and totals
// Exits 2 with the error's sentence when the scan fails.
#include "TALVORN/files/diskactivity/DiskSpaceScanner.h"
#include "TALVORN/files/duplicates/DuplicateScanner.h"
#include "TALVORN/files/favorites/FolderAccess.h"
#include "TALVORN/output/FileOpsLinux.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <openssl/evp.h>

#include <atomic>
#include <algorithm>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace talvorn;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

int make(const QString& folder, quint32 seed) {
    QRandomGenerator random(seed);
    const int originals = 6300; // 70 % of ~9,000 unique; 30 % below are copies
    int written = 0;
    for (int i = 0; i < originals; ++i) {
        // Sizes from a few bytes to 1 MiB, most small, as a Downloads folder holds them.
        const int exponent = int(random.bounded(20u)) + 1;
        const qint64 size = qint64(random.bounded(quint32(1) << exponent)) + 1;
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 b = 0; b < size; b += 4) {
            const quint32 value = random.generate();
            std::memcpy(bytes.data() + b, &value, size_t(std::min<qint64>(4, size - b)));
        }
        const QString sub = QStringLiteral("%1/d%2/f%3.bin").arg(folder).arg(i % 97).arg(i);
        writeBytes(sub, bytes);
        ++written;
        const double roll = random.generateDouble();
        if (roll < 0.15) {
            // Repeated in a group of 2-5.
            const int copies = int(random.bounded(4u)) + 1;
            for (int c = 0; c < copies; ++c, ++written)
                writeBytes(QStringLiteral("%1/copies/c%2/f%3-%4.bin").arg(folder).arg(i % 31).arg(i).arg(c), bytes);
        } else if (roll < 0.25) {
            // A decoy: the same size, one byte apart at the end.
            bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x5a);
            writeBytes(QStringLiteral("%1/decoys/f%2.bin").arg(folder).arg(i), bytes);
            ++written;
        }
    }
    std::printf("%d files\n", written);
    return 0;
}

// Files of a few sizes, as a camera's or a game's folder holds them: a size's files are far more than
// one read block holds together, and the copies of one file are scattered among them, so copies are
// met far apart in the order the scan reads them.
int sameSize(const QString& folder, quint32 seed) {
    QRandomGenerator random(seed);
    std::vector<qint64> sizes;
    for (int i = 0; i < 12; ++i)
        sizes.push_back(2048 + qint64(random.bounded(20u * 1024u))); // within one read chunk
    for (int i = 0; i < 3; ++i)
        sizes.push_back(270'000 + qint64(random.bounded(330'000u))); // two or three chunks
    const auto fresh = [&](qint64 size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 b = 0; b < size; b += 4) {
            const quint32 value = random.generate();
            std::memcpy(bytes.data() + b, &value, size_t(std::min<qint64>(4, size - b)));
        }
        return bytes;
    };
    std::map<qint64, std::vector<QByteArray>> made; // shared, not copied
    const int count = 8'975;
    qint64 total = 0;
    for (int i = 0; i < count; ++i) {
        // About 25 files to each large size, the rest spread over the small ones.
        const size_t which = random.bounded(count) < 75 ? 12 + random.bounded(3u) : random.bounded(12u);
        const qint64 size = sizes[which];
        std::vector<QByteArray>& earlier = made[size];
        QByteArray bytes;
        const double roll = random.generateDouble();
        if (!earlier.empty() && roll < 0.30) {
            bytes = earlier[random.bounded(quint32(earlier.size()))];
        } else if (!earlier.empty() && roll < 0.45) {
            // A decoy of an earlier file: the last byte apart, or (one in three) the first.
            bytes = earlier[random.bounded(quint32(earlier.size()))];
            const qint64 at = roll < 0.40 ? size - 1 : 0;
            bytes[at] = char(bytes[at] ^ 0x5a);
        } else {
            bytes = fresh(size);
        }
        earlier.push_back(bytes);
        writeBytes(QStringLiteral("%1/d%2/f%3.bin").arg(folder).arg(i % 97).arg(i), bytes);
        total += size;
    }
    std::printf("%d files, %lld bytes\n", count, static_cast<long long>(total));
    return 0;
}

std::vector<std::pair<QString, qint64>> walkFiles(const QString& folder) {
    static std::vector<std::pair<QString, qint64>>* out = nullptr;
    std::vector<std::pair<QString, qint64>> files;
    out = &files;
    ::nftw(QFile::encodeName(folder).constData(),
           [](const char* path, const struct stat*, int type, FTW*) {
               if (type == FTW_F) {
                   struct statx facts {};
                   if (::statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &facts) == 0 &&
                       S_ISREG(facts.stx_mode))
                       out->emplace_back(QFile::decodeName(path), qint64(facts.stx_size));
               }
               return 0;
           },
           64, FTW_PHYS);
    return files;
}

int floor(const QString& folder) {
    const auto start = Clock::now();
    const auto files = walkFiles(folder);
    const double walk = secondsSince(start);
    std::map<qint64, int> sizes;
    for (const auto& [path, size] : files)
        ++sizes[size];
    std::vector<char> buffer(262144);
    qint64 bytes = 0;
    const auto reading = Clock::now();
    for (const auto& [path, size] : files) {
        if (sizes[size] < 2)
            continue;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
            bytes += got;
        if (fd >= 0)
            ::close(fd);
    }
    std::printf("walk %.3f s, %zu files; read %.3f s, %lld candidate bytes\n", walk, files.size(), secondsSince(reading),
                static_cast<long long>(bytes));
    return 0;
}

// The floor the scan is held to: the same walk, then every same-size file read once, whole, by as
// many plain readers as the scanner starts (one per core, at most eight), each taking the next file
// from one shared list. No hashing and no comparing: the bytes alone.
int parallelFloor(const QString& folder, int threads) {
    if (threads <= 0)
        threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const auto start = Clock::now();
    const auto files = walkFiles(folder);
    const double walk = secondsSince(start);
    std::map<qint64, int> sizes;
    for (const auto& [path, size] : files)
        ++sizes[size];
    std::vector<QByteArray> candidates;
    for (const auto& [path, size] : files)
        if (sizes[size] >= 2)
            candidates.push_back(QFile::encodeName(path));
    std::atomic<size_t> next = 0;
    std::atomic<qint64> bytes = 0;
    const auto reading = Clock::now();
    std::vector<std::thread> readers;
    for (int t = 0; t < threads; ++t)
        readers.emplace_back([&] {
            std::vector<char> buffer(262144);
            qint64 mine = 0;
            for (size_t i = next++; i < candidates.size(); i = next++) {
                const int fd = ::open(candidates[i].constData(), O_RDONLY | O_CLOEXEC);
                for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
                    mine += got;
                if (fd >= 0)
                    ::close(fd);
            }
            bytes += mine;
        });
    for (std::thread& reader : readers)
        reader.join();
    std::printf("walk %.3f s, %zu files; %d readers read %.3f s, %lld candidate bytes\n", walk, files.size(), threads,
                secondsSince(reading), static_cast<long long>(bytes.load()));
    return 0;
}

int evict(const QString& folder) {
    for (const auto& [path, size] : walkFiles(folder)) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            // Pages still waiting to be written are not dropped: a tree just made stayed cached
            // through the first cold runs, and only for whichever tool ran first.
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
    return 0;
}

int sha(qint64 mebibytes) {
    std::vector<unsigned char> block(262144, 0x61);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    const qint64 blocks = mebibytes * 4;
    const auto start = Clock::now();
    for (qint64 i = 0; i < blocks; ++i)
        EVP_DigestUpdate(context, block.data(), block.size());
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, value, &length);
    EVP_MD_CTX_free(context);
    std::printf("SHA-256 %.0f MB/s over 256 KiB blocks\n", double(blocks) * 262144 / 1e6 / secondsSince(start));
    return 0;
}

// The groups as sorted absolute paths, a group to a block, the blocks sorted: the form that
// `fdupes -r` output takes after the same sorting, so the two can be compared as text.
int groups(const QString& folder) {
    auto access = std::make_shared<FolderAccess>();
    const QString root = QDir(folder).absolutePath();
    const auto reference = access->makeReference(root);
    if (!reference) {
        std::fprintf(stderr, "%s\n", qPrintable(errorDescription(reference.error())));
        return 2;
    }
    FileOpsLinux ops;
    DuplicateScanner scanner(DuplicateScanner::Dependencies{access, ops});
    const auto result = scanner.scan(*reference, {});
    if (!result) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error().message()));
        return 2;
    }
    QStringList blocks;
    for (const DuplicateGroup& group : result->groups) {
        QStringList paths;
        for (const DuplicateFile& file : group.files)
            paths.append(root + QLatin1Char('/') + file.relativePath);
        paths.sort();
        blocks.append(paths.join(QLatin1Char('\n')));
    }
    blocks.sort();
    for (const QString& block : blocks)
        std::printf("%s\n\n", qPrintable(block));
    return 0;
}

int scan(const QString& folder, int threads) {
    auto access = std::make_shared<FolderAccess>();
    const auto reference = access->makeReference(QDir(folder).absolutePath());
    if (!reference) {
        std::fprintf(stderr, "%s\n", qPrintable(errorDescription(reference.error())));
        return 2;
    }
    FileOpsLinux ops;
    DuplicateScanner::Limits limits;
    limits.threads = threads;
    DuplicateScanner scanner(DuplicateScanner::Dependencies{access, ops, {}, limits});
    const auto start = Clock::now();
    // When each phase was first reported, to show where a scan's time goes.
    std::map<int, double> phases;
    const auto result = scanner.scan(*reference, [&](const DuplicateProgress& progress) {
        phases.try_emplace(int(progress.phase), secondsSince(start));
    });
    if (!result) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error().message()));
        return 2;
    }
    const double total = secondsSince(start);
    const auto hashing = phases.find(int(DuplicateProgress::Phase::hashing));
    const double walked = hashing == phases.end() ? total : hashing->second;
    std::printf("phases: walk %.3f s, then reading, comparing and the last check %.3f s\n", walked, total - walked);
    std::printf("scan %.3f s: %lld groups, %lld files, %lld candidates, %lld bytes read, %lld issues%s\n", total,
                static_cast<long long>(result->groups.size()), static_cast<long long>(result->fileCount),
                static_cast<long long>(result->candidateCount), static_cast<long long>(result->bytesRead),
                static_cast<long long>(result->issueCount), result->limitReached ? ", limit reached" : "");
    return 0;
}

int entries(const QString& folder, int count) {
    for (int i = 0; i < count; ++i) {
        if (i % 101 == 0)
            QDir().mkpath(QStringLiteral("%1/f%2").arg(folder).arg(i / 101));
        else
            writeBytes(QStringLiteral("%1/f%2/e%3.txt").arg(folder).arg(i / 101).arg(i), QByteArray(i % 700, 'e'));
    }
    return 0;
}

int space(const QString& folder) {
    auto access = std::make_shared<FolderAccess>();
    const auto reference = access->makeReference(QDir(folder).absolutePath());
    if (!reference) {
        std::fprintf(stderr, "%s\n", qPrintable(errorDescription(reference.error())));
        return 2;
    }
    FileOpsLinux ops;
    DiskSpaceScanner scanner(DiskSpaceScanner::Dependencies{access, ops});
    const auto start = Clock::now();
    const auto result = scanner.scan(*reference, {});
    if (!result) {
        std::fprintf(stderr, "the scan failed\n");
        return 2;
    }
    std::printf("space %.3f s: %lld files, %lld folders, %lld logical, %lld allocated%s\n", secondsSince(start),
                static_cast<long long>(result->fileCount), static_cast<long long>(result->directoryCount),
                static_cast<long long>(result->size.logical), static_cast<long long>(result->size.allocated),
                result->limitReached ? ", limit reached" : "");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    const QString command = arguments.value(0);
    if (command == QStringLiteral("make") && arguments.size() == 3)
        return make(arguments[1], arguments[2].toUInt());
    if (command == QStringLiteral("samesize") && arguments.size() == 3)
        return sameSize(arguments[1], arguments[2].toUInt());
    if (command == QStringLiteral("scan") && (arguments.size() == 2 || arguments.size() == 3))
        return scan(arguments[1], arguments.value(2).toInt());
    if (command == QStringLiteral("groups") && arguments.size() == 2)
        return groups(arguments[1]);
    if (command == QStringLiteral("floor") && arguments.size() == 2)
        return floor(arguments[1]);
    if (command == QStringLiteral("pfloor") && (arguments.size() == 2 || arguments.size() == 3))
        return parallelFloor(arguments[1], arguments.value(2).toInt());
    if (command == QStringLiteral("evict") && arguments.size() == 2)
        return evict(arguments[1]);
    if (command == QStringLiteral("entries") && arguments.size() == 3)
        return entries(arguments[1], arguments[2].toInt());
    if (command == QStringLiteral("space") && arguments.size() == 2)
        return space(arguments[1]);
    if (command == QStringLiteral("sha") && arguments.size() == 2)
        return sha(arguments[1].toLongLong());
    std::fprintf(stderr, "usage: talvorn_duplicates_bench make <folder> <seed> | samesize <folder> <seed> | scan <folder> [threads] | groups <folder> | floor <folder> | pfloor <folder> [readers] | "
                         "evict <folder> | entries <folder> <n> | space <folder> | sha <mebibytes>\n");
    return 1;
}
