/*
 * Pins down the placeholder language of saved texts at its three entry points: tokens() accepts or
 * refuses a text, inputNames() lists the values it asks for, and render() fills it in. The date
 * and time come from a moment and a zone passed in, so no expected string depends on the machine's
 * clock. Most rendering checks go through rendered(), which turns success or failure into one
 * string; checks that must tell one error from another call render() directly.
 */
#include "TALVORN/clipboard/snippets/SnippetTemplate.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

const QTimeZone utc = QTimeZone::utc();
// Month, day, hour and minute each have a single digit, so the expected strings also prove zero
// padding: 2025-03-01 and 09:05.
const QDateTime morning(QDate(2025, 3, 1), QTime(9, 5), QTimeZone::utc());

QString rendered(const QString& text, const QMap<QString, QString>& inputs = {}, const QDateTime& at = morning,
                 const QTimeZone& zone = utc) {
    const auto result = SnippetTemplate::render(text, inputs, at, zone);
    // A failed render becomes visible text, so an unexpected error shows its message in the
    // assertion instead of dereferencing an empty result.
    return result ? *result : QStringLiteral("<error: %1>").arg(result.error().message);
}

TEST(SnippetTemplate, FillsDateTimeYearAndInputsLeavingLiteralTextAlone) {
    EXPECT_EQ(rendered(QStringLiteral("{{date}} {{time}} {{year}}")), QStringLiteral("2025-03-01 09:05 2025"));
    EXPECT_EQ(rendered(QStringLiteral("Hello {{input:Name}}, bye {{input:Name}}!"), {{QStringLiteral("Name"), QStringLiteral("Ada")}}),
              QStringLiteral("Hello Ada, bye Ada!"));
    // Single braces, and a closing pair that nothing opened, are ordinary text.
    EXPECT_EQ(rendered(QStringLiteral("a } b }} c { d")), QStringLiteral("a } b }} c { d"));
}

TEST(SnippetTemplate, UsesTheGivenZonesDate) {
    // Tokyo is nine hours ahead of UTC, so 23:30 on 1 March is already 08:30 on 2 March there.
    const QDateTime lateUtc(QDate(2025, 3, 1), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(rendered(QStringLiteral("{{date}}"), {}, lateUtc, QTimeZone(QByteArrayLiteral("Asia/Tokyo"))),
              QStringLiteral("2025-03-02"));
}

TEST(SnippetTemplate, ListsEachInputOnceInOrderOfFirstUse) {
    // The second B is dropped and {{date}} is no input, which leaves B then A: order of first use,
    // not alphabetical.
    const auto names = SnippetTemplate::inputNames(QStringLiteral("{{input:B}} {{input:A}} {{input:B}} {{date}}"));
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
}

TEST(SnippetTemplate, AcceptsAndRefusesPlaceholdersByTheGrammar) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"{{Date}}", false},
        {"{{ date }}", false},
        {"{{input: Name}}", false},
        {"{{input:}}", false},
        {"{{}}", false},
        {"{{input:a.b}}", false},
        {"{{input:First name}}", true},
        {"{{input:e-mail_2}}", true},
        {"{{input:Имя}}", true},
        {"{{date", false},
        {"{{{date}}}", false},
        {"}} nothing opened", true},
    };
    // Keywords are matched exactly, in lower case and without padding. An input name may hold
    // inner spaces, hyphens, underscores, digits and non-Latin letters, but not a dot or a leading
    // space. The Cyrillic case is why the bytes are read as UTF-8.
    for (const auto& c : cases)
        EXPECT_EQ(SnippetTemplate::tokens(QString::fromUtf8(c.text)).has_value(), c.valid) << c.text;
}

TEST(SnippetTemplate, EnforcesItsLimits) {
    EXPECT_TRUE(SnippetTemplate::tokens(QStringLiteral("{{input:%1}}").arg(QString(40, u'n'))));
    EXPECT_FALSE(SnippetTemplate::tokens(QStringLiteral("{{input:%1}}").arg(QString(41, u'n'))));

    QString sixteen, seventeen;
    for (int i = 0; i < 17; ++i) {
        // arg() replaces both %1 markers, so each name appears twice. Sixteen names make 32
        // placeholders and still pass, so the limit counts distinct names, not uses.
        const QString token = QStringLiteral("{{input:n%1}}{{input:n%1}}").arg(i);
        if (i < 16)
            sixteen += token;
        seventeen += token;
    }
    EXPECT_TRUE(SnippetTemplate::tokens(sixteen));
    EXPECT_FALSE(SnippetTemplate::tokens(seventeen));

    // 257 of these come to only 2056 characters, far below the length limit tested next, so the
    // refusal is due to the number of placeholders.
    EXPECT_TRUE(SnippetTemplate::tokens(QStringLiteral("{{date}}").repeated(256)));
    EXPECT_FALSE(SnippetTemplate::tokens(QStringLiteral("{{date}}").repeated(257)));
    EXPECT_TRUE(SnippetTemplate::tokens(QString(65536, u'a')));
    EXPECT_FALSE(SnippetTemplate::tokens(QString(65537, u'a')));
}

TEST(SnippetTemplate, ChecksValuesAndReportsTemplateErrorsBeforeMissingInputs) {
    const QString text = QStringLiteral("{{input:V}}");
    // A value is inserted as it is and not rendered again, so a placeholder typed by the user
    // stays literal.
    EXPECT_EQ(rendered(text, {{QStringLiteral("V"), QStringLiteral("{{date}}")}}), QStringLiteral("{{date}}"));
    EXPECT_EQ(rendered(text, {{QStringLiteral("V"), QString(8192, u'x')}}).size(), 8192);
    // One character over the 8192 limit for a value is reported as an invalid template, not as a
    // missing input.
    EXPECT_EQ(SnippetTemplate::render(text, {{QStringLiteral("V"), QString(8193, u'x')}}, morning, utc).error(),
              SnippetError::invalidTemplate());
    const auto missing = SnippetTemplate::render(QStringLiteral("{{input:A}} {{input:B}}"), {{QStringLiteral("A"), QStringLiteral("a")}},
                                                 morning, utc);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, QStringLiteral("Enter a value for B."));
    // Here A is missing and {{nope}} is unknown; the template error wins, so nobody is asked for
    // values that could not help.
    EXPECT_EQ(SnippetTemplate::render(QStringLiteral("{{input:A}} {{nope}}"), {}, morning, utc).error(),
              SnippetError::invalidTemplate());
    // An empty value counts as missing even though the map has an entry for it.
    EXPECT_EQ(SnippetTemplate::render(text, {{QStringLiteral("V"), QString()}}, morning, utc).error(),
              SnippetError::missingInput(QStringLiteral("V")));
}

} // namespace
} // namespace talvorn
