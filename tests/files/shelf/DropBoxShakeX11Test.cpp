#include "TALVORN/files/shelf/DropBoxController.h"
#include "TALVORN/files/shelf/DropBoxPanel.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/files/shelf/ShelfFileAccess.h"
#include "platform/input/GlobalInputXcb.h"
#include "platform/pasteboard/DragPasteboardXcb.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Kind = platform::InputEvent::Kind;

// The test program runs offscreen; the box must be a window on the X server to take a drop, so the
// test runs again in a child process on the xcb platform.
constexpr const char* childMarker = "TALVORN_DROP_BOX_X11_CHILD";

// The shaking drag source (tests/files/shelf/DragShakerProgram.cpp), driven a command at a time.
class Shaker {
public:
    bool start(const QStringList& files) {
        m_process.start(QStringLiteral(TALVORN_SHELF_DRAG_SHAKER), QStringList{QStringLiteral("200"), QStringLiteral("300")} + files);
        return m_process.waitForStarted(10'000) && said(QStringLiteral("ready"));
    }
    ~Shaker() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("release\nquit\n");
            if (!m_process.waitForFinished(5'000))
                m_process.kill();
            m_process.waitForFinished(5'000);
        }
    }
    // Sends one command and waits until it was played.
    bool run(const QString& command) {
        m_process.write((command + QLatin1Char('\n')).toUtf8());
        return said(QStringLiteral("done ") + command.section(QLatin1Char(' '), 0, 0));
    }
    // Waits for `line` among what the program says; each wait turns the test's event loop.
    bool said(const QString& line) {
        return testing::waitUntil(
            [&] {
                while (m_process.canReadLine()) {
                    const QString next = QString::fromUtf8(m_process.readLine()).trimmed();
                    m_heard.append(next);
                }
                return m_heard.contains(line);
            },
            20'000);
    }
    std::string heard() { return (m_heard.join(QStringLiteral(" | ")) + QString::fromUtf8(m_process.readAllStandardError())).toStdString(); }

private:
    QProcess m_process;
    QStringList m_heard;
};

class DropBoxShakeX11Child : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet(childMarker))
            GTEST_SKIP() << "runs in the child process of DropBoxShakeX11Test, on the xcb platform";
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        auto x = platform::XcbEventDispatcher::open(*testing::xDisplay());
        ASSERT_TRUE(x.has_value()) << "the program's X connection";
        input = std::make_unique<platform::GlobalInputXcb>(*x);
        drags = platform::DragPasteboardXcb::open();
        ASSERT_TRUE(drags) << "XFixes watches the drag selection";
        DropBoxController::Dependencies dependencies{defaults, clock, input.get(), drags.get()};
        dependencies.screens = [] {
            QList<DropBoxScreen> screens;
            for (const QScreen* screen : QGuiApplication::screens())
                screens.append({QRectF(screen->geometry()), QRectF(screen->availableGeometry())});
            return screens;
        };
        dependencies.makePanel = [](DropBoxController& controller) { return std::make_unique<DropBoxPanel>(controller); };
        box = std::make_unique<DropBoxController>(std::move(dependencies));
        box->setPreferences({true, false, true});
        shelf = std::make_unique<ShelfController>(ShelfController::Dependencies{defaults, std::make_shared<ShelfFileAccess>()});
        shelf->setEnabled(true);
        box->keepOnShelf = [this](const QList<ShelfIncoming>& values, std::function<void(const QList<bool>&)> done) {
            return shelf->add(values.mid(0, ShelfController::addLimit), shelf->collections().first().id, std::move(done))
                .has_value();
        };
        // The releases the box has seen: every motion played before one has reached it too.
        auto releases = input->monitor(platform::InputEventMask::of({Kind::leftMouseUp}),
                                       [this](const platform::InputEvent&) { ++released; });
        ASSERT_TRUE(releases.has_value());
        releaseMonitor = std::move(*releases);
        for (int n = 1; n <= 25; ++n) {
            const QString path = folder.filePath(QStringLiteral("Photo %1.txt").arg(n, 2, 10, QLatin1Char('0')));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("picture ") + QByteArray::number(n));
            files.append(path);
        }
    }

    // Lets the button go and waits until the box has seen it go.
    bool release(Shaker& shaker) {
        const int before = released;
        return shaker.run(QStringLiteral("release")) && testing::waitUntil([&] { return released > before; }, 20'000);
    }

    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    std::unique_ptr<platform::GlobalInputXcb> input;
    std::unique_ptr<platform::DragPasteboardXcb> drags;
    std::unique_ptr<DropBoxController> box;
    std::unique_ptr<ShelfController> shelf;
    std::unique_ptr<platform::InputMonitor> releaseMonitor;
    int released = 0;
    QTemporaryDir folder;
    QStringList files;
};

