#pragma once

#include <QString>

namespace talvorn {

// What lid-closed awake shows: the last attempt failed (with the sentence to show), nothing is wanted,
// the background service is missing or waits for the user's approval, the hold is confirmed, sleep
// was already off by another setting, or the service is installed but cannot run.
struct LidAwakeState {
    enum class Kind { failed, off, needsService, needsApproval, holding, alreadyOff, needsRepair };

    Kind kind = Kind::off;
    // Only for `failed`.
    QString text;

    static LidAwakeState failed(QString text) { return {Kind::failed, std::move(text)}; }
    static LidAwakeState of(Kind kind) { return {kind, {}}; }

    friend bool operator==(const LidAwakeState&, const LidAwakeState&) = default;
};

} // namespace talvorn
