#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace talvorn {

// Footer actions of a sheet: with them the sheet frame shows Cancel and a primary button (with its own
// heading when `title` is set) instead of Done.
struct V3SheetActions {
    std::optional<QString> title;
    QString primary;
    bool enabled = true;
    std::function<void()> cancel;
    std::function<void()> run;
};

} // namespace talvorn
