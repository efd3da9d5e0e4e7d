// A program that drags files as a file manager does, for the island's drop tests: a window at the
// position given whose press and a short move start a drag of the files given (Qt's XDND source). Prints "ready" once
// shown and "ended" with the action when the drag is over; exits then.
//   talvorn_island_drag_source X Y FILE...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

class Source final : public QWidget {
public:
    explicit Source(QList<QUrl> urls)
        : m_urls(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override { m_pressedAt = event->position().toPoint(); }

    // As a file manager does, the drag begins once the pointer has moved a little with the button held.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) || m_dragging ||
            (event->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("ended %d\n", int(action));
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }

private:
    QList<QUrl> m_urls;
    QPoint m_pressedAt;
    bool m_dragging = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 4)
        return 2;
    QList<QUrl> urls;
    for (int index = 3; index < argc; ++index)
        urls.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[index])));
    Source source(urls);
    source.setWindowTitle(QStringLiteral("Drag source"));
    source.setGeometry(QString::fromLatin1(argv[1]).toInt(), QString::fromLatin1(argv[2]).toInt(), 160, 160);
    source.show();
    // "ready" only once the window is mapped and exposed, so the test's press lands on it, however
    // slowly the window manager maps it.
    auto* ready = new QTimer(&source);
    QObject::connect(ready, &QTimer::timeout, &source, [&source, ready] {
        if (!source.windowHandle() || !source.windowHandle()->isExposed())
            return;
        ready->stop();
        QTimer::singleShot(200, &source, [] {
            std::printf("ready\n");
            std::fflush(stdout);
        });
    });
    ready->start(50);
    // Never left waiting: the test that started it ends within this.
    QTimer::singleShot(30000, qApp, &QApplication::quit);
    return application.exec();
}
