/*
 * Holds the rules for the export settings and their stored JSON form. `validationMessage` is the
 * base: the target limit, the size check and the loading of stored settings all pass through it.
 * Stored bytes are parsed by `decode`, which checks types and known names, and only then tested
 * for ranges by `fromStored`, which falls back to the defaults as a whole. A preview measures its
 * results and leaves the verdict to `acceptsSizes`.
 */
#include "TALVORN/files/imagetools/ImageToolRecords.h"

#include "TALVORN/output/ExactJson.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace talvorn {
namespace {

// The position of a text is the value of its enumerator: "each" is 0 and "batch" is 1, so both
// lists must keep the same order. Stored settings hold these texts, and a changed one would make
// older records fail to decode.
constexpr std::array scopeRaw{"each", "batch"};

// The match is exact and minds case: "batch" is found at index 1 and gives the second enumerator,
// while "Batch" gives nothing.
template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<const char*, N>& raws, const QString& text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(raws[i]))
            return Enum(i);
    }
    return std::nullopt;
}

// Relies on enumerators that count up from 0 without gaps.
template <typename Enum, std::size_t N>
QList<Enum> allOf()
{
    QList<Enum> cases;
    for (std::size_t i = 0; i < N; ++i)
        cases.append(Enum(i));
    return cases;
}

// A decimal size takes precedence over the KiB value; without one, the default 10,240 KiB gives
// 10,485,760 bytes. Callers validate the options first, which keeps the product small.
qint64 targetBytes(const ImageToolOptions& options)
{
    return options.targetDecimalBytes ? *options.targetDecimalBytes : options.targetKiB * 1024;
}

} // namespace

QString rawValue(ImageTargetScope scope)
{
    return QString::fromLatin1(scopeRaw[std::size_t(scope)]);
}

std::optional<ImageTargetScope> imageTargetScopeFromRawValue(const QString& text)
{
    return fromRaw<ImageTargetScope>(scopeRaw, text);
}

QList<ImageTargetScope> allImageTargetScopes()
{
    return allOf<ImageTargetScope, scopeRaw.size()>();
}

