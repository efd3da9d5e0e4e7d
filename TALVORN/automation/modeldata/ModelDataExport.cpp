/*
 * Turns a finished model data report into the bytes of a JSON document. exportModelData copies the
 * report into a tree of Value nodes, write walks that tree recursively and appends to one byte
 * array, and appendString encodes the strings and keys on the way. No state is kept between calls,
 * so equal reports give equal bytes. The size is checked once the document is complete, so a
 * caller gets the whole document or an error, not a cut one.
 */
#include "TALVORN/automation/modeldata/ModelDataExport.h"

#include <algorithm>
#include <map>
#include <variant>
#include <vector>

namespace talvorn {

namespace {

// A JSON value of the document: a small tree of our own, since the export's layout (the spacing, the
// escaped slashes) is not one Qt's writer can give.
struct Value {
    using Object = std::map<QString, Value>;
    using Array = std::vector<Value>;
    // The alternative held decides the JSON type, and write tests them one after another. Numbers
    // are whole 64-bit integers, so sizes and counts lose no digits; there is no form for
    // fractions or null.
    std::variant<QString, qint64, bool, Object, Array> data;
};

void appendString(QByteArray& out, const QString& text) {
    out.append('"');
    // Works by code point, not by UTF-16 unit, so a surrogate pair comes out as one four-byte
    // UTF-8 sequence instead of two three-byte ones that no decoder accepts.
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case U'"':
            out.append("\\\"");
            break;
        case U'\\':
            out.append("\\\\");
            break;
        case U'/':
            out.append("\\/");
            break;
        case U'\n':
            out.append("\\n");
            break;
        case U'\r':
            out.append("\\r");
            break;
        case U'\t':
            out.append("\\t");
            break;
        case U'\b':
            out.append("\\b");
            break;
        case U'\f':
            out.append("\\f");
            break;
        default:
            if (c < 0x20) {
                out.append(QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0')).toLatin1());
            } else if (c < 0x80) {
                out.append(char(c));
            } else if (c < 0x800) {
                // For U+00E9, 0xE9 >> 6 is 3 and gives 0xC3; the low six bits are 0x29 and give
                // 0xA9.
                out.append(char(0xC0 | (c >> 6))).append(char(0x80 | (c & 0x3F)));
            } else if (c < 0x10000) {
                out.append(char(0xE0 | (c >> 12))).append(char(0x80 | ((c >> 6) & 0x3F))).append(char(0x80 | (c & 0x3F)));
            } else {
                // Beyond the BMP: U+1F600 gives the bytes F0 9F 98 80.
                out.append(char(0xF0 | (c >> 18))).append(char(0x80 | ((c >> 12) & 0x3F)));
                out.append(char(0x80 | ((c >> 6) & 0x3F))).append(char(0x80 | (c & 0x3F)));
            }
        }
    }
    out.append('"');
}

// depth is the level of the value's own closing bracket; its members stand one level deeper. No
// indent is written before the value itself, because the caller has already put the indent or the
// key there.
void write(QByteArray& out, const Value& value, int depth) {
    const QByteArray indent(2 * (depth + 1), ' ');
    const QByteArray closing(2 * depth, ' ');
    if (const auto* text = std::get_if<QString>(&value.data)) {
        appendString(out, *text);
    } else if (const auto* number = std::get_if<qint64>(&value.data)) {
        out.append(QByteArray::number(*number));
    } else if (const auto* flag = std::get_if<bool>(&value.data)) {
        out.append(*flag ? "true" : "false");
    } else if (const auto* object = std::get_if<Value::Object>(&value.data)) {
        if (object->empty()) {
            out.append("{\n\n").append(closing).append('}');
            return;
        }
        out.append("{\n");
        bool first = true;
        // std::map orders the keys by their UTF-16 text; every key here is ASCII, so that is byte order.
        for (const auto& [key, member] : *object) {
            // The comma goes before a member rather than after it, so none is left behind the last
            // one.
            if (!first)
                out.append(",\n");
            first = false;
            out.append(indent);
            appendString(out, key);
            out.append(" : ");
            write(out, member, depth + 1);
        }
        out.append('\n').append(closing).append('}');
    } else if (const auto* array = std::get_if<Value::Array>(&value.data)) {
        if (array->empty()) {
            // An empty array still spans three lines. An empty "issues" list, at depth 1, is an
            // opening bracket, a blank line, then two spaces and the closing bracket.
            out.append("[\n\n").append(closing).append(']');
            return;
        }
        out.append("[\n");
        for (size_t index = 0; index < array->size(); ++index) {
            if (index > 0)
                out.append(",\n");
            out.append(indent);
            write(out, (*array)[index], depth + 1);
        }
        out.append('\n').append(closing).append(']');
    }
}

Value text(const QString& value) {
    return Value{value};
}
Value number(qint64 value) {
    return Value{value};
}
Value flag(bool value) {
    return Value{value};
}

} // namespace

