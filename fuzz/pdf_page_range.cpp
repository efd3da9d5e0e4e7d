// Typed page positions: nothing crashes, and what is accepted is within the count and the 200 positions.
#include "TALVORN/files/pdf/PDFToolRecords.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int count = data[0] % 202;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const auto positions = talvorn::parsePDFPageRange(QString::fromUtf8(bytes), count);
    if (!positions)
        return 0;
    require(!positions->isEmpty() && positions->size() <= 200, "1 to 200 positions", bytes);
    for (int position : *positions)
        require(position >= 0 && position < count, "every position is within the count", bytes);
    return 0;
}
