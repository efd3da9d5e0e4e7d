#include "platform/x11/BackBuffer.h"
#include "tests/support/TestSupport.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

std::size_t pageSize() {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// How many of the pages of [start, start + bytes) have memory behind them.
std::size_t residentPages(const void* start, std::size_t bytes) {
    const std::size_t page = pageSize();
    const auto first = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    const std::size_t length = reinterpret_cast<std::uintptr_t>(start) + bytes - first;
    std::vector<unsigned char> resident((length + page - 1) / page);
    if (::mincore(reinterpret_cast<void*>(first), length, resident.data()) != 0)
        return 0;
    std::size_t count = 0;
    for (unsigned char flags : resident)
        count += flags & 1;
    return count;
}

TEST(BackBufferTest, PrefaultedPagesAreBackedAndKeepWhatTheyHeld) {
    const std::size_t page = pageSize();
    const std::size_t pages = 64;
    // Fresh private memory: nothing behind it until it is touched.
    void* fresh = ::mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(fresh, MAP_FAILED);
    EXPECT_EQ(residentPages(fresh, pages * page), 0u);
    // A range that starts and ends inside pages takes the pages it touches.
    EXPECT_TRUE(talvorn::platform::prefaultPages(static_cast<char*>(fresh) + 100, pages * page - 200));
    EXPECT_EQ(residentPages(fresh, pages * page), pages);
    EXPECT_EQ(static_cast<unsigned char*>(fresh)[pages * page / 2], 0);
    ::munmap(fresh, pages * page);

    // Shared memory, as an X server's back buffer is: what was written stays.
    const int file = ::memfd_create("back-buffer-test", 0);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::ftruncate(file, static_cast<off_t>(pages * page)), 0);
    auto* shared = static_cast<char*>(
        ::mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0));
    ASSERT_NE(shared, MAP_FAILED);
    std::strcpy(shared + 3 * page, "kept");
    EXPECT_TRUE(talvorn::platform::prefaultPages(shared, pages * page));
    EXPECT_EQ(residentPages(shared, pages * page), pages);
    EXPECT_STREQ(shared + 3 * page, "kept");
    ::munmap(shared, pages * page);
    ::close(file);

    // What cannot be backed writable is refused, unchanged.
    void* readOnly = ::mmap(nullptr, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(readOnly, MAP_FAILED);
    EXPECT_FALSE(talvorn::platform::prefaultPages(readOnly, page));
    ::munmap(readOnly, page);
    EXPECT_FALSE(talvorn::platform::prefaultPages(nullptr, page));
    EXPECT_FALSE(talvorn::platform::prefaultPages(shared, 0));
}

// The paint writes the buffer from its start while the pages are backed: backed from the end, the two
// cross once. A head the kernel will not back writable shows the order: everything after it is backed
// before the refusal, where backing from the start would stop at once with nothing backed.
TEST(BackBufferTest, PagesAreBackedFromTheEndAChunkAtATime) {
    const std::size_t page = pageSize();
    const std::size_t pages = 64;
    const std::size_t head = 8;
    auto* fresh = static_cast<char*>(
        ::mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(fresh, MAP_FAILED);
    ASSERT_EQ(::mprotect(fresh, head * page, PROT_READ), 0);
    EXPECT_FALSE(talvorn::platform::prefaultPagesFromTheEnd(fresh, pages * page, 4 * page));
    EXPECT_EQ(residentPages(fresh + head * page, (pages - head) * page), pages - head);
    EXPECT_EQ(residentPages(fresh, head * page), 0u);
    ::munmap(fresh, pages * page);

    // Chunks that do not divide the range, a chunk larger than it, and one of a single byte all back
    // the whole of it and only it.
    for (const std::size_t chunk : {std::size_t(3 * page + 100), std::size_t(pages * page * 2), std::size_t(1)}) {
        SCOPED_TRACE(chunk);
        auto* memory = static_cast<char*>(
            ::mmap(nullptr, (pages + 2) * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(memory, MAP_FAILED);
        EXPECT_TRUE(talvorn::platform::prefaultPagesFromTheEnd(memory + page, pages * page, chunk));
        EXPECT_EQ(residentPages(memory + page, pages * page), pages);
        EXPECT_EQ(residentPages(memory, page), 0u);
        EXPECT_EQ(residentPages(memory + (pages + 1) * page, page), 0u);
        ::munmap(memory, (pages + 2) * page);
    }
    EXPECT_FALSE(talvorn::platform::prefaultPagesFromTheEnd(nullptr, page, page));
}

constexpr const char* childMarker = "TALVORN_BACK_BUFFER_X11_CHILD";

TEST(BackBufferX11Test, AWindowsBufferIsBackedBeforeItsFirstPaintAndThatPaintReachesTheServer) {
    TALVORN_REQUIRE_X_SERVER();
    if (qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "this is the child's run";
    talvorn::testing::runOnXcbInAChild(childMarker, QStringLiteral("BackBufferX11Child.*"));
}

TEST(BackBufferX11Child, TheBufferMadeAheadIsTheOneTheFirstFrameIsDrawnIn) {
    if (!qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "runs in the child process of BackBufferX11Test, on the xcb platform";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    const QColor fill(30, 140, 90);
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, fill);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(700, 500);
    window.show();
    talvorn::platform::prepareBackBuffer(window);

    QBackingStore* store = window.backingStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->size(), window.size());
    const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
    ASSERT_NE(image, nullptr);
    const uchar* bits = image->constBits();
    const auto bytes = static_cast<std::size_t>(image->sizeInBytes());
    const std::size_t pages = (bytes + pageSize() - 1) / pageSize();
    // Backed on another thread, before anything is painted.
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return residentPages(bits, bytes) >= pages; }, 3000))
        << residentPages(bits, bytes) << " of " << pages << " pages are backed";

    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The whole window reaches the server, drawn in the buffer made ahead rather than a new one.
    const bool painted = talvorn::testing::waitUntil(
        [&] {
            const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
            return !shown.isNull() && shown.pixelColor(5, 5) == fill &&
                   shown.pixelColor(shown.width() - 5, shown.height() - 5) == fill &&
                   shown.pixelColor(shown.width() / 2, shown.height() / 2) == fill;
        },
        3000);
    EXPECT_TRUE(painted);
    EXPECT_EQ(dynamic_cast<const QImage*>(store->paintDevice())->constBits(), bits);
}

} // namespace
