#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// The short title a finished text recognition is announced with, from the controller's result
// message, whether it failed and the text it read: "Text ready · 1,204 words", "No text found" …
QString ocrResultTitle(const std::optional<QString>& message, bool failed, const QString& text);

} // namespace talvorn
