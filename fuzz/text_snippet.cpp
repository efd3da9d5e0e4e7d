// A saved text's record as an import or another copy may bring it: reading ends, and a record that
// reads writes back to one that reads the same.
#include "TALVORN/clipboard/snippets/TextSnippet.h"
#include "fuzz/FuzzCheck.h"

#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return 0;
    const auto snippet = talvorn::TextSnippet::fromJson(document.object());
    if (!snippet) {
        require(!snippet.error().isEmpty(), "a refused record says why", bytes);
        return 0;
    }
    const auto again = talvorn::TextSnippet::fromJson(snippet->toJson());
    require(again.has_value() && *again == *snippet, "a record reads back unchanged", bytes);
    return 0;
}
