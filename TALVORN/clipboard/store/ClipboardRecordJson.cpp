/*
 * Converts clipboard collections, entries and payloads to JSON and back. There are two ways out:
 * the toJson functions build a tree that can be dumped as text, and the streaming functions send
 * the same fields straight to a ClipboardJsonWriter in sorted key order. A field that is added or
 * renamed therefore has to change in both and in the matching reader. On the way in, parse checks
 * nesting and syntax, then the fromJson functions fetch typed fields through small helpers and
 * return the first error they meet. They check presence, type and form, but do not call the
 * records' isValid.
 */
#include "TALVORN/clipboard/store/ClipboardRecordJson.h"

#include "TALVORN/clipboard/store/ClipboardDigest.h"
#include "TALVORN/clipboard/store/ClipboardJsonWriter.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace talvorn {
namespace {

using json = nlohmann::json;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString text(const std::string& bytes)
{
    return QString::fromStdString(bytes);
}

// Both writers use this upper-case form without braces, so an id has the same text whichever path
// wrote it; uuidFromText reads either case.
std::string uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

ClipboardError missing(const char* key)
{
    return ClipboardError::decoding(QStringLiteral("No value associated with key \"%1\".").arg(QLatin1String(key)));
}

ClipboardError mismatch(const char* key, const char* expected)
{
    // The two-argument arg() fills both places in one pass, so a percent sign in the first
    // inserted text is not taken for a placeholder.
    return ClipboardError::decoding(
        QStringLiteral("Expected to decode %1 for key \"%2\" but found something else.")
            .arg(QLatin1String(expected), QLatin1String(key)));
}

// A present value that is not null.
const json* field(const json& object, const char* key)
{
    // Null counts as absent, so "context": null reads like no context, while a null in a required
    // field is reported as missing. The pointer leads into `object` and is valid only as long as
    // that is.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

std::expected<QString, ClipboardError> stringField(const json& object, const char* key)
{
    const json* value = field(object, key);
    if (!value)
        return std::unexpected(missing(key));
    if (!value->is_string())
        return std::unexpected(mismatch(key, "a string"));
    return text(value->get_ref<const std::string&>());
}

std::expected<qint64, ClipboardError> integerField(const json& object, const char* key)
{
    const json* value = field(object, key);
    if (!value)
        return std::unexpected(missing(key));
    // Must come before the signed test, because is_number_integer is true for unsigned values too.
    // The parser stores non-negative integers as unsigned, and 9223372036854775808, one past the
    // qint64 maximum, would turn negative if it were read as signed.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::unexpected(mismatch(key, "a 64-bit integer"));
        return qint64(number);
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // Whole numbers written in floating form are accepted: 24.0 and 2.4e1 both give 24, and
        // 24.5 is refused. The bounds lie just inside the qint64 range of about 9.22e18, because
        // casting a double from outside it is undefined.
        if (std::trunc(number) == number && number >= -9.2e18 && number <= 9.2e18)
            return qint64(number);
    }
    return std::unexpected(mismatch(key, "a 64-bit integer"));
}

std::expected<quint64, ClipboardError> unsignedField(const json& object, const char* key)
{
    const json* value = field(object, key);
    if (!value)
        return std::unexpected(missing(key));
    if (value->is_number_unsigned())
        return value->get<std::uint64_t>();
    // Parsed non-negative integers took the branch above; this one serves trees built in code from
    // signed values. Floating forms such as 12.0 are refused here, unlike in integerField.
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
        return quint64(value->get<std::int64_t>());
    return std::unexpected(mismatch(key, "an unsigned 64-bit integer"));
}

std::expected<double, ClipboardError> numberField(const json& object, const char* key)
{
    const json* value = field(object, key);
    if (!value)
        return std::unexpected(missing(key));
    // Integers pass as well, so a time that was written without a fraction can be read back.
    if (!value->is_number())
        return std::unexpected(mismatch(key, "a number"));
    return value->get<double>();
}

std::expected<bool, ClipboardError> boolField(const json& object, const char* key)
{
    const json* value = field(object, key);
    if (!value)
        return std::unexpected(missing(key));
    if (!value->is_boolean())
        return std::unexpected(mismatch(key, "a Boolean"));
    return value->get<bool>();
}

std::optional<QUuid> uuidFromText(const QString& value)
{
    // QUuid::fromString accepts other spellings, such as one in braces, and answers bad text with
    // a null id. Checking the shape here admits only the form of 8-4-4-4-12 digits and keeps
    // "unreadable" apart from an id of all zeros.
    if (value.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const QChar c = value.at(i);
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // isxdigit is defined only for values that fit an unsigned char, so characters outside
        // ASCII are replaced by 0, which is not a hexadecimal digit.
        if (dash ? c != QLatin1Char('-') : !isxdigit(c.unicode() < 128 ? int(c.unicode()) : 0))
            return std::nullopt;
    }
    return QUuid::fromString(value);
}

std::expected<QUuid, ClipboardError> uuidField(const json& object, const char* key)
{
    auto value = stringField(object, key);
    if (!value)
        return std::unexpected(value.error());
    const auto id = uuidFromText(*value);
    if (!id)
        return std::unexpected(ClipboardError::decoding(
            QStringLiteral("Attempted to decode UUID from invalid UUID string for key \"%1\".").arg(QLatin1String(key))));
    return *id;
}

std::expected<QByteArray, ClipboardError> base64Field(const json& object, const char* key)
{
    auto value = stringField(object, key);
    if (!value)
        return std::unexpected(value.error());
    const auto decoded = QByteArray::fromBase64Encoding(value->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Qt's decoder accepts text whose padding was left off, so the length test demands it: "QUI="
    // passes and "QUI" does not. An empty string passes and gives empty bytes.
    if (!decoded || value->size() % 4 != 0)
        return std::unexpected(ClipboardError::decoding(
            QStringLiteral("Encountered Data is not valid Base64 for key \"%1\".").arg(QLatin1String(key))));
    return *decoded;
}

json toJson(const ClipboardImage& image)
{
    // The picture's own bytes are left out, so the record refers to them by digest and length. The
    // library keeps object keys sorted, which is why the order in this list does not show in the
    // output.
    return json{{"digest", utf8(image.digest)}, {"bytes", image.byteCount}, {"width", image.width},
                {"height", image.height}};
}

json toJson(const ShelfFileReference& reference)
{
    // The bookmark is raw bytes, which a JSON string cannot hold as they are, hence Base64.
    return json{{"bookmark", reference.bookmark.toBase64().toStdString()},
                {"lastKnownPath", utf8(reference.lastKnownPath)},
                {"volume", utf8(reference.volume)},
                {"inode", reference.inode},
                {"birthSeconds", reference.birthSeconds},
                {"birthNanoseconds", reference.birthNanoseconds},
                {"isDirectory", reference.isDirectory}};
}

json toJson(const ClipboardContext& context)
{
    json object{{"frontmostBundleID", utf8(context.frontmostBundleID)},
                {"frontmostName", utf8(context.frontmostName)}};
    // An absent source is left out rather than written as null, here and in writeContext.
    if (context.declaredSource)
        object["declaredSource"] = utf8(*context.declaredSource);
    return object;
}

std::expected<ClipboardImage, ClipboardError> imageFromJson(const json& value)
{
    if (!value.is_object())
        return std::unexpected(mismatch("image", "a dictionary"));
    ClipboardImage image;
    auto width = integerField(value, "width");
    auto height = integerField(value, "height");
    if (!width)
        return std::unexpected(width.error());
    if (!height)
        return std::unexpected(height.error());
    image.width = *width;
    image.height = *height;
    // The presence of "png" alone selects the form; any "digest" or "bytes" beside it is ignored
    // and worked out from the data, so the three agree. Neither writer emits "png", so a record
    // read this way is written back in the newer form.
    if (field(value, "png")) {
        // The older form, which carried the image within the record.
        auto png = base64Field(value, "png");
        if (!png)
            return std::unexpected(png.error());
        image.png = *png;
        image.byteCount = png->size();
        image.digest = ClipboardDigest::sha256Hex(*png);
        return image;
    }
    auto digest = stringField(value, "digest");
    auto bytes = integerField(value, "bytes");
    if (!digest)
        return std::unexpected(digest.error());
    if (!bytes)
        return std::unexpected(bytes.error());
    // Taken over as recorded. The image's bytes are not at hand here, so nothing is compared with
    // them.
    image.digest = *digest;
    image.byteCount = *bytes;
    return image;
}

std::expected<ShelfFileReference, ClipboardError> referenceFromJson(const json& value)
{
    if (!value.is_object())
        return std::unexpected(mismatch("files", "a dictionary"));
    ShelfFileReference reference;
    auto bookmark = base64Field(value, "bookmark");
    auto path = stringField(value, "lastKnownPath");
    auto volume = stringField(value, "volume");
    auto inode = unsignedField(value, "inode");
    auto seconds = integerField(value, "birthSeconds");
    auto nanoseconds = integerField(value, "birthNanoseconds");
    auto directory = boolField(value, "isDirectory");
    // All seven fields have been decoded by now; this returns the first error in the order listed.
    // The pointers refer to the locals above, which outlive the loop, and the error is copied on
    // return.
    for (const ClipboardError* error :
         {bookmark ? nullptr : &bookmark.error(), path ? nullptr : &path.error(), volume ? nullptr : &volume.error(),
          inode ? nullptr : &inode.error(), seconds ? nullptr : &seconds.error(),
          nanoseconds ? nullptr : &nanoseconds.error(), directory ? nullptr : &directory.error()})
        if (error)
            return std::unexpected(*error);
    // Dereferencing is allowed from here on because the loop has ruled out an error in each of the
    // seven results.
    reference.bookmark = *bookmark;
    reference.lastKnownPath = *path;
    reference.volume = *volume;
    reference.inode = *inode;
    reference.birthSeconds = *seconds;
    reference.birthNanoseconds = *nanoseconds;
    reference.isDirectory = *directory;
    return reference;
}

std::expected<ClipboardContext, ClipboardError> contextFromJson(const json& value)
{
    if (!value.is_object())
        return std::unexpected(mismatch("context", "a dictionary"));
    auto bundle = stringField(value, "frontmostBundleID");
    auto name = stringField(value, "frontmostName");
    if (!bundle)
        return std::unexpected(bundle.error());
    if (!name)
        return std::unexpected(name.error());
    ClipboardContext context{*bundle, *name, std::nullopt};
    // Absent or null leaves the source unset, but a value of another type fails the whole context
    // instead of being skipped.
    if (field(value, "declaredSource")) {
        auto source = stringField(value, "declaredSource");
        if (!source)
            return std::unexpected(source.error());
        context.declaredSource = *source;
    }
    return context;
}

// The records' fields in the order toJson's keys sort in.
void writeImage(ClipboardJsonWriter& out, const ClipboardImage& image)
{
    // The keys follow byte order, not the struct's order. They are fixed text and go through
    // raw(), while text from the record goes through string().
    out.raw("{\"bytes\":");
    out.integer(image.byteCount);
    out.raw(",\"digest\":");
    out.string(image.digest);
    out.raw(",\"height\":");
    out.integer(image.height);
    out.raw(",\"width\":");
    out.integer(image.width);
    out.raw("}");
}

void writeReference(ClipboardJsonWriter& out, const ShelfFileReference& reference)
{
    // "birthNanoseconds" precedes "birthSeconds" because N sorts before S; likewise "inode"
    // precedes "isDirectory".
    out.raw("{\"birthNanoseconds\":");
    out.integer(reference.birthNanoseconds);
    out.raw(",\"birthSeconds\":");
    out.integer(reference.birthSeconds);
    out.raw(",\"bookmark\":");
    // Needs a name of its own: the string_view below points into this array, and a temporary would
    // be gone before the view was used.
    const QByteArray bookmark = reference.bookmark.toBase64();
    out.string(std::string_view(bookmark.constData(), std::size_t(bookmark.size())));
    out.raw(",\"inode\":");
    // An inode can use the full unsigned 64-bit range, so the signed writer would not do.
    out.unsignedInteger(reference.inode);
    out.raw(",\"isDirectory\":");
    out.boolean(reference.isDirectory);
    out.raw(",\"lastKnownPath\":");
    out.string(reference.lastKnownPath);
    out.raw(",\"volume\":");
    out.string(reference.volume);
    out.raw("}");
}

void writeContext(ClipboardJsonWriter& out, const ClipboardContext& context)
{
    out.raw("{");
    // The optional key sorts first and brings its own trailing comma, which is correct because
    // "frontmostBundleID" follows in either case.
    if (context.declaredSource) {
        out.raw("\"declaredSource\":");
        out.string(*context.declaredSource);
        out.raw(",");
    }
    out.raw("\"frontmostBundleID\":");
    out.string(context.frontmostBundleID);
    out.raw(",\"frontmostName\":");
    out.string(context.frontmostName);
    out.raw("}");
}

void writePayload(ClipboardJsonWriter& out, const ClipboardPayload& payload)
{
    // A payload is an object with one key naming its kind, which holds an object with the value
    // under "_0", such as {"text":{"_0":"hi"}}. Each case opens both objects and leaves closing
    // them to the shared line at the end. The pointers can be dereferenced because the case
    // matches the kind.
    switch (payload.kind()) {
    case ClipboardKind::text:
        out.raw("{\"text\":{\"_0\":");
        out.string(*payload.asText());
        break;
    case ClipboardKind::link:
        out.raw("{\"link\":{\"_0\":");
        out.string(ClipboardPayload::linkText(*payload.asLink()));
        break;
    case ClipboardKind::image:
        out.raw("{\"image\":{\"_0\":");
        writeImage(out, *payload.asImage());
        break;
    case ClipboardKind::files: {
        out.raw("{\"files\":{\"_0\":[");
        bool first = true;
        for (const ShelfFileReference& reference : *payload.asFiles()) {
            // exchange returns the old value and clears the flag, so every reference but the first
            // is preceded by a comma. An empty list comes out as [].
            if (!std::exchange(first, false))
                out.raw(",");
            writeReference(out, reference);
        }
        out.raw("]");
        break;
    }
    }
    // Closes the "_0" object and the outer one for whichever case ran.
    out.raw("}}");
}

// The most nested bracket, counted outside strings, stopping once past `limit`.
int nestingDepth(const QByteArray& text, int limit)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // A backslash covers exactly one following character, so an escaped quote does not end
            // the string and an escaped backslash does not escape the quote after it.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // Stopping here saves scanning the rest of an input that is refused anyway; the result
            // is then limit + 1, not the true depth.
            if (deepest > limit)
                return deepest;
        } else if (c == ']' || c == '}')
            --depth;
    }
    // For {"a":[1],"b":"["} this is 2, as the bracket inside the string is not counted. Brackets
    // are not matched by type; that is left to the parser.
    return deepest;
}

} // namespace

