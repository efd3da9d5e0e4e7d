#pragma once

#include <QString>

namespace talvorn {

// The terminal connection's failures; each message is shown word for word in the settings and, for a
// refused command, printed by the wrapper in its terminal.
enum class TaskCommandError { invalid, directory, unavailable };

QString errorDescription(TaskCommandError error);

} // namespace talvorn
