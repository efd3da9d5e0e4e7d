#include "platform/libraries/SystemLibrary.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace talvorn::platform {
namespace {

TEST(SystemLibraryTest, ResolvesThroughTheLibraryAndNamesWhatIsMissing) {
    // zlib: small and always installed; its own version answer shows the call went through.
    auto zlib = SystemLibrary::open({"libz.so.1"}, QStringLiteral("compressing"));
    ASSERT_TRUE(zlib.has_value()) << zlib.error().message.toStdString();
    decltype(&::zlibVersion) version = nullptr;
    zlib->resolve(version, "zlibVersion");
    ASSERT_TRUE(zlib->finish().has_value());
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version(), ZLIB_VERSION);

    // The first missing name is the one told, and later ones found do not hide it.
    decltype(&::zlibVersion) missing = nullptr, later = nullptr;
    zlib->resolve(missing, "zlibNoSuchFunction");
    zlib->resolve(later, "zlibVersion");
    EXPECT_EQ(missing, nullptr);
    const auto incomplete = zlib->finish();
    ASSERT_FALSE(incomplete.has_value());
    EXPECT_EQ(incomplete.error().message,
              QStringLiteral("The installed libz.so.1 lacks zlibNoSuchFunction, which is needed for compressing. "
                             "Install the version TALVORN was built for and try again."));

    // A library that is not there stops at once with its name and what it was wanted for.
    const auto absent = SystemLibrary::open({"libz.so.1", "libtalvorn-not-installed.so.7"}, QStringLiteral("testing"));
    ASSERT_FALSE(absent.has_value());
    EXPECT_TRUE(absent.error().message.startsWith(
        QStringLiteral("TALVORN could not load libtalvorn-not-installed.so.7, which is needed for testing: ")))
        << absent.error().message.toStdString();
    EXPECT_TRUE(absent.error().message.endsWith(QStringLiteral("Install the package that provides it and try again.")));
}

} // namespace
} // namespace talvorn::platform
