/*
 * Builds the rows that answer the typed text directly, such as a sum, a conversion, a clock or a
 * port to open. Each provider checks its settings or tools where it has any, hands the trimmed
 * text to a parser, and returns an empty list when the text is not its kind of question. The
 * constant table fixes both which providers run and the order of their rows, and
 * launcherInstantAnswers walks it from top to bottom. Providers keep no state between calls: all
 * they need comes from the context, the clock and the locale, so the same list can be rebuilt at
 * each keystroke.
 */
#include "TALVORN/launcher/search/LauncherAnswers.h"

#include "TALVORN/launcher/search/LauncherAnswerReaders.h"
#include "TALVORN/launcher/search/LauncherCalculator.h"
#include "TALVORN/launcher/search/LauncherQuicklinks.h"
#include "TALVORN/launcher/notes/NoteAnswer.h"
#include "TALVORN/launcher/timer/TimerAnswer.h"
#include "TALVORN/launcher/todo/TodoAnswer.h"
#include "TALVORN/launcher/todo/TodoCalendar.h"

#include <QDateTime>
#include <QLocale>
#include <QUrl>

namespace talvorn {

namespace {

// Has no switch of its own: the quicklinks in the preferences decide whether anything matches.
QList<LauncherResult> quicklinkAnswer(const LauncherAnswerContext& context) {
    if (auto row = quicklinkRow(context.trimmed, context.preferences.quicklinks))
        return {std::move(*row)};
    return {};
}

QList<LauncherResult> calculatorRow(const LauncherAnswerContext& context) {
    if (!context.preferences.calculator)
        return {};
    // The pair holds the title first and the subtitle second. The copy action carries the title
    // exactly as shown.
    const auto answer = calculatorAnswer(context.trimmed);
    if (!answer)
        return {};
    LauncherResult row;
    row.id = QStringLiteral("calc");
    row.title = answer->first;
    row.subtitle = answer->second;
    row.section = LauncherSection::calculator;
    row.icon = {LauncherResult::Icon::Kind::symbol, QStringLiteral("equal.circle.fill")};
    row.score = 1000;
    row.actions = {LauncherAction{LauncherAction::Copy{answer->first}}};
    row.kind = QStringLiteral("Calculator");
    return {std::move(row)};
}

// Conversions count as part of the calculator, so switching the calculator off silences them even
// when the currency setting is on.
QList<LauncherResult> currencyRow(const LauncherAnswerContext& context) {
    if (!context.rates || !context.preferences.currency || !context.preferences.calculator)
        return {};
    // The locale's currency is the default target when only one is typed. A locale without a
    // country may have none, and EUR then stands in.
    QString local = QLocale().currencySymbol(QLocale::CurrencyIsoCode);
    if (local.isEmpty())
        local = QStringLiteral("EUR");
    const auto asked = parseCurrencyQuery(context.trimmed, local);
    if (!asked)
        return {};
    LauncherResult row;
    row.id = QStringLiteral("money");
    row.section = LauncherSection::calculator;
    row.icon = {LauncherResult::Icon::Kind::symbol, QStringLiteral("dollarsign.arrow.circlepath")};
    row.score = 1000;
    row.kind = QStringLiteral("Currency");
    const QHash<QString, double>& rates = context.rates->rates();
    // A missing source currency reads as 0, which the test below treats as having no rate and
    // which also rules out a division by zero.
    const double from = rates.value(asked->source, 0);
    if (rates.contains(asked->target) && from > 0) {
        // Rates are units per one common base, so dividing brings the amount to the base and
        // multiplying takes it to the target. With a source rate of 1.25 and a target rate of 25,
        // 100 becomes 80 and then 2000.
        row.title = formatMoney(asked->target, asked->amount / from * rates.value(asked->target));
        QString source = formatMoney(asked->source, asked->amount) + QStringLiteral(" · European Central Bank");
        if (context.rates->date())
            source += QStringLiteral(", ") + *context.rates->date();
        row.subtitle = source;
        // Copy and paste carry the bare number where the title has separate words, so it can go
        // straight into a sheet or form.
        const QString copied = answerCopyText(row.title);
        row.actions = {LauncherAction{LauncherAction::Copy{copied}}, LauncherAction{LauncherAction::Paste{copied}}};
    } else if (const auto& failure = context.rates->failure(); failure && !context.rates->loading()) {
        row.title = QStringLiteral("Rates unavailable");
        row.subtitle = *failure;
    } else {
        // The row waits until the fetch ends and the list is built again.
        row.title = QStringLiteral("Getting today's exchange rates…");
        row.subtitle = asked->source + QStringLiteral(" → ") + asked->target;
    }
    // Asked for on each currency question, even when the row already has its result, and only
    // after the row has been filled from the rates as they stood. The test matters because calling
    // an empty std::function throws.
    if (context.refreshRates)
        context.refreshRates();
    return {std::move(row)};
}

QList<LauncherResult> timeInPlaceRow(const LauncherAnswerContext& context) {
    const auto zone = parseTimeZoneQuery(context.trimmed);
    if (!zone)
        return {};
    // The default last argument counts the offset from the system's own zone.
    const auto [title, subtitle] = describeTimeZone(*zone, QDateTime::currentDateTime());
    LauncherResult row;
    // The id comes from the zone and not from the typed text, so "praha" and "prague" give the
    // same row.
    row.id = QStringLiteral("clock.") + QString::fromUtf8(zone->id());
    row.title = title;
    row.subtitle = subtitle;
    row.section = LauncherSection::calculator;
    row.icon = {LauncherResult::Icon::Kind::symbol, QStringLiteral("clock")};
    row.score = 1000;
    row.actions = {LauncherAction{LauncherAction::Copy{title}}};
    row.kind = QStringLiteral("Time");
    return {std::move(row)};
}

QList<LauncherResult> colourRow(const LauncherAnswerContext& context) {
    const auto forms = parseColourQuery(context.trimmed);
    if (!forms)
        return {};
    LauncherResult row;
    row.id = QStringLiteral("color");
    row.title = forms->hex;
    row.subtitle = forms->rgb + QStringLiteral(" · ") + forms->hsl;
    row.section = LauncherSection::calculator;
    // For this kind of icon the text is the colour to paint, not the name of a symbol.
    row.icon = {LauncherResult::Icon::Kind::color, forms->hex};
    row.score = 1000;
    // Three copy actions need labels to be told apart; the hex form comes first, matching the
    // title.
    row.actions = {LauncherAction{LauncherAction::Copy{forms->hex, QStringLiteral("HEX")}},
                   LauncherAction{LauncherAction::Copy{forms->rgb, QStringLiteral("rgb()")}},
                   LauncherAction{LauncherAction::Copy{forms->hsl, QStringLiteral("hsl()")}}};
    row.kind = QStringLiteral("Colour");
    return {std::move(row)};
}

QList<LauncherResult> portRow(const LauncherAnswerContext& context) {
    const auto port = parsePortQuery(context.trimmed);
    if (!port)
        return {};
    const QString number = QString::number(*port);
    // The parser has already limited the port to 1 to 65535, so the address is built from digits
    // only.
    const QUrl address(QStringLiteral("http://localhost:") + number);
    if (!address.isValid())
        return {};
    LauncherResult row;
    row.id = QStringLiteral("port.") + number;
    row.title = QStringLiteral("Open localhost:") + number;
    row.subtitle = QStringLiteral("In your browser");
    row.icon = {LauncherResult::Icon::Kind::symbol, QStringLiteral("network")};
    // Scored above the 1000 of the calculator, currency, time and colour rows, and given no
    // section, so the record's default applies.
    row.score = 1900;
    row.actions = {LauncherAction{LauncherAction::Open{address}},
                   LauncherAction{LauncherAction::Copy{QStringLiteral("localhost:") + number}}};
    row.kind = QStringLiteral("Port");
    return {std::move(row)};
}

// Without a place to put a note the line is not even parsed, so no row offers what cannot be done.
QList<LauncherResult> noteRow(const LauncherAnswerContext& context) {
    if (!context.addsNotes)
        return {};
    if (auto row = noteAnswer(context.trimmed))
        return {std::move(*row)};
    return {};
}

QList<LauncherResult> timerRows(const LauncherAnswerContext& context) {
    if (!context.drivesTimer)
        return {};
    // May give several rows, unlike its neighbours; whether a timer runs is passed on because it
    // changes what the same words mean.
    return timerAnswers(context.trimmed, context.timerRunning);
}

QList<LauncherResult> todoRow(const LauncherAnswerContext& context) {
    if (!context.addsTodos)
        return {};
    // The calendar (the zone and the locale's week) is made only for a line that names a to-do.
    const QStringList pieces = splitKeyword(context.trimmed);
    if (pieces.isEmpty())
        return {};
    const QString keyword = pieces.first().toLower();
    if (keyword != QStringLiteral("todo") && keyword != QStringLiteral("td"))
        return {};
    // The current moment is passed in so that the parser need not read the clock itself.
    if (auto row = todoAnswer(context.trimmed, QDateTime::currentDateTime(), TodoCalendar()))
        return {std::move(*row)};
    return {};
}

// The order rows are listed in: answers computed from the text first, a quicklink (which only fills a
// template in) last.
constexpr LauncherAnswerProvider providers[] = {
    {"calculator", &calculatorRow},
    {"currency", &currencyRow},
    {"time", &timeInPlaceRow},
    {"colour", &colourRow},
    {"note", &noteRow},
    {"timer", &timerRows},
    {"todo", &todoRow},
    {"port", &portRow},
    {"quicklink", &quicklinkAnswer},
};

} // namespace

// The span points into a constant array that lives as long as the program, so callers may keep it.
std::span<const LauncherAnswerProvider> launcherAnswerProviders() {
    return providers;
}

QList<LauncherResult> launcherInstantAnswers(const LauncherAnswerContext& context) {
    QList<LauncherResult> rows;
    // No provider ends the search: a text that two of them understand gets rows from both, in
    // table order.
    for (const LauncherAnswerProvider& provider : providers)
        rows.append(provider.answer(context));
    return rows;
}

} // namespace talvorn
