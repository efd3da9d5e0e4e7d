#pragma once

#include "TALVORN/files/filetools/BackgroundRemover.h"
#include "TALVORN/kit/BlockingCall.h"

namespace talvorn {

// Background removal is admitted through the gate text recognition uses, under the same time limit:
// the recipes and the drop box's Cut Out share one runner, so two cut-outs never compete with a scan.
inline BackgroundRemover::BlockingRunner visionGateRunner() {
    return [](std::function<std::expected<QByteArray, QString>()> work, std::function<void()> stop)
               -> std::expected<QByteArray, QString> {
        auto outcome = BlockingCall::run<std::expected<QByteArray, QString>>(
            std::chrono::milliseconds(BackgroundRemover::timeLimitMilliseconds), BlockingCall::visionGate(),
            std::move(stop), std::move(work));
        if (!outcome)
            return std::unexpected(BlockingCall::message(outcome.error()));
        return *outcome;
    };
}

} // namespace talvorn
