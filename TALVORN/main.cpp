#include "TALVORN/shell/entry/CommandLine.h"
#include "TALVORN/shell/entry/StartupWarmUp.h"
#include "TALVORN/shell/entry/TALVORNApp.h"
#include "TALVORN/kit/KitDialogOwners.h"
#include "TALVORN/kit/KitStyle.h"
#include "TALVORN/power/charge/QuorvelClient.h"
#include "platform/Platform.h"
#include "platform/files/PrivateFolder.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"

#include <QApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // Before the application object: it aborts without a display, and the help, the version, an
    // unknown option and a keep-awake verb (which the running copy performs) need none.
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    if (const auto answer = talvorn::CommandLine::answerBeforeStart(
            arguments, talvorn::CommandLine::Session::fromEnvironment(
                           talvorn::platform::Paths::fromEnvironment().runtime,
                           QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))))) {
        std::fputs(qUtf8Printable(answer->text), answer->toStandardError ? stderr : stdout);
        return answer->exitStatus;
    }
    // The process that may speak to Quorvel must not be open to ptrace or core dumps from the user's
    // other programs, which could otherwise drive the helper through it.
    talvorn::QuorvelClient::protectProcess();
    talvorn::platform::installLogHandler();
    // Home folders are often open to every local user: what an older build, a copy or another tool
    // left wider in TALVORN's own folders is narrowed before anything reads or adds to them.
    const talvorn::platform::Paths paths = talvorn::platform::Paths::fromEnvironment();
    for (const QString& folder : {paths.config, paths.applicationSupport, paths.caches})
        if (const auto narrowed = talvorn::platform::PrivateFolder::narrow(folder); !narrowed)
            qWarning("%s", qUtf8Printable(narrowed.error().message));
    // Qt's X11 connection takes the startup id out of the environment as the application starts; a
    // second copy hands it to the running one, whose window then may come forward.
    const QString startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    // On a Wayland desktop with XWayland, Qt would pick the Wayland display, where the window, clipboard
    // and shortcut tools have no X11 to work with: TALVORN's windows go to the X11 display as well.
    const bool choosesX11 = !qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (choosesX11)
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Begun before the application object, whose own start takes a good part of the first window's.
    talvorn::platform::Platform::HeadStart probing = talvorn::platform::Platform::startProbing(paths);
    QApplication application(argc, argv);
    // The programs TALVORN opens choose their own display.
    if (choosesX11)
        qunsetenv("QT_QPA_PLATFORM");
    // While the platform and the model are built here; it ends before the application object.
    const talvorn::StartupWarmUp warmUp;
    QApplication::setApplicationName(QStringLiteral("TALVORN"));
    QApplication::setApplicationVersion(talvorn::CommandLine::version());
    // The desktop file name ties the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.talvorn.TALVORN"));
    // Before any window, so stock buttons, sliders and scroll bars are drawn in the kit's look.
    talvorn::KitStyle::apply(application);
    // A sheet or window closed from outside while a dialog of its own runs waits for that dialog.
    talvorn::KitDialogOwners::install();

    talvorn::platform::Platform platform =
        talvorn::platform::Platform::probe(paths, std::move(probing));
    talvorn::TALVORNApp::Options options;
    options.startupId = startupId;
    auto launched = talvorn::TALVORNApp::launch(platform, QApplication::arguments(), std::move(options));
    // Another copy runs in this session: it took this launch over, or the reason it did not was said.
    if (!launched.application)
        return launched.exitStatus;
    return QApplication::exec();
}
