#pragma once

#include "TALVORN/power/awakerules/KeepAwakeRuleConfiguration.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleStoreError.h"

#include <QLatin1StringView>
#include <memory>

namespace talvorn {

namespace platform {
class Defaults;
} // namespace platform

// The stored rule set in the user defaults. A failed read never changes what is stored; only a reset
// replaces unreadable data, and it keeps that data byte for byte under the recovery key first.
class KeepAwakeRuleStore final {
public:
    static constexpr QLatin1StringView rulesKey{"talvorn.keepAwakeRules"};
    static constexpr QLatin1StringView recoveryKey{"talvorn.keepAwakeRules.recoveryBackup"};
    static constexpr qsizetype byteLimit = 131'072;

    explicit KeepAwakeRuleStore(std::shared_ptr<platform::Defaults> defaults);

    // No value: the default rule set.
    std::expected<KeepAwakeRuleConfiguration, KeepAwakeRuleStoreError> loadKeepAwakeRules() const;
    // Writes nothing for an invalid set or one whose JSON is too large.
    std::expected<void, KeepAwakeRuleStoreError> saveKeepAwakeRules(const KeepAwakeRuleConfiguration& configuration);
    // Keeps what is stored under the recovery key first, unless it reads as a rule set without rules.
    std::expected<void, KeepAwakeRuleStoreError> resetKeepAwakeRules();

private:
    std::shared_ptr<platform::Defaults> m_defaults;
};

} // namespace talvorn
