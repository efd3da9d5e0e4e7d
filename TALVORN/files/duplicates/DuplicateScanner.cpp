#include "TALVORN/files/duplicates/DuplicateScanner.h"

#include "platform/files/FileDescriptor.h"

#include "TALVORN/files/favorites/FolderAccessing.h"
#include "TALVORN/files/output/FileOps.h"
#include "platform/files/MountTable.h"

#include <QFile>
#include <QStringDecoder>

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace talvorn {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto reportInterval = std::chrono::milliseconds(150);
using E = DuplicateError;

std::unexpected<DuplicateFailure> fail(E error) {
    return std::unexpected(DuplicateFailure::of(error));
}
std::unexpected<DuplicateFailure> cancelled() {
    return std::unexpected(DuplicateFailure::cancelled());
}

DuplicateFileStamp stampOf(const FileStatus& status) {
    return DuplicateFileStamp{status.device,          status.inode,          status.birthSeconds,
                              status.birthNanoseconds, status.modifiedSeconds, status.modifiedNanoseconds,
                              status.changedSeconds,  status.changedNanoseconds, status.size};
}

bool sameFolder(const FileStatus& a, const FileStatus& b) {
    return a.device == b.device && a.inode == b.inode && a.birthSeconds == b.birthSeconds &&
           a.birthNanoseconds == b.birthNanoseconds;
}

// Closes a descriptor of the seam on every way out.
using Descriptor = platform::FileDescriptor;

struct EvpDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

bool validUtf8(const char* name) {
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(name, qsizetype(std::strlen(name))));
    return !decoder.hasError() && !decoded.isNull();
}

// What a worker read for the files of one size, in their order: each file's digest, the bytes it
// read, and the file its bytes were found equal to.
struct ReadAhead {
    enum class State { open, taken, done };
    std::vector<DuplicateFileReader::GroupRead> reads;
    State state = State::open;
};

// Workers that read the sizes' files ahead of the scanning thread, which stays the only one deciding:
// a size's outcome follows from its files' bytes alone, so the scanning thread accounts a worker's
// bytes as if it had read them itself. Work is claimed in candidate order and only while the claimed
// bytes fit the content limit, so a scan cut by that limit does not read much past it.
class ReadAheadPool final {
public:
    ReadAheadPool(FileOps& ops, std::vector<const QList<DuplicateFile>*> sizes, int rootFd, qint64 budget, int threads,
                  std::stop_token scanStop)
        : m_ops(ops), m_sizes(std::move(sizes)), m_rootFd(rootFd), m_budget(budget), m_ahead(m_sizes.size()),
          m_forward(std::move(scanStop), Forward{m_stop}) {
        for (int i = 0; i < threads; ++i)
            m_workers.emplace_back([this] { work(); });
    }
    ~ReadAheadPool() {
        m_stop.request_stop();
        for (std::thread& worker : m_workers)
            worker.join();
    }
    ReadAheadPool(const ReadAheadPool&) = delete;
    ReadAheadPool& operator=(const ReadAheadPool&) = delete;

    // The work done ahead for the files of the `index`th size, waiting while a worker has them and
    // calling `waiting` every 0.15 s meanwhile; none when no worker took them.
    std::optional<ReadAhead> take(size_t index, const std::function<void()>& waiting) {
        std::unique_lock lock(m_lock);
        ReadAhead& entry = m_ahead[index];
        if (entry.state == ReadAhead::State::open) {
            entry.state = ReadAhead::State::taken; // no worker starts it now
            return std::nullopt;
        }
        while (entry.state != ReadAhead::State::done) {
            if (!m_changed.wait_for(lock, reportInterval, [&] { return entry.state == ReadAhead::State::done; }) && waiting) {
                lock.unlock();
                waiting();
                lock.lock();
            }
        }
        return std::move(entry);
    }

private:
    struct Forward {
        std::stop_source target;
        void operator()() const { std::stop_source(target).request_stop(); }
    };

    bool claim(qint64 bytes) {
        const std::lock_guard lock(m_lock);
        if (m_spent || m_budget - m_claimed < bytes) {
            m_spent = true;
            return false;
        }
        m_claimed += bytes;
        return true;
    }

