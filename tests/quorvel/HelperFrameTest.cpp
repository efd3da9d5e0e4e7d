/*
 * Checks that frames written by encode come back whole from the reader when the bytes arrive in
 * pieces, and that a bad length ends the stream for good. A reader keeps its bytes and its broken
 * state from one feed to the next, so the order of the calls matters.
 */
#include "shared/HelperFrame.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace talvorn;

TEST(HelperFrame, FramesSplitAcrossReadsComeOutWhole) {
    const QByteArray one = *HelperFrame{1, 7, "{\"a\":1}"}.encode();
    const QByteArray two = *HelperFrame{2, 8, {}}.encode();
    HelperFrameReader reader;
    const QByteArray stream = one + two;
    // The first frame is 16 bytes (4 of length, 5 more, 7 of payload), so five bytes give an empty
    // list: more is needed, which is not an error.
    const auto first = reader.feed(stream.left(5));
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->isEmpty());
    const auto rest = reader.feed(stream.mid(5));
    ASSERT_TRUE(rest.has_value());
    ASSERT_EQ(rest->size(), 2);
    EXPECT_EQ(rest->at(0), (HelperFrame{1, 7, "{\"a\":1}"}));
    EXPECT_EQ(rest->at(1).method, 2);
    EXPECT_EQ(reader.buffered(), 0);
}

TEST(HelperFrame, ALengthOverTheLimitOrTooShortBreaksTheStream) {
    // Near 2^32 too, where 4 + the length would wrap in 32 bits back to a frame already buffered.
    for (const quint32 length : {quint32(HelperFrame::maxLength + 1), quint32(4), quint32(0), 0xFFFFFFFFu,
                                 0xFFFFFFFCu}) {
        QByteArray header(4, '\0');
        qToBigEndian(length, header.data());
        HelperFrameReader reader;
        EXPECT_FALSE(reader.feed(header).has_value()) << length;
        EXPECT_TRUE(reader.broken());
        EXPECT_FALSE(reader.feed(*HelperFrame{1, 1, "{}"}.encode()).has_value());
    }
    // The length counts five bytes besides the payload, so maxLength - 5 is the largest payload
    // that fits.
    const HelperFrame largest{1, 1, QByteArray(HelperFrame::maxLength - 5, 'x')};
    const HelperFrame tooLarge{1, 1, QByteArray(HelperFrame::maxLength - 4, 'x')};
    EXPECT_TRUE(largest.encode().has_value());
    EXPECT_FALSE(tooLarge.encode().has_value());
}
