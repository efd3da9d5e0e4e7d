#pragma once

#include "TALVORN/launcher/textactions/TextActionError.h"

#include <QString>
#include <QUrl>
#include <expected>
#include <optional>
#include <span>

namespace talvorn {

// Where Text Actions searches the web. The raw value is also the name the user reads.
enum class TextSearchSource {
    duckDuckGo,
    google,
    wikipedia,
};

std::span<const TextSearchSource> allTextSearchSources();
QString rawValue(TextSearchSource source);
// Exact, case-sensitive.
std::optional<TextSearchSource> textSearchSourceFromRawValue(const QString& raw);

// The https address that searches `text` at `source`, the untrimmed text as the one query value.
// Blank text, text over 2,048 UTF-8 bytes, or an address that does not form fails.
std::expected<QUrl, TextActionError> searchURL(TextSearchSource source, const QString& text);

// `text` percent-encoded as one query value: everything but the unreserved characters is escaped,
// "+ & = # ?" included, so the text can never end the value or start another. Nothing when the text
// holds an unpaired surrogate, which has no UTF-8 form.
std::optional<QByteArray> encodedQueryValue(const QString& text);

} // namespace talvorn
