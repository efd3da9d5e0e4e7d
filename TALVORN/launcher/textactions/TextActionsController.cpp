/*
 * Takes one input text through a transform to a result, and hands that result to the clipboard, a
 * web search or back to the input. setInput and setTransform drop the result, and preview or an
 * accepted selection makes a new one. Failures of preview, copying and searching end up in the
 * message, while receiveSelection and copyPlainText return theirs to the caller. The private
 * setters signal real changes only.
 */
#include "TALVORN/launcher/textactions/TextActionsController.h"

#include "platform/defaults/Defaults.h"
#include "platform/pasteboard/Pasteboard.h"

namespace talvorn {

TextActionsController::TextActionsController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies)) {
    const platform::Defaults& defaults = m_dependencies.defaults;
    // With nothing stored the header's default stays, and a stored value that names no known case
    // falls back to that same default. The members are set directly, so loading emits no signal
    // and writes nothing back.
    if (const auto stored = defaults.string(QString::fromLatin1(transformKey)))
        m_transform = textTransformFromRawValue(*stored).value_or(TextTransform::plain);
    if (const auto stored = defaults.string(QString::fromLatin1(searchKey)))
        m_searchSource = textSearchSourceFromRawValue(*stored).value_or(TextSearchSource::duckDuckGo);
}

void TextActionsController::setEnabled(bool enabled) {
    // Clears on each call with false, even when already off, and before the flag changes, so
    // listeners to enabledChanged find an empty editor.
    if (!enabled)
        clear();
    if (m_enabled != enabled) {
        m_enabled = enabled;
        Q_EMIT enabledChanged();
    }
    if (onStateChanged)
        onStateChanged();
}

ModuleRuntimeState TextActionsController::runtimeState() const {
    return m_enabled ? ModuleRuntimeState::ready : ModuleRuntimeState::disabled;
}

void TextActionsController::setInput(const QString& input) {
    m_input = input;
    Q_EMIT inputChanged();
    setOutput(std::nullopt);
    setMessage(std::nullopt);
}

// The write comes last and its outcome is dropped: a choice that could not be stored still holds
// for this run.
void TextActionsController::setTransform(TextTransform transform) {
    m_transform = transform;
    Q_EMIT transformChanged();
    setOutput(std::nullopt);
    setMessage(std::nullopt);
    (void)m_dependencies.defaults.setValue(QString::fromLatin1(transformKey), rawValue(transform));
}

void TextActionsController::setSearchSource(TextSearchSource source) {
    m_searchSource = source;
    Q_EMIT searchSourceChanged();
    (void)m_dependencies.defaults.setValue(QString::fromLatin1(searchKey), rawValue(source));
}

void TextActionsController::setServiceError(const std::optional<QString>& error) {
    if (m_serviceError == error)
        return;
    m_serviceError = error;
    Q_EMIT serviceErrorChanged();
}

void TextActionsController::preview() {
    if (!m_enabled) {
        setOutput(std::nullopt);
        setMessage(errorMessage(TextActionError::disabled));
        return;
    }
    auto result = apply(m_transform, m_input);
    if (!result) {
        setOutput(std::nullopt);
        setMessage(errorMessage(result.error()));
        return;
    }
    setOutput(std::move(*result));
    setMessage(QStringLiteral("Preview ready. Copy or save the result when you are ready."));
}

void TextActionsController::copyResult(platform::Pasteboard* pasteboard) {
    if (!m_enabled)
        return setMessage(errorMessage(TextActionError::disabled));
    if (!m_output)
        return setMessage(errorMessage(TextActionError::empty));
    const auto copied = copyPlainText(*m_output, pasteboard);
    setMessage(copied ? QStringLiteral("Result copied as plain text.") : errorMessage(copied.error()));
}

void TextActionsController::useResultAsInput() {
    if (!m_enabled || !m_output)
        return;
    // Measured in UTF-8 bytes, where "é" counts as two, and against the input limit, which is
    // separate from the output limit in copyPlainText.
    if (TextActionLimits::utf8Bytes(*m_output) > TextActionLimits::input)
        return setMessage(errorMessage(TextActionError::tooLarge));
    // The copy is needed because setInput resets m_output, the string that a plain reference would
    // point into.
    setInput(QString(*m_output));
}

