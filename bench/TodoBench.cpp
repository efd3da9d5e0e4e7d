// The to-do list at its bound: one change committed over 2,000 to-dos (copy, prune, encode, store),
// and the quick-entry preview parsed again on every keystroke of a typical line.

#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/launcher/todo/TodoParser.h"
#include "platform/testing/FakeDefaults.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace talvorn;

void BM_TodoCommitOf2000(benchmark::State& state) {
    TodoLibrary library;
    for (int i = 0; i < 2000; ++i) {
        TodoItem item;
        item.title = QStringLiteral("To-do number %1 with a few words").arg(i);
        item.tags = {QStringLiteral("work"), QStringLiteral("home")};
        item.due = QDateTime::currentDateTimeUtc().addDays(i % 40 - 10);
        item.done = i % 3 == 0;
        if (item.done)
            item.doneAt = QDateTime::currentDateTimeUtc().addDays(-(i % 50));
        library.items.append(item);
    }
    platform::FakeDefaults defaults({{TodoController::libraryKey, library.encode()}});
    TodoController controller(TodoController::Dependencies{defaults});
    const QUuid first = controller.library().items.first().id;
    for (auto _ : state) {
        controller.toggle(first);
        benchmark::DoNotOptimize(controller.library().items.size());
    }
}
BENCHMARK(BM_TodoCommitOf2000)->Unit(benchmark::kMillisecond);

void BM_TodoParseEachKeystroke(benchmark::State& state) {
    const QString line = QStringLiteral("Pay rent friday 9am !! #home @Work every month");
    const TodoCalendar calendar;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qsizetype typed = 1;
    for (auto _ : state) {
        // The page makes a parser for each preview, as it does on every keystroke.
        const TodoParser::Result result = TodoParser(now, calendar).parse(line.left(typed));
        benchmark::DoNotOptimize(result.title.size());
        typed = typed % line.size() + 1;
    }
}
BENCHMARK(BM_TodoParseEachKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
