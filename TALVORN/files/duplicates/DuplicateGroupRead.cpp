// Reading the files of one size in step: each chunk is compared with the chunk of the file it has
// matched so far and hashed once per kind of contents, so every byte is read at most once. Within a
// window, sameness is decided by comparing bytes. The files of a size too many for one block are
// read a block's worth at a time, and a kind of contents of a later block joins the earlier kind of
// its checksum: reading both again to compare them read those bytes twice, and a size's copies met
// far apart are the common case, not the exception. There the checksum alone decides, so it stays
// SHA-256, a collision-resistant one; the kinds whose checksums match but whose bytes were compared
// and differ are reported, never joined.
#include "TALVORN/files/duplicates/DuplicateFileReader.h"

#include "TALVORN/files/duplicates/DuplicateReadSupport.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace talvorn {

using namespace duplicates;

namespace {

// A chunk's place among the kinds of one round: the kind it matched so far and its bytes'
// fingerprint. Only the buckets of equal bytes are compared byte for byte; the fingerprint decides
// nothing by itself.
struct ChunkKey {
    qsizetype kind;
    size_t fingerprint;
    bool operator==(const ChunkKey&) const = default;
};
struct ChunkKeyHash {
    size_t operator()(const ChunkKey& key) const { return key.fingerprint ^ (size_t(key.kind) * 0x9e3779b97f4a7c15ULL); }
};

// Of a few bytes at the chunk's start, middle and end, not all of it: hashing every byte cost more
// than the comparisons it saved. Files that differ only elsewhere share a bucket and are told apart
// by the comparison, as every file was before.
size_t fingerprint(const char* bytes, qint64 length) {
    constexpr qint64 piece = 32;
    if (length <= 3 * piece)
        return std::hash<std::string_view>()(std::string_view(bytes, size_t(length)));
    char sample[3 * piece];
    std::memcpy(sample, bytes, piece);
    std::memcpy(sample + piece, bytes + length / 2, piece);
    std::memcpy(sample + 2 * piece, bytes + length - piece, piece);
    return std::hash<std::string_view>()(std::string_view(sample, sizeof sample));
}

} // namespace

