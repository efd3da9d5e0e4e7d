// Replies from Quorvel as the application reads them (system charge limit and sleep guard): decoding
// never fails loudly, and what decodes encodes to bytes that decode to the same record.
#include "fuzz/FuzzCheck.h"
#include "shared/SleepGuardReply.h"
#include "shared/SystemChargeLimitReply.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto reply = talvorn::SystemChargeLimitReply::decode(bytes)) {
        const auto again = talvorn::SystemChargeLimitReply::decode(reply->encode());
        require(again.has_value() && *again == *reply, "a decoded charge-limit reply round-trips", bytes);
    } else {
        require(!reply.error().message.isEmpty(), "a refusal says why");
    }
    if (const auto reply = talvorn::SleepGuardReply::decode(bytes)) {
        const auto again = talvorn::SleepGuardReply::decode(reply->encode());
        require(again.has_value() && *again == *reply, "a decoded sleep-guard reply round-trips", bytes);
    }
    return 0;
}
