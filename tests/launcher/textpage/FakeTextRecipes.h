/*
 * Provides a small, predictable `TextRecipeBook` for tests of the text page. The constructor
 * registers each recipe twice under one id, as an entry in `book` and as a function in `runs`, and
 * then sets the book's callbacks, which look both up again. Those callbacks hold a pointer to this
 * object, so it has to stay in place and outlive the users of the book. `writeThrough` has to be
 * called before something writes to the clipboard through the book.
 */
#pragma once

#include "TALVORN/launcher/textpage/TextRecipeBook.h"

#include <QMap>
#include <functional>

namespace talvorn::testing {

// A small catalogue in the shape of the text actions' own: the same limits, a recipe that ignores its
// input, one that fails, one that empties the text, one that decomposes accents.
struct FakeTextRecipes {
    // Both limits are compared with the size in UTF-8 bytes, not with the number of characters.
    static constexpr qsizetype inputLimit = 262144;
    static constexpr qsizetype outputLimit = 1048576;

    QMap<QString, std::function<std::expected<QString, QString>(const QString&)>> runs;
    // What detection answers for every non-empty text.
    QStringList detected{QStringLiteral("trimSpaces"), QStringLiteral("gone"), QStringLiteral("upper"),
                         QStringLiteral("fail")};
    // Goes up on each call of `book.checkInput`, including those refused for size, so a test can
    // tell whether a run was asked for at all.
    int runsAsked = 0;
    TextRecipeBook book;

