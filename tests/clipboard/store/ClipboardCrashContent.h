#pragma once

#include "TALVORN/clipboard/store/ClipboardProcessor.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The saved content of the crash tests: generation `sequence`, whether it relies on its image, and a
// filler whose length and letter follow from the sequence, so that any torn or mixed content shows.
namespace talvorn::testing::crash {

inline QByteArray content(qint64 sequence, bool withImage)
{
    const qsizetype filler = 1'000 + qsizetype((sequence * 7'919) % 400'000);
    return "seq:" + QByteArray::number(sequence) + ":img:" + (withImage ? "1" : "0") + "\n"
           + QByteArray(filler, char('a' + sequence % 26));
}

struct Parsed {
    qint64 sequence = 0;
    bool withImage = false;
};

// The generation the bytes hold, when they are exactly one generation's content.
inline std::optional<Parsed> parse(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    const QList<QByteArray> fields = bytes.left(end).split(':');
    if (end < 0 || fields.size() != 4 || fields[0] != "seq" || fields[2] != "img")
        return std::nullopt;
    bool ok = false;
    const Parsed parsed{fields[1].toLongLong(&ok), fields[3] == "1"};
    if (!ok || bytes != content(parsed.sequence, parsed.withImage))
        return std::nullopt;
    return parsed;
}

// The image of a generation: bytes that follow from the sequence, named by their digest.
inline QByteArray imageBytes(qint64 sequence)
{
    QByteArray bytes(100'000 + qsizetype(sequence % 1'000), char(sequence % 251));
    bytes.prepend(QByteArray::number(sequence));
    return bytes;
}

inline ClipboardImage image(qint64 sequence)
{
    const QByteArray bytes = imageBytes(sequence);
    ClipboardImage record = ClipboardImage::fromPNG(bytes, 1, 1);
    record.png.reset();
    return record;
}

inline QString imageName(qint64 sequence)
{
    return ClipboardProcessor::imageFileName(image(sequence).digest, std::nullopt);
}

} // namespace talvorn::testing::crash
