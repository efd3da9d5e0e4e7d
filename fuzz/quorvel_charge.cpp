// A charge request as a peer sends it, and a reply as the application reads it: decoding never fails
// loudly, and what decodes encodes to bytes that decode to the same record.
#include "fuzz/FuzzCheck.h"
#include "shared/ChargeReply.h"
#include "shared/ChargeRequest.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto request = talvorn::ChargeRequest::decode(bytes)) {
        const auto again = talvorn::ChargeRequest::decode(request->encode());
        require(again.has_value() && again->toJson() == request->toJson(), "a decoded request round-trips", bytes);
        if (request->profile)
            (void)request->profile->isAcceptable();
    } else {
        require(!request.error().message.isEmpty(), "a refusal says why");
    }
    if (const auto reply = talvorn::ChargeReply::decode(bytes)) {
        const auto again = talvorn::ChargeReply::decode(reply->encode());
        require(again.has_value() && *again == *reply, "a decoded reply round-trips", bytes);
    }
    return 0;
}
