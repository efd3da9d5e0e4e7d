/*
 * Turns what a clipboard read gave into checked payloads, checks chosen entries, joins texts and
 * verifies stored image bytes. The two methods that return futures wrap static functions that do
 * the work and can also be called directly; on the one-thread pool those functions get a callback
 * that polls the promise for cancellation. An image goes through type sniffing, inspection,
 * decoding and re-encoding, so the record describes a PNG made here rather than the offered bytes.
 * The first check that fails ends the work with a ClipboardError, and no partial payload is
 * returned. Tasks share the file accessor, which each one holds through its own shared pointer.
 */
#include "TALVORN/clipboard/store/ClipboardProcessor.h"

#include "TALVORN/clipboard/store/ClipboardDigest.h"
#include "TALVORN/clipboard/store/ClipboardText.h"
#include "TALVORN/output/ImageTools.h"
#include "TALVORN/kit/LocalItemOpener.h"
#include "TALVORN/vocabulary/ShelfFileAccessing.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPromise>
#include <QSet>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {
namespace {

using Kind = ClipboardError::Kind;

std::unexpected<ClipboardError> fail(Kind kind)
{
    return std::unexpected(ClipboardError::of(kind));
}

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    // Stateless makes this call a complete input: a multi-byte sequence cut off at the end counts
    // as an error instead of being held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    // The conversion happens when the line above assigns to the QString, so the error state means
    // something only from here on. Malformed bytes would otherwise survive as replacement
    // characters and the copy would differ from its source.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isCancelled(const ClipboardProcessor::Cancelled& cancelled)
{
    // An empty function means the caller offers no cancellation; calling it without this test
    // would throw std::bad_function_call.
    return cancelled && cancelled();
}

bool holdsWhiteSpace(const QString& text)
{
    // Line breaks and tabs count as well as blanks, so an address followed by further words or
    // lines is treated as ordinary text.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// A 1-to-8-bit, standard-range, single-page TIFF within the pixel limits; its size turned for its
// orientation.
std::expected<QSize, ClipboardError> checkTiff(const QByteArray& bytes)
{
    QBuffer buffer;
    // The data has to be set while the buffer is closed; QImageReader opens the device itself.
    buffer.setData(bytes);
    QImageReader reader(&buffer, "tiff");
    // The orientation is applied by hand to the returned size at the end, so the reader must not
    // turn the picture as well.
    reader.setAutoTransform(false);
    if (!reader.canRead() || reader.imageCount() != 1)
        return fail(Kind::item);
    const QSize size = reader.size();
    const qint64 w = size.width(), h = size.height();
    // The sides are tested for at least 1 first, which keeps the division from dividing by zero.
    // Dividing gives the same answer as comparing w * h with 24,000,000: at h = 6,000 a width of
    // 4,000 passes and 4,001 fails. All this precedes read(), so an oversized picture is refused
    // before its pixels are decoded.
    if (w < 1 || h < 1 || w > 24'000 || h > 24'000 || w > 24'000'000 / h)
        return fail(Kind::item);
    // The full decode proves that the pixels can be read and shows their format. The image is then
    // dropped, as the caller needs only the size.
    const QImage image = reader.read();
    if (image.isNull())
        return fail(Kind::item);
    switch (image.format()) {
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_Grayscale16:
    case QImage::Format_BGR30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return fail(Kind::item); // more than 8 bits per component, or floating point
    // Formats not listed above are accepted, so a deep or floating-point format added to QImage
    // has to be added to that list to be refused.
    default:
        break;
    }
    // The Rotate90 bit is also part of the 270-degree turn and of the mirrored quarter turns, so
    // one test covers each case that swaps the sides: 4,000 by 3,000 becomes 3,000 by 4,000. Half
    // turns and plain mirroring leave the size as it is.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    return turned ? QSize(int(h), int(w)) : size;
}

} // namespace

ClipboardProcessor::ClipboardProcessor(std::shared_ptr<ShelfFileAccessing> files)
    : m_files(std::move(files))
{
    // A single thread is what makes the pool serial: two tasks never use the file accessor at the
    // same time through it.
    m_executor.setMaxThreadCount(1);
}

ClipboardProcessor::~ClipboardProcessor()
{
    // Blocks until the running and queued tasks have ended. Nothing is cancelled here, so a caller
    // that wants a quick end must cancel its futures first.
    m_executor.waitForDone();
}

QFuture<std::expected<ClipboardPayload, ClipboardError>> ClipboardProcessor::makePayload(ClipboardRawPayload raw)
{
    // A text or a link is decoded and checked from bytes in hand (64 KB at most) in microseconds: made
    // here, without the hop to the executor and back, which costs a copy milliseconds of waiting for
    // threads to be scheduled on a busy machine. An image is decoded and files are looked up there.
    if (std::holds_alternative<ClipboardRawPayload::Text>(raw.value) || std::holds_alternative<ClipboardRawPayload::Link>(raw.value))
        return QtFuture::makeReadyFuture(makePayloadNow(raw, *m_files));
    // The task owns its input and its own share of the accessor and does not capture `this`. The
    // kind test above has to come before the move, which empties `raw`.
    return QtConcurrent::run(&m_executor, [files = m_files, raw = std::move(raw)](
                                              QPromise<std::expected<ClipboardPayload, ClipboardError>>& promise) {
        // A cancelled promise ignores addResult, so the `cancelled` error returned by the work is
        // not seen by the future's holder, who sees a cancelled future instead.
        promise.addResult(makePayloadNow(raw, *files, [&promise] { return promise.isCanceled(); }));
    });
}

QFuture<std::expected<void, ClipboardError>> ClipboardProcessor::checkEntries(QList<ClipboardEntry> entries)
{
    return QtConcurrent::run(&m_executor, [files = m_files, entries = std::move(entries)](
                                              QPromise<std::expected<void, ClipboardError>>& promise) {
        promise.addResult(checkEntriesNow(entries, *files, [&promise] { return promise.isCanceled(); }));
    });
}

std::expected<ClipboardPayload, ClipboardError>
ClipboardProcessor::makePayloadNow(const ClipboardRawPayload& raw, ShelfFileAccessing& files, const Cancelled& cancelled)
{
    // A call cancelled before it starts does no decoding and no file lookup.
    if (isCancelled(cancelled))
        return fail(Kind::cancelled);
    ClipboardPayload payload;
    if (const auto* text = std::get_if<ClipboardRawPayload::Text>(&raw.value)) {
        // The limit applies to the raw bytes and is tested before decoding, so oversized input is
        // not converted at all. Exactly 65,536 bytes still pass.
        if (text->bytes.size() > rawTextByteLimit)
            return fail(Kind::item);
        const auto decoded = decodeUtf8(text->bytes);
        if (!decoded)
            return fail(Kind::item);
        // The trimmed form serves to recognise a lone web address and to build its link; anything
        // else is stored further down from the untrimmed text, with its outer white space kept.
        const QString trimmed = ClipboardText::trimmed(*decoded);
        // Lower case is for comparing the scheme only. The link is built from `trimmed`, because
        // paths can be case-sensitive.
        const QString lower = trimmed.toLower();
        if (!holdsWhiteSpace(trimmed)
            && (lower.startsWith(QLatin1String("https:")) || lower.startsWith(QLatin1String("http:")))) {
            // A lone web address is kept as a link or not at all: an unsafe one is not kept as text.
            const QUrl url(trimmed, QUrl::StrictMode);
            if (!url.isValid() || !LocalItemOpener::isSafeWebLink(url))
                return fail(Kind::item);
            payload = ClipboardPayload::link(url);
        } else {
            payload = ClipboardPayload::text(*decoded);
        }
    } else if (const auto* link = std::get_if<ClipboardRawPayload::Link>(&raw.value)) {
        if (link->bytes.size() > rawLinkByteLimit)
            return fail(Kind::item);
        const auto decoded = decodeUtf8(link->bytes);
        if (!decoded)
            return fail(Kind::item);
        // A declared link is parsed as it came, without trimming, and a failure refuses the copy;
        // there is no fallback to text as a kind.
        const QUrl url(*decoded, QUrl::StrictMode);
        if (decoded->isEmpty() || !url.isValid() || !LocalItemOpener::isSafeWebLink(url))
            return fail(Kind::item);
        payload = ClipboardPayload::link(url);
    } else if (const auto* image = std::get_if<ClipboardRawPayload::Image>(&raw.value)) {
        auto made = makeImage(image->bytes);
        if (!made)
            return std::unexpected(made.error());
        payload = ClipboardPayload::image(std::move(*made));
    } else {
        // Files is the one alternative left at this point. std::get throws on any other, so a new
        // alternative needs its own branch above.
        const auto& urls = std::get<ClipboardRawPayload::Files>(raw.value).urls;
        // Repeated URLs count towards this limit, because duplicates are dropped only later.
        if (urls.isEmpty() || urls.size() > ClipboardPayload::fileReferenceLimit)
            return fail(Kind::item);
        ClipboardPayload::Files references;
        for (const QUrl& url : urls) {
            if (isCancelled(cancelled))
                return fail(Kind::cancelled);
            if (!url.isLocalFile())
                return fail(Kind::item);
            // One file that gives no reference fails the whole copy, with the accessor's own
            // message passed on.
            auto reference = files.makeReference(url.toLocalFile());
            if (!reference)
                return std::unexpected(ClipboardError::passedOn(reference.error().message));
            // References are compared, not URLs, so two URLs that lead to equal references are
            // kept once. The first position wins: a, b, a becomes a, b.
            if (!references.contains(*reference))
                references.append(*reference);
        }
        payload = ClipboardPayload::files(std::move(references));
    }
    // For an image this is the first poll after the work began, since makeImage takes no callback
    // and runs to its end.
    if (isCancelled(cancelled))
        return fail(Kind::cancelled);
    // The last gate for all four kinds, so a branch above need not repeat the payload's own rules.
    if (!payload.isValid())
        return fail(Kind::item);
    return payload;
}

std::expected<ClipboardImage, ClipboardError> ClipboardProcessor::makeImage(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > rawImageByteLimit)
        return fail(Kind::item);
    // The type comes from the bytes themselves, so what the clipboard called the image plays no
    // part.
    const QString type = ImageTools::sniffType(bytes);
    QSize size;
    if (type == QLatin1String("public.png") || type == QLatin1String("public.jpeg")) {
        // A still 16-bit PNG is kept as the 8-bit PNG it is decoded to below, so the history holds only
        // pictures of the kind it stores; animated or high-dynamic-range ones are still refused.
        auto inspected = ImageTools::inspectImageData(bytes, ImageTools::isDeepStillPNG(bytes));
        // The image tools word a refused picture for a file the user chose and list formats the history
        // does not keep; a copy is told the history's own limits instead.
        if (!inspected && (inspected.error().kind == ImageToolError::Kind::unsupported
                           || inspected.error().kind == ImageToolError::Kind::limit))
            return fail(Kind::item);
        if (!inspected)
            return std::unexpected(ClipboardError::passedOn(inspected.error().message));
        size = QSize(int(inspected->width), int(inspected->height));
    } else if (type == QLatin1String("public.tiff")) {
        auto checked = checkTiff(bytes);
        if (!checked)
            return std::unexpected(checked.error());
        size = *checked;
    } else {
        return fail(Kind::item);
    }
    // The bound is the picture's own longer side, so the thumbnail call is used as a full-size
    // decoder: 4,000 by 3,000 is asked for at 4,000.
    auto decoded = ImageTools::decodeImageThumbnail(bytes, std::max(size.width(), size.height()));
    if (!decoded)
        return std::unexpected(ClipboardError::passedOn(decoded.error().message));
    auto png = ImageTools::encodeImageData(*decoded, ImageToolFormat::png, 100);
    if (!png)
        return std::unexpected(ClipboardError::passedOn(png.error().message));
    // Width and height are taken from the decoded image rather than from `size`, so the record
    // matches the pixels that were encoded.
    ClipboardImage image = ClipboardImage::fromPNG(*png, decoded->width(), decoded->height());
    // The encoded PNG can be larger than the bytes it came from, so passing the input limit does
    // not settle whether the result may be kept.
    if (!image.isValid())
        return fail(Kind::item);
    return image;
}

