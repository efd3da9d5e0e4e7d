#pragma once

#include <QString>
#include <QUuid>

namespace talvorn {

// The rule that started a session: its id, and its name and trigger in words at that moment.
struct KeepAwakeRuleOrigin {
    QUuid ruleID;
    QString name;
    QString detail;

    friend bool operator==(const KeepAwakeRuleOrigin&, const KeepAwakeRuleOrigin&) = default;
};

} // namespace talvorn
