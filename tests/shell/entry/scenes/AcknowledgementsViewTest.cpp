/*
 * Checks the acknowledgements view in two ways. With its default source, the bundled notices must
 * appear in a read-only text browser whose text can still be selected. With an explicit path, a
 * file that is absent or not valid UTF-8 must give one fixed fallback sentence. The text is loaded
 * on show, so both tests call show() before they look at the content.
 */
#include "TALVORN/shell/entry/scenes/AcknowledgementsView.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QDialogButtonBox>
#include <QTextBrowser>

namespace talvorn {
namespace {

// WriteOnly truncates whatever the file held, and the QFile destructor flushes and closes it, so
// the returned path names a complete file.
QString writeFile(const QByteArray& bytes) {
    const QString path = talvorn::testing::temporaryFolder() + QStringLiteral("/ThirdPartyNotices.txt");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(AcknowledgementsViewTest, ShowsTheBundledNoticesSelectably) {
    AcknowledgementsView view;
    EXPECT_TRUE(view.text().isEmpty()) << "read only when shown";
    view.resize(560, 500);
    view.show();
    talvorn::testing::writeShot(view, QStringLiteral("acknowledgements"));
    for (const char* name :
         {"Qt 6", "LGPLv3", "libarchive", "SQLite", "public domain", "zlib", "OpenSSL 3",
          "Apache License, Version 2.0", "Bootstrap Icons", "MIT License", "GoogleTest", "3-clause BSD"})
        EXPECT_TRUE(view.text().contains(QLatin1String(name))) << name;
    auto* text = view.findChild<QTextBrowser*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(text->textInteractionFlags() & Qt::TextEditable) << "no caret in the notices";
    EXPECT_TRUE(text->openExternalLinks());
    EXPECT_NE(view.findChild<QDialogButtonBox*>(), nullptr) << "a Close button";
    EXPECT_GE(text->width(), 420);
    EXPECT_GE(text->height(), 340);
}

TEST(AcknowledgementsViewTest, MissingOrNonUtf8NoticesShowTheFallbackSentence) {
    const QString fallback =
        QStringLiteral("Acknowledgements could not be loaded. Reopen TALVORN and try again.");
    const QString missing = talvorn::testing::temporaryFolder() + QStringLiteral("/absent.txt");
    // The length 17 is 8 bytes for "Notices ", the 2 raw bytes and 7 for " broken". Neither 0xff
    // nor 0xfe can occur in UTF-8, so decoding has to fail.
    for (const QString& path : {missing, QStringLiteral(":/talvorn/scenes/absent.txt"),
                                writeFile(QByteArray("Notices \xff\xfe broken", 17))}) {
        AcknowledgementsView view(path);
        view.show();
        EXPECT_EQ(view.text(), fallback) << path.toStdString();
    }

    AcknowledgementsView readable(writeFile(QByteArray("Qt — LGPLv3\n")));
    readable.show();
    // Trimming drops the final newline, and the multi-byte dash only compares equal if the bytes
    // were decoded as UTF-8.
    EXPECT_EQ(readable.text().trimmed(), QStringLiteral("Qt — LGPLv3"));
}

} // namespace
} // namespace talvorn
