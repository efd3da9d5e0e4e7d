#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace talvorn {

// Installing the applications of a mounted disk image as a tool other than the installer offers it:
// what a volume holds, what to call it, the installation itself and how to start what was installed.
// The disk-image installer implements it and the shell hands it to the tools that offer an install,
// so they need nothing else of it. Main thread: every call and every completion.
class DiskImageInstalling {
public:
    struct Outcome {
        enum class Kind { installed, failed, cancelled };
        Kind kind = Kind::cancelled;
        // installed: where the application now stands; failed: a sentence for the user.
        QString text;
        static Outcome installed(QString destination) { return {Kind::installed, std::move(destination)}; }
        static Outcome failed(QString message) { return {Kind::failed, std::move(message)}; }
        static Outcome cancelled() { return {}; }
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };
    using Completion = std::function<void(const Outcome&)>;

    virtual ~DiskImageInstalling() = default;

    // The applications at the top level of the volume mounted at `volume`, in the file manager's
    // order, at most three; none when it offers none or cannot be read. Reads only the top level and
    // each application's identity file.
    virtual QStringList applications(const QString& volume) const = 0;
    // What the user knows the application at `app` by.
    virtual QString name(const QString& app) const = 0;
    // Installs the application at `app` on the volume mounted at `volume`, moving the image file to the
    // Trash afterwards when `trashesImage`. Ignored, with no completion, while another installation or
    // its question is under way; otherwise one outcome, now or later.
    virtual void install(const QString& app, const QString& volume, bool trashesImage, Completion completion) = 0;
    // The program that starts the application installed at `installed`; none when it cannot be read.
    virtual std::optional<QString> program(const QString& installed) const = 0;
};

} // namespace talvorn
