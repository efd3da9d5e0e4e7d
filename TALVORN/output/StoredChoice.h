#pragma once

#include <QString>

#include <initializer_list>
#include <optional>
#include <ranges>

namespace talvorn {

// Decodes a choice saved by its text: the one of `choices` that `textOf` writes as `text`. None for a
// text no choice has, as a record from a later version or a damaged one holds; the caller reports it.
template <typename Choices>
std::optional<std::ranges::range_value_t<const Choices&>>
choiceStoredAs(const Choices& choices, QString (*textOf)(std::ranges::range_value_t<const Choices&>), const QString& text)
{
    for (const auto& choice : choices)
        if (textOf(choice) == text)
            return choice;
    return std::nullopt;
}

template <typename Choice>
std::optional<Choice> choiceStoredAs(std::initializer_list<Choice> choices, QString (*textOf)(Choice), const QString& text)
{
    return choiceStoredAs<std::initializer_list<Choice>>(choices, textOf, text);
}

} // namespace talvorn
