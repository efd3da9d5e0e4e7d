/*
 * Sets up a fake desktop for the window page tests: the constructor places it in the inherited
 * `platform`, switches on the module and adds three windows of two applications. A test then calls
 * `build()` for a model that runs on the desktop's own scheduler, and `waitFor()` for work that
 * moves on as fake time does. More windows can be added or removed through `desktop`.
 */
#pragma once

#include "TALVORN/windows/actions/WindowActionService.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QCoreApplication>
#include <QTest>

namespace talvorn::testing {

// The model with window management on over a fake desktop of three windows, for the window pages.
class WindowPagesTest : public AppModelTest {
protected:
    WindowPagesTest() {
        auto fake = std::make_unique<platform::FakeWindowSystem>();
        // Taken before the move, because `fake` is empty afterwards; `platform` owns the object.
        desktop = fake.get();
        platform.windowSystem = std::move(fake);
        saveEnabled({QStringLiteral("WIN")});
        addWindow(1, otherProcessPid(100), QStringLiteral("org.example.Editor"), QStringLiteral("Notes"), QRect(100, 100, 400, 300));
        addWindow(2, otherProcessPid(100), QStringLiteral("org.example.Editor"), QStringLiteral("Plans"), QRect(150, 150, 400, 300));
        addWindow(3, otherProcessPid(200), QStringLiteral("org.example.Term"), QStringLiteral("Shell"), QRect(300, 200, 500, 300));
    }

    void addWindow(quint32 id, qint64 pid, const QString& application, const QString& title, QRect frame) {
        platform::WindowDescription window;
        window.id = id;
        window.pid = pid;
        window.title = title;
        // The last part after a dot: "org.example.Editor" gives "Editor".
        window.ownerName = application.section(QLatin1Char('.'), -1);
        window.applicationId = application;
        window.frame = frame;
        desktop->addWindow(window);
    }

    std::unique_ptr<AppModel> build() {
        return makeWindowModel(desktop->scheduler());
    }

    void waitFor(const QFuture<void>& future) {
        // At most 600 rounds: 30 s of fake time in about 3 s of real time.
        for (int i = 0; i < 600 && !future.isFinished(); ++i) {
            desktop->advance(std::chrono::milliseconds(50));
            QTest::qWait(5);
        }
        ASSERT_TRUE(future.isFinished());
    }

    platform::FakeWindowSystem* desktop = nullptr;
};

} // namespace talvorn::testing