json ClipboardRecordJson::toJson(const ClipboardPayload& payload)
{
    // Stays null and is returned only if the kind matches none of the cases.
    json value;
    switch (payload.kind()) {
    case ClipboardKind::text:
        return json{{"text", json{{"_0", utf8(*payload.asText())}}}};
    case ClipboardKind::link:
        return json{{"link", json{{"_0", utf8(ClipboardPayload::linkText(*payload.asLink()))}}}};
    case ClipboardKind::image:
        // The namespace has to be spelled out: inside a member function the class's own toJson
        // overloads hide the free ones.
        return json{{"image", json{{"_0", talvorn::toJson(*payload.asImage())}}}};
    case ClipboardKind::files: {
        // Starts as an explicit array, since a default json value is null and an empty list would
        // be written as null, which the reader reports as missing.
        json references = json::array();
        for (const ShelfFileReference& reference : *payload.asFiles())
            references.push_back(talvorn::toJson(reference));
        return json{{"files", json{{"_0", references}}}};
    }
    }
    return value;
}

json ClipboardRecordJson::toJson(const ClipboardCollection& collection)
{
    return json{{"id", uuidText(collection.id)}, {"name", utf8(collection.name)}};
}

json ClipboardRecordJson::toJson(const ClipboardEntry& entry)
{
    json object{{"id", uuidText(entry.id)},
                {"title", utf8(entry.title)},
                {"payload", toJson(entry.payload)},
                {"createdAt", entry.createdAt}};
    // Optional parts are left out when unset, so their absence is what the reader takes as "none".
    if (entry.context)
        object["context"] = talvorn::toJson(*entry.context);
    if (entry.collectionID)
        object["collectionID"] = uuidText(*entry.collectionID);
    return object;
}

