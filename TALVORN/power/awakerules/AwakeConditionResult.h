#pragma once

namespace talvorn {

// What a system condition evaluates to: a reading that is missing, not permitted or not yet measurable
// makes it unavailable, never false.
enum class AwakeConditionResult { isFalse, isTrue, unavailable };

} // namespace talvorn
