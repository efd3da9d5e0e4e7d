#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

namespace talvorn {

// The two colours of the Capture page's views, made once and shared. Recording controls use the
// system red instead.
const AdaptiveColor& captureAccent();
const AdaptiveColor& captureGuideTint();

} // namespace talvorn