QString errorDescription(ModelDataExportError error) {
    switch (error) {
    // exportModelData is handed a report and so does not return this error; the sentence serves a
    // caller that has none to pass.
    case ModelDataExportError::noResult:
        return QStringLiteral("Complete a scan before exporting a report.");
    case ModelDataExportError::tooLarge:
        return QStringLiteral("This report exceeds the 16 MiB export limit. Choose a smaller folder and scan again.");
    }
    return {};
}

// Rows come from the report's full item list, without the filter, search and limit that
// rankedItems applies.
std::expected<QByteArray, ModelDataExportError> exportModelData(const ModelDataReport& report) {
    const DiskSpaceSnapshot& scan = report.scan;
    // Paths in the order of their composed forms' scalar values: canonically equal paths are equal, and
    // characters beyond the BMP sort after the others as their scalars do (UTF-16 order would not).
    QList<std::pair<QList<uint>, const ModelDataItem*>> ordered;
    // The key is worked out once for an item and kept beside a pointer into report.items, so
    // comparisons need no normalizing. An "e" with a combining acute accent and the single
    // character U+00E9 get the same key. The row still shows the path as it was scanned.
    for (const ModelDataItem& item : report.items)
        ordered.append({item.entry.relativePath.normalized(QString::NormalizationForm_C).toUcs4(), &item});
    // A path sorts before longer ones that begin with it. Items with equal keys stay in the
    // report's order, which the stable sort guarantees.
    std::ranges::stable_sort(ordered, [](const auto& a, const auto& b) { return a.first < b.first; });
    Value::Array rows;
    for (const auto& [key, item] : std::as_const(ordered)) {
        const DiskSpaceSize& size = item->entry.size;
        // The order of these pairs has no effect: Object is a map, so a row begins with
        // "allocatedBytes" and ends with "unknownAllocatedFiles".
        rows.push_back(Value{Value::Object{
            {QStringLiteral("relativePath"), text(item->entry.relativePath)},
            {QStringLiteral("kind"), text(item->kind)},
            {QStringLiteral("probableOwner"), text(item->probableOwner)},
            {QStringLiteral("reason"), text(item->evidence)},
            {QStringLiteral("logicalBytes"), number(size.logical)},
            {QStringLiteral("allocatedBytes"), number(size.allocated)},
            {QStringLiteral("partial"), flag(item->entry.isPartial)},
            {QStringLiteral("unknownAllocatedFiles"), number(size.unknownAllocated)},
            {QStringLiteral("sizeOverflow"), flag(size.overflow)},
        }});
    }
    Value::Array issues;
    for (const QString& issue : scan.issues)
        issues.push_back(text(issue));
    const Value document{Value::Object{
        {QStringLiteral("format"), text(QStringLiteral("app.talvorn.model-data"))},
        {QStringLiteral("version"), number(1)},
        {QStringLiteral("scannedAt"), text(scan.completedAt.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")))},
        {QStringLiteral("selectedFolder"), text(scan.root.lastKnownPath)},
        {QStringLiteral("probableOwner"), text(report.probableOwner())},
        {QStringLiteral("ownerEvidence"), text(report.ownerEvidence())},
        {QStringLiteral("logicalBytes"), number(scan.size.logical)},
        {QStringLiteral("allocatedBytes"), number(scan.size.allocated)},
        {QStringLiteral("fileCount"), number(scan.fileCount)},
        {QStringLiteral("directoryCount"), number(scan.directoryCount)},
        {QStringLiteral("partial"), flag(scan.isIncomplete())},
        {QStringLiteral("largestLimit"), number(scan.largestLimit)},
        {QStringLiteral("skippedLinks"), number(scan.skippedLinks)},
        {QStringLiteral("skippedMounts"), number(scan.skippedMounts)},
        {QStringLiteral("skippedSpecial"), number(scan.skippedSpecial)},
        {QStringLiteral("unknownAllocatedFiles"), number(scan.size.unknownAllocated)},
        {QStringLiteral("sizeOverflow"), flag(scan.size.overflow)},
        {QStringLiteral("limitReached"), flag(scan.limitReached)},
        {QStringLiteral("issues"), Value{std::move(issues)}},
        {QStringLiteral("issueCount"), number(scan.issueCount)},
        {QStringLiteral("note"), text(modelDataExportNote)},
        {QStringLiteral("rows"), Value{std::move(rows)}},
    }};
    QByteArray out;
    write(out, document, 0);
    out.append('\n');
    // The final line break counts too: 16777216 bytes pass, one more is refused.
    if (out.size() > modelDataExportLimit)
        return std::unexpected(ModelDataExportError::tooLarge);
    return out;
}

} // namespace talvorn
