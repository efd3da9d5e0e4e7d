// A call application's ringing window, as GNOME Calls shows one: the caller's name and an Answer and a
// Decline button. It prints "ready:<pid>" once the window is shown and "pressed:<title>" for a press.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Incoming call"));
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new QLabel(QStringLiteral("Anna Nováková"), &window));
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    for (const QString& title : {QStringLiteral("Answer"), QStringLiteral("Decline")}) {
        auto* button = new QPushButton(title, &window);
        row->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [title] {
            std::printf("pressed:%s\n", qPrintable(title));
            std::fflush(stdout);
        });
    }
    window.show();
    QTimer::singleShot(300, [] {
        std::printf("ready:%lld\n", static_cast<long long>(QCoreApplication::applicationPid()));
        std::fflush(stdout);
    });
    // The test that started it ends it; one that died first leaves it for two minutes at most.
    QTimer::singleShot(120'000, &application, &QCoreApplication::quit);
    return application.exec();
}
