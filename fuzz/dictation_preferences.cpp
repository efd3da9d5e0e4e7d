// Dictation's settings as the defaults keep them: whatever the bytes, decoding never fails on a JSON
// object, and what it gives is written and read back unchanged.
#include "TALVORN/capture/dictation/DictationPreferences.h"
#include "fuzz/FuzzCheck.h"

#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

using talvorn::DictationPreferences;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = DictationPreferences::fromJson(bytes);
    require(decoded.has_value() == QJsonDocument::fromJson(bytes).isObject(), "only a JSON object decodes", bytes);
    if (!decoded)
        return 0;
    static_cast<void>(decoded->isValid());
    static_cast<void>(decoded->rule(QStringLiteral("org.example")));
    const auto again = DictationPreferences::fromJson(decoded->toJson());
    require(again.has_value() && *again == *decoded, "written settings read back unchanged", bytes);
    return 0;
}
