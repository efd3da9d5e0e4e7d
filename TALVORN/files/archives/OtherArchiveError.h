#pragma once

#include <QString>

namespace talvorn {

// The failures of reading and extracting archives of other formats through libarchive; `message` is
// the sentence the user reads.
struct OtherArchiveError {
    enum class Kind { unsupportedEncryption, unreadable, noSpace, needsPassword, wrongPassword, empty, tooMany, largeExpansion };

    Kind kind = Kind::unreadable;
    QString text;    // the format of unsupportedEncryption, the reason of unreadable
    qint64 bytes = 0; // the need of noSpace
    QString message;

    static OtherArchiveError unsupportedEncryption(const QString& format);
    static OtherArchiveError unreadable(const QString& reason);
    // `atLeast`: the archive declares no size, so `bytes` is only what was written before stopping.
    static OtherArchiveError noSpace(qint64 bytes, bool atLeast = false);
    // The same when TALVORN keeps `margin` free beside what it writes: the sentence names the need, the
    // margin, both together and what is free, so "needs about 10 kB" is never read beside more free.
    static OtherArchiveError noSpace(qint64 bytes, qint64 margin, qint64 available, bool atLeast = false);
    // The archive would expand past 1,000 times its own size, as archives made to fill a disk do.
    static OtherArchiveError largeExpansion(qint64 bytes);
    static OtherArchiveError needsPassword();
    static OtherArchiveError wrongPassword();
    static OtherArchiveError empty();
    static OtherArchiveError tooMany();

    QString errorDescription() const { return message; }
    bool asksForPassword() const { return kind == Kind::needsPassword || kind == Kind::wrongPassword; }

    friend bool operator==(const OtherArchiveError& a, const OtherArchiveError& b)
    {
        return a.kind == b.kind && a.text == b.text && a.bytes == b.bytes;
    }
};

} // namespace talvorn
