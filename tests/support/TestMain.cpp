#include "tests/support/ModalWatchdog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Tells the modal watchdog where one test ends and the next begins.
class ModalWatchdogListener final : public ::testing::EmptyTestEventListener {
public:
    explicit ModalWatchdogListener(talvorn::testing::ModalWatchdog& watchdog)
        : m_watchdog(watchdog) {}
    void OnTestStart(const ::testing::TestInfo&) override { m_watchdog.beginTest(); }

private:
    talvorn::testing::ModalWatchdog& m_watchdog;
};

} // namespace

// Every test program runs with a QApplication on the offscreen platform unless told otherwise, so
// widget tests need no display; integration tests reach the X server through their own connection.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // As the program does (main.cpp): text recognition's OpenMP threads would spin against the other
    // tests running beside this one.
    ::setenv("OMP_THREAD_LIMIT", "1", 0);
    // No test may touch the user's own settings or data: point the XDG folders at a private home.
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        ::setenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit().constData(), 1);
    // Without a runtime folder (the build lists each program's tests before any runner gave it one) Qt
    // makes /tmp/runtime-<user> and leaves it there: the private home holds one instead. A runner's own
    // is kept, since the private buses and sound server it started live in it.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = home.path() + QStringLiteral("/XDG_RUNTIME_DIR");
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        if (QDir().mkdir(runtime) && QFile::setPermissions(runtime, ownerOnly))
            ::setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    // A desktop portal or a platform theme on the machine would turn file dialogs into windows of
    // another process, which no test can answer: tests always get Qt's own.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TALVORN-tests"));
    talvorn::testing::ModalWatchdog watchdog;
    auto* listener = new ModalWatchdogListener(watchdog);
    ::testing::UnitTest::GetInstance()->listeners().Append(listener);
    const int result = RUN_ALL_TESTS();
    delete ::testing::UnitTest::GetInstance()->listeners().Release(listener);
    return result;
}
