// The stored keep-awake rule set and the rules file an import brings: whatever the bytes, reading
// never fails loudly, an unreadable value is left as it was, and a rule set that reads back valid is
// saved, exported and read again unchanged.
#include "TALVORN/power/awakerules/KeepAwakeRuleConfiguration.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleStore.h"
#include "fuzz/FuzzCheck.h"
#include "platform/testing/FakeDefaults.h"

#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

using talvorn::KeepAwakeRuleConfiguration;
using talvorn::KeepAwakeRuleStore;
using talvorn::fuzz::require;
using talvorn::platform::FakeDefaults;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto defaults = std::make_shared<FakeDefaults>();
    const QString key(KeepAwakeRuleStore::rulesKey);
    defaults->setValue(key, bytes);
    KeepAwakeRuleStore store(defaults);

    const auto loaded = store.loadKeepAwakeRules();
    require(defaults->data(key) == bytes, "reading the rules never changes what is stored", bytes);
    if (!loaded) {
        require(!loaded.error().detail.isEmpty(), "unreadable rules are reported with a reason", bytes);
        return 0;
    }
    require(loaded->isValid(), "only a valid rule set is ever handed out", bytes);

    // What a later save writes must read back as the same rule set.
    require(store.saveKeepAwakeRules(*loaded).has_value(), "a rule set that was read can be saved again", bytes);
    const auto again = store.loadKeepAwakeRules();
    require(again && *again == *loaded, "saved rules read back unchanged", bytes);

    // The export file is what an import reads.
    const QJsonDocument exported = QJsonDocument::fromJson(loaded->exportJSON());
    const auto imported = KeepAwakeRuleConfiguration::fromJson(exported.object());
    require(exported.isObject() && imported && *imported == *loaded, "exported rules import unchanged", bytes);
    return 0;
}
