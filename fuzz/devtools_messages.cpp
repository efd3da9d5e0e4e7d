// What a browser writes on its DevTools pipe: whatever the bytes and however they are cut, the reader
// gives the same messages, each a JSON object that writes back to itself, and a broken stream stays
// broken.
#include "platform/capture/DevToolsMessageReader.h"
#include "fuzz/FuzzCheck.h"

#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;
using talvorn::platform::DevToolsMessageReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // A small limit, so that the fuzzer reaches it.
    DevToolsMessageReader whole(4096);
    const auto all = whole.feed(bytes);

    DevToolsMessageReader pieces(4096);
    QList<QJsonObject> collected;
    bool broke = false;
    // Cut the input at points taken from its own bytes.
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype step = 1 + (uchar(bytes.at(at)) % 7);
        auto part = pieces.feed(QByteArrayView(bytes).sliced(at, std::min(step, bytes.size() - at)));
        at += step;
        if (!part) {
            broke = true;
            break;
        }
        collected.append(*part);
    }
    require(broke == !all.has_value(), "cutting the bytes does not change whether they can be read", bytes);
    if (!all) {
        require(whole.broken() && !whole.feed(QByteArrayView("{}\0", 3)), "a broken stream stays broken", bytes);
        return 0;
    }
    require(collected == *all, "cutting the bytes does not change the messages", bytes);
    for (const QJsonObject& message : *all) {
        QByteArray again = QJsonDocument(message).toJson(QJsonDocument::Compact);
        again.append('\0');
        DevToolsMessageReader reread;
        const auto read = reread.feed(again);
        require(read && read->size() == 1
                    && QJsonDocument(read->first()).toJson(QJsonDocument::Compact) == again.chopped(1),
                "a message writes back to itself", bytes);
    }
    require(whole.pendingBytes() <= 4096, "no more than the limit is held", bytes);
    return 0;
}