void ClipboardRecordJson::write(ClipboardJsonWriter& out, const ClipboardCollection& collection)
{
    out.raw("{\"id\":");
    out.string(uuidText(collection.id));
    out.raw(",\"name\":");
    out.string(collection.name);
    out.raw("}");
}

void ClipboardRecordJson::write(ClipboardJsonWriter& out, const ClipboardEntry& entry)
{
    out.raw("{");
    // The two optional keys sort before "createdAt", which is written in every case. Each can
    // therefore end with a comma, whether both, one or neither is present.
    if (entry.collectionID) {
        out.raw("\"collectionID\":");
        out.string(uuidText(*entry.collectionID));
        out.raw(",");
    }
    if (entry.context) {
        out.raw("\"context\":");
        writeContext(out, *entry.context);
        out.raw(",");
    }
    out.raw("\"createdAt\":");
    out.number(entry.createdAt);
    out.raw(",\"id\":");
    out.string(uuidText(entry.id));
    out.raw(",\"payload\":");
    writePayload(out, entry.payload);
    out.raw(",\"title\":");
    out.string(entry.title);
    out.raw("}");
}

std::expected<ClipboardPayload, ClipboardError> ClipboardRecordJson::payloadFromJson(const json& value)
{
    if (!value.is_object())
        return std::unexpected(mismatch("payload", "a dictionary"));
    static const char* const cases[] = {"text", "link", "image", "files"};
    const char* found = nullptr;
    int count = 0;
    // The loop runs through all the names without stopping at a match, so a payload with both
    // "text" and "link" is counted as 2 and refused. Keys outside the list are ignored.
    for (const char* name : cases)
        if (value.contains(name)) {
            found = name;
            ++count;
        }
    if (count != 1)
        return std::unexpected(ClipboardError::decoding(QStringLiteral("Invalid number of keys found, expected one.")));
    // Exactly one match was found, so `found` is not null and at() cannot throw.
    const json& wrapper = value.at(found);
    if (!wrapper.is_object())
        return std::unexpected(mismatch(found, "a dictionary"));
    const json* inner = field(wrapper, "_0");
    if (!inner)
        return std::unexpected(missing("_0"));
    const QLatin1String kind(found);
    if (kind == QLatin1String("text")) {
        auto text = stringField(wrapper, "_0");
        if (!text)
            return std::unexpected(text.error());
        return ClipboardPayload::text(*text);
    }
    if (kind == QLatin1String("link")) {
        auto text = stringField(wrapper, "_0");
        if (!text)
            return std::unexpected(text.error());
        // Links are stored in encoded form, so they are parsed as such. Strict mode refuses
        // malformed text instead of repairing it.
        const QUrl url = QUrl::fromEncoded(text->toUtf8(), QUrl::StrictMode);
        if (!url.isValid() || text->isEmpty())
            return std::unexpected(ClipboardError::decoding(QStringLiteral("Invalid URL string.")));
        return ClipboardPayload::link(url);
    }
    if (kind == QLatin1String("image")) {
        auto image = imageFromJson(*inner);
        if (!image)
            return std::unexpected(image.error());
        return ClipboardPayload::image(std::move(*image));
    }
    // Only "files" is left here. A new kind needs its own branch above, or its value would be read
    // as a list of references.
    if (!inner->is_array())
        return std::unexpected(mismatch("_0", "an array"));
    ClipboardPayload::Files references;
    for (const json& item : *inner) {
        auto reference = referenceFromJson(item);
        // One unreadable reference fails the payload, so a list is not shortened without notice.
        if (!reference)
            return std::unexpected(reference.error());
        references.append(std::move(*reference));
    }
    return ClipboardPayload::files(std::move(references));
}

