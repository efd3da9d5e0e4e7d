#pragma once

#include "TALVORN/kit/ApplicationLaunchValidator.h"
#include "TALVORN/kit/LocalItemOpening.h"

#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <optional>

namespace talvorn::platform {
class ProcessLauncher;
}

namespace talvorn {

// Opens what the user picked in a list: an application of the inventory, or a file, folder or web link of
// the shelf. Applications go only through the checked path: the entry is validated again, its command is
// read from it and started as an argument vector. Everything else goes to the default handler, and only
// when it is a safe web link or a local file or folder that would be shown, not run: neither a program
// or launcher by its type, nor a file that the desktop would hand to a runtime or interpreter. The file
// examined stays open until it is handed over, and is handed over only while its path still names it.
// Files are examined and entries read on the opener's own serial worker, never on the main thread.
class LocalItemOpener final : public LocalItemOpening {
public:
    // Opens a checked item or web link with its default application; called on the main thread.
    using DefaultHandler = std::function<Outcome(const QUrl& url)>;
    // The command (program, then arguments) of the application that the desktop opens the first of
    // `types` with that has one; none when no type has one. Called on the worker.
    using HandlerLookup = std::function<std::optional<QStringList>(const QStringList& types)>;

    // What the decision about a local item rests on, gathered from the file and the desktop.
    struct Facts {
        enum class Kind {
            missing,
            folder,
            regularFile,
            // A FIFO, socket or device.
            special,
        };
        Kind kind = Kind::missing;
        bool executableBit = false;
        // Starts like an ELF program.
        bool programHeader = false;
        // Lower case, without the dot.
        QString suffix;
        // The item's type, then every type it inherits from.
        QStringList types;
        // The default application's command for the item; none when the desktop has no application.
        std::optional<QStringList> handler;
    };

    LocalItemOpener(ApplicationLaunchValidator::Reader reader, platform::ProcessLauncher& launcher,
                    DefaultHandler defaultHandler, HandlerLookup handlerLookup);
    ~LocalItemOpener() override;

    QFuture<Outcome> openApplication(const ApplicationLaunchValidator::Application& application) override;
    QFuture<Outcome> openItem(const QUrl& url) override;

    // The desktop's default handler (xdg-open through Qt); noHandler when it cannot be started.
    static DefaultHandler systemDefaultHandler();
    // The desktop's associations (DefaultApplicationLookup::system) and the Exec line of the entry found.
    static HandlerLookup systemHandlerLookup();

    // A web link that may be opened: scheme "https" or "http" in any case, a host, no user name or
    // password, and an absolute form of at most 8192 bytes in UTF-8.
    static bool isSafeWebLink(const QUrl& url);
    // Whether a local item may go to the default handler: a folder or a regular file, with an application
    // to open it that is no runtime or interpreter (isRuntime), and for a file: no executable bit, no ELF
    // start, no ".desktop" name, no type that is or inherits a program or launcher type; a script (a text
    // type that inherits application/x-executable) is judged by its application alone.
    static Outcome decide(const Facts& facts);
    // Whether a command runs what it is given instead of showing it: its program (or, through env, the
    // program env starts) is a runtime, interpreter or shell, with any version suffix ("python3.11").
    static bool isRuntime(const QStringList& command);

private:
    ApplicationLaunchValidator m_validator;
    platform::ProcessLauncher& m_launcher;
    DefaultHandler m_defaultHandler;
    HandlerLookup m_handlerLookup;
    // Results come back to the main thread through this object.
    QObject m_context;
    // Declared last so that it is torn down first: its destructor waits for running work, which may still
    // post to m_context.
    QThreadPool m_worker;
};

} // namespace talvorn
