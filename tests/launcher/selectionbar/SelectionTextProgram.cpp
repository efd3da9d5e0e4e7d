// A small Qt application with its accessibility on, for the tests that read and replace other
// applications' selected text over AT-SPI. It holds a line edit and a password field, and does what
// the test writes on its standard input, one command a line:
//   plain        focus the line edit and select all of it
//   empty        focus the line edit and empty it, for typing into
//   password     focus the password field and select all of it
//   report       write the line edit's text back, as "text:<text>"
//   where        write the line edit's frame on screen, as "field:<x>,<y>,<width>,<height>"
// It writes "ready:<pid>" once its window is shown.

#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Selection text"));
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new QLineEdit(QStringLiteral("hello world"), &window);
    plain->setAccessibleName(QStringLiteral("Plain field"));
    auto* password = new QLineEdit(QStringLiteral("hunter2"), &window);
    password->setEchoMode(QLineEdit::Password);
    password->setAccessibleName(QStringLiteral("Password field"));
    layout->addWidget(plain);
    layout->addWidget(password);
    window.setGeometry(200, 200, 320, 100);
    window.show();
    window.activateWindow();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char line[256];
        const ssize_t length = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (length <= 0) {
            application.quit();
            return;
        }
        line[length] = '\0';
        for (const QString& command : QString::fromUtf8(line).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (command == QLatin1String("plain") || command == QLatin1String("password")) {
                QLineEdit* field = command == QLatin1String("plain") ? plain : password;
                window.activateWindow();
                field->setFocus(Qt::OtherFocusReason);
                field->selectAll();
            } else if (command == QLatin1String("empty")) {
                window.activateWindow();
                plain->setFocus(Qt::OtherFocusReason);
                plain->clear();
            } else if (command == QLatin1String("where")) {
                const QPoint origin = plain->mapToGlobal(QPoint(0, 0));
                std::printf("field:%d,%d,%d,%d\n", origin.x(), origin.y(), plain->width(), plain->height());
                std::fflush(stdout);
            } else if (command == QLatin1String("report")) {
                std::printf("text:%s\n", plain->text().toUtf8().constData());
                std::fflush(stdout);
            }
        }
    });
    std::printf("ready:%lld\n", static_cast<long long>(QCoreApplication::applicationPid()));
    std::fflush(stdout);
    return application.exec();
}
