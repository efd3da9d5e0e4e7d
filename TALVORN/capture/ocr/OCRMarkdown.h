#pragma once

#include "TALVORN/capture/ocr/OCRRecords.h"

#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace talvorn {

// Recognised lines laid out as Markdown: headings for tall lines, lists for bulleted or numbered lines,
// paragraphs where the gap between lines is small, judged against the median line height.
struct OCRMarkdown {
    struct Paragraph { QStringList lines; };
    struct List { QStringList items; };
    struct Heading { QString text; };
    using Block = std::variant<Paragraph, List, Heading>;

    static QString render(const std::vector<OCRLine>& lines);
    // The trimmed line as a list item ("- rest" or "3. rest"), or nothing.
    static std::optional<QString> listItem(const QString& line);
    // Joins a following line: a trailing "-" before a lower-case start is a broken word.
    static QString joined(const QString& text, const QString& line);
};

} // namespace talvorn
