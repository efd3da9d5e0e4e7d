#pragma once

#include "TALVORN/capture/dictation/DictationPreferences.h"

#include <QString>
#include <optional>

namespace talvorn {

// Turning what the recogniser wrote into the text that is typed: pure steps, any thread.

// Everything in order: spoken commands, fillers, vocabulary, tidy-up, then the application's style.
QString shapeDictatedText(const QString& text, const DictationPreferences& preferences,
                          const std::optional<DictationAppRule>& rule);
// "scratch that" / "delete that" take the sentence they end; "new paragraph" and "new line" break.
QString applySpokenCommands(const QString& text);
QString removeFillers(const QString& text);
QString applyVocabulary(const QString& text, const QList<DictationWord>& words);
QString tidyDictatedText(const QString& text);
// What a file transcript gets: fillers (when on), vocabulary and tidy-up; no commands, no style.
QString shapeTranscribedText(const QString& text, const DictationPreferences& preferences);
// Runs of non-white-space characters.
int dictatedWordCount(const QString& text);

} // namespace talvorn
