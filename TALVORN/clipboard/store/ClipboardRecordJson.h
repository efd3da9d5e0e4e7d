#pragma once

#include "TALVORN/clipboard/store/ClipboardCollection.h"
#include "TALVORN/clipboard/store/ClipboardEntry.h"
#include "TALVORN/clipboard/store/ClipboardError.h"

#include <QByteArray>
#include <expected>
#include <nlohmann/json_fwd.hpp>

namespace talvorn {

class ClipboardJsonWriter;

// The JSON form of the clipboard records. Writing gives only the saved fields (never an image's PNG
// bytes); reading is strict about kinds and required keys, ignores keys it does not know, and fails
// as a whole with a `decoding` error that says why.
class ClipboardRecordJson final {
public:
    // Nesting deeper than this is refused before parsing: no record of ours comes near it, and a
    // file of nothing but brackets must not exhaust memory.
    static constexpr int depthLimit = 64;

    static nlohmann::json toJson(const ClipboardEntry& entry);
    static nlohmann::json toJson(const ClipboardCollection& collection);
    static nlohmann::json toJson(const ClipboardPayload& payload);

    static std::expected<ClipboardEntry, ClipboardError> entryFromJson(const nlohmann::json& json);
    static std::expected<ClipboardCollection, ClipboardError> collectionFromJson(const nlohmann::json& json);
    static std::expected<ClipboardPayload, ClipboardError> payloadFromJson(const nlohmann::json& json);

    // Parses UTF-8 JSON text; a `decoding` error for text that is not JSON or nests too deep.
    static std::expected<nlohmann::json, ClipboardError> parse(const QByteArray& text);
    // Compact, keys sorted at every level.
    static QByteArray write(const nlohmann::json& json);
    // The same text as write(toJson(record)), appended without building the tree of values.
    static void write(ClipboardJsonWriter& writer, const ClipboardEntry& entry);
    static void write(ClipboardJsonWriter& writer, const ClipboardCollection& collection);
};

} // namespace talvorn
