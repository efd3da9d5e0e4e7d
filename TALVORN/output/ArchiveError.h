#pragma once

#include <QString>

namespace talvorn {

// The one failure of the archive jobs, of the output layer and of every file tool that writes through
// it. `message` is the sentence the user reads, made once from the kind and the carried path.
//
// `cancelled` is not a failure of the job: it is the job's cancellation travelling the same road so
// every step can stop at once. Callers test `isCancellation()` and show their own cancelled text; it is
// never reported as an archive error.
struct ArchiveError {
    enum class Kind {
        unsafePath,
        collision,
        unsupportedSource,
        corruptEntry,
        cleanupIncomplete,
        invalidZIP,
        unsupportedZIP,
        limit,
        changed,
        inaccessible,
        destinationExists,
        writeFailed,
        diskFull,
        folderRefuses,
        outputInsideSource,
        cancelled,
    };

    Kind kind = Kind::writeFailed;
    QString path; // empty for the kinds that carry none
    QString message;

    static ArchiveError unsafePath(const QString& path) { return make(Kind::unsafePath, path); }
    static ArchiveError collision(const QString& path) { return make(Kind::collision, path); }
    static ArchiveError unsupportedSource(const QString& path) { return make(Kind::unsupportedSource, path); }
    static ArchiveError corruptEntry(const QString& path) { return make(Kind::corruptEntry, path); }
    static ArchiveError cleanupIncomplete(const QString& path) { return make(Kind::cleanupIncomplete, path); }
    static ArchiveError invalidZIP() { return make(Kind::invalidZIP, {}); }
    static ArchiveError unsupportedZIP() { return make(Kind::unsupportedZIP, {}); }
    static ArchiveError limit() { return make(Kind::limit, {}); }
    static ArchiveError changed() { return make(Kind::changed, {}); }
    static ArchiveError inaccessible() { return make(Kind::inaccessible, {}); }
    static ArchiveError destinationExists() { return make(Kind::destinationExists, {}); }
    static ArchiveError writeFailed() { return make(Kind::writeFailed, {}); }
    // A write or create that failed with `error`: a full disk or a folder that refuses is named as such.
    static ArchiveError writeFailed(int error);
    static ArchiveError outputInsideSource() { return make(Kind::outputInsideSource, {}); }
    static ArchiveError cancelled() { return make(Kind::cancelled, {}); }

    bool isCancellation() const { return kind == Kind::cancelled; }
    QString errorDescription() const { return message; }

    friend bool operator==(const ArchiveError& a, const ArchiveError& b)
    {
        return a.kind == b.kind && a.path == b.path;
    }

private:
    static ArchiveError make(Kind kind, const QString& path);
};

// The first `count` user-perceived characters (extended grapheme clusters) of `text`.
QString leadingGraphemes(const QString& text, int count);

} // namespace talvorn
