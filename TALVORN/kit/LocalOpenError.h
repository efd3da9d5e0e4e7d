#pragma once

#include <QString>

namespace talvorn {

// Why the local item opener did not open something; `message` is the sentence shown to the user.
struct LocalOpenError {
    enum class Kind {
        // The application is gone, or its entry no longer matches the scan.
        applicationChanged,
        // No application is registered for the item.
        noHandler,
        // Neither a local file or folder nor a safe web link.
        unsupportedURL,
        // A program, script or launcher, which only the checked application path may start.
        refusedProgram,
        // Nothing is there any more.
        missingItem,
        // Another file took the checked one's place before it was handed over.
        itemChanged,
        // Starting the application or the handler failed; the message is the system's.
        workspace,
        // The caller withdrew the request before anything was opened.
        cancelled,
    };

    Kind kind = Kind::workspace;
    QString message;

    static LocalOpenError applicationChanged();
    static LocalOpenError noHandler();
    static LocalOpenError unsupportedURL();
    static LocalOpenError refusedProgram();
    static LocalOpenError missingItem();
    static LocalOpenError itemChanged();
    static LocalOpenError workspace(const QString& message);
    static LocalOpenError cancelled();

    friend bool operator==(const LocalOpenError&, const LocalOpenError&) = default;
};

} // namespace talvorn
