// The body of a frame another copy of TALVORN sends over the activation socket (the bytes after the
// 4-byte length, which the channel reads and bounds before it hands the body over).
#include "fuzz/FuzzCheck.h"
#include "platform/instances/ActivationRequest.h"

#include <QtEndian>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;
using talvorn::platform::ActivationRequest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto request = ActivationRequest::decodeBody(body);
    if (!request) {
        require(!request.error().message.isEmpty(), "a refusal says why");
        return 0;
    }
    require(request->validate().has_value(), "an accepted request is within every bound");
    // What the running copy accepts, a later copy can send: the encoded frame reads back the same.
    const QByteArray frame = request->encode();
    require(frame.size() >= 4 && qFromBigEndian<quint32>(frame.constData()) == quint32(frame.size() - 4),
            "the length prefix counts the body");
    const auto again = ActivationRequest::decodeBody(frame.mid(4));
    require(again && *again == *request, "an accepted request encodes to a frame that reads back the same",
            body);
    return 0;
}
