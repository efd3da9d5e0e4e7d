// Whatever is typed into the launcher, the calculator ends, answers at most 200 characters of input
// and never answers with an empty value.
#include "TALVORN/launcher/search/LauncherCalculator.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString query = QString::fromUtf8(bytes);
    if (const auto answer = talvorn::calculatorAnswer(query)) {
        require(!answer->first.isEmpty(), "an answer has a value", bytes);
        require(query.trimmed().size() <= 200, "long input gets no answer", bytes);
    }
    return 0;
}
