// A Qt scroll area over the tall pattern page, on the X server of DISPLAY, for the real scrolling
// capture test: it prints its viewport's place on the screen once it is shown, then waits to be ended.
#include "tests/capture/scrolling/ScrollPagePattern.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QScrollArea area;
    area.setWindowFlag(Qt::FramelessWindowHint);
    area.setWindowFlag(Qt::WindowStaysOnTopHint);
    area.setFrameShape(QFrame::NoFrame);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QLabel;
    page->setPixmap(QPixmap::fromImage(talvorn::testing::scrollPagePattern()));
    page->setFixedSize(page->pixmap().size());
    area.setWidget(page);
    area.setGeometry(200, 150, 560, 400);
    area.show();
    QTimer::singleShot(800, [&area] {
        const QPoint origin = area.viewport()->mapToGlobal(QPoint(0, 0));
        std::printf("viewport %d %d %d %d\n", origin.x(), origin.y(), area.viewport()->width(), area.viewport()->height());
        std::fflush(stdout);
    });
    return application.exec();
}
