// Lists of settings changes as the store files and imports carry them: decoded, checked, put in their
// canonical form and fingerprinted. The fingerprint must not depend on the list's order, the canonical
// form must be one, and the check must never let through a key outside the transferable ones, a
// Boolean value or data over its key's limit.
#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"
#include "TALVORN/maintenance/transfer/ConfigurationSection.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/RegisteredSections.h"

#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <cstddef>
#include <cstdint>

using talvorn::ConfigurationMutation;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return 0;
    const auto decoded = talvorn::configurationMutationsFromJson(
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()));
    if (!decoded)
        return 0;
    const ConfigurationMutation::List& changes = *decoded;

    const auto canonical = ConfigurationMutation::canonicalData(changes);
    const auto fingerprint = ConfigurationMutation::fingerprint(changes);
    if (canonical) {
        require(ConfigurationMutation::canonicalData(changes) == canonical, "the canonical form is one", bytes);
        // The same changes in the reverse order (keys distinct, so the stable sort cannot tell them apart).
        ConfigurationMutation::List reversed = changes;
        std::reverse(reversed.begin(), reversed.end());
        QSet<QString> keys;
        for (const ConfigurationMutation& change : changes)
            keys.insert(change.key);
        if (keys.size() == changes.size() && fingerprint)
            require(ConfigurationMutation::fingerprint(reversed) == fingerprint,
                    "the fingerprint does not depend on the order", bytes);
    }

    if (ConfigurationMutation::validateChanges(changes)) {
        for (const ConfigurationMutation& change : changes) {
            require(talvorn::transferableKeys().contains(change.key), "only transferable keys pass", bytes);
            if (!change.value)
                continue;
            require(!std::holds_alternative<bool>(change.value->payload), "no Boolean passes", bytes);
            if (const auto* stored = std::get_if<QByteArray>(&change.value->payload))
                require(stored->size() <= talvorn::storedByteLimit(change.key), "no data over its limit passes",
                        bytes);
        }
    }
    return 0;
}
