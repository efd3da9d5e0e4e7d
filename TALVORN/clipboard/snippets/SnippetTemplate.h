#pragma once

#include "TALVORN/clipboard/snippets/SnippetError.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <expected>

namespace talvorn {

// The placeholder grammar of a saved text: "{{date}}", "{{time}}", "{{year}}" and "{{input:Name}}".
// Pure functions without state; any thread may call them.
class SnippetTemplate final {
public:
    struct Token {
        // UTF-16 positions: from the first "{" of the opening "{{" to just after the closing "}}".
        qsizetype begin = 0;
        qsizetype end = 0;
        // The text between the braces exactly as written.
        QString name;
        bool operator==(const Token&) const = default;
    };

    static constexpr qsizetype maximumTextBytes = 65536;
    static constexpr qsizetype maximumTokens = 256;
    static constexpr qsizetype maximumInputs = 16;
    static constexpr qsizetype maximumValueBytes = 8192;
    static constexpr qsizetype maximumResultBytes = 262144;

    SnippetTemplate() = delete;

    // The placeholders in order of appearance; invalidTemplate on any breach of the grammar or limits.
    static std::expected<QList<Token>, SnippetError> tokens(const QString& text);
    // The input names asked for, without "input:", in order of first appearance, each once.
    static std::expected<QStringList, SnippetError> inputNames(const QString& text);
    // The text with every placeholder filled; date and time come from `moment` in `zone` with ASCII
    // digits and a 24-hour clock whatever the user's regional settings.
    static std::expected<QString, SnippetError> render(const QString& text, const QMap<QString, QString>& inputs,
                                                       const QDateTime& moment, const QTimeZone& zone);

    static bool isValidInputName(const QString& name);
};

} // namespace talvorn
