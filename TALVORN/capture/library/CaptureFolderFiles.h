#pragma once

#include <QByteArray>
#include <QString>
#include <expected>
#include <functional>

namespace talvorn {

// The captures folder's own file calls. Files there are outside input (another program, a sync client
// or a careless script can put a FIFO or a link in any name), so nothing here follows a final link,
// blocks on a special file or writes a whole name in place. Failures are errno values. Any thread.
struct CaptureFolderFiles {
    // The prefix of files still being written: hidden, so no listing shows them half-made.
    static constexpr const char* partialPrefix = ".talvorn-partial-";

    // The whole of a regular file of at most `limit` bytes. ENOENT when absent, ELOOP for a link,
    // EINVAL for anything but a regular file, EFBIG past the limit.
    static std::expected<QByteArray, int> readRegular(const QString& path, qint64 limit);
    // Replaces `name` in `folder` by `data` as one step: a reader sees the old file or the new one.
    static std::expected<void, int> replace(const QString& folder, const QString& name, const QByteArray& data);
    // Moves a name without ever replacing one (EEXIST when the target is taken, a dangling link too).
    static std::expected<void, int> moveNoReplace(int fromFolderFd, const QByteArray& from, int toFolderFd,
                                                  const QByteArray& to);
    // A hidden name for a file this process is writing, ending in `suffix`.
    static QByteArray partialName(const QString& suffix);
    // Removes the partial files that another run of the program left behind in `folder`.
    static void sweepPartials(const QString& folder);
    // The system's sentence for an errno value.
    static QString describe(int error);

    // For crash tests: called with the name of each step of a write ("index.afterCreate",
    // "index.midWrite", "index.afterSync", "index.afterRename", "picture.afterCreate",
    // "picture.midWrite", "picture.afterSync", "picture.afterMove", "rename.afterCapture",
    // "rename.afterCompanions"), so a test writer can kill itself there.
    static void setStepHook(std::function<void(const char* step)> hook);
    static void reach(const char* step);
};

} // namespace talvorn
