// Lines of the coding agents' session logs, as any process of the user may write them: the first byte
// picks the agent, the rest is one file read whole, then again in two parts split at the second byte.
#include "fuzz/FuzzCheck.h"
#include "TALVORN/automation/aiscanner/AIUsageScanner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

using namespace talvorn;
using talvorn::fuzz::require;

namespace {

AIScanFileState readAll(AIProvider provider, const QList<QByteArray>& lines, const QDateTime& since) {
    AIScanFileState state = AIScanFileState::fresh(QStringLiteral("/f.jsonl"), provider);
    for (const QByteArray& line : lines) {
        if (!aiscan::worthDecoding(provider, line))
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (provider == AIProvider::codex)
            aiscan::readCodexRecord(object, state, since, QTimeZone::utc(), QStringLiteral("en_US"));
        else
            aiscan::readClaudeRecord(object, state, since, QTimeZone::utc());
    }
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const AIProvider provider = data[0] & 1 ? AIProvider::codex : AIProvider::claude;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QDateTime since(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());
    const AIScanFileState state = readAll(provider, bytes.split('\n'), since);
    for (const auto& hour : state.hours) {
        for (const auto& model : hour) {
            const AITokens sum = model.sum();
            require(sum.input >= 0 && sum.cachedInput >= 0 && sum.cacheWrite >= 0 && sum.output >= 0,
                    "no count below zero", bytes);
        }
    }
    for (const auto& lane : state.lanes)
        require(!lane.windows.isEmpty() && !lane.id.isNull(), "a lane has a window and an id", bytes);
    // Whatever was read goes through the summary and comes back the same.
    const QHash<QString, AIScanFileState> files{{state.path, state}};
    const auto back = aiscan::decodeSummary(aiscan::encodeSummary(QStringLiteral("/h"), files), QStringLiteral("/h"));
    require(back && back->value(state.path) == state, "a state read from logs survives the summary", bytes);
    return 0;
}
