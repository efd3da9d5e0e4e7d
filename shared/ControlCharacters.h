#pragma once

#include <QString>

namespace talvorn {

// True when the text holds any Unicode scalar of general category Cc (controls) or Cf (format
// characters such as the right-to-left override or the zero-width space): names holding them can show
// something other than what they are, or end early where a NUL reaches C code.
bool containsControlCharacters(const QString& text);

} // namespace talvorn
