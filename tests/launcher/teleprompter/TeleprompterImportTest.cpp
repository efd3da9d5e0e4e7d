/*
 * Feeds TeleprompterImport::read with files built on the spot and checks the script text or the
 * failure that comes back. Helpers write bytes to a temporary folder, pack zip entries in memory
 * for the word-processor formats and paint a PDF with Qt. One test compares cleaned text, the
 * other expects failures and then tries the length limit from both sides. A file must be complete
 * and closed before read gets its path.
 */
#include "TALVORN/launcher/teleprompter/TeleprompterImport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace talvorn {
namespace {

using Failure = TeleprompterImport::Failure;

// The file closes as the function returns, so the bytes are written out before the caller uses the
// path. EXPECT is used because gtest's ASSERT macros don't compile in a function that returns a
// value.
QString write(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(testing::temporaryFolder()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Entries keep the order given, which lets the ODT case put mimetype first. The whole archive must
// fit the fixed 1 MiB buffer.
QByteArray zip(const std::vector<std::pair<const char*, QByteArray>>& entries) {
    QByteArray out(1 << 20, '\0');
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
    for (const auto& [name, data] : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name);
        archive_entry_set_size(e, data.size());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(e);
    }
    // Closing writes the zip's central directory and brings used up to date, so the buffer can be
    // cut to length only after this.
    archive_write_close(a);
    archive_write_free(a);
    out.truncate(qsizetype(used));
    return out;
}

QByteArray pdf(const QString& text) {
    const QString path = QDir(testing::temporaryFolder()).filePath(QStringLiteral("made.pdf"));
    {
        // The painter is declared after the writer and so is destroyed first; the PDF is complete
        // only at the end of this block, before it is read back.
        QPdfWriter writer(path);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(14);
        painter.setFont(font);
        painter.drawText(QPointF(200, 400), text);
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST(TeleprompterImportTest, EachKindOfFileGivesItsCleanedText) {
    const QByteArray docx = zip({{"word/document.xml",
                                  R"(<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
                                  R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Good</w:t></w:r><w:r><w:t xml:space="preserve"> evening</w:t></w:r></w:p>)"
                                  R"(<w:p><w:r><w:t>Second</w:t><w:tab/><w:t>line</w:t></w:r></w:p></w:body></w:document>)"}});
    const QByteArray odt = zip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                {"content.xml",
                                 R"(<?xml version="1.0"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">)"
                                 R"(<office:body><office:text><text:h>Title</text:h><text:p>One<text:s text:c="2"/>two<office:annotation><text:p>a note</text:p></office:annotation></text:p></office:text></office:body></office:document-content>)"}});
    const struct {
        const char* name;
        QByteArray bytes;
        const char* text;
    } cases[] = {
        {"SHOUT.TXT", "Loud text", "Loud text"},
        {"noextension", "Plain words", "Plain words"},
        {"notes.md", "# Heading\n\n*kept*", "# Heading\n\n*kept*"},
        {"czech.txt", QByteArray("P\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd k\xf9\xf2"), "Příliš žluťoučký kůň"},
        {"windows.txt", "One\r\nTwo\u00A0words  \r\n\r\n\r\n\r\nThree\r", "One\nTwo words\n\nThree"},
        {"letter.rtf",
         R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Helvetica;}}{\colortbl;\red0\green0\blue0;}\f0\b Hello\b0  world\par Caf\'e9 \u8364?5\par})",
         "Hello world\nCafé €5"},
        {"letter.docx", docx, "Good evening\nSecond\tline"},
        {"letter.odt", odt, "Title\nOne  two"},
        {"page.html", "<html><body><h1>Big</h1><p>Small &amp; fine</p></body></html>", "Big\nSmall & fine"},
        {"scan.pdf", pdf(QStringLiteral("Printed words")), "Printed words"},
    };
    for (const auto& c : cases) {
        const auto text = TeleprompterImport::read(write(QString::fromLatin1(c.name), c.bytes));
        ASSERT_TRUE(text.has_value()) << c.name;
        EXPECT_EQ(text->toStdString(), QString::fromUtf8(c.text).toStdString()) << c.name;
    }
}

TEST(TeleprompterImportTest, FailuresAreUnreadableEmptyOrTooLong) {
    const QString folder = testing::temporaryFolder();
    const QString fifo = QDir(folder).filePath(QStringLiteral("pipe.txt"));
    // Opening a pipe for reading normally blocks until a writer comes, and none ever does here, so
    // a reader that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sparse = QDir(folder).filePath(QStringLiteral("huge.txt"));
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Resizing gives the file a length of 2 GiB without writing that much data. The qint64
        // matters: 2 << 30 overflows a 32-bit int.
        ASSERT_TRUE(file.resize(qint64(2) << 30));
    }
    const struct {
        QString path;
        Failure failure;
    } cases[] = {
        {write(QStringLiteral("blank.txt"), " \n\t\n  "), Failure::empty},
        {write(QStringLiteral("broken.pdf"), "%PDF-1.4 nothing else"), Failure::unreadable},
        {write(QStringLiteral("old.doc"), QByteArray("\xd0\xcf\x11\xe0 binary")), Failure::unreadable},
        {write(QStringLiteral("zip.docx"), "PK but no zip"), Failure::unreadable},
        {write(QStringLiteral("over.txt"), QByteArray(200001, 'a')), Failure::tooLong},
        {fifo, Failure::unreadable},
        {sparse, Failure::tooLong},
        {QDir(folder).filePath(QStringLiteral("missing.txt")), Failure::unreadable},
    };
    QElapsedTimer timer;
    timer.start();
    for (const auto& c : cases) {
        const auto text = TeleprompterImport::read(c.path);
        ASSERT_FALSE(text.has_value()) << c.path.toStdString();
        EXPECT_EQ(text.error(), c.failure) << c.path.toStdString();
    }
    EXPECT_EQ(TeleprompterImport::description(Failure::tooLong),
              QStringLiteral("This file is longer than a script can be (200,000 characters)."));

    // The limit holds after clean-up: exactly 200,000 passes, and blank lines that clean away don't count.
    EXPECT_TRUE(TeleprompterImport::read(write(QStringLiteral("exact.txt"), QByteArray(200000, 'b'))).has_value());
    // The raw text has 199,990 + 50 + 3 = 200,043 characters. The run of line ends shrinks to two,
    // which leaves 199,995, under the limit.
    EXPECT_TRUE(TeleprompterImport::read(write(QStringLiteral("shrinks.txt"),
                                               QByteArray(199990, 'c') + QByteArray(50, '\n') + "end"))
                    .has_value());
}

} // namespace
} // namespace talvorn
