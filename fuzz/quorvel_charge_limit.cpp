// A system charge-limit request as a peer sends it to the root helper, and a reply as the application
// reads it: decoding never fails loudly, and what decodes encodes to bytes that decode to the same record.
#include "fuzz/FuzzCheck.h"
#include "shared/SystemChargeLimitReply.h"
#include "shared/SystemChargeLimitRequest.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto request = talvorn::SystemChargeLimitRequest::decode(bytes)) {
        const auto again = talvorn::SystemChargeLimitRequest::decode(request->encode());
        require(again.has_value() && *again == *request, "a decoded request round-trips", bytes);
    } else {
        require(!request.error().message.isEmpty(), "a refusal says why");
    }
    if (const auto reply = talvorn::SystemChargeLimitReply::decode(bytes)) {
        const auto again = talvorn::SystemChargeLimitReply::decode(reply->encode());
        require(again.has_value() && *again == *reply, "a decoded reply round-trips", bytes);
    }
    return 0;
}
