// The root helper's journal of the battery thresholds it changed, as found in its state folder: a journal
// that decodes names only managed thresholds and encodes to bytes that decode to the same journal.
#include "Quorvel/SystemChargeLimitJournal.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto journal = quorvel::SystemChargeLimitJournal::decode(bytes);
    if (!journal) {
        require(!journal.error().message.isEmpty(), "a refusal says why");
        return 0;
    }
    for (const auto* snapshot : {&journal->original, &journal->applied})
        for (auto it = snapshot->values.cbegin(); it != snapshot->values.cend(); ++it)
            require(quorvel::SystemChargePreferences::isManagedKey(it.key()), "only managed thresholds", bytes);
    const auto again = quorvel::SystemChargeLimitJournal::decode(journal->encode());
    require(again.has_value() && *again == *journal, "a decoded journal round-trips", bytes);
    (void)journal->isInForce(journal->toppedUp());
    return 0;
}
