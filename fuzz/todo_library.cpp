// The saved to-do library: any damaged value must read without crashing, and what it reads as must
// write and read back the same.
#include "TALVORN/launcher/todo/TodoModel.h"
#include "fuzz/FuzzCheck.h"

#include <QTimeZone>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;
using talvorn::TodoLibrary;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDateTime readAt = QDateTime(QDate(2025, 3, 12), QTime(13, 0), QTimeZone::utc());
    const auto read = TodoLibrary::decode(bytes, readAt);
    if (!read)
        return 0;
    for (const auto& item : read->library.items) {
        require(item.priority >= 0 && item.priority <= 3, "priorities are clamped", bytes);
        require(item.tags.size() <= 12, "at most twelve tags survive", bytes);
    }
    const auto again = TodoLibrary::decode(read->library.encode(), readAt);
    require(again && again->library == read->library && !again->lostSomething,
            "a library that was read writes one that reads back the same", bytes);
    return 0;
}
