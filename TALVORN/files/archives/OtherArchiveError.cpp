/*
 * Turns the reasons that reading or extracting can stop into values holding a kind, its data and a
 * finished English sentence. The named constructors go through one helper that fills every field,
 * so the sentence is built at the moment of failure, with sizes formatted for the system's locale.
 * Comparison leaves the sentence out, so two failures are equal by kind, text and bytes whatever
 * their wording.
 */
#include "TALVORN/files/archives/OtherArchiveError.h"

#include <QLocale>
#include <algorithm>
#include <limits>

namespace talvorn {

namespace {

OtherArchiveError make(OtherArchiveError::Kind kind, const QString& text, qint64 bytes, const QString& message)
{
    OtherArchiveError error;
    error.kind = kind;
    error.text = text;
    error.bytes = bytes;
    error.message = message;
    return error;
}

} // namespace

OtherArchiveError OtherArchiveError::unsupportedEncryption(const QString& format)
{
    return make(Kind::unsupportedEncryption, format, 0,
                QStringLiteral("This %1 archive is encrypted in a way the system's archive library can't open. "
                               "Password-protected ZIPs work; encrypted RAR and 7-Zip archives don't yet.")
                    .arg(format));
}

OtherArchiveError OtherArchiveError::unreadable(const QString& reason)
{
    // `text` keeps the whole reason while the sentence takes its first 200 characters, so a long
    // library message can't swamp the line the user reads.
    return make(Kind::unreadable, reason, 0, QStringLiteral("This archive can't be read: ") + reason.left(200));
}

OtherArchiveError OtherArchiveError::noSpace(qint64 bytes, bool atLeast)
{
    // SI units count in thousands, with one decimal: 1,500,000 bytes reads as 1.5 MB in an English
    // locale.
    const QString size = QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
    return make(Kind::noSpace, {}, bytes,
                atLeast ? QStringLiteral("Not enough free space: extracting needs more than %1.").arg(size)
                        : QStringLiteral("Not enough free space: extracting needs about %1.").arg(size));
}

OtherArchiveError OtherArchiveError::noSpace(qint64 bytes, qint64 margin, qint64 available, bool atLeast)
{
    // Starts from the shorter form and replaces only its sentence, so both forms compare equal for
    // the same `bytes`.
    OtherArchiveError error = noSpace(bytes, atLeast);
    const auto size = [](qint64 count) {
        return QLocale::system().formattedDataSize(count, 1, QLocale::DataSizeSIFormat);
    };
    // The sum stops at the largest qint64 instead of overflowing. `margin` must not be negative,
    // or the subtraction that guards the sum would overflow itself.
    const qint64 all = bytes > std::numeric_limits<qint64>::max() - margin ? std::numeric_limits<qint64>::max()
                                                                          : bytes + margin;
    // For 10,000 bytes, a margin of 5,000 and 12,000 available, the sizes named are 10 kB, 5 kB,
    // 15 kB and 12 kB. Free space below zero is shown as zero.
    error.message = (atLeast ? QStringLiteral("Not enough free space: extracting needs more than %1, and TALVORN keeps "
                                              "%2 free beside it, so more than %3 in all; %4 is free.")
                             : QStringLiteral("Not enough free space: extracting needs about %1, and TALVORN keeps %2 "
                                              "free beside it, so %3 in all; %4 is free."))
                        .arg(size(bytes), size(margin), size(all), size(std::max<qint64>(available, 0)));
    return error;
}

OtherArchiveError OtherArchiveError::largeExpansion(qint64 bytes)
{
    return make(Kind::largeExpansion, {}, bytes,
                QStringLiteral("This archive expands to more than %1, over 1,000 times its own size, as archives made "
                               "to fill a disk do. Nothing was kept. Choose Extract again to extract it anyway.")
                    .arg(QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat)));
}

OtherArchiveError OtherArchiveError::needsPassword()
{
    return make(Kind::needsPassword, {}, 0,
                QStringLiteral("This archive is protected with a password. Type it and try again."));
}

OtherArchiveError OtherArchiveError::wrongPassword()
{
    return make(Kind::wrongPassword, {}, 0,
                QStringLiteral("That password doesn't open this archive. Check it and try again."));
}

OtherArchiveError OtherArchiveError::empty()
{
    return make(Kind::empty, {}, 0, QStringLiteral("There's nothing in this archive that can be extracted safely."));
}

OtherArchiveError OtherArchiveError::tooMany()
{
    return make(Kind::tooMany, {}, 0,
                QStringLiteral("This archive has more than 100,000 items. Extract it in parts with another tool."));
}

} // namespace talvorn