    void work() {
        DuplicateFileReader reader(m_ops, m_stop.get_token());
        for (;;) {
            size_t index = 0;
            {
                const std::lock_guard lock(m_lock);
                while (m_next < m_ahead.size() && m_ahead[m_next].state != ReadAhead::State::open)
                    ++m_next;
                if (m_spent || m_next >= m_ahead.size() || m_stop.stop_requested())
                    return;
                index = m_next++;
                m_ahead[index].state = ReadAhead::State::taken;
            }
            const QList<DuplicateFile>& files = *m_sizes[index];
            if (!claim(qint64(files.size()) * files.first().stamp.size)) {
                const std::lock_guard lock(m_lock);
                m_ahead[index].state = ReadAhead::State::done; // left empty: the scanning thread reads it
                m_changed.notify_all();
                return;
            }
            auto reads = reader.readGroup(files, m_rootFd, m_budget, {});
            {
                const std::lock_guard lock(m_lock);
                m_ahead[index].reads = std::move(reads);
                m_ahead[index].state = ReadAhead::State::done;
            }
            m_changed.notify_all();
        }
    }

    FileOps& m_ops;
    const std::vector<const QList<DuplicateFile>*> m_sizes;
    const int m_rootFd;
    const qint64 m_budget;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<ReadAhead> m_ahead;
    size_t m_next = 0;
    qint64 m_claimed = 0;
    bool m_spent = false;
    std::stop_source m_stop;
    std::stop_callback<Forward> m_forward;
    std::vector<std::thread> m_workers;
};

// Whether each file still opens as recorded, looked at by `threads` readers at once; in the files'
// order.
std::vector<std::expected<void, DuplicateFailure>> checkAll(FileOps& ops, const std::vector<const DuplicateFile*>& files,
                                                              int rootFd, int threads, std::stop_token stop) {
    std::vector<std::expected<void, DuplicateFailure>> outcomes(files.size());
    std::atomic<size_t> next = 0;
    const auto work = [&] {
        DuplicateFileReader reader(ops, stop);
        for (size_t i = next++; i < files.size() && !stop.stop_requested(); i = next++) {
            auto fd = reader.openVerified(*files[i], rootFd);
            if (fd)
                ops.close(*fd);
            else
                outcomes[i] = std::unexpected(fd.error());
        }
    };
    std::vector<std::thread> workers;
    for (int i = 1; i < std::min<qsizetype>(threads, qsizetype(files.size())); ++i)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    return outcomes;
}

// SHA-256 from the library, fetched once for the process: the first fetch builds the library's
// table of algorithms under its lock, and readers starting together all queued on it.
const EVP_MD* sha256() {
    static const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(EVP_MD_fetch(nullptr, "SHA256", nullptr), &EVP_MD_free);
    return md.get();
}

int readerThreads(int asked) {
    if (asked > 0)
        return asked;
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}
} // namespace

char* DuplicateFileReader::firstBuffer() {
    if (!m_first)
        m_first.reset(new char[size_t(chunkBytes)]);
    return m_first.get();
}

char* DuplicateFileReader::windowBuffer(qint64 bytes) {
    if (bytes > m_windowBytes) {
        m_window.reset(new char[size_t(bytes)]);
        m_windowBytes = bytes;
    }
    return m_window.get();
}

char* DuplicateFileReader::secondBuffer() {
    if (!m_second)
        m_second.reset(new char[size_t(chunkBytes)]);
    return m_second.get();
}

std::expected<std::pair<int, QByteArray>, DuplicateFailure> DuplicateFileReader::openParent(const DuplicateFile& file, int rootFd) {
    const QList<QByteArray> pieces = file.relativePath.toUtf8().split('/');
    for (const QByteArray& piece : pieces)
        if (piece.isEmpty() || piece == "." || piece == ".." || piece.contains('\0'))
            return fail(E::changed);
    if (pieces.size() == 1) {
        auto copy = m_ops.duplicate(rootFd);
        if (!copy)
            return fail(E::unavailable);
        return std::pair{*copy, pieces.last()};
    }
    // The first folder is opened from the root itself: every descriptor made and closed takes the
    // process's descriptor table lock, which readers on several threads otherwise queue on.
    int current = -1; // the folder reached below the root, owned
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        auto next = m_ops.openFolder(current < 0 ? rootFd : current, pieces[i]);
        if (current >= 0)
            m_ops.close(std::exchange(current, -1));
        if (!next)
            return fail(E::changed);
        Descriptor opened(*next, m_ops);
        const auto status = m_ops.status(*next, {});
        if (!status || status->device != file.stamp.device)
            return fail(E::changed);
        current = opened.release();
    }
    return std::pair{current, pieces.last()};
}

DuplicateFileReader::~DuplicateFileReader() {
    for (const int fd : std::as_const(m_held))
        m_ops.close(fd);
}

