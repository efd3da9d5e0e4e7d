#pragma once

#include "Quorvel/SleepSettingAccess.h"

namespace quorvel::testing {

// The lid-sleep setting with scripted answers: `ours` follows the helper's writes unless a write is
// refused; reads can fail once or for good.
class ScriptedSleepSetting final : public SleepSettingAccess {
public:
    bool ours = false;
    bool others = false;
    bool readable = true;
    int failReadsAfter = -1; // reads that still succeed before the setting becomes unreadable
    bool acceptWrites = true;
    bool writeTakesNoEffect = false;
    int writes = 0;

    std::optional<SleepSettingState> read() override {
        if (failReadsAfter == 0)
            return std::nullopt;
        if (failReadsAfter > 0)
            --failReadsAfter;
        if (!readable)
            return std::nullopt;
        return SleepSettingState{ours, others};
    }
    bool write(bool disabled) override {
        ++writes;
        if (!acceptWrites)
            return false;
        if (!writeTakesNoEffect)
            ours = disabled;
        return true;
    }
};

} // namespace quorvel::testing