std::vector<DuplicateFileReader::GroupRead> DuplicateFileReader::readGroup(const QList<DuplicateFile>& files, int rootFd,
                                                                          qint64 allowance,
                                                                          const std::function<void(qint64)>& progress,
                                                                          const Sharing& sharing) {
    std::vector<GroupRead> out(size_t(files.size()));
    if (files.isEmpty())
        return out;
    const qint64 size = files.first().stamp.size;
    qsizetype fitting = 0;
    qint64 spent = 0;
    for (; fitting < files.size() && allowance - spent >= size; ++fitting)
        spent += size;
    // A few files that fit the block together are held whole: the first 256 KiB of each is read and
    // compared, the rest only of the files still matching another, and a kind of contents is hashed
    // once all its bytes compared equal, so files that differ only near their end (a re-saved copy,
    // a changed tail) are told apart before any of their bytes is hashed. Longer files go in rounds
    // of 256 KiB, hashed as they go, keeping their descriptors open from round to round; a file is
    // closed as soon as its last bytes are read, so at most the 16 files of a window of long files are
    // held open at once, however many small ones a window holds.
    // The block holds a few thousand small files: when all the files of a size are read together,
    // only the contents that two of them share are hashed (once each), and files that differ from
    // all others are never hashed at all; split over windows, every file had to be hashed to meet its
    // copies in other windows. SHA-256 was most of a scan's work before.
    // More than 16 files longer than a chunk that the block holds whole are each read to their end
    // at once and closed: held open from round to round they were cut into windows of 16, and every
    // one of them had to be read to its end and hashed anyway to meet its copies across windows.
    constexpr qint64 blockBytes = windowBlockBytes;
    constexpr qsizetype heldOpen = DuplicateFileReader::heldOpen;
    const qsizetype together = std::min<qsizetype>(fitting, heldOpen);
    const bool whole = together > 0 && size <= blockBytes / together;
    const bool inOneGo = whole && size > chunkBytes && fitting > heldOpen;
    const qint64 chunk = std::min(size, chunkBytes);
    const qint64 stride = whole ? size : chunk; // of one file's place in the block
    const qint64 rounds =
        whole ? (size > chunkBytes && !inOneGo ? 2 : 1) : std::max<qint64>(1, (size + chunk - 1) / chunk);
    const auto span = [&](qint64 round) -> std::pair<qint64, qint64> { // offset in the place, length
        if (whole && rounds == 1)
            return {0, size};
        if (whole)
            return round == 0 ? std::pair{qint64(0), chunk} : std::pair{chunk, size - chunk};
        return {0, std::min(chunk, size - round * chunk)};
    };
    const qsizetype window = size <= chunkBytes || inOneGo
                                 ? std::max<qsizetype>(heldOpen, qsizetype(blockBytes / std::max<qint64>(size, 1)))
                                 : heldOpen;
    // With every file in one window, a file whose bytes no other file shares is left as soon as that
    // shows: it cannot be a duplicate. Across windows each file is read to its end and digested, and
    // its checksum is what tells it from the files of other windows.
    const bool leaveUnique = fitting <= window;
    const auto stopAll = [&] {
        for (GroupRead& read : out)
            read.digest = cancelled();
        return std::move(out);
    };
    std::atomic<qint64> total = 0;
    auto lastReport = Clock::now();
    QHash<QString, qsizetype> firsts; // digest to the first file of those contents, across windows
    for (qsizetype begin = 0; begin < fitting; begin += window) {
        const qsizetype end = std::min(fitting, begin + window);
        const qsizetype count = end - begin;
        struct Member {
            int fd = -1;
            qsizetype kind = 0; // the first member whose bytes this one has equalled so far
            bool live = true;
        };
        std::vector<Member> members(static_cast<size_t>(count));
        // One digest per kind of contents, kept by the kind's first member: its members' bytes are
        // equal, so the digest is taken once for all of them.
        std::vector<DigestContext> digests(static_cast<size_t>(count));
        char* const slab = windowBuffer(stride * count);
        const auto slot = [&](qsizetype m) { return slab + stride * m; };
        const auto closeAll = [&] {
            for (Member& each : members)
                if (each.fd >= 0)
                    m_ops.close(std::exchange(each.fd, -1));
        };
        // The descriptors of one member are only ever used by the reader that opened them.
        const auto dropBy = [&](DuplicateFileReader& by, qsizetype m, DuplicateFailure failure) {
            Member& member = members[size_t(m)];
            if (member.fd >= 0)
                by.m_ops.close(std::exchange(member.fd, -1));
            member.live = false;
            out[size_t(begin + m)].digest = std::unexpected(failure);
        };
        const auto drop = [&](qsizetype m, DuplicateFailure failure) { dropBy(*this, m, failure); };
        const auto loaded = crypto();
        if (!loaded) {
            for (qsizetype m = 0; m < count; ++m)
                drop(m, loaded.error());
            continue;
        }
        const platform::CryptoFunctions& c = **loaded;
        {
            DigestContext start = newDigest(c);
            if (!start || !sha256(c) || c.EVP_DigestInit_ex(start.get(), sha256(c), nullptr) != 1) {
                for (qsizetype m = 0; m < count; ++m)
                    drop(m, DuplicateFailure::of(E::unavailable));
                continue;
            }
            digests[0] = std::move(start);
        }
        for (qint64 round = 0; round < rounds; ++round) {
            const auto [offset, length] = span(round);
            // One member's bytes of this round into its place; false when the scan was cancelled.
            const auto fillOne = [&, offset = offset, length = length](DuplicateFileReader& by, qsizetype m) {
                Member& member = members[size_t(m)];
                if (!member.live)
                    return true;
                if (by.m_stop.stop_requested())
                    return false;
                if (member.fd < 0) {
                    // Its stamp is checked once its bytes are read, before they count for anything:
                    // a file replaced in between is told apart there.
                    auto fd = by.openUnchecked(files.at(begin + m), rootFd);
                    if (!fd) {
                        dropBy(by, m, fd.error());
                        return true;
                    }
                    member.fd = *fd;
                }
                DuplicateProgress counted;
                const auto got = by.fill(member.fd, slot(m) + offset, length, counted);
                out[size_t(begin + m)].bytes += counted.bytesRead;
                total += counted.bytesRead;
                if (!got) {
                    if (got.error().isCancelled()) {
                        by.m_ops.close(std::exchange(member.fd, -1));
                        return false;
                    }
                    dropBy(by, m, got.error());
                    return true;
                }
                if (*got < length) {
                    dropBy(by, m, DuplicateFailure::of(E::changed));
                    return true;
                }
                if (round + 1 == rounds) {
                    // All its bytes are in: it is checked and closed now, not held to the window's end.
                    if (auto checked = by.verify(member.fd, files.at(begin + m)); !checked) {
                        dropBy(by, m, checked.error());
                        return true;
                    }
                    by.m_ops.close(std::exchange(member.fd, -1));
                }
                if (&by == this && progress && Clock::now() - lastReport >= reportInterval) {
                    progress(total);
                    lastReport = Clock::now();
                }
                return true;
            };
            // Read in one go, each file is opened, read and closed by one reader: the files of a large
            // size are spread over the readers free to help, rather than the one that took the size
            // reading them all while the others wait with nothing left to take. Held open from round
            // to round, a file stays with this reader, whose descriptors are its own.
            bool stopped = false;
            if (sharing && rounds == 1 && count >= sharedFiles) {
                std::atomic<bool> cancelled = false;
                sharing(count, [&](DuplicateFileReader& by, qsizetype m) {
                    if (!fillOne(by, m))
                        cancelled = true;
                });
                stopped = cancelled;
            } else {
                for (qsizetype m = 0; m < count && !stopped; ++m)
                    stopped = !fillOne(*this, m);
            }
            if (stopped) {
                closeAll();
                return stopAll();
            }
            // Each file meets the files that matched its match so far, in path order: the first of
            // them whose chunk it equals is its match from now on, else it starts a kind of its own.
            // Only kinds whose chunk has the same fingerprint are compared: a window holds hundreds of
            // kinds, and comparing each file with every kind before it missed the cache hundreds of
            // times a file. Equal bytes always share a fingerprint, so the matches are the same.
            std::map<qsizetype, std::vector<qsizetype>> split; // earlier kind to the kinds made from it
            std::unordered_map<ChunkKey, std::vector<qsizetype>, ChunkKeyHash> found; // kinds by fingerprint
            found.reserve(size_t(count));
            std::vector<qsizetype> sizes(static_cast<size_t>(count), 0);
            for (qsizetype m = 0; m < count; ++m) {
                Member& member = members[size_t(m)];
                if (!member.live)
                    continue;
                const ChunkKey key{member.kind, fingerprint(slot(m) + offset, length)};
                std::vector<qsizetype>& alike = found[key];
                const auto same = std::find_if(alike.begin(), alike.end(), [&](qsizetype other) {
                    return length == 0 || std::memcmp(slot(other) + offset, slot(m) + offset, size_t(length)) == 0;
                });
                if (same == alike.end()) {
                    alike.push_back(m);
                    split[member.kind].push_back(m);
                    member.kind = m;
                } else {
                    member.kind = *same;
                }
                ++sizes[size_t(member.kind)];
            }
            // A kind's digest so far goes on with each kind made from it, then takes this chunk.
            std::vector<qsizetype> hashed; // the kinds whose digest takes this round's chunk
            for (auto& [parent, made] : split) {
                DigestContext before = std::move(digests[size_t(parent)]);
                for (size_t k = 0; k < made.size(); ++k) {
                    const qsizetype kind = made[k];
                    if (leaveUnique && sizes[size_t(kind)] == 1) {
                        // No other file has these bytes: the rest is not read, but a file that
                        // changed since the walk is still told apart from one that is unique (one
                        // read to its end was checked as its last bytes came in).
                        Member& alone = members[size_t(kind)];
                        const auto checked = alone.fd < 0 ? std::expected<void, DuplicateFailure>()
                                                          : verify(alone.fd, files.at(begin + kind));
                        if (checked) {
                            if (alone.fd >= 0)
                                m_ops.close(std::exchange(alone.fd, -1));
                            alone.live = false;
                            out[size_t(begin + kind)].digest = QString();
                        } else {
                            drop(kind, checked.error());
                        }
                        continue;
                    }
                    if (whole)
                        continue; // hashed once its last bytes compared
                    DigestContext next;
                    if (k + 1 == made.size() && before) {
                        next = std::move(before);
                    } else {
                        next = newDigest(c);
                        if (next && (!before || c.EVP_MD_CTX_copy_ex(next.get(), before.get()) != 1))
                            next.reset();
                    }
                    if (!next) {
                        for (qsizetype m = 0; m < count; ++m)
                            if (members[size_t(m)].live && members[size_t(m)].kind == kind)
                                drop(m, DuplicateFailure::of(E::unavailable));
                        continue;
                    }
                    digests[size_t(kind)] = std::move(next);
                    hashed.push_back(kind);
                }
            }
            // Chunks of long files are hashed by the readers free to help, as the whole kinds below.
            const auto hashChunk = [&, length = length](DuplicateFileReader&, qsizetype k) {
                const qsizetype kind = hashed[size_t(k)];
                c.EVP_DigestUpdate(digests[size_t(kind)].get(), slot(kind), size_t(length));
            };
            if (sharing && hashed.size() >= 2)
                sharing(qsizetype(hashed.size()), hashChunk);
            else
                for (qsizetype k = 0; k < qsizetype(hashed.size()); ++k)
                    hashChunk(*this, k);
        }
        // Held whole, each kind's bytes are hashed at once from its first member's place. The kinds
        // are shared out like the reads: hashed by the one reader that took the size, a window of
        // hundreds of small files kept the others idle at the scan's end while it hashed them.
        std::map<qsizetype, QString> checksums;
        if (whole) {
            std::vector<qsizetype> kinds;
            for (qsizetype m = 0; m < count; ++m)
                if (members[size_t(m)].live && members[size_t(m)].kind == m)
                    kinds.push_back(m);
            std::vector<QString> made(kinds.size());
            const auto hashOne = [&](DuplicateFileReader&, qsizetype k) {
                unsigned char value[EVP_MAX_MD_SIZE];
                unsigned int length = 0;
                if (c.EVP_Digest(slot(kinds[size_t(k)]), size_t(size), value, &length, sha256(c), nullptr) == 1)
                    made[size_t(k)] = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(value), int(length)).toHex());
            };
            if (sharing && qsizetype(kinds.size()) >= sharedFiles)
                sharing(qsizetype(kinds.size()), hashOne);
            else
                for (qsizetype k = 0; k < qsizetype(kinds.size()); ++k)
                    hashOne(*this, k);
            for (size_t k = 0; k < kinds.size(); ++k)
                if (!made[k].isEmpty())
                    checksums.emplace(kinds[k], std::move(made[k]));
        }
        // A kind's checksum is given to each of its files, every one checked as its last bytes came
        // in; the first of them is the match of the others.
        std::map<qsizetype, qsizetype> firstOfKind;
        for (qsizetype m = 0; m < count; ++m) {
            Member& member = members[size_t(m)];
            if (!member.live)
                continue;
            auto checksum = checksums.find(member.kind);
            if (checksum == checksums.end()) {
                unsigned char value[EVP_MAX_MD_SIZE];
                unsigned int length = 0;
                // A whole kind without a checksum here is one the library failed to hash.
                EVP_MD_CTX* context = digests[size_t(member.kind)].get();
                const bool made = !whole && context && c.EVP_DigestFinal_ex(context, value, &length) == 1;
                if (!made) {
                    drop(m, DuplicateFailure::of(E::unavailable));
                    continue;
                }
                checksum = checksums.emplace(member.kind, QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(value), int(length)).toHex())).first;
            }
            out[size_t(begin + m)].digest = checksum->second;
            const auto first = firstOfKind.find(member.kind);
            if (first == firstOfKind.end())
                firstOfKind.emplace(member.kind, begin + m);
            else
                out[size_t(begin + m)].sameAs = first->second;
        }
        // Files of the same contents in an earlier window were not read beside these: the kind joins
        // the earlier one of its checksum. Two kinds of one window with one checksum were compared
        // and differ: they stay apart, and the scan reports the two contents behind one checksum.
        for (qsizetype m = 0; m < count; ++m) {
            const qsizetype index = begin + m;
            GroupRead& read = out[size_t(index)];
            if (!read.digest || read.digest->isEmpty() || read.sameAs >= 0)
                continue;
            const auto earlier = firsts.constFind(*read.digest);
            if (earlier == firsts.cend()) {
                firsts.insert(*read.digest, index);
                continue;
            }
            if (*earlier >= begin)
                continue;
            for (qsizetype later = index; later < end; ++later)
                if (later == index || out[size_t(later)].sameAs == index)
                    out[size_t(later)].sameAs = *earlier;
        }
    }
    return out;
}

} // namespace talvorn
