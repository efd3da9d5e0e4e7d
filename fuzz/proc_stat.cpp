// A /proc/<pid>/stat line, whose process name the connecting peer chooses (spaces, parentheses, new
// lines): the start time is field 22 counted after the last ")", digits only, and agrees with a plain
// reference reading.
#include "Quorvel/PeerVerifier.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto value = quorvel::PeerVerifier::startTimeFromStat(text);
    const qsizetype close = text.lastIndexOf(')');
    std::optional<unsigned long long> reference;
    if (close >= 0 && close + 2 <= text.size()) {
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() >= 20 && !fields[19].isEmpty() && fields[19].front() >= '0' && fields[19].front() <= '9') {
            bool ok = false;
            const unsigned long long number = fields[19].trimmed().toULongLong(&ok);
            if (ok)
                reference = number;
        }
    }
    require(value == reference, "the start time is field 22 after the name, or nothing", text);
    return 0;
}
