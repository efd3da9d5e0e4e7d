/*
 * Turns the result of one import read into counts and the sentences that describe it. The counts
 * walk items on each call, so they follow the list as it stands, while unsupported and
 * imagesLeftBehind are plain tallies. Call olderCount first and hand its result to detailText,
 * which doesn't work it out itself.
 */
#include "TALVORN/clipboard/store/ClipboardImportPreview.h"

#include <QCoreApplication>

namespace talvorn {

namespace {

// The store stands below the kit, so it counts its own nouns.
QString counted(qint64 count, const char* one, const char* many)
{
    // Only exactly 1 takes the singular, so zero reads "0 copies".
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

} // namespace

qint64 ClipboardImportPreview::textCount() const
{
    // Links count as text because detailText reports both in one figure.
    return std::count_if(items.begin(), items.end(), [](const ClipboardImportItem& item) {
        return std::holds_alternative<ClipboardRawPayload::Text>(item.raw.value)
               || std::holds_alternative<ClipboardRawPayload::Link>(item.raw.value);
    });
}

qint64 ClipboardImportPreview::imageCount() const
{
    return std::count_if(items.begin(), items.end(), [](const ClipboardImportItem& item) {
        return std::holds_alternative<ClipboardRawPayload::Image>(item.raw.value);
    });
}

qint64 ClipboardImportPreview::olderCount(double now, qint64 retentionHours) const
{
    // Hours become seconds to match the dates: 24 hours give 86,400, and a copy exactly that old
    // already counts. A date after now gives a negative age.
    const double retention = double(retentionHours) * 3'600.0;
    return std::count_if(items.begin(), items.end(),
                         [&](const ClipboardImportItem& item) { return now - item.date >= retention; });
}

QString ClipboardImportPreview::headline() const
{
    return QCoreApplication::translate("ClipboardImportPreview", "%1 has %2 TALVORN can keep")
        .arg(ClipboardImportSources::displayName(source), counted(items.size(), "copy", "copies"));
}

QString ClipboardImportPreview::detailText(qint64 olderCount, qint64 maximumItems) const
{
    QStringList parts{QStringLiteral("%1 text or links").arg(textCount()), counted(imageCount(), "image", "images")};
    // The next two parts appear only when they have something to count.
    if (unsupported > 0)
        parts.append(QStringLiteral("%1 left out (files or other kinds)").arg(unsupported));
    if (imagesLeftBehind > 0)
        parts.append(counted(imagesLeftBehind, "older image", "older images") + QStringLiteral(" left behind, more than history can hold"));
    QString text = parts.join(QStringLiteral(" · ")) + QLatin1Char('.');
    if (olderCount > 0)
        text += olderCount == 1 ? QStringLiteral(" 1 is older than “Forget items after” and won't be kept.")
                               : QStringLiteral(" %1 are older than “Forget items after” and won't be kept.").arg(olderCount);
    text += QStringLiteral(" Your history keeps the newest %1; copies already here are skipped, and excluded apps stay out.")
                .arg(maximumItems);
    return text;
}

} // namespace talvorn
