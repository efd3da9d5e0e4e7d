#include "TALVORN/app/entry/TALVORNApp.h"
#include "TALVORN/app/kit/KitStyle.h"
#include "platform/Platform.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"

#include <QApplication>

int main(int argc, char** argv) {
    talvorn::platform::installLogHandler();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TALVORN"));
    // Before any window, so stock buttons, sliders and scroll bars are drawn in the kit's look.
    talvorn::KitStyle::apply(application);

    talvorn::platform::Platform platform =
        talvorn::platform::Platform::probe(talvorn::platform::Paths::fromEnvironment());
    const auto talvornApp = talvorn::TALVORNApp::launch(platform, QApplication::arguments());
    // An earlier copy runs and was brought forward.
    if (!talvornApp)
        return 0;
    return QApplication::exec();
}