std::expected<int, DuplicateFailure> DuplicateFileReader::heldParent(const DuplicateFile& file, int rootFd, QByteArray& name) {
    const QByteArray path = file.relativePath.toUtf8();
    const qsizetype slash = path.lastIndexOf('/');
    name = path.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == ".." || name.contains('\0'))
        return fail(E::changed);
    if (slash < 0)
        return rootFd;
    if (m_heldRoot != rootFd) {
        for (const int fd : std::as_const(m_held))
            m_ops.close(fd);
        m_held.clear();
        m_heldRoot = rootFd;
    }
    const QByteArray folder = path.left(slash);
    if (const auto held = m_held.constFind(folder); held != m_held.cend())
        return *held;
    auto parent = openParent(file, rootFd);
    if (!parent)
        return std::unexpected(parent.error());
    if (m_held.size() >= 256) {
        for (const int fd : std::as_const(m_held))
            m_ops.close(fd);
        m_held.clear();
    }
    m_held.insert(folder, parent->first);
    return parent->first;
}

std::expected<int, DuplicateFailure> DuplicateFileReader::openVerified(const DuplicateFile& file, int rootFd) {
    QByteArray name;
    auto parent = heldParent(file, rootFd, name);
    if (!parent)
        return std::unexpected(parent.error());
    auto fd = m_ops.openForReading(*parent, name);
    if (!fd)
        return fail(E::unavailable);
    Descriptor opened(*fd, m_ops);
    if (auto checked = verify(*fd, file); !checked)
        return std::unexpected(checked.error());
    return opened.release();
}

std::expected<void, DuplicateFailure> DuplicateFileReader::verify(int fd, const DuplicateFile& file) {
    const auto status = m_ops.status(fd, {});
    if (!status || !S_ISREG(status->mode) || stampOf(*status) != file.stamp)
        return fail(E::changed);
    return {};
}

std::expected<qint64, DuplicateFailure> DuplicateFileReader::fill(int fd, char* buffer, qint64 size, DuplicateProgress& record) {
    qint64 filled = 0;
    while (filled < size) {
        const auto got = m_ops.read(fd, buffer + filled, size - filled);
        if (!got) {
            if (got.error() == EINTR) {
                if (m_stop.stop_requested())
                    return cancelled();
                continue;
            }
            return fail(E::unavailable);
        }
        if (*got == 0)
            break;
        filled += *got;
        record.bytesRead += *got;
    }
    return filled;
}

std::expected<QString, DuplicateFailure> DuplicateFileReader::digest(const DuplicateFile& file, int rootFd, qint64 budget,
                                                                     DuplicateProgress& record, const Progress& progress) {
    if (budget - record.bytesRead < file.stamp.size)
        return fail(E::budget);
    auto fd = openVerified(file, rootFd);
    if (!fd)
        return std::unexpected(fd.error());
    Descriptor opened(*fd, m_ops);
    return digestOpen(*fd, file, budget, record, progress);
}

std::expected<QString, DuplicateFailure> DuplicateFileReader::digestOpen(int fd, const DuplicateFile& file, qint64 budget,
                                                                         DuplicateProgress& record, const Progress& progress) {
    if (budget - record.bytesRead < file.stamp.size)
        return fail(E::budget);
    std::unique_ptr<EVP_MD_CTX, EvpDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return fail(E::unavailable);
    char* buffer = firstBuffer();
    auto lastReport = Clock::now();
    qint64 remaining = file.stamp.size;
    while (remaining > 0) {
        if (m_stop.stop_requested())
            return cancelled();
        const auto got = m_ops.read(fd, buffer, std::min(remaining, chunkBytes));
        if (!got) {
            if (got.error() == EINTR)
                continue; // the stop is looked at again before the next read
            return fail(E::unavailable);
        }
        if (*got == 0)
            return fail(E::changed);
        EVP_DigestUpdate(context.get(), buffer, size_t(*got));
        record.bytesRead += *got;
        remaining -= *got;
        if (Clock::now() - lastReport >= reportInterval) {
            if (progress)
                progress(record);
            lastReport = Clock::now();
        }
    }
    if (auto checked = verify(fd, file); !checked)
        return std::unexpected(checked.error());
    if (m_stop.stop_requested())
        return cancelled();
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), value, &length) != 1)
        return fail(E::unavailable);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(value), int(length)).toHex());
}

