#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn {

// What the command line asks for that is answered before anything opens a display or contacts a
// running copy: the help, the version, and a keep-awake verb written badly. Needs no application
// object, so it runs before one is built (which aborts without a display).
class CommandLine final {
public:
    // An answer printed at once instead of starting.
    struct Answer {
        QString text;
        bool toStandardError = false;
        int exitStatus = 0;

        friend bool operator==(const Answer&, const Answer&) = default;
    };

    // None: start as usual (or hand the launch to the running copy). `arguments` begin with the program.
    static std::optional<Answer> answerBeforeStart(const QStringList& arguments);

    // The version this build carries, as `TALVORN --version` and the About window show it.
    static QString version();
    static QString helpText();
};

} // namespace talvorn
