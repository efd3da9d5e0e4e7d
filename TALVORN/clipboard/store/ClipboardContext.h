#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// Where a copy came from.
struct ClipboardContext {
    // The desktop-file id of the application that was in front when the copy was seen.
    QString frontmostBundleID;
    QString frontmostName;
    // The identifier the copying application declared with the content, when it declared one.
    std::optional<QString> declaredSource;

    bool isValid() const;
    // The name to show: the one kept, except where an older record kept a program's identifier as its
    // name ("local.xclip"), which shows as the program ("xclip").
    QString shownName() const;

    friend bool operator==(const ClipboardContext&, const ClipboardContext&) = default;
};

} // namespace talvorn
