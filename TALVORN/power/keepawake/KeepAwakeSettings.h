#pragma once

#include "TALVORN/power/keepawake/KeepAwakePreferences.h"

#include <QLatin1StringView>
#include <memory>

namespace talvorn {

namespace platform {
class Defaults;
} // namespace platform

// Where keep-awake keeps its preferences in the user defaults. A plain value: copies share the
// domain. Reads never write; a write that would replace a value the read refuses first keeps that
// value under the key's ".recovery" name.
class KeepAwakeSettings final {
public:
    static constexpr QLatin1StringView preferencesKey{"talvorn.keepAwakePreferences"};
    static constexpr QLatin1StringView recoverySuffix{".recovery"};
    static constexpr qsizetype preferencesByteLimit = 16'384;

    explicit KeepAwakeSettings(std::shared_ptr<platform::Defaults> defaults);

    const std::shared_ptr<platform::Defaults>& defaults() const { return m_defaults; }

    // The stored preferences, the limit brought into 5 to 50 and invalid shortcuts dropped; the
    // defaults when nothing, too much or nothing decodable is stored.
    KeepAwakePreferences loadKeepAwakePreferences() const;
    // Stores the JSON encoding, replacing what was there.
    void saveKeepAwakePreferences(const KeepAwakePreferences& preferences);

private:
    std::optional<KeepAwakePreferences> readStored() const;

    std::shared_ptr<platform::Defaults> m_defaults;
};

} // namespace talvorn
