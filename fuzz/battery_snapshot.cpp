// A battery reading's JSON form (history files, Quorvel's replies): decoding never crashes, and a
// decoded reading writes back to a form that decodes to the same reading.
#include "shared/BatterySnapshot.h"
#include "shared/JsonFields.h"
#include "fuzz/FuzzCheck.h"

#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

using talvorn::BatterySnapshot;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto object = talvorn::json::objectFrom(bytes);
    if (!object)
        return 0;
    const auto snapshot = BatterySnapshot::fromJson(*object);
    if (!snapshot)
        return 0;
    (void)snapshot->statusText();
    const auto again = BatterySnapshot::fromJson(snapshot->toJson());
    require(again.has_value(), "a decoded reading writes back to a decodable form", bytes);
    require(again->toJson() == snapshot->toJson(), "the written form is stable", bytes);
    return 0;
}
