// A movie box from a dropped MP4 or QuickTime file: whatever its bytes, the walk ends, reads nothing
// past the box and reports a bounded count of sample descriptions.
#include "TALVORN/files/video/VideoBoxReader.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // As found in a file, and wrapped in a movie box header so the walk starts at once.
    QByteArray movie(4, '\0');
    const quint32 length = quint32(bytes.size() + 8);
    for (int i = 0; i < 4; ++i)
        movie[i] = char((length >> (24 - 8 * i)) & 0xFF);
    movie += "moov" + bytes;
    for (const QByteArray& input : {bytes, movie}) {
        const talvorn::VideoBoxFacts facts = talvorn::VideoBoxReader::readMovie(input);
        require(facts.mostSampleEntries >= 0 && facts.mostSampleEntries <= (1 << 20), "sample descriptions are counted within bounds",
                bytes);
        require(facts.tracks >= 0 && facts.tracks <= input.size() / 8, "every track counted is a box of its own", bytes);
    }
    return 0;
}
