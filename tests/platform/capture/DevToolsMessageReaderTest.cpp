// The DevTools pipe's framing: NUL-ended JSON objects in any pieces, and a stream that breaks for good.
#include "platform/capture/DevToolsMessageReader.h"

#include <gtest/gtest.h>

using talvorn::platform::DevToolsMessageReader;

TEST(DevToolsMessageReaderTest, MessagesAreCutAtEachNulWhateverPiecesTheyComeIn) {
    // An array and its size, because the text holds NULs at which a plain C string would end. The
    // one byte taken off is the terminator the compiler adds, which would otherwise end the last
    // message.
    static const char raw[] = "{\"id\":1,\"result\":{}}\0{\"method\":\"Page.loadEventFired\"}\0{\"id\"";
    const QByteArray stream(raw, sizeof raw - 1);
    DevToolsMessageReader reader;
    QList<QJsonObject> messages;
    for (char byte : stream) {
        auto got = reader.feed(QByteArrayView(&byte, 1));
        ASSERT_TRUE(got);
        messages.append(*got);
    }
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].value(QStringLiteral("id")).toInt(), 1);
    EXPECT_EQ(messages[1].value(QStringLiteral("method")).toString(), QStringLiteral("Page.loadEventFired"));
    EXPECT_EQ(reader.pendingBytes(), 5) << "the unended message waits";
}

TEST(DevToolsMessageReaderTest, ABadOrOverlongMessageBreaksTheStreamForGood) {
    struct Case {
        QByteArray bytes;
        qsizetype limit;
    };
    // In order: JSON that is an array and not an object, JSON cut short, an empty message, and 40
    // bytes without a NUL where 32 are allowed.
    const Case cases[] = {
        {QByteArray("[1,2]\0", 6), 1024},
        {QByteArray("{\"id\":\0", 7), 1024},
        {QByteArray("\0", 1), 1024},
        {QByteArray(40, ' '), 32},
    };
    for (const Case& c : cases) {
        DevToolsMessageReader reader(c.limit);
        EXPECT_FALSE(reader.feed(c.bytes)) << c.bytes.constData();
        EXPECT_TRUE(reader.broken());
        // An empty object would be a valid message on a fresh reader, so its refusal comes from
        // the broken state.
        EXPECT_FALSE(reader.feed(QByteArrayView("{}\0", 3))) << "nothing after it is read";
        EXPECT_EQ(reader.pendingBytes(), 0);
    }
}
