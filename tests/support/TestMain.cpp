#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

// Every test program runs with a QApplication on the offscreen platform unless told otherwise, so
// widget tests need no display; integration tests reach the X server through their own connection.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // No test may touch the user's own settings or data: point the XDG folders at a private home.
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        ::setenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit().constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TALVORN-tests"));
    return RUN_ALL_TESTS();
}