std::expected<bool, DuplicateFailure> DuplicateFileReader::contentsMatch(const DuplicateFile& first, const DuplicateFile& second,
                                                                         int rootFd, qint64 budget, DuplicateProgress& record,
                                                                         const Progress& progress) {
    if (first.stamp.size != second.stamp.size)
        return false;
    if ((budget - record.bytesRead) / 2 < first.stamp.size)
        return fail(E::budget);
    auto a = openVerified(first, rootFd);
    if (!a)
        return std::unexpected(a.error());
    Descriptor left(*a, m_ops);
    auto b = openVerified(second, rootFd);
    if (!b)
        return std::unexpected(b.error());
    Descriptor right(*b, m_ops);
    char* one = firstBuffer();
    char* two = secondBuffer();
    auto lastReport = Clock::now();
    qint64 remaining = first.stamp.size;
    while (remaining > 0) {
        if (m_stop.stop_requested())
            return cancelled();
        const qint64 chunk = std::min(remaining, chunkBytes);
        const auto gotOne = fill(left.get(), one, chunk, record);
        if (!gotOne)
            return std::unexpected(gotOne.error());
        const auto gotTwo = fill(right.get(), two, chunk, record);
        if (!gotTwo)
            return std::unexpected(gotTwo.error());
        if (*gotOne < chunk || *gotTwo < chunk)
            return fail(E::changed);
        if (std::memcmp(one, two, size_t(chunk)) != 0) {
            if (auto checked = verify(left.get(), first); !checked)
                return std::unexpected(checked.error());
            if (auto checked = verify(right.get(), second); !checked)
                return std::unexpected(checked.error());
            return false;
        }
        remaining -= chunk;
        if (Clock::now() - lastReport >= reportInterval) {
            if (progress)
                progress(record);
            lastReport = Clock::now();
        }
    }
    if (auto checked = verify(left.get(), first); !checked)
        return std::unexpected(checked.error());
    if (auto checked = verify(right.get(), second); !checked)
        return std::unexpected(checked.error());
    if (m_stop.stop_requested())
        return cancelled();
    return true;
}

