/*
 * Interprets the latest fan reply: who controls the fans, which speed is aimed at, whether it has
 * been reached and which quick setting is in use. control() is the base of the rest. The speed
 * methods go into the profile's rules only when it answers app, which implies a reply with a
 * lease, so they dereference the reply without a test of their own. Nothing is cached; each call
 * works from the reply as it stands.
 */
#include "TALVORN/power/fans/FanControlStatus.h"

#include "TALVORN/power/fans/FanControlController.h"

#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// The pointer leads into reply.fans and lasts only as long as that list is left unchanged; an
// unknown fan gives null.
const FanControlReading* readingFor(const FanReply& reply, qint64 fanID) {
    const auto found =
        std::find_if(reply.fans.cbegin(), reply.fans.cend(),
                     [fanID](const FanControlReading& reading) { return reading.id == fanID; });
    return found == reply.fans.cend() ? nullptr : &*found;
}

} // namespace

FanControlStatus::Control FanControlStatus::control() const {
    if (!reply)
        return Control::unconfirmed;
    switch (reply->state) {
    case FanReply::State::automatic:
        return Control::system;
    case FanReply::State::externalControl:
        return Control::other;
    case FanReply::State::settling:
    case FanReply::State::active:
        // The state says that the fans are being driven, the lease says by whom: without one in
        // the reply, control counts as someone else's.
        return reply->lease ? Control::app : Control::other;
    case FanReply::State::stopped:
        // A fan still forced after the stop is held by someone else.
        return std::any_of(reply->fans.cbegin(), reply->fans.cend(),
                           [](const FanControlReading& reading) { return reading.mode == 1.0; })
                   ? Control::other
                   : Control::system;
    case FanReply::State::recoveryFailed:
    case FanReply::State::unavailable:
        return Control::unconfirmed;
    }
    return Control::unconfirmed;
}

QString FanControlStatus::title() const {
    switch (control()) {
    case Control::app:
        return QStringLiteral("Controlled by TALVORN");
    case Control::system:
        return QStringLiteral("Controlled by the system");
    case Control::other:
        return QStringLiteral("Controlled outside this panel");
    case Control::unconfirmed:
        break;
    }
    return reply && reply->state == FanReply::State::recoveryFailed
               ? QStringLiteral("Fan control needs attention")
               : QStringLiteral("Fan control not confirmed");
}

double FanControlStatus::targetRPM(const FanControlReading& reading) const {
    if (control() == Control::app && reply->profile) {
        const auto& rules = reply->profile->rules;
        const auto rule =
            std::find_if(rules.cbegin(), rules.cend(), [&reading](const FanControlRule& candidate) {
                return candidate.fanID == reading.id;
            });
        // A curve rule has no single fixed speed, so it falls through to the target in the
        // reading, as does a fan without a rule.
        if (rule != rules.cend() && rule->mode == FanControlRule::Mode::manual)
            return rule->manualRPM;
    }
    return reading.target;
}

bool FanControlStatus::isAtTarget() const {
    if (control() != Control::app || reply->state != FanReply::State::active)
        return false;
    if (reply->fans.isEmpty() || !reply->profile || reply->profile->rules.isEmpty())
        return false;
    for (const FanControlRule& rule : reply->profile->rules) {
        const FanControlReading* reading = readingFor(*reply, rule.fanID);
        if (!reading || reading->mode != 1.0)
            return false;
        const double target = targetRPM(*reading);
        // The wider of the two bands applies, so a low target is not held to a tiny margin.
        const double tolerance = std::max(relativeTolerance * target, minimumTolerance);
        // NaN fails the comparison and so the test.
        if (!(std::abs(reading->actual - target) <= tolerance))
            return false;
    }
    return true;
}

std::optional<double> FanControlStatus::quickFraction() const {
    if (control() != Control::app || !reply->profile || !reply->profile->name.startsWith(quickPrefix))
        return std::nullopt;
    const auto& rules = reply->profile->rules;
    if (rules.isEmpty())
        return std::nullopt;
    std::vector<double> fractions;
    for (const FanControlRule& rule : rules) {
        if (rule.mode == FanControlRule::Mode::curve)
            return std::nullopt;
        const FanControlReading* reading = readingFor(*reply, rule.fanID);
        if (!reading)
            return std::nullopt;
        const double minimum = reading->minimum;
        const double maximum = reading->maximum;
        // Rejects ranges that would make the division below meaningless, such as equal bounds,
        // which would divide by zero.
        if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum <= 0 || maximum <= minimum ||
            maximum > FanControlController::maximumRPM)
            return std::nullopt;
        // A fan from 1000 to 5000 set to 3000 gives 0.5, as does one from 2000 to 6000 set to
        // 4000, so fans with different ranges can share one quick setting.
        fractions.push_back((rule.manualRPM - minimum) / (maximum - minimum));
    }
    const double first = fractions.front();
    for (double fraction : fractions) {
        // Fans that disagree give no answer instead of an average; a NaN also fails this negated
        // test.
        if (!(std::abs(fraction - first) < quickFractionTolerance))
            return std::nullopt;
    }
    return first;
}

} // namespace talvorn
