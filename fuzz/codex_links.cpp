// Codex links as a user pastes them: only the identifier survives into the link TALVORN opens.
#include "fuzz/FuzzCheck.h"
#include "TALVORN/automation/taskbridge/TaskCodexDestination.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto destination = talvorn::TaskCodexDestination::fromLink(QString::fromUtf8(bytes));
    if (!destination)
        return 0;
    const QString url = destination->url.toString();
    require(url.size() == 16 + 36 && url.startsWith(talvorn::TaskCodexDestination::prefix), "the link is rebuilt from the id", bytes);
    require(talvorn::TaskCodexDestination::fromLink(url) == destination, "a rebuilt link reads back as the same", bytes);
    return 0;
}