std::vector<DuplicateFileReader::GroupRead> DuplicateFileReader::readGroup(const QList<DuplicateFile>& files, int rootFd,
                                                                          qint64 allowance,
                                                                          const std::function<void(qint64)>& progress) {
    std::vector<GroupRead> out(size_t(files.size()));
    if (files.isEmpty())
        return out;
    const qint64 size = files.first().stamp.size;
    qsizetype fitting = 0;
    qint64 spent = 0;
    for (; fitting < files.size() && allowance - spent >= size; ++fitting)
        spent += size;
    const qint64 chunk = std::min(size, chunkBytes);
    const qint64 rounds = std::max<qint64>(1, (size + chunkBytes - 1) / chunkBytes);
    // Files of one chunk are closed as soon as they are read, so only memory bounds how many are
    // held at once; longer files keep their descriptors open from round to round. The block stays
    // small: every reader faults its pages in once, and several readers doing so at once queue on
    // the process's memory map.
    const qsizetype window =
        rounds == 1 ? std::max<qsizetype>(16, qsizetype(4194304 / std::max<qint64>(chunk, 1))) : qsizetype(16);
    // With every file in one window, a file whose bytes no other file shares is left as soon as that
    // shows: it cannot be a duplicate. Across windows each file is read to its end and digested.
    const bool leaveUnique = fitting <= window;
    const auto stopAll = [&] {
        for (GroupRead& read : out)
            read.digest = cancelled();
        return std::move(out);
    };
    qint64 total = 0;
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
        std::vector<std::unique_ptr<EVP_MD_CTX, EvpDeleter>> digests(static_cast<size_t>(count));
        char* const slab = windowBuffer(chunk * count);
        const auto slot = [&](qsizetype m) { return slab + chunk * m; };
        const auto closeAll = [&] {
            for (Member& each : members)
                if (each.fd >= 0)
                    m_ops.close(std::exchange(each.fd, -1));
        };
        const auto drop = [&](qsizetype m, DuplicateFailure failure) {
            Member& member = members[size_t(m)];
            if (member.fd >= 0)
                m_ops.close(std::exchange(member.fd, -1));
            member.live = false;
            out[size_t(begin + m)].digest = std::unexpected(failure);
        };
        {
            std::unique_ptr<EVP_MD_CTX, EvpDeleter> start(EVP_MD_CTX_new());
            if (!start || !sha256() || EVP_DigestInit_ex(start.get(), sha256(), nullptr) != 1) {
                for (qsizetype m = 0; m < count; ++m)
                    drop(m, DuplicateFailure::of(E::unavailable));
                continue;
            }
            digests[0] = std::move(start);
        }
        for (qint64 round = 0; round < rounds; ++round) {
            const qint64 length = std::min(chunkBytes, size - round * chunkBytes);
            for (qsizetype m = 0; m < count; ++m) {
                Member& member = members[size_t(m)];
                if (!member.live)
                    continue;
                if (m_stop.stop_requested()) {
                    closeAll();
                    return stopAll();
                }
                if (member.fd < 0) {
                    auto fd = openVerified(files.at(begin + m), rootFd);
                    if (!fd) {
                        drop(m, fd.error());
                        continue;
                    }
                    member.fd = *fd;
                }
                DuplicateProgress counted;
                const auto got = fill(member.fd, slot(m), length, counted);
                out[size_t(begin + m)].bytes += counted.bytesRead;
                total += counted.bytesRead;
                if (!got) {
                    if (got.error().isCancelled()) {
                        closeAll();
                        return stopAll();
                    }
                    drop(m, got.error());
                    continue;
                }
                if (*got < length) {
                    drop(m, DuplicateFailure::of(E::changed));
                    continue;
                }
                if (progress && Clock::now() - lastReport >= reportInterval) {
                    progress(total);
                    lastReport = Clock::now();
                }
            }
            // Each file meets the files that matched its match so far, in path order: the first of
            // them whose chunk it equals is its match from now on, else it starts a kind of its own.
            std::map<qsizetype, std::vector<qsizetype>> split; // earlier kind to the kinds made from it
            std::vector<qsizetype> sizes(static_cast<size_t>(count), 0);
            for (qsizetype m = 0; m < count; ++m) {
                Member& member = members[size_t(m)];
                if (!member.live)
                    continue;
                std::vector<qsizetype>& found = split[member.kind];
                const auto same = std::find_if(found.begin(), found.end(), [&](qsizetype other) {
                    return length == 0 || std::memcmp(slot(other), slot(m), size_t(length)) == 0;
                });
                if (same == found.end()) {
                    found.push_back(m);
                    member.kind = m;
                } else {
                    member.kind = *same;
                }
                ++sizes[size_t(member.kind)];
            }
            // A kind's digest so far goes on with each kind made from it, then takes this chunk.
            for (auto& [parent, made] : split) {
                std::unique_ptr<EVP_MD_CTX, EvpDeleter> before = std::move(digests[size_t(parent)]);
                for (size_t k = 0; k < made.size(); ++k) {
                    const qsizetype kind = made[k];
                    if (leaveUnique && sizes[size_t(kind)] == 1) {
                        // No other file has these bytes: the rest is not read, but a file that
                        // changed since the walk is still told apart from one that is unique.
                        const auto checked = verify(members[size_t(kind)].fd, files.at(begin + kind));
                        if (checked) {
                            m_ops.close(std::exchange(members[size_t(kind)].fd, -1));
                            members[size_t(kind)].live = false;
                            out[size_t(begin + kind)].digest = QString();
                        } else {
                            drop(kind, checked.error());
                        }
                        continue;
                    }
                    std::unique_ptr<EVP_MD_CTX, EvpDeleter> next;
                    if (k + 1 == made.size() && before) {
                        next = std::move(before);
                    } else {
                        next.reset(EVP_MD_CTX_new());
                        if (next && (!before || EVP_MD_CTX_copy_ex(next.get(), before.get()) != 1))
                            next.reset();
                    }
                    if (!next) {
                        for (qsizetype m = 0; m < count; ++m)
                            if (members[size_t(m)].live && members[size_t(m)].kind == kind)
                                drop(m, DuplicateFailure::of(E::unavailable));
                        continue;
                    }
                    EVP_DigestUpdate(next.get(), slot(kind), size_t(length));
                    digests[size_t(kind)] = std::move(next);
                }
            }
        }
        // A kind's checksum is given to each of its files that is still as the walk recorded it; the
        // first of them is the match of the others: equality is transitive, so the files that met
        // one that changed later still equal each other.
        std::map<qsizetype, qsizetype> firstOfKind;
        std::map<qsizetype, QString> checksums;
        for (qsizetype m = 0; m < count; ++m) {
            Member& member = members[size_t(m)];
            if (!member.live)
                continue;
            const auto checked = verify(member.fd, files.at(begin + m));
            m_ops.close(std::exchange(member.fd, -1));
            if (!checked) {
                drop(m, checked.error());
                continue;
            }
            auto checksum = checksums.find(member.kind);
            if (checksum == checksums.end()) {
                unsigned char value[EVP_MAX_MD_SIZE];
                unsigned int length = 0;
                EVP_MD_CTX* context = digests[size_t(member.kind)].get();
                if (!context || EVP_DigestFinal_ex(context, value, &length) != 1) {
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
        // Files of the same contents in an earlier window were not read beside these: the two first
        // files are compared once more in full, and the later contents join the earlier on a match.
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
            DuplicateProgress compared;
            const auto same = contentsMatch(files.at(*earlier), files.at(index), rootFd, std::max<qint64>(0, allowance - spent),
                                            compared, {});
            read.bytes += compared.bytesRead;
            total += compared.bytesRead;
            spent += compared.bytesRead;
            if (!same && same.error().isCancelled())
                return stopAll();
            if (!same || !*same)
                continue; // kept apart: the scan reports the two contents behind one checksum
            for (qsizetype later = index; later < end; ++later)
                if (later == index || out[size_t(later)].sameAs == index)
                    out[size_t(later)].sameAs = *earlier;
        }
    }
    return out;
}

DuplicateScanner::DuplicateScanner(Dependencies dependencies) : m_deps(std::move(dependencies)) {
    if (!m_deps.isLocal)
        m_deps.isLocal = &DuplicateScanner::mountTableLocality;
}

std::optional<bool> DuplicateScanner::mountTableLocality(const QString& path) {
    const platform::MountTable table = platform::MountTable::read();
    const platform::MountEntry* mount = table.containing(path);
    if (!mount)
        return std::nullopt;
    return !mount->isNetwork();
}

std::expected<int, DuplicateFailure> DuplicateScanner::openRoot(FileOps& ops, const QString& path, const SavedFolderReference& reference) {
    auto fd = ops.openFolder(AT_FDCWD, QFile::encodeName(path));
    if (!fd)
        return fail(E::unavailable);
    Descriptor root(*fd, ops);
    const auto status = ops.status(*fd, {});
    if (!status || status->inode != reference.identity.inode || status->birthSeconds != reference.identity.birthSeconds ||
        status->birthNanoseconds != reference.identity.birthNanoseconds)
        return fail(E::rootChanged);
    return root.release();
}

QHash<qint64, QList<DuplicateFile>> DuplicateScanner::groupBySize(const QList<DuplicateFile>& files) {
    QHash<qint64, QList<DuplicateFile>> sizes;
    for (const DuplicateFile& file : files)
        sizes[file.stamp.size].append(file);
    return sizes;
}

// The working state of one scan; nothing of it outlives the call.
struct DuplicateScanner::Scan {
    struct Frame {
        DIR* stream = nullptr;
        QString path;
        Frame(DIR* s, QString p) : stream(s), path(std::move(p)) {}
        Frame(Frame&& other) noexcept : stream(std::exchange(other.stream, nullptr)), path(std::move(other.path)) {}
        Frame& operator=(Frame&&) = delete;
        ~Frame() {
            if (stream)
                ::closedir(stream);
        }
    };

    const DuplicateScanner& scanner;
    const Progress& progress;
    std::stop_token stop;
    DuplicateSnapshot result;
    DuplicateProgress record;
    QList<DuplicateFile> files;
    qint64 pathBytes = 0;
    QSet<QString> seen;
    Clock::time_point lastReport = Clock::now();

    void issue(const QString& path, const QString& message) {
        ++result.issueCount;
        if (result.issues.size() < DuplicateSnapshot::keptIssues)
            result.issues.append((path.isEmpty() ? QStringLiteral("Selected Folder") : path) + QStringLiteral(": ") + message);
    }
    void report() {
        if (progress)
            progress(record);
        lastReport = Clock::now();
    }
    void reportWhenDue() {
        if (Clock::now() - lastReport >= reportInterval)
            report();
    }
    std::expected<void, DuplicateFailure> walk(int rootFd, const FileStatus& root);
    std::expected<QList<DuplicateGroup>, DuplicateFailure> compare(int rootFd);
};

std::expected<void, DuplicateFailure> DuplicateScanner::Scan::walk(int rootFd, const FileStatus& root) {
    FileOps& ops = scanner.m_deps.ops;
    const Limits& limits = scanner.m_deps.limits;
    std::vector<Frame> stack;
    {
        auto copy = ops.duplicate(rootFd);
        if (!copy)
            return fail(E::unavailable);
        DIR* stream = ::fdopendir(*copy);
        if (!stream) {
            ops.close(*copy);
            return fail(E::unavailable);
        }
        stack.emplace_back(stream, QString());
    }
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (stop.stop_requested())
            return cancelled();
        if (record.entries >= limits.entries) {
            result.limitReached = true;
            return {};
        }
        errno = 0;
        const dirent* entry = ::readdir(top.stream);
        if (!entry) {
            if (errno != 0)
                issue(top.path, QStringLiteral("Could not finish reading this folder."));
            stack.pop_back();
            continue;
        }
        const char* rawName = entry->d_name;
        if (!validUtf8(rawName)) {
            issue(top.path, QStringLiteral("An item name could not be decoded."));
            continue;
        }
        if (std::strcmp(rawName, ".") == 0 || std::strcmp(rawName, "..") == 0)
            continue;
        ++record.entries;
        if (rawName[0] == '.') {
            ++result.skippedHidden;
            continue;
        }
        const QByteArray name(rawName);
        const QString nameText = QString::fromUtf8(name);
        const QString path = top.path.isEmpty() ? nameText : top.path + QLatin1Char('/') + nameText;
        const int folderFd = ::dirfd(top.stream);
        const auto status = ops.status(folderFd, name);
        if (!status) {
            issue(path, QStringLiteral("Could not read metadata."));
            continue;
        }
        if (status->device != root.device) {
            ++result.skippedMounts;
            continue;
        }
        if (S_ISLNK(status->mode)) {
            ++result.skippedLinks;
            continue;
        }
        if (S_ISDIR(status->mode)) {
            // Linux has no folders that are packages.
            if (qint64(stack.size()) >= limits.depth) {
                issue(path, QStringLiteral("Folder depth limit reached."));
                result.limitReached = true;
                continue;
            }
            auto fd = ops.openFolder(folderFd, name);
            if (!fd) {
                issue(path, QStringLiteral("Could not open this folder."));
                continue;
            }
            const auto opened = ops.status(*fd, {});
            if (!opened || opened->device != root.device || !sameFolder(*opened, *status)) {
                ops.close(*fd);
                issue(path, QStringLiteral("Folder changed during the scan."));
                continue;
            }
            DIR* stream = ::fdopendir(*fd);
            if (!stream) {
                ops.close(*fd);
                issue(path, QStringLiteral("Could not read this folder."));
                continue;
            }
            stack.emplace_back(stream, path); // `top` is not used past this point
            reportWhenDue();
            continue;
        }
        if (!S_ISREG(status->mode) || status->size < 0) {
            ++result.skippedSpecial;
            reportWhenDue();
            continue;
        }
        // Linux has no alias files: a symbolic link is the only kind, counted above.
        const DuplicateFileStamp stamp = stampOf(*status);
        const QString key = stamp.identityKey();
        if (seen.contains(key)) {
            ++result.skippedHardLinks;
            continue;
        }
        seen.insert(key);
        const qint64 bytes = path.toUtf8().size();
        if (qint64(files.size()) >= limits.files || pathBytes + bytes > limits.pathBytes) {
            result.limitReached = true;
            return {};
        }
        files.append(DuplicateFile{path, stamp});
        pathBytes += bytes;
        record.files = files.size();
        reportWhenDue();
    }
    return {};
}

