#include "TALVORN/clipboard/store/ClipboardImportPreview.h"

#include <QCoreApplication>

namespace talvorn {

qint64 ClipboardImportPreview::textCount() const
{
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
    const double retention = double(retentionHours) * 3'600.0;
    return std::count_if(items.begin(), items.end(),
                         [&](const ClipboardImportItem& item) { return now - item.date >= retention; });
}

QString ClipboardImportPreview::headline() const
{
    return QCoreApplication::translate("ClipboardImportPreview", "%1 has %2 copies TALVORN can keep")
        .arg(ClipboardImportSources::displayName(source))
        .arg(items.size());
}

QString ClipboardImportPreview::detailText(qint64 olderCount, qint64 maximumItems) const
{
    QStringList parts{QStringLiteral("%1 text or links").arg(textCount()), QStringLiteral("%1 images").arg(imageCount())};
    if (unsupported > 0)
        parts.append(QStringLiteral("%1 left out (files or other kinds)").arg(unsupported));
    if (imagesLeftBehind > 0)
        parts.append(QStringLiteral("%1 older images left behind, more than history can hold").arg(imagesLeftBehind));
    QString text = parts.join(QStringLiteral(" · ")) + QLatin1Char('.');
    if (olderCount > 0)
        text += QStringLiteral(" %1 are older than “Forget items after” and won't be kept.").arg(olderCount);
    text += QStringLiteral(" Your history keeps the newest %1; copies already here are skipped, and excluded apps stay out.")
                .arg(maximumItems);
    return text;
}

} // namespace talvorn