void TextActionsController::searchWeb() {
    if (!m_enabled)
        return setMessage(errorMessage(TextActionError::disabled));
    if (!m_output)
        return setMessage(errorMessage(TextActionError::empty));
    const auto address = searchURL(m_searchSource, *m_output);
    if (!address)
        return setMessage(errorMessage(address.error()));
    // Calling an empty std::function would throw, so it is tested first; a missing opener and a
    // declined request give the same message.
    if (!m_dependencies.openURL || !m_dependencies.openURL(*address))
        return setMessage(errorMessage(TextActionError::browserFailed));
    setMessage(QStringLiteral("Asked your browser to search %1.").arg(rawValue(m_searchSource)));
}

bool TextActionsController::canSearch() const {
    return m_output && searchURL(m_searchSource, *m_output).has_value();
}

std::expected<void, TextActionError> TextActionsController::receiveSelection(const QString& text) {
    if (!m_enabled)
        return std::unexpected(TextActionError::disabled);
    // The transform runs only as a check and its result is dropped; the text goes on as it came.
    // All three refusals come before the first change.
    if (const auto checked = apply(TextTransform::plain, text); !checked)
        return std::unexpected(checked.error());
    // Only one text can wait, and the older one wins. Otherwise the comparison below decides: "é"
    // as one code point and "e" with a combining accent match in form C, so such a text is taken
    // in at once instead of waiting.
    if (m_pendingSelection)
        return std::unexpected(TextActionError::pendingSelection);
    // Canonically equivalent texts are the same text.
    if (m_input.isEmpty() ||
        m_input.normalized(QString::NormalizationForm_C) == text.normalized(QString::NormalizationForm_C))
        useSelection(text);
    else
        setPending(text);
    if (onRequestWindow)
        onRequestWindow();
    return {};
}

void TextActionsController::useSelection(const QString& text) {
    // The order matters: setInput and setTransform each drop the result and the message, so both
    // are set after them. setTransform also stores plain as the choice.
    setInput(text);
    setTransform(TextTransform::plain);
    setOutput(text);
    setMessage(QStringLiteral("Selection received. Review it before copying or saving."));
}

void TextActionsController::usePendingSelection() {
    if (!m_enabled || !m_pendingSelection)
        return;
    // A copy, because useSelection sends signals while it still reads the text, and a slot that
    // emptied m_pendingSelection would leave a reference dangling.
    const QString text = *m_pendingSelection;
    useSelection(text);
    setPending(std::nullopt);
}

void TextActionsController::keepCurrentText() {
    setPending(std::nullopt);
}

void TextActionsController::clear() {
    setInput(QString());
    setOutput(std::nullopt);
    setPending(std::nullopt);
    setMessage(std::nullopt);
    setServiceError(std::nullopt);
}

std::expected<void, TextActionError> TextActionsController::copyPlainText(const QString& text,
                                                                          platform::Pasteboard* pasteboard) {
    if (TextActionLimits::utf8Bytes(text) > TextActionLimits::output)
        return std::unexpected(TextActionError::outputTooLarge);
    // One write: on X11 the new owner's offer replaces the old contents whole, and a refused ownership
    // leaves the clipboard as it was.
    if (!pasteboard || !pasteboard->write(platform::Pasteboard::plainTextItem(text)))
        return std::unexpected(TextActionError::copyFailed);
    return {};
}

void TextActionsController::setOutput(const std::optional<QString>& output) {
    // std::nullopt and an empty string compare as different, so an empty result still counts as a
    // result.
    if (m_output == output)
        return;
    m_output = output;
    Q_EMIT outputChanged();
}

void TextActionsController::setMessage(const std::optional<QString>& message) {
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

void TextActionsController::setPending(const std::optional<QString>& pending) {
    if (m_pendingSelection == pending)
        return;
    m_pendingSelection = pending;
    Q_EMIT pendingSelectionChanged();
}

} // namespace talvorn