std::expected<QList<DuplicateGroup>, DuplicateFailure> DuplicateScanner::Scan::compare(int rootFd) {
    const Limits& limits = scanner.m_deps.limits;
    const QHash<qint64, QList<DuplicateFile>> sizes = groupBySize(files);
    std::map<qint64, QList<DuplicateFile>> candidates;
    for (auto it = sizes.begin(); it != sizes.end(); ++it)
        if (it->size() >= 2)
            candidates.emplace(it.key(), *it);
    qint64 candidateCount = 0;
    for (const auto& [size, list] : candidates)
        candidateCount += list.size();
    result.candidateCount = candidateCount;
    record.phase = DuplicateProgress::Phase::hashing;
    record.candidateFiles = candidateCount;
    record.checkedFiles = 0;
    record.bytesRead = 0;
    report();

    std::vector<const QList<DuplicateFile>*> order;
    for (auto& [size, list] : candidates) {
        std::sort(list.begin(), list.end(),
                  [](const DuplicateFile& a, const DuplicateFile& b) { return duplicateTextLess(a.relativePath, b.relativePath); });
        order.push_back(&list);
    }
    const int threads = readerThreads(limits.threads);
    std::optional<ReadAheadPool> pool;
    if (threads > 1 && !order.empty())
        pool.emplace(scanner.m_deps.ops, order, rootFd, limits.contentBytes, threads, stop);

    DuplicateFileReader reader(scanner.m_deps.ops, stop);
    QHash<QString, DuplicateGroup> buckets;
    QStringList bucketOrder;
    bool budgetSpent = false;
    size_t sizeIndex = 0;
    for (const auto& [size, list] : candidates) {
        std::optional<ReadAhead> ahead;
        if (pool)
            ahead = pool->take(sizeIndex, [this] { report(); });
        ++sizeIndex;
        if (stop.stop_requested())
            return cancelled();
        record.phase = DuplicateProgress::Phase::hashing;
        // What was read ahead counts only where it fits what is left; else the same reads are made
        // here within what is left.
        std::vector<DuplicateFileReader::GroupRead> reads;
        if (ahead && ahead->reads.size() == size_t(list.size())) {
            qint64 bytes = 0;
            for (const auto& read : ahead->reads)
                bytes += read.bytes;
            if (bytes <= limits.contentBytes - record.bytesRead)
                reads = std::move(ahead->reads);
        }
        if (reads.empty()) {
            const qint64 before = record.bytesRead;
            reads = reader.readGroup(list, rootFd, limits.contentBytes - before, [&](qint64 soFar) {
                record.bytesRead = before + soFar;
                report();
            });
            record.bytesRead = before;
        }
        for (qsizetype i = 0; i < list.size(); ++i) {
            const DuplicateFile& file = list.at(i);
            if (stop.stop_requested())
                return cancelled();
            const DuplicateFileReader::GroupRead& read = reads[size_t(i)];
            record.bytesRead += read.bytes;
            if (read.digest && read.digest->isEmpty()) {
                // No other file of this size has these bytes.
            } else if (read.digest) {
                const QString key = QString::number(size) + QLatin1Char(':') + *read.digest;
                auto bucket = buckets.find(key);
                if (read.sameAs < 0 && bucket == buckets.end()) {
                    buckets.insert(key, DuplicateGroup{*read.digest, {file}});
                    bucketOrder.append(key);
                } else if (read.sameAs >= 0 && bucket != buckets.end() && bucket->files.first() == list.at(read.sameAs)) {
                    bucket->files.append(file);
                } else {
                    issue(file.relativePath,
                          QStringLiteral("Matching checksums had different contents. This group needs another scan."));
                }
            } else {
                const DuplicateFailure failure = read.digest.error();
                if (failure.isCancelled())
                    return cancelled();
                issue(file.relativePath, failure.message());
                if (failure == DuplicateFailure::of(E::budget)) {
                    result.limitReached = true;
                    budgetSpent = true;
                    break;
                }
            }
            ++record.checkedFiles;
            report();
        }
        if (budgetSpent)
            break;
    }

    pool.reset();

    std::vector<const DuplicateFile*> grouped;
    for (const QString& key : bucketOrder)
        if (const DuplicateGroup& bucket = buckets[key]; bucket.files.size() >= 2)
            for (const DuplicateFile& file : bucket.files)
                grouped.push_back(&file);
    const auto checks = checkAll(scanner.m_deps.ops, grouped, rootFd, threads, stop);
    QList<DuplicateGroup> groups;
    size_t checked = 0;
    for (const QString& key : bucketOrder) {
        const DuplicateGroup& bucket = buckets[key];
        if (bucket.files.size() < 2)
            continue;
        DuplicateGroup group{bucket.checksum, {}};
        for (const DuplicateFile& file : bucket.files) {
            if (stop.stop_requested())
                return cancelled();
            if (const auto& check = checks[checked++]; !check) {
                if (check.error().isCancelled())
                    return cancelled();
                issue(file.relativePath, check.error().message());
                continue;
            }
            group.files.append(file);
        }
        if (group.files.size() >= 2)
            groups.append(group);
    }
    return groups;
}

