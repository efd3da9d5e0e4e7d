/*
 * Turns one file or folder into a digest, an entry count, a byte total and a model flag. measure()
 * opens the base folder and the item, records the item itself and, for a folder, lets Walk descend
 * depth first, with record() judging an entry before it is entered. Walk carries the running
 * totals through the recursion. The first failure passes straight up, so a caller gets a complete
 * tree or an error, never a partial one.
 */
#include "TALVORN/apps/uninstaller/UninstallMeasurer.h"

#include "platform/libraries/CryptoLibrary.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

using Code = UninstallError::Code;
using Facts = UninstallFiles::Facts;

// The state of a single measure() call. It refers to the measurer's environment rather than
// copying it, so it must not outlive the measurer. absoluteBase serves only the mount lookup and
// the model name test; entries are reached through descriptors.
struct Walk {
    const UninstallMeasurer::Environment& env;
    QByteArray absoluteBase;
    quint64 rootDevice = 0;
    qint64 deadline = 0;
    QList<QByteArray> lines;
    qint64 bytes = 0;
    bool models = false;
    // Names met of files with several, by device and inode.
    std::map<std::pair<quint64, quint64>, quint32> linkedNames;

    // Checks one entry and then adds it to the totals. The order of the checks decides which error
    // is reported: cancellation comes before the limits, and the limits before anything about the
    // entry itself.
    std::expected<void, UninstallError> record(const QByteArray& relative, const Facts& facts) {
        if (env.cancelled && env.cancelled->load())
            return std::unexpected(UninstallError{Code::cancelled});
        // The item itself takes one line, so a tree holds at most 30,000 entries including its
        // top.
        if (lines.size() >= UninstallMeasurer::entryLimit)
            return std::unexpected(UninstallError{Code::limit});
        // The deadline is a point on the same clock as env.now(), not a duration. It is tested
        // once per entry, as is cancellation, so a long walk stops at the next entry.
        if (env.now() >= deadline)
            return std::unexpected(UninstallError{Code::limit});
        if (relative.size() > UninstallMeasurer::pathLimit)
            return std::unexpected(UninstallError{Code::limit});
        if (facts.isSpecial())
            return std::unexpected(UninstallError{Code::specialFile});
        // The device is compared with that of the base folder, so an item that is itself on
        // another file system is refused too.
        if (facts.device != rootDevice || facts.uid != env.user || facts.mountRoot)
            return std::unexpected(UninstallError{Code::unavailable});
        if (!facts.isDirectory() && !facts.isRegular() && !facts.isLink())
            return std::unexpected(UninstallError{Code::unavailable});
        const QByteArray absolute = relative.isEmpty() ? absoluteBase : absoluteBase + '/' + relative;
        // A bind mount of the same file system passes the device test, so the path is looked up as
        // well. With no callback set, this lookup is skipped.
        if (env.isMountPoint && env.isMountPoint(absolute))
            return std::unexpected(UninstallError{Code::unavailable});
        lines.append(UninstallMeasurer::line(relative, facts));
        // Once true it stays true for the whole tree. Folder names count as well as file names,
        // and so does the name of the top item, which is why the absolute path is used here.
        if (!models) {
            const int slash = absolute.lastIndexOf('/');
            models = UninstallMeasurer::isModelName(absolute.mid(slash + 1));
        }
        if (facts.isRegular()) {
            // Subtracting from the maximum tests for overflow without causing one, since bytes is
            // never negative.
            if (facts.size < 0 || facts.size > std::numeric_limits<qint64>::max() - bytes)
                return std::unexpected(UninstallError{Code::limit});
            // What removing frees: a file's bytes once, however many of its names lie here, and only
            // once every one of them does; a name kept elsewhere keeps the bytes on the disk.
            if (facts.links <= 1) {
                bytes += facts.size;
            } else if (++linkedNames[{facts.device, facts.inode}] == facts.links) {
                // With three links, the size is added when the third name is met. If only two of
                // the three lie in this tree, the count stops at 2 and nothing is added.
                bytes += facts.size;
            }
        }
        return {};
    }

    // The entries of an open folder whose own line is already recorded.
    std::expected<void, UninstallError> walk(int folder, const QByteArray& relative, int depth) {
        // closedir() closes the descriptor the stream was made from, so the stream gets a
        // duplicate and the original stays usable for the lookups below. The two share a read
        // position, which is fine because each folder is freshly opened and read once.
        const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return std::unexpected(UninstallError{Code::unavailable});
        DIR* stream = ::fdopendir(copy);
        if (!stream) {
            ::close(copy);
            return std::unexpected(UninstallError{Code::unavailable});
        }
        // The names are read in full before any descent, so only one directory stream is open at a
        // time however deep the walk goes.
        QList<QByteArray> names;
        errno = 0;
        while (dirent* entry = ::readdir(stream)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
            // readdir() returns null both at the end and on an error, and only errno tells them
            // apart. It is cleared before each call because the loop body may have set it.
            errno = 0;
        }
        const int readError = errno;
        ::closedir(stream);
        if (readError != 0)
            return std::unexpected(UninstallError{Code::unavailable});
        for (const QByteArray& name : names) {
            // Entries directly in the top folder are at depth 1. An empty folder at depth 48
            // passes; one with any entry fails.
            if (depth + 1 > UninstallMeasurer::depthLimit)
                return std::unexpected(UninstallError{Code::limit});
            const QByteArray child = relative.isEmpty() ? name : relative + '/' + name;
            const auto [facts, error] = UninstallFiles::status(folder, name);
            // A name that was just listed and is now gone means the tree changed under the walk.
            if (!facts)
                return std::unexpected(UninstallError{error == ENOENT ? Code::changed : Code::unavailable});
            if (auto recorded = record(child, *facts); !recorded)
                return recorded;
            if (!facts->isDirectory())
                continue;
            // O_NOFOLLOW makes the open fail if the folder was replaced by a link after its status
            // was read.
            const int fd = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0)
                return std::unexpected(UninstallError{Code::unavailable});
            UninstallFiles::Descriptor opened(fd);
            const auto [again, againError] = UninstallFiles::status(opened.get(), {});
            // The name could also have been given to another folder between the status and the
            // open, so the opened folder must be the item that was recorded.
            if (!again || !again->sameItem(*facts))
                return std::unexpected(UninstallError{Code::changed});
            if (auto walked = walk(opened.get(), child, depth + 1); !walked)
                return walked;
        }
        return {};
    }
};

} // namespace

