#pragma once

#include "TALVORN/app/kit/ApplicationLaunchValidator.h"
#include "TALVORN/app/kit/LocalItemOpening.h"

#include <QObject>
#include <QThreadPool>
#include <functional>

namespace talvorn::platform {
class ProcessLauncher;
}

namespace talvorn {

// Opens what the user picked in a list: an application of the inventory, or a file, folder or web link of
// the shelf. Applications go only through the checked path: the entry is validated again, its command is
// read from it and started as an argument vector. Everything else goes to the default handler, and only
// when it is a local file or folder (not a program, script or launcher: those would run, not open) or a
// safe web link. Files are examined and entries read on the opener's own serial worker, never on the
// main thread.
class LocalItemOpener final : public LocalItemOpening {
public:
    // Opens a checked item or web link with its default application; called on the main thread.
    using DefaultHandler = std::function<Outcome(const QUrl& url)>;

    LocalItemOpener(ApplicationLaunchValidator::Reader reader, platform::ProcessLauncher& launcher,
                    DefaultHandler defaultHandler);
    ~LocalItemOpener() override;

    QFuture<Outcome> openApplication(const ApplicationLaunchValidator::Application& application) override;
    QFuture<Outcome> openItem(const QUrl& url) override;

    // The desktop's default handler (xdg-open through Qt); noHandler when it cannot be started.
    static DefaultHandler systemDefaultHandler();

    // A web link that may be opened: scheme "https" or "http" in any case, a host, no user name or
    // password, and an absolute form of at most 8192 bytes in UTF-8.
    static bool isSafeWebLink(const QUrl& url);
    // Whether a local path may go to the default handler: a folder, or a regular file that is not a program
    // (an executable bit, an ELF or "#!" start, an executable, script or launcher type, a ".desktop"
    // name). Reads the file; for worker threads.
    static Outcome checkItem(const QString& path);

private:
    ApplicationLaunchValidator m_validator;
    platform::ProcessLauncher& m_launcher;
    DefaultHandler m_defaultHandler;
    // Results come back to the main thread through this object.
    QObject m_context;
    // Declared last so that it is torn down first: its destructor waits for running work, which may still
    // post to m_context.
    QThreadPool m_worker;
};

} // namespace talvorn