// The whole way on a real X server: a window moved by its title bar and shaken opens nothing; a
// drag of 25 files shaken opens the box, which takes the drop; Keep on Shelf hands over twenty and
// five stay; saving the one left onto itself is refused and the file is untouched.
TEST(DropBoxShakeX11Test, aShakenDragOfFilesOpensTheBoxWhichTakesTheDropAndAShakenWindowMoveDoesNot) {
    TALVORN_REQUIRE_X_SERVER();
    if (qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "this is the child's run";
    testing::runOnXcbInAChild(childMarker, QStringLiteral("DropBoxShakeX11Child.*"));
}

TEST_F(DropBoxShakeX11Child, ShakeDropKeepAndSave) {
    Shaker shaker;
    ASSERT_TRUE(shaker.start(files)) << shaker.heard();

    // A window shaken by its title bar: the drag selection gets no new owner.
    ASSERT_TRUE(shaker.run(QStringLiteral("title"))) << shaker.heard();
    ASSERT_TRUE(shaker.run(QStringLiteral("shake 700 300"))) << shaker.heard();
    ASSERT_TRUE(release(shaker)) << shaker.heard();
    EXPECT_FALSE(box->isVisible()) << "a window move opened the box";

    // A drag of the files, shaken: the box opens beside the pointer. A machine too busy to look at
    // the pointer between strokes misses a shake, as a user's hand would: the user shakes again.
    ASSERT_TRUE(shaker.run(QStringLiteral("drag"))) << shaker.heard();
    ASSERT_TRUE(shaker.said(QStringLiteral("dragging"))) << shaker.heard();
    for (int attempt = 0; attempt < 5 && !box->isVisible(); ++attempt) {
        ASSERT_TRUE(shaker.run(QStringLiteral("shake 700 500"))) << shaker.heard();
        testing::waitUntil([&] { return box->isVisible(); }, 3'000);
    }
    ASSERT_TRUE(box->isVisible()) << "the shaken drag opened no box; the shaker said " << shaker.heard();
    EXPECT_GT(box->frame().left(), 700) << "the box opens to the right of the pointer";

    const QPoint middle = box->frame().center().toPoint();
    ASSERT_TRUE(shaker.run(QStringLiteral("move %1 %2").arg(middle.x()).arg(middle.y()))) << shaker.heard();
    ASSERT_TRUE(shaker.run(QStringLiteral("release"))) << shaker.heard();
    ASSERT_TRUE(testing::waitUntil([&] { return box->items().size() == 25; }, 20'000))
        << "the box holds " << box->items().size() << " items; the shaker said " << shaker.heard();
    EXPECT_TRUE(shaker.said(QStringLiteral("ended 1"))) << "the source was told the copy was taken: " << shaker.heard();
    EXPECT_EQ(box->items().first().url, QUrl::fromLocalFile(files.first()));

    box->keepItemsOnShelf();
    ASSERT_TRUE(testing::waitUntil([&] { return !shelf->isBusy() && box->items().size() == 5; }, 20'000))
        << "the box still holds " << box->items().size();
    EXPECT_EQ(shelf->collections().first().items.size(), 20);
    EXPECT_EQ(box->items().first().url, QUrl::fromLocalFile(files.at(20)));

    QSet<QUuid> others;
    for (qsizetype n = 1; n < box->items().size(); ++n)
        others.insert(box->items().at(n).id);
    box->remove(others);
    ASSERT_EQ(box->filePaths(), QStringList{files.at(20)});
    const auto saving = box->saveCopies(files.at(20));
    ASSERT_TRUE(saving.has_value());
    ASSERT_TRUE(testing::waitUntil([&] { return !box->isSaving(); }, 20'000));
    EXPECT_EQ(box->message(), QStringLiteral("That is the original. Choose another place for the copy."));
    QFile original(files.at(20));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), QByteArray("picture 21"));
}

} // namespace
} // namespace talvorn
