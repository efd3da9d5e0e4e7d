// The bytes a connected peer sends to the helper's socket, in chunks of any size: the frame reader must
// never hand over a frame over the limit, and what it hands over must encode back to the same bytes.
#include "shared/HelperFrame.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte chooses how the stream is cut into reads.
    const size_t chunk = size_t(data[0] % 64) + 1;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    talvorn::HelperFrameReader reader;
    QByteArray consumed;
    for (qsizetype offset = 0; offset < stream.size(); offset += qsizetype(chunk)) {
        const auto frames = reader.feed(stream.mid(offset, qsizetype(chunk)));
        if (!frames) {
            require(reader.broken(), "a refused stream stays broken");
            require(!reader.feed(QByteArray("x")).has_value(), "nothing is read after a broken stream");
            return 0;
        }
        for (const talvorn::HelperFrame& frame : *frames) {
            const auto bytes = frame.encode();
            require(bytes.has_value(), "every frame handed over is within the limit");
            consumed.append(*bytes);
        }
    }
    require(consumed == stream.left(consumed.size()), "frames encode back to the bytes they came from");
    require(consumed.size() + reader.buffered() == stream.size(), "no byte is lost or invented");
    return 0;
}