std::optional<QString> ImageToolOptions::validationMessage(const QSet<QString>& writable) const
{
    if (quality < 10 || quality > 100)
        return QStringLiteral("Quality must be between 10 and 100.");
    if (!isEncodable(format, writable))
        return QStringLiteral("TALVORN can't save %1 pictures. Choose another format.").arg(rawValue(format));
    if (maximumEdge < 0 || maximumEdge > 24'000)
        return QStringLiteral("The longest edge must be 0 (original size) or 1–24,000 pixels.");
    // Tested only while the target is on, so a leftover decimal size does not block an export
    // without a target. The value is in bytes, the message in KB: 1000 bytes are 1 KB.
    if (targetEnabled && targetDecimalBytes && (*targetDecimalBytes < 1000 || *targetDecimalBytes > 128'000'000))
        return QStringLiteral("Enter a maximum size from 1 to 128,000 KB.");
    // Tested even when the target is off or a decimal size replaces it, so `targetKiB` must hold a
    // value in range at all times.
    if (targetKiB < 1 || targetKiB > 131'072)
        return QStringLiteral("The target must be 1–131,072 KiB.");
    return std::nullopt;
}

std::optional<qint64> ImageToolOptions::perImageTargetBytes(const QSet<QString>& writable) const
{
    if (targetScope != ImageTargetScope::each || !targetEnabled || !isValid(writable))
        return std::nullopt;
    // The largest valid KiB target, 131,072, is exactly the 134,217,728 bytes of `imageByteLimit`,
    // and the largest decimal one is below it, so for valid options the cap changes nothing.
    return std::min(targetBytes(*this), imageByteLimit);
}

bool ImageToolOptions::acceptsSizes(const QList<qint64>& sizes, const QSet<QString>& writable) const
{
    if (!isValid(writable) || sizes.isEmpty() || sizes.size() > maximumInputs)
        return false;
    qint64 total = 0;
    for (const qint64 size : sizes) {
        // The fixed limits hold with or without a target. Each size is tested before it is added,
        // so the sum cannot overflow; two pictures of 128 MiB fill the batch, and one more byte is
        // refused.
        if (size < 1 || size > imageByteLimit || total + size > batchByteLimit)
            return false;
        total += size;
    }
    if (!targetEnabled)
        return true;
    const qint64 target = targetBytes(*this);
    if (targetScope == ImageTargetScope::batch)
        return total <= target;
    return std::ranges::all_of(sizes, [target](qint64 size) { return size <= target; });
}

QByteArray ImageToolOptions::encoded() const
{
    QJsonObject object{
        {QStringLiteral("format"), rawValue(format)},
        {QStringLiteral("quality"), quality},
        {QStringLiteral("maximumEdge"), maximumEdge},
        {QStringLiteral("background"), rawValue(background)},
        {QStringLiteral("targetEnabled"), targetEnabled},
        {QStringLiteral("targetKiB"), targetKiB},
        {QStringLiteral("targetScope"), rawValue(targetScope)},
    };
    // The key is left out when no decimal size is set, which `decode` reads back as none.
    if (targetDecimalBytes)
        object.insert(QStringLiteral("targetDecimalBytes"), *targetDecimalBytes);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Checks presence, type and known names but not ranges: a quality of 500 decodes and is refused
// later by `isValid` in `fromStored`.
std::optional<ImageToolOptions> ImageToolOptions::decode(const QByteArray& bytes)
{
    const auto json = ExactJson::parse(bytes);
    if (!json || json->type != ExactJson::Type::object)
        return std::nullopt;
    const auto& object = json->object;
    // A missing key gives null, so the helpers below treat it like a value of the wrong type. The
    // pointer refers into `json` and is good only within this function.
    auto field = [&](const char* key) -> const ExactJson* {
        const auto found = object.find(QString::fromLatin1(key));
        return found == object.end() ? nullptr : &found->second;
    };
    auto integer = [&](const char* key) -> std::optional<qint64> {
        const ExactJson* value = field(key);
        if (!value || value->type != ExactJson::Type::number)
            return std::nullopt;
        return value->signedInteger();
    };
    auto string = [&](const char* key) -> std::optional<QString> {
        const ExactJson* value = field(key);
        if (!value || value->type != ExactJson::Type::string)
            return std::nullopt;
        return value->string;
    };

    ImageToolOptions options;
    // A missing key, a value that is not text and an unknown name all end as an empty optional, so
    // one test below covers them.
    const auto format = string("format").and_then(imageToolFormatFromRawValue);
    const auto quality = integer("quality");
    const auto maximumEdge = integer("maximumEdge");
    const auto background = string("background").and_then(imageToolBackgroundFromRawValue);
    const ExactJson* targetEnabled = field("targetEnabled");
    const auto targetKiB = integer("targetKiB");
    if (!format || !quality || !maximumEdge || !background || !targetEnabled
        || targetEnabled->type != ExactJson::Type::boolean || !targetKiB)
        return std::nullopt;
    options.format = *format;
    options.quality = *quality;
    options.maximumEdge = *maximumEdge;
    options.background = *background;
    options.targetEnabled = targetEnabled->boolean;
    options.targetKiB = *targetKiB;

    // The two later keys may be missing or null; present, they must hold a known value of their type.
    if (const ExactJson* decimal = field("targetDecimalBytes"); decimal && decimal->type != ExactJson::Type::null) {
        const auto value = integer("targetDecimalBytes");
        if (!value)
            return std::nullopt;
        options.targetDecimalBytes = *value;
    }
    if (const ExactJson* scope = field("targetScope"); scope && scope->type != ExactJson::Type::null) {
        const auto value = string("targetScope").and_then(imageTargetScopeFromRawValue);
        if (!value)
            return std::nullopt;
        options.targetScope = *value;
    }
    return options;
}

ImageToolOptions ImageToolOptions::fromStored(const std::optional<QByteArray>& stored, const QSet<QString>& writable)
{
    // The length is tested before parsing: 2048 bytes are still read, 2049 are not.
    if (!stored || stored->size() > maximumStoredBytes)
        return {};
    const auto options = decode(*stored);
    // One value out of range discards the whole record, so settings are never a mix of stored and
    // default values.
    if (!options || !options->isValid(writable))
        return {};
    return *options;
}

ImageToolOptions ImageToolOptions::fromStored(const std::optional<QByteArray>& stored)
{
    // The same test as in the other overload, made here as well so that an oversized record does
    // not cause the writable formats to be looked up.
    if (!stored || stored->size() > maximumStoredBytes)
        return {};
    return fromStored(stored, writableImageTypes());
}

// Counts the encoded pictures only, not their thumbnails.
qint64 ImageToolPreview::totalBytes() const
{
    qint64 total = 0;
    for (const ImageToolResult& result : results)
        total += result.data.size();
    return total;
}

// False for a preview without results, since `acceptsSizes` refuses an empty list, and for invalid
// options even when no target is on.
bool ImageToolPreview::meetsTarget(const QSet<QString>& writable) const
{
    QList<qint64> sizes;
    for (const ImageToolResult& result : results)
        sizes.append(result.data.size());
    return options.acceptsSizes(sizes, writable);
}

} // namespace talvorn
