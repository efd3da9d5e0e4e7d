#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// When the notch island shows itself; stored by name.
enum class NotchPresence { changes, whileActive, hover };

QString notchPresenceName(NotchPresence presence);
std::optional<NotchPresence> notchPresenceFromName(const QString& name);

} // namespace talvorn
