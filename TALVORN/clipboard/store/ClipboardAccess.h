#pragma once

namespace talvorn {

// The state of the application's access to the clipboard. The desktop asks nothing before a program
// reads the clipboard, so the reader on Linux always publishes `allowed`; the other states stay for
// the pages that show them.
enum class ClipboardAccess { allowed, notYetRequested, needsSetting, denied };

} // namespace talvorn
