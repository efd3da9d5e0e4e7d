#include "TALVORN/clipboard/controller/ClipboardCopy.h"

#include "TALVORN/clipboard/store/ClipboardPayload.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "platform/pasteboard/Pasteboard.h"

namespace talvorn {

namespace {

using Kind = ClipboardError::Kind;

std::unexpected<ClipboardError> fail(Kind kind) {
    return std::unexpected(ClipboardError::of(kind));
}

} // namespace

void ClipboardCopy::addText(QList<std::pair<QString, QByteArray>>& entries, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    entries.append({QString::fromLatin1(platform::Pasteboard::plainTextType), utf8});
    entries.append({QStringLiteral("text/plain;charset=utf-8"), utf8});
    entries.append({QStringLiteral("text/plain"), utf8});
}

std::expected<void, ClipboardError> ClipboardCopy::copyRecords(const QList<ClipboardEntry>& records,
                                                               ClipboardCopyFormat format, const QString& separator,
                                                               const QList<QUrl>& fileURLs, platform::Pasteboard& board) {
    if (records.isEmpty())
        return fail(Kind::item);
    for (const ClipboardEntry& record : records)
        if (!record.isValid())
            return fail(Kind::item);

    platform::Pasteboard::Item item;
    const bool allFiles = std::all_of(records.begin(), records.end(),
                                      [](const ClipboardEntry& record) { return record.payload.asFiles() != nullptr; });
    if (format == ClipboardCopyFormat::joined) {
        const auto joined = ClipboardProcessor::joinedText(records, separator);
        if (!joined)
            return std::unexpected(joined.error());
        addText(item.entries, *joined);
    } else if (allFiles) {
        if (fileURLs.isEmpty() || fileURLs.size() > fileURLLimit)
            return fail(Kind::item);
        QByteArray uriList;
        QByteArray gnome = QByteArrayLiteral("copy");
        QStringList paths;
        for (const QUrl& url : fileURLs) {
            const QByteArray encoded = url.toEncoded();
            uriList += encoded + "\r\n";
            gnome += '\n' + encoded;
            paths.append(url.toLocalFile());
        }
        item.entries.append({QStringLiteral("text/uri-list"), uriList});
        item.entries.append({QStringLiteral("x-special/gnome-copied-files"), gnome});
        addText(item.entries, paths.join(QLatin1Char('\n')));
    } else if (records.size() == 1) {
        const ClipboardPayload& payload = records.first().payload;
        if (const QString* text = payload.asText()) {
            addText(item.entries, *text);
        } else if (const QUrl* link = payload.asLink()) {
            const QString address = ClipboardPayload::linkText(*link);
            item.entries.append({QStringLiteral("text/uri-list"), address.toUtf8() + "\r\n"});
            const QString moz = address + QLatin1Char('\n') + records.first().title;
            item.entries.append({QStringLiteral("text/x-moz-url"),
                                 QByteArray(reinterpret_cast<const char*>(moz.utf16()), moz.size() * 2)});
            addText(item.entries, address);
        } else if (const ClipboardImage* image = payload.asImage()) {
            if (!image->png || image->png->isEmpty())
                return fail(Kind::copyFailed);
            item.entries.append({QStringLiteral("image/png"), *image->png});
        } else {
            return fail(Kind::item);
        }
    } else {
        return fail(Kind::textOnly);
    }
    if (!board.write(item))
        return fail(Kind::copyFailed);
    return {};
}

} // namespace talvorn
