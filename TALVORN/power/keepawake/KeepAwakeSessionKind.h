#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// What the user asks to start; the text value is also the kind's title.
enum class KeepAwakeSessionKind {
    indefinitely,
    duration,
    until,
    application,
    file,
    process,
};

QString keepAwakeSessionKindText(KeepAwakeSessionKind kind);
// Exactly one of the six texts; anything else gives none.
std::optional<KeepAwakeSessionKind> keepAwakeSessionKindFromText(const QString& text);
// All six, in their order.
QList<KeepAwakeSessionKind> allKeepAwakeSessionKinds();

} // namespace talvorn