UninstallMeasurer::UninstallMeasurer(Environment environment) : m_env(std::move(environment)) {}

// Only the part after the last dot counts, in any case: "a.b.GGUF" matches, and so does a file
// named just ".gguf".
bool UninstallMeasurer::isModelName(const QByteArray& name) {
    const int dot = name.lastIndexOf('.');
    if (dot < 0)
        return false;
    const QByteArray extension = name.mid(dot + 1).toLower();
    return extension == "gguf" || extension == "ggml" || extension == "safetensors" || extension == "mlmodel"
        || extension == "mlmodelc" || extension == "ckpt";
}

// The length prefix keeps a name apart from the fields after it even when it contains '|' or a
// newline: "a|b" is written as "3:a|b|". Changing the fields or their order changes every digest.
QByteArray UninstallMeasurer::line(const QByteArray& relative, const Facts& facts) {
    QByteArray text;
    text += QByteArray::number(relative.size()) + ':' + relative + '|';
    text += QByteArray::number(facts.device) + '|' + QByteArray::number(facts.inode) + '|';
    text += QByteArray::number(facts.mode & 0xFFFF) + '|' + QByteArray::number(facts.uid) + '|';
    text += QByteArray::number(facts.gid) + '|' + QByteArray::number(facts.links) + '|';
    text += QByteArray::number(facts.size) + '|';
    text += QByteArray::number(facts.birthSeconds) + ':' + QByteArray::number(facts.birthNanoseconds) + '|';
    text += QByteArray::number(facts.modifiedSeconds) + ':' + QByteArray::number(facts.modifiedNanoseconds) + '|';
    text += QByteArray::number(facts.changedSeconds) + ':' + QByteArray::number(facts.changedNanoseconds) + '|';
    text += QByteArray::number(facts.attributes);
    return text;
}

std::expected<UninstallTree, UninstallError> UninstallMeasurer::measure(const QString& root,
                                                                        const QByteArray& relative,
                                                                        qint64 deadline) const {
    if (m_env.cancelled && m_env.cancelled->load())
        return std::unexpected(UninstallError{Code::cancelled});
    const QByteArray rootPath = QFile::encodeName(root);
    auto [rootFd, rootError] = UninstallFiles::openFolderPath(rootPath);
    if (!rootFd.valid() || UninstallFiles::isRemote(rootFd.get()))
        return std::unexpected(UninstallError{Code::unavailable});
    const auto [rootFacts, rootFactsError] = UninstallFiles::status(rootFd.get(), {});
    if (!rootFacts)
        return std::unexpected(UninstallError{Code::unavailable});

    // O_PATH gives a handle on the item without opening its contents. An item that is itself a
    // link does not pass the type test below, whereas links inside a folder are recorded but not
    // followed.
    auto [item, itemError] = UninstallFiles::openBeneath(rootFd.get(), relative, O_PATH | O_NOFOLLOW);
    if (!item.valid())
        return std::unexpected(UninstallError{Code::unavailable});
    const auto [top, topError] = UninstallFiles::status(item.get(), {});
    if (!top)
        return std::unexpected(UninstallError{Code::unavailable});
    if (top->isSpecial())
        return std::unexpected(UninstallError{Code::specialFile});
    if (!top->isDirectory() && !top->isRegular())
        return std::unexpected(UninstallError{Code::unavailable});

    Walk walk{m_env, rootPath + '/' + relative, rootFacts->device, deadline, {}, 0, false, {}};
    if (auto recorded = walk.record({}, *top); !recorded)
        return std::unexpected(recorded.error());
    if (top->isDirectory()) {
        // An O_PATH descriptor cannot be used to list a folder. Opening "." relative to it gives a
        // readable one for the same folder without resolving the path again.
        const int fd = ::openat(item.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return std::unexpected(UninstallError{Code::unavailable});
        UninstallFiles::Descriptor folder(fd);
        if (auto walked = walk.walk(folder.get(), {}, 0); !walked)
            return std::unexpected(walked.error());
    }
    // Read through the handle held since the start, so a change to the item during the walk
    // discards the result. For a single file this is the only such check.
    const auto [after, afterError] = UninstallFiles::status(item.get(), {});
    if (!after || after->stamp() != top->stamp())
        return std::unexpected(UninstallError{Code::changed});

    // Directories list their entries in no fixed order; sorting makes the digest of an unchanged
    // tree repeatable.
    std::sort(walk.lines.begin(), walk.lines.end());
    UninstallTree tree;
    tree.root = top->stamp();
    tree.digest = platform::sha256Digest(walk.lines.join('\n'), "measuring an application's files");
    tree.entries = walk.lines.size();
    tree.bytes = walk.bytes;
    tree.containsModels = walk.models;
    return tree;
}

} // namespace talvorn
