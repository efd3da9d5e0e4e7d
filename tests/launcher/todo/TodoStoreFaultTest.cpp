#include "TALVORN/launcher/todo/TodoController.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::StoreFault;
using testing::StoreFaultScope;

QStringList titles(const TodoLibrary& library) {
    QStringList found;
    for (const TodoItem& item : library.items)
        found.append(item.title);
    return found;
}

class TodoStoreFault : public ::testing::TestWithParam<StoreFault> {};

// The to-do list lives in the settings database: a to-do added while the disk refuses it stays in
// the list, the database says it is unsaved (which the window shows), and it is on disk once the
// fault goes; a later start finds it.
TEST_P(TodoStoreFault, aToDoTheDiskRefusedStaysListedAndIsSavedWhenTheFaultGoes) {
    const QString folder = testing::temporaryFolder() + QStringLiteral("/TALVORN");
    const QString database = folder + QStringLiteral("/settings.sqlite3");
    { platform::DefaultsSqlite(folder).setValue(QStringLiteral("talvorn.unrelated"), true); }
    StoreFaultScope fault(GetParam(), folder, database);
    auto defaults = std::make_unique<platform::DefaultsSqlite>(folder);
    {
        TodoController todo(TodoController::Dependencies{*defaults});
        ASSERT_TRUE(todo.add(QStringLiteral("Renew passport")));
        EXPECT_EQ(titles(todo.library()), QStringList{QStringLiteral("Renew passport")});
        ASSERT_TRUE(defaults->unsavedChanges().has_value()) << "the refusal is said";

        fault.lift();
        ASSERT_TRUE(testing::isOk(defaults->saveUnsavedChanges()));
        EXPECT_FALSE(defaults->unsavedChanges().has_value());
    }
    defaults.reset();
    platform::DefaultsSqlite later(folder);
    TodoController again(TodoController::Dependencies{later});
    EXPECT_EQ(titles(again.library()), QStringList{QStringLiteral("Renew passport")});
}

INSTANTIATE_TEST_SUITE_P(Faults, TodoStoreFault, ::testing::ValuesIn(testing::everyStoreFault),
                         [](const ::testing::TestParamInfo<StoreFault>& info) { return testing::storeFaultName(info.param); });

} // namespace
} // namespace talvorn
