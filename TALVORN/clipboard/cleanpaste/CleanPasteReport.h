#pragma once

#include <QString>

namespace talvorn {

// What one cleaning did. The engine adds to the counts of a report passed in, so one report can
// collect several cleanings.
struct CleanPasteReport {
    // The copy carried formatting that cleaning dropped; set by the pasteboard reading only.
    bool clearedFormatting = false;
    int trackers = 0;
    int invisible = 0;
    int unwrappedLinks = 0;
    // The engine's output differs from its input; the engine only ever sets it.
    bool changedText = false;

    bool operator==(const CleanPasteReport&) const = default;

    // "Formatting cleared · 2 trackers removed · 1 redirect opened up", "Text tidied", "Nothing to clean".
    QString summary() const;
};

} // namespace talvorn