std::expected<void, ClipboardError> ClipboardProcessor::checkEntriesNow(const QList<ClipboardEntry>& entries,
                                                                        ShelfFileAccessing& files,
                                                                        const Cancelled& cancelled)
{
    if (entries.isEmpty())
        return fail(Kind::item);
    // The records are checked in full before the first file is resolved, so a bad entry at the end
    // costs no lookups.
    for (const ClipboardEntry& entry : entries)
        if (!entry.isValid())
            return fail(Kind::item);
    if (entries.size() > 1'100)
        return fail(Kind::item);
    // Holds resolved paths, so a file referred to by three entries counts once towards the limit.
    QSet<QString> kept;
    for (const ClipboardEntry& entry : entries) {
        const ClipboardPayload::Files* references = entry.payload.asFiles();
        if (!references)
            continue;
        for (const ShelfFileReference& reference : *references) {
            if (isCancelled(cancelled))
                return fail(Kind::cancelled);
            auto resolved = files.resolve(reference);
            // A single file that cannot be resolved fails the whole check, not just its entry.
            if (!resolved)
                return std::unexpected(ClipboardError::passedOn(resolved.error().message));
            kept.insert(*resolved);
        }
    }
    // Tested once all references are resolved, since the number of distinct files is known only
    // then: 200 pass, 201 fail.
    if (kept.size() > fileCheckLimit)
        return fail(Kind::item);
    return {};
}

std::expected<QString, ClipboardError> ClipboardProcessor::joinedText(const QList<ClipboardEntry>& entries,
                                                                      const QString& separator)
{
    const qint64 separatorBytes = ClipboardText::utf8Length(separator);
    if (entries.isEmpty() || separatorBytes > separatorByteLimit)
        return fail(Kind::textOnly);
    QString joined;
    qint64 joinedBytes = 0;
    for (const ClipboardEntry& entry : entries) {
        QString piece;
        if (const QString* text = entry.payload.asText())
            piece = *text;
        else if (const QUrl* url = entry.payload.asLink())
            piece = ClipboardPayload::linkText(*url);
        else
            return fail(Kind::textOnly);
        if (!entry.isValid())
            return fail(Kind::textOnly);
        // A separator is counted only when something precedes the piece. Joining "ab" and "c" with
        // ", " adds 2 bytes, then 1 + 2, which gives the 5 bytes of "ab, c".
        const qint64 growth = ClipboardText::utf8Length(piece) + (joined.isEmpty() ? 0 : separatorBytes);
        // Tested before appending, so `joined` never exceeds the limit. Sizes are in UTF-8 bytes,
        // not in QString's UTF-16 units.
        if (joinedBytes + growth > rawTextByteLimit)
            return fail(Kind::textOnly);
        // Must stay the same condition as in `growth`, or the running count would no longer match
        // the text.
        if (!joined.isEmpty())
            joined += separator;
        joined += piece;
        joinedBytes += growth;
    }
    return joined;
}

QString ClipboardProcessor::hexString(const QByteArray& bytes)
{
    return ClipboardDigest::hexString(bytes);
}

bool ClipboardProcessor::isImageFileName(const QString& name)
{
    // Keeping empty parts makes the count strict: "a.b.png" gives three parts and is refused, and
    // ".png" gives an empty stem that fails the length test.
    const QStringList parts = name.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return false;
    const QString& stem = parts[0];
    // 64 characters are the 32 bytes of a SHA-256 value in hexadecimal, the stem that
    // imageFileName gives to sealed names.
    if (stem.size() != 64 || ClipboardText::containsNonHexCharacter(stem))
        return false;
    return parts[1] == QLatin1String("png") || parts[1] == QLatin1String("sealed");
}

qint64 ClipboardProcessor::storedImageByteCount(const ClipboardImage& image, bool sealed)
{
    // The overhead of 55 is the 27-byte prefix, the 12-byte nonce and the 16-byte tag. GCM adds no
    // padding, so a PNG of 1,000 bytes takes 1,055 when sealed.
    return image.byteCount + (sealed ? sealOverhead : 0);
}

std::expected<QByteArray, ClipboardError> ClipboardProcessor::openImageData(
    const QByteArray& stored, const std::optional<ClipboardHistoryKey>& key, const ClipboardImage& image)
{
    // Refuses a plain file when a key is given as well as a sealed one without a key. The first
    // case matters because openSealed hands unprefixed bytes back unchanged.
    if (isSealed(stored) != key.has_value())
        return fail(Kind::storage);
    QByteArray plain = stored;
    if (key) {
        auto opened = openSealed(stored, *key);
        // The detailed reason from openSealed is dropped; callers see one `storage` error for
        // whatever is wrong with the file.
        if (!opened)
            return fail(Kind::storage);
        plain = std::move(*opened);
    }
    // The cheap length comparison spares the hash when it already differs. The digest ties the
    // bytes to this record: another image's file sealed with the same key opens correctly but is
    // refused here.
    if (plain.size() != image.byteCount || ClipboardDigest::sha256Hex(plain) != image.digest)
        return fail(Kind::storage);
    return plain;
}

} // namespace talvorn
