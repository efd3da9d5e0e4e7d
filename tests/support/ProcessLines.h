#pragma once

#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QString>
#include <optional>

namespace talvorn::testing {

// What follows `prefix` on the first line of `program`'s standard output that starts with it, read as
// the program writes it; none when no such line came within `milliseconds`.
inline std::optional<QString> lineStartingWith(QProcess& program, const QString& prefix, int milliseconds = 15'000) {
    std::optional<QString> found;
    waitUntil(
        [&] {
            while (program.canReadLine()) {
                const QString line = QString::fromUtf8(program.readLine()).trimmed();
                if (line.startsWith(prefix)) {
                    found = line.mid(prefix.size());
                    return true;
                }
            }
            program.waitForReadyRead(50);
            return false;
        },
        milliseconds);
    return found;
}

} // namespace talvorn::testing
