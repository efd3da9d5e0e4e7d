// For the test that symbols still being drawn ahead never crash the exit: queues every symbol of the
// table at several sizes on the symbol workers and lets the application object go at once, twice: the
// second application prepares and paints again, and the process ends as soon as it has gone. Prints
// one line; exits 0 when all held (a crash or a sanitizer's report ends it otherwise).
#include "TALVORN/kit/KitSymbols.h"

#include <QApplication>
#include <QImage>
#include <cstdio>

using talvorn::KitSymbols;

namespace {

// A few hundred large shapes: far more than the workers draw before the application goes.
void queueEverySymbol() {
    for (const qreal side : {96.0, 128.0, 160.0})
        for (const QString& symbol : KitSymbols::symbolNames())
            KitSymbols::prepare(symbol, side, 2);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    {
        QApplication application(argc, argv);
        queueEverySymbol();
    }
    // Without an application object nothing is drawn ahead.
    KitSymbols::prepare(u"gearshape.fill", 200, 2);

    QApplication again(argc, argv);
    KitSymbols::prepare(u"gearshape.fill", 20, 2);
    const QImage prepared = KitSymbols::pixmap(u"gearshape.fill", 20, Qt::black, 2).toImage();
    // The same file through another folder name, which shares no cache with the prepared one.
    const QImage onTheSpot =
        KitSymbols::pixmap(u"gearshape.fill", 20, Qt::black, 2, KitSymbols::defaultFolder() + "/.").toImage();
    if (prepared.isNull() || prepared != onTheSpot) {
        std::printf("the second application's prepared symbol differs from one drawn on the spot\n");
        return 1;
    }
    queueEverySymbol();
    std::printf("exit held: %lld symbols queued\n", static_cast<long long>(KitSymbols::symbolNames().size()) * 3);
    std::fflush(stdout);
    return 0;
}
