// A fan request as a peer sends it, and a reply as the application reads it; a decoded profile is also
// checked against fan limits and its curves evaluated, as the helper does with any profile it is sent.
#include "fuzz/FuzzCheck.h"
#include "shared/FanReply.h"
#include "shared/FanRequest.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto request = talvorn::FanRequest::decode(bytes)) {
        const auto again = talvorn::FanRequest::decode(request->encode());
        require(again.has_value() && again->toJson() == request->toJson(), "a decoded request round-trips", bytes);
        if (request->profile) {
            const std::map<qint64, talvorn::FanLimits> limits{{0, {1200, 6000}}, {1, {1000, 5000}}};
            const bool valid = !request->profile->validationMessage(limits).has_value();
            for (const auto& rule : request->profile->rules)
                for (const double celsius : {-10.0, 0.0, 45.5, 200.0}) {
                    const auto rpm = rule.curveRPM(celsius);
                    if (valid && rule.mode == talvorn::FanControlRule::Mode::curve) {
                        require(rpm.has_value(), "a valid curve gives a speed at every temperature", bytes);
                        const auto& fan = limits.at(rule.fanID);
                        require(*rpm >= fan.minimum && *rpm <= fan.maximum, "a valid curve stays within the fan's limits", bytes);
                    }
                }
        }
    }
    if (const auto reply = talvorn::FanReply::decode(bytes)) {
        const auto again = talvorn::FanReply::decode(reply->encode());
        require(again.has_value() && again->toJson() == reply->toJson(), "a decoded reply round-trips", bytes);
    }
    return 0;
}
