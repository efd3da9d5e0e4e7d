#pragma once

namespace talvorn {

// How one stored clipboard image is sealed: not at all, with the history key, or with the key of
// this run only (such files are useless once the process ends).
enum class ClipboardImageForm { plain, sealed, session };

} // namespace talvorn
