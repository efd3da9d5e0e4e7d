/*
 * Carries out a text service named by a word and reports how it went. processText hands the
 * request to perform, which checks it and either passes the text to the controller, copies it or
 * transforms it; processText then clears or sets the controller's service error. A success without
 * a value means there is nothing to put back in place of the selection.
 */
#include "TALVORN/launcher/textactions/TextActionServices.h"

#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "TALVORN/launcher/textactions/TextTransform.h"

#include <array>

namespace talvorn {

namespace {

// The words are lookup keys, and the first four must also be raw values that
// textTransformFromRawValue knows. perform goes by the word and does not read the flag, so the two
// have to agree.
constexpr std::array<TextServiceEntry, 6> entries{{
    {"uppercase", "Make Uppercase with TALVORN", true},
    {"lowercase", "Make Lowercase with TALVORN", true},
    {"cleanWhitespace", "Clean Up Whitespace with TALVORN", true},
    {"joinLines", "Join Lines with TALVORN", true},
    {"copy", "Copy as Plain Text with TALVORN", false},
    {"edit", "Open in TALVORN Text Actions", false},
}};

} // namespace

std::span<const TextServiceEntry> textServiceEntries() {
    return entries;
}

// The match is exact, case included. The pointer leads into the static table, so it stays valid
// and must not be deleted.
const TextServiceEntry* textServiceEntry(const QString& word) {
    for (const TextServiceEntry& entry : entries)
        if (word == QLatin1String(entry.word))
            return &entry;
    return nullptr;
}

// The controller is held by reference and must outlive this object.
TextActionServices::TextActionServices(TextActionsController& controller, platform::Pasteboard* copyBoard)
    : m_controller(controller)
    , m_copyBoard(copyBoard) {}

std::expected<std::optional<QString>, TextActionError>
TextActionServices::processText(const std::optional<QString>& word, const std::optional<QString>& text) {
    auto outcome = perform(word, text);
    if (outcome) {
        m_controller.setServiceError(std::nullopt);
        return outcome;
    }
    reportFailure(outcome.error());
    return outcome;
}

void TextActionServices::reportFailure(TextActionError error) {
    // The message is set before the window is requested, so it is already there when the window
    // comes forward.
    m_controller.setServiceError(errorMessage(error));
    if (m_controller.onRequestWindow)
        m_controller.onRequestWindow();
}

std::expected<std::optional<QString>, TextActionError>
TextActionServices::perform(const std::optional<QString>& word, const std::optional<QString>& text) {
    // Checked first, so a request while the feature is off reports disabled even when its word or
    // text is missing.
    if (!m_controller.isEnabled())
        return std::unexpected(TextActionError::disabled);
    if (!word || !text)
        return std::unexpected(TextActionError::unavailable);
    const TextServiceEntry* entry = textServiceEntry(*word);
    if (!entry)
        return std::unexpected(TextActionError::unavailable);
    if (*word == QLatin1String("edit")) {
        if (auto received = m_controller.receiveSelection(*text); !received)
            return std::unexpected(received.error());
        return std::optional<QString>();
    }
    if (*word == QLatin1String("copy")) {
        // Only the size checks of the plain transform: the source keeps its selection, the copy loses
        // only its formatting.
        if (auto checked = apply(TextTransform::plain, *text); !checked)
            return std::unexpected(checked.error());
        // The transform's output is dropped; the text as received is what gets copied.
        if (auto copied = TextActionsController::copyPlainText(*text, m_copyBoard); !copied)
            return std::unexpected(copied.error());
        return std::optional<QString>();
    }
    // The other words are the four in-place transforms' raw values.
    const std::optional<TextTransform> transform = textTransformFromRawValue(*word);
    // Catches a word that was added to the table without a branch above or a matching transform.
    if (!transform)
        return std::unexpected(TextActionError::unavailable);
    auto changed = apply(*transform, *text);
    if (!changed)
        return std::unexpected(changed.error());
    return std::optional<QString>(std::move(*changed));
}

} // namespace talvorn