    FakeTextRecipes() {
        // Keeps the entry and its function in step. An entry without a function would break
        // `checkInput`, which doesn't test for a missing one.
        const auto add = [this](const QString& id, const QString& title, const QString& group, QStringList keywords,
                                std::function<std::expected<QString, QString>(const QString&)> run) {
            book.recipes.append({id, title, QStringLiteral("textformat"), group, std::move(keywords)});
            runs.insert(id, std::move(run));
        };
        // Wraps a function that can't fail, so that it returns the same `std::expected` type as
        // the recipe that does.
        const auto ok = [](std::function<QString(const QString&)> f) {
            return [f](const QString& text) -> std::expected<QString, QString> { return f(text); };
        };
        add(QStringLiteral("upper"), QStringLiteral("UPPER CASE"), QStringLiteral("casing"), {QStringLiteral("capitals")},
            ok([](const QString& t) { return t.toUpper(); }));
        add(QStringLiteral("lower"), QStringLiteral("lower case"), QStringLiteral("casing"), {},
            ok([](const QString& t) { return t.toLower(); }));
        // Raises only the first character of the whole text, not of each word.
        add(QStringLiteral("title"), QStringLiteral("Title Case"), QStringLiteral("casing"), {},
            ok([](const QString& t) { return t.isEmpty() ? t : t.left(1).toUpper() + t.mid(1); }));
        add(QStringLiteral("plain"), QStringLiteral("Plain text"), QStringLiteral("clean"), {},
            ok([](const QString& t) { return t; }));
        add(QStringLiteral("trimSpaces"), QStringLiteral("Tidy spaces"), QStringLiteral("clean"), {},
            ok([](const QString& t) { return t.simplified(); }));
        // An accented letter such as é becomes two characters, and three bytes instead of two,
        // though it looks the same on screen.
        add(QStringLiteral("decompose"), QStringLiteral("Decompose"), QStringLiteral("clean"), {},
            ok([](const QString& t) { return t.normalized(QString::NormalizationForm_D); }));
        // Succeeds with an empty text, which a user of the book has to keep apart from a failure.
        add(QStringLiteral("removeAll"), QStringLiteral("Remove all"), QStringLiteral("lines"), {},
            ok([](const QString&) { return QString(); }));
        add(QStringLiteral("json"), QStringLiteral("Pretty JSON"), QStringLiteral("format"), {QStringLiteral("csv")},
            ok([](const QString& t) { return t + QStringLiteral("{}"); }));
        // Gives five copies, because four copies of the largest input come to exactly 1,048,576
        // bytes and would still pass. With five, an input of 209,716 bytes or more is accepted but
        // its result is refused.
        add(QStringLiteral("double"), QStringLiteral("Double"), QStringLiteral("encode"), {},
            ok([](const QString& t) { return t + t + t + t + t; }));
        add(QStringLiteral("fail"), QStringLiteral("Fails"), QStringLiteral("encode"), {},
            [](const QString&) -> std::expected<QString, QString> { return std::unexpected(QStringLiteral("This isn't valid JSON.")); });
        add(QStringLiteral("uuid"), QStringLiteral("New UUID"), QStringLiteral("numbers"), {},
            ok([](const QString&) { return QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"); }));
        add(QStringLiteral("sha"), QStringLiteral("SHA-256"), QStringLiteral("hash"), {},
            ok([](const QString& t) { return QString::number(t.size()); }));
        // Six more recipes on top of the twelve above make eighteen, enough to try a thirteenth
        // pin. `extra` is captured by value because the function outlives the loop.
        for (int extra = 1; extra <= 6; ++extra)
            add(QStringLiteral("extra%1").arg(extra), QStringLiteral("Extra %1").arg(extra), QStringLiteral("numbers"), {},
                ok([extra](const QString& t) { return t + QString::number(extra); }));
        book.groups = {{QStringLiteral("casing"), QStringLiteral("Case")},     {QStringLiteral("clean"), QStringLiteral("Clean up")},
                       {QStringLiteral("lines"), QStringLiteral("Lines")},     {QStringLiteral("encode"), QStringLiteral("Encode")},
                       {QStringLiteral("format"), QStringLiteral("Format")},   {QStringLiteral("numbers"), QStringLiteral("Numbers & dates")},
                       {QStringLiteral("hash"), QStringLiteral("Hash")}};
        // The order is deliberate data: it differs from the order of the catalogue, so a test can
        // see which of the two is followed.
        book.standardSet = {QStringLiteral("plain"), QStringLiteral("trimSpaces"), QStringLiteral("title"), QStringLiteral("upper")};
        // Counts first, then tests the input, runs the recipe and tests the result. The id must be
        // a registered one, since calling the empty function that `value` returns for an unknown
        // id throws.
        book.checkInput = [this](const QString& id, const QString& input) -> std::expected<QString, QString> {
            ++runsAsked;
            if (input.toUtf8().size() > inputLimit)
                return std::unexpected(QStringLiteral("Text Actions accepts up to 256 KB of text at a time. Choose a smaller selection."));
            auto output = runs.value(id)(input);
            // A failed recipe has no text to measure, so its own error passes through unchanged.
            if (output && output->toUtf8().size() > outputLimit)
                return std::unexpected(QStringLiteral("The result exceeds 1 MB. Choose a smaller input."));
            return output;
        };
        // Reads `detected` at the time of the call, so a test can change the list after the book
        // is set up.
        book.detectedTransforms = [this](const QString& text) { return text.trimmed().isEmpty() ? QStringList() : detected; };
        // Each word of the query has to occur somewhere in the title, group title or keywords, in
        // any order and as part of a word. "cap upp" finds `upper`; a blank query has no words and
        // matches each recipe. The id must exist, as the entry is used without a null test.
        book.matches = [this](const QString& id, const QString& query) {
            const TextRecipeEntry* recipe = book.find(id);
            const QString haystack =
                (recipe->title + QLatin1Char(' ') + book.groupTitle(recipe->group) + QLatin1Char(' ') + recipe->keywords.join(QLatin1Char(' '))).toLower();
            const QStringList words = query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            return std::all_of(words.begin(), words.end(), [&](const QString& word) { return haystack.contains(word); });
        };
    }

    // Wires the clipboard write to `write`, which answers whether the clipboard took the text.
    void writeThrough(std::function<bool(const QString&)> write) {
        book.writeClipboard = [write](const QString& text) -> std::expected<void, QString> {
            // Measured before `write` is called, so a text that is too large leaves the clipboard
            // untouched.
            if (text.toUtf8().size() > outputLimit)
                return std::unexpected(QStringLiteral("The result exceeds 1 MB. Choose a smaller input."));
            if (!write(text))
                return std::unexpected(QStringLiteral("The text could not be copied. The clipboard may have changed; try again."));
            return {};
        };
    }
};

} // namespace talvorn::testing
