// One line of a coding agent's session log, as any process of the user may write it: the first byte
// picks the agent.
#include "fuzz/FuzzCheck.h"
#include "TALVORN/automation/agents/AgentSignal.h"

#include <cstddef>
#include <cstdint>

using namespace talvorn;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const AgentSource source = data[0] & 1 ? AgentSource::codex : AgentSource::claudeCode;
    const QByteArray line(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QList<AgentSignal> signalList = AgentSignal::signalsOf(line, source);
    require(signalList.size() <= (source == AgentSource::claudeCode ? 2 : 1), "at most a session and one turn signal", line);
    for (qsizetype n = 0; n < signalList.size(); ++n) {
        const AgentSignal& signal = signalList[n];
        require((signal.kind == AgentSignal::Kind::session) == (n == 0 && (signalList.size() == 2 || !signal.id.isEmpty())),
                "a session signal comes first", line);
        if (signal.folder)
            require(signal.folder->size() <= 60 && !signal.folder->isEmpty(), "a folder name is short", line);
    }
    return 0;
}