std::expected<ClipboardCollection, ClipboardError> ClipboardRecordJson::collectionFromJson(const json& value)
{
    if (!value.is_object())
        return std::unexpected(mismatch("collections", "a dictionary"));
    auto id = uuidField(value, "id");
    auto name = stringField(value, "name");
    if (!id)
        return std::unexpected(id.error());
    if (!name)
        return std::unexpected(name.error());
    return ClipboardCollection{*id, *name};
}

std::expected<ClipboardEntry, ClipboardError> ClipboardRecordJson::entryFromJson(const json& value)
{
    if (!value.is_object())
        return std::unexpected(mismatch("entries", "a dictionary"));
    ClipboardEntry entry;
    auto id = uuidField(value, "id");
    if (!id)
        return std::unexpected(id.error());
    auto title = stringField(value, "title");
    if (!title)
        return std::unexpected(title.error());
    const json* payload = field(value, "payload");
    if (!payload)
        return std::unexpected(missing("payload"));
    auto decodedPayload = payloadFromJson(*payload);
    if (!decodedPayload)
        return std::unexpected(decodedPayload.error());
    auto createdAt = numberField(value, "createdAt");
    if (!createdAt)
        return std::unexpected(createdAt.error());
    // The entry is filled only after the four required fields have been decoded; the two optional
    // ones follow.
    entry.id = *id;
    entry.title = *title;
    entry.payload = std::move(*decodedPayload);
    entry.createdAt = *createdAt;
    if (const json* context = field(value, "context")) {
        auto decoded = contextFromJson(*context);
        if (!decoded)
            return std::unexpected(decoded.error());
        entry.context = *decoded;
    }
    // Once the key is present with a value, it must hold a proper UUID. A malformed one fails the
    // entry rather than leaving it without a collection.
    if (field(value, "collectionID")) {
        auto collection = uuidField(value, "collectionID");
        if (!collection)
            return std::unexpected(collection.error());
        entry.collectionID = *collection;
    }
    return entry;
}

std::expected<json, ClipboardError> ClipboardRecordJson::parse(const QByteArray& text)
{
    // Runs before the parser, so overly deep input never becomes a tree. Depth equal to the limit
    // is still accepted.
    if (nestingDepth(text, depthLimit) > depthLimit)
        return std::unexpected(ClipboardError::decoding(QStringLiteral("The data nests too deeply to be read.")));
    // The null pointer means no callback, and `false` turns exceptions off, so bad syntax comes
    // back as a discarded value to test for.
    json value = json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::unexpected(ClipboardError::decoding(QStringLiteral("The data isn't valid JSON.")));
    return value;
}

QByteArray ClipboardRecordJson::write(const json& value)
{
    // An indent of -1 gives one line, and `false` leaves non-ASCII characters as UTF-8 instead of
    // escaping them. With `replace`, invalid UTF-8 becomes a replacement character; the default
    // handler would throw.
    const std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace talvorn
