/*
 * Rebuilds the structure of recognised text from line positions and heights. Blank lines are
 * dropped first, then the median height of the rest becomes the yardstick for gaps and headings,
 * and one pass in the given order appends each line to the last block or opens a new one. The
 * blocks are written out with a blank line between them. Lines must come in from top to bottom,
 * because each gap is measured against the line before.
 */
#include "TALVORN/capture/ocr/OCRMarkdown.h"

#include <QRegularExpression>
#include <algorithm>

namespace talvorn {

namespace {

// Trimmed at spaces and tabs only: a line break inside recognised text is kept.
QString trimmedLine(const QString& text) {
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Looks at the first whole code point, so a lower-case letter outside the 16-bit range is judged
// correctly.
bool startsLowerCase(const QString& line) {
    const QList<uint> scalars = line.toUcs4();
    if (scalars.isEmpty())
        return false;
    return QChar::isLower(scalars.front());
}

bool startsWithNumber(const QString& item) { return !item.isEmpty() && item.front().isDigit(); }

} // namespace

// White space after the mark is required: "3.14" and "-5" are not items, while "3) Milk" becomes
// "3. Milk".
std::optional<QString> OCRMarkdown::listItem(const QString& line) {
    static const QRegularExpression bullet(QStringLiteral("^[•◦▪▫‣⁃●○■□\\-–—*·]\\s+"));
    static const QRegularExpression number(QStringLiteral("^(\\d{1,3})[.)]\\s+"));
    if (const auto match = bullet.match(line); match.hasMatch())
        return QStringLiteral("- ") + line.mid(match.capturedEnd());
    if (const auto match = number.match(line); match.hasMatch())
        return match.captured(1) + QStringLiteral(". ") + line.mid(match.capturedEnd());
    return std::nullopt;
}

// "recog-" and "nition" give "recognition"; "A-" and "B" keep the hyphen and get a space.
QString OCRMarkdown::joined(const QString& text, const QString& line) {
    if (text.endsWith(QLatin1Char('-')) && startsLowerCase(line))
        return text.chopped(1) + line;
    return text + QLatin1Char(' ') + line;
}

QString OCRMarkdown::render(const std::vector<OCRLine>& lines) {
    struct Kept {
        QString text;
        QRectF box;
    };
    std::vector<Kept> kept;
    for (const OCRLine& line : lines) {
        QString text = trimmedLine(line.text);
        if (!text.isEmpty())
            kept.push_back({std::move(text), line.box});
    }
    if (kept.empty())
        return {};
    std::vector<qreal> heights;
    for (const Kept& line : kept)
        heights.push_back(line.box.height());
    std::sort(heights.begin(), heights.end());
    // With heights 0.02, 0.02 and 0.03 the median is 0.02, so a gap above 0.018 ends a paragraph
    // and a line of 0.029 or more can be a heading. The floor keeps the thresholds above zero for
    // boxes without height.
    const qreal m = std::max<qreal>(heights[heights.size() / 2], 0.0001);

    std::vector<Block> blocks;
    const Kept* previous = nullptr;
    for (const Kept& line : kept) {
        // The box's y is its lower edge; the gap is the white between the previous line's bottom and
        // this line's top.
        const qreal gap = previous ? previous->box.y() - (line.box.y() + line.box.height()) : 0;
        const bool startsBlock = !previous || gap > 0.9 * m;
        previous = &line;
        // Items are tested before headings, so a tall bulleted line stays in its list.
        if (const auto item = listItem(line.text)) {
            auto* list = blocks.empty() ? nullptr : std::get_if<List>(&blocks.back());
            // A bullet never joins a numbered list, and a wide gap starts a second list. An item
            // gets more room than a paragraph line: 1.6 medians instead of 0.9.
            if (list && startsWithNumber(list->items.back()) == startsWithNumber(*item) && gap < 1.6 * m)
                list->items.append(*item);
            else
                blocks.emplace_back(List{{*item}});
            continue;
        }
        if (line.box.height() >= 1.45 * m && line.text.size() <= 90) {
            blocks.emplace_back(Heading{line.text});
            continue;
        }
        // After a heading neither case fits, so even a close line opens a paragraph.
        if (!startsBlock && !blocks.empty()) {
            if (auto* paragraph = std::get_if<Paragraph>(&blocks.back())) {
                paragraph->lines.append(line.text);
                continue;
            }
            if (auto* list = std::get_if<List>(&blocks.back())) {
                list->items.back() = joined(list->items.back(), line.text);
                continue;
            }
        }
        blocks.emplace_back(Paragraph{{line.text}});
    }

    QStringList rendered;
    for (const Block& block : blocks) {
        if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
            QString text = paragraph->lines.front();
            for (qsizetype i = 1; i < paragraph->lines.size(); ++i)
                text = joined(text, paragraph->lines[i]);
            rendered.append(text);
        } else if (const auto* list = std::get_if<List>(&block)) {
            rendered.append(list->items.join(QLatin1Char('\n')));
        } else {
            rendered.append(QStringLiteral("## ") + std::get<Heading>(block).text);
        }
    }
    return rendered.join(QStringLiteral("\n\n"));
}

} // namespace talvorn
