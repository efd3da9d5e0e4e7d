#pragma once

#include "TALVORN/launcher/textactions/TextActionError.h"

#include <QString>
#include <expected>
#include <optional>
#include <span>

namespace talvorn {

namespace platform {
class Pasteboard;
} // namespace platform

class TextActionsController;

// One of the six text services other applications' selections reach by a key of the user's: its
// action word, its title, and whether its result takes the selection's place.
struct TextServiceEntry {
    const char* word;
    const char* title;
    bool replacesSelection;
};

// In the order the Text Actions guide lists them.
std::span<const TextServiceEntry> textServiceEntries();
const TextServiceEntry* textServiceEntry(const QString& word);

// The thin adapter between a request from another application and the Text Actions controller: every
// rule about limits, transforms and a waiting selection is the controller's. Main thread.
class TextActionServices final {
public:
    // `copyBoard`: where "copy" writes; the clipboard in the application.
    TextActionServices(TextActionsController& controller, platform::Pasteboard* copyBoard);

    // Runs the service named `word` on `text` (none: no text could be read). The text to put in place of
    // the selection for the four in-place services; none for "copy" and "edit". A failure is also
    // kept as the controller's service error and brings the Text Actions window forward; a success
    // clears that error.
    std::expected<std::optional<QString>, TextActionError> processText(const std::optional<QString>& word,
                                                                        const std::optional<QString>& text);
    // A failure after the service ran (its result could not go back in place), shown as processText's are.
    void reportFailure(TextActionError error);

private:
    std::expected<std::optional<QString>, TextActionError> perform(const std::optional<QString>& word,
                                                                    const std::optional<QString>& text);

    TextActionsController& m_controller;
    platform::Pasteboard* m_copyBoard = nullptr;
};

} // namespace talvorn
