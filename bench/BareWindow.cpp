// The yardstick for TALVORN's start: a bare Qt Widgets program that shows one ordinary window, built
// with the same compiler, flags and Qt (scripts/bench-start times both the same way).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setCentralWidget(new QLabel(QStringLiteral("A bare Qt window")));
    window.resize(1100, 720);
    window.show();
    return QApplication::exec();
}
