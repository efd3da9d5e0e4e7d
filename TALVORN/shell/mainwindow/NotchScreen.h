#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// The display that carries the notch island; stored by name.
enum class NotchScreen { builtIn, menuBar, pointer };

QString notchScreenName(NotchScreen screen);
std::optional<NotchScreen> notchScreenFromName(const QString& name);

} // namespace talvorn
