/*
 * Hops over the top-level boxes of a file by their headers until it meets the movie box, loads
 * that one into memory and walks its tree. One VideoBoxFacts is passed by reference down the
 * recursion and gathers what the levels find. boxAt bounds a box by its parent, so the walkers
 * need to check only a box's own length before they index the buffer. A child that does not fit
 * ends the walk of its level, and the facts found before it stay.
 */
#include "TALVORN/files/video/VideoBoxReader.h"

#include <QFile>

#include <algorithm>

namespace talvorn {

namespace {

// Needs four readable bytes at `data`. The unsigned view keeps a byte of 0x80 or more from being
// sign-extended over the higher ones; 00 00 01 10 gives 272.
quint32 be32(const char* data)
{
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

quint64 be64(const char* data) { return (quint64(be32(data)) << 32) | be32(data + 4); }

// Offsets count from the start of the whole buffer, not of the box: `body` is the first byte after
// the header, `end` is one past the last.
struct Box {
    QByteArray type;
    qsizetype body = 0;
    qsizetype end = 0;
};

// The box starting at `at` inside [at, limit); none when its header or size does not fit.
std::optional<Box> boxAt(const QByteArray& data, qsizetype at, qsizetype limit)
{
    if (limit - at < 8)
        return std::nullopt;
    quint64 size = be32(data.constData() + at);
    Box box;
    box.type = data.mid(at + 4, 4);
    box.body = at + 8;
    // Size 1 means the real size follows the type as 64 bits, which makes the header 16 bytes
    // long; size 0 means the box runs to the limit.
    if (size == 1) {
        if (limit - at < 16)
            return std::nullopt;
        size = be64(data.constData() + at + 8);
        box.body = at + 16;
    } else if (size == 0) {
        size = quint64(limit - at);
    }
    // The size includes the header: at 100, a size of 8 gives an empty box with body and end at
    // 108, while 7 is refused. Comparing before the cast below keeps a huge 64-bit size from
    // overflowing, and an end past `at` keeps the callers' loops moving.
    if (size < quint64(box.body - at) || size > quint64(limit - at))
        return std::nullopt;
    box.end = at + qsizetype(size);
    return box;
}

constexpr int deepest = 16;

void walk(const QByteArray& data, qsizetype from, qsizetype to, int depth, VideoBoxFacts& facts);

// A sample description table: a full box, a count, then the entries as boxes.
void readSampleDescriptions(const QByteArray& data, const Box& box, VideoBoxFacts& facts)
{
    if (box.end - box.body < 8)
        return;
    const quint32 count = be32(data.constData() + box.body + 4);
    // The count is taken as declared, even if fewer entries follow, and capped before it becomes
    // an int: 0xFFFFFFFF gives 1048576, not a negative number.
    facts.mostSampleEntries = std::max<int>(facts.mostSampleEntries, int(std::min<quint32>(count, 1u << 20)));
    qsizetype at = box.body + 8;
    for (quint32 i = 0; i < count && at < box.end; ++i) {
        const std::optional<Box> entry = boxAt(data, at, box.end);
        if (!entry)
            return;
        if (entry->type == "encv" || entry->type == "enca")
            facts.encrypted = true;
        // The protection box sits among the entry's child boxes, after fields whose length depends on
        // the kind of track: it is looked for by name.
        const QByteArray body = data.mid(entry->body, entry->end - entry->body);
        if (body.contains("sinf"))
            facts.encrypted = true;
        if (body.contains("clap"))
            facts.cleanAperture = true;
        at = entry->end;
    }
}

// A data reference table: a full box, a count, then entries whose flag 1 says "the data is here".
void readDataReferences(const QByteArray& data, const Box& box, VideoBoxFacts& facts)
{
    if (box.end - box.body < 8)
        return;
    const quint32 count = be32(data.constData() + box.body + 4);
    qsizetype at = box.body + 8;
    // The loop does not stop at the box's end as the one for sample descriptions does: with a
    // count of 2 and one entry, the second boxAt fails and the reference is marked as outside.
    for (quint32 i = 0; i < count; ++i) {
        const std::optional<Box> entry = boxAt(data, at, box.end);
        if (!entry || entry->end - entry->body < 4) {
            // A table that does not hold what it counts can't be trusted to keep its data here.
            facts.outsideReference = true;
            return;
        }
        const quint32 flags = be32(data.constData() + entry->body) & 0xFFFFFF;
        if ((flags & 1) == 0)
            facts.outsideReference = true;
        at = entry->end;
    }
}

void walk(const QByteArray& data, qsizetype from, qsizetype to, int depth, VideoBoxFacts& facts)
{
    // Bounds the recursion: depths 0 to 16 are walked, anything nested deeper is passed over
    // without a fact.
    if (depth > deepest)
        return;
    for (qsizetype at = from; at < to;) {
        const std::optional<Box> box = boxAt(data, at, to);
        if (!box)
            return;
        if (box->type == "trak") {
            ++facts.tracks;
            walk(data, box->body, box->end, depth + 1, facts);
        } else if (box->type == "mdia" || box->type == "minf" || box->type == "dinf" || box->type == "stbl" ||
                   box->type == "edts" || box->type == "udta" || box->type == "tref") {
            walk(data, box->body, box->end, depth + 1, facts);
        } else if (box->type == "tkhd") {
            if (box->end - box->body >= 4 && (be32(data.constData() + box->body) & 1) == 0)
                facts.disabledTrack = true;
        } else if (box->type == "chpl" || box->type == "chap") {
            facts.chapters = true;
        } else if (box->type == "dref") {
            readDataReferences(data, *box, facts);
        } else if (box->type == "stsd") {
            readSampleDescriptions(data, *box, facts);
        } else if (box->type == "sinf" || box->type == "pssh") {
            facts.encrypted = true;
        }
        at = box->end;
    }
}

} // namespace

namespace VideoBoxReader {

VideoBoxFacts readMovie(const QByteArray& movie)
{
    VideoBoxFacts facts;
    const std::optional<Box> box = boxAt(movie, 0, movie.size());
    if (!box || box->type != "moov")
        return facts;
    facts.hasMovie = true;
    walk(movie, box->body, box->end, 0, facts);
    return facts;
}

std::optional<VideoBoxFacts> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 length = file.size();
    qint64 at = 0;
    while (at + 8 <= length) {
        if (!file.seek(at))
            return std::nullopt;
        // Sixteen bytes cover a 64-bit size as well; near the end of the file a shorter read is
        // enough for a plain header.
        QByteArray header = file.read(16);
        if (header.size() < 8)
            return std::nullopt;
        quint64 size = be32(header.constData());
        if (size == 1) {
            if (header.size() < 16)
                return std::nullopt;
            size = be64(header.constData() + 8);
        } else if (size == 0) {
            size = quint64(length - at);
        }
        if (size < 8 || size > quint64(length - at))
            return std::nullopt;
        if (header.mid(4, 4) == "moov") {
            // Reading the header moved the file position, so it goes back to the start of the box:
            // readMovie expects the header too.
            if (qint64(size) > movieLimit || !file.seek(at))
                return std::nullopt;
            const QByteArray movie = file.read(qint64(size));
            if (movie.size() != qsizetype(size))
                return std::nullopt;
            return readMovie(movie);
        }
        at += qint64(size);
    }
    // The top level held no movie box: that answers facts with hasMovie false, not none.
    return VideoBoxFacts{};
}

} // namespace VideoBoxReader

} // namespace talvorn