std::expected<DuplicateSnapshot, DuplicateFailure> DuplicateScanner::scan(const SavedFolderReference& reference,
                                                                          const Progress& progress, std::stop_token stop) const {
    if (stop.stop_requested())
        return cancelled();
    const auto resolved = m_deps.access->resolve(reference, stop);
    if (!resolved)
        return std::unexpected(DuplicateFailure::of(resolved.error()));
    const std::optional<bool> local = m_deps.isLocal(*resolved);
    if (!local || !*local)
        return fail(E::localFolderRequired);
    auto fd = openRoot(m_deps.ops, *resolved, reference);
    if (!fd)
        return std::unexpected(fd.error());
    Descriptor root(*fd, m_deps.ops);
    const auto rootStatus = m_deps.ops.status(root.get(), {});
    if (!rootStatus)
        return fail(E::rootChanged);

    Scan scan{*this, progress, stop, {}, {}, {}, 0, {}, Clock::now()};
    scan.result.startedAt = QDateTime::currentDateTimeUtc();
    {
        // The digest's first fetch is made beside the walk rather than by every reader after it.
        std::jthread fetch([] { (void)sha256(); });
        if (auto walked = scan.walk(root.get(), *rootStatus); !walked)
            return std::unexpected(walked.error());
    }
    auto groups = scan.compare(root.get());
    if (!groups)
        return std::unexpected(groups.error());
    if (stop.stop_requested())
        return cancelled();
    // The folder must still be the one chosen, at the path the scan began with: a folder moved away
    // and replaced by another of its name is found elsewhere, or not at all.
    const auto again = m_deps.access->resolve(reference, stop);
    if (!again) {
        if (again.error() == FolderFavoritesError::cancelled)
            return cancelled();
        return fail(E::rootChanged);
    }
    if (*again != *resolved)
        return fail(E::rootChanged);

    DuplicateSnapshot& result = scan.result;
    result.root = reference;
    result.root.lastKnownPath = *resolved;
    result.completedAt = QDateTime::currentDateTimeUtc();
    std::sort(groups->begin(), groups->end(), &DuplicateGroup::reviewOrder);
    result.groups = *groups;
    result.fileCount = scan.files.size();
    result.bytesRead = scan.record.bytesRead;
    return result;
}

} // namespace talvorn
