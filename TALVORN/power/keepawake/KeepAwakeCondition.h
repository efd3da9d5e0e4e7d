#pragma once

#include "TALVORN/power/keepawake/AwakeApplication.h"
#include "TALVORN/power/keepawake/AwakeProcess.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

namespace talvorn {

// What a conditional session waits for and then follows; in memory only.
struct KeepAwakeCondition {
    struct File {
        QUrl url;
        // Seconds without a change after which the session ends.
        double inactivity = 0;
        friend bool operator==(const File&, const File&) = default;
    };

    std::variant<AwakeApplication, File, AwakeProcess> value;

    static KeepAwakeCondition application(AwakeApplication application) { return {std::move(application)}; }
    static KeepAwakeCondition file(QUrl url, double inactivity) { return {File{std::move(url), inactivity}}; }
    static KeepAwakeCondition process(AwakeProcess process) { return {std::move(process)}; }

    // "While <name> is running", "Watching changes to <file name>", "While <name> (PID <pid>) is running".
    QString detailText() const;
    // None when the condition may be used; looks at the values only.
    std::optional<QString> validationMessage() const;

    friend bool operator==(const KeepAwakeCondition&, const KeepAwakeCondition&) = default;
};

} // namespace talvorn
