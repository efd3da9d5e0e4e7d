/*
 * Turns a launcher query into timer commands and wraps them as result rows. timerSuggestions
 * matches the typed text and pairs a title with each command; timerAnswers adds the icon, score
 * and action. Nothing is started here: the command travels in the row's action.
 */
#include "TALVORN/launcher/timer/TimerAnswer.h"

#include "TALVORN/launcher/notes/NoteAnswer.h"
#include "TALVORN/launcher/search/LauncherEntry.h"
#include "TALVORN/launcher/timer/Timer.h"

namespace talvorn {

namespace {

std::pair<QString, TimerCommand> stopSuggestion() {
    return {QStringLiteral("Stop the Timer"), TimerCommand{TimerCommand::Stop{}}};
}

} // namespace

// Matches are tried in order and the first that fits decides. The query is lowercased, so case
// doesn't matter.
QList<std::pair<QString, TimerCommand>> timerSuggestions(const QString& query, bool running) {
    const QString typed = trimSpacesAndTabs(query.toLower());
    const QStringList pieces = splitKeyword(typed);
    if (pieces.isEmpty())
        return {};
    // Needs the exact words and a running timer. Otherwise "stop" goes on to the prefix test
    // below, where it offers the stopwatch.
    if (running && (typed == QLatin1String("stop timer") || typed == QLatin1String("stop")))
        return {stopSuggestion()};
    if (pieces[0] == QLatin1String("timer") || pieces[0] == QLatin1String("countdown")) {
        if (pieces.size() == 2) {
            // "timer 90s" gives "Start a 1:30 Timer"; an unreadable duration gives no suggestion
            // instead of the presets.
            const std::optional<double> seconds = parseTimerDuration(pieces[1]);
            if (!seconds)
                return {};
            return {{QStringLiteral("Start a ") + formatMinutesSeconds(*seconds) + QStringLiteral(" Timer"),
                     TimerCommand{TimerCommand::Countdown{*seconds}}}};
        }
        QList<std::pair<QString, TimerCommand>> suggestions;
        if (running)
            suggestions.append(stopSuggestion());
        suggestions.append({QStringLiteral("Start a 5:00 Timer"), TimerCommand{TimerCommand::Countdown{300}}});
        suggestions.append({QStringLiteral("Start a 25:00 Timer"), TimerCommand{TimerCommand::Countdown{1500}}});
        return suggestions;
    }
    // The typed text must be the beginning of the word and at least four characters long: "stopw"
    // matches, "sto" doesn't.
    if (typed.size() > 3 && QStringLiteral("stopwatch").startsWith(typed))
        return {{QStringLiteral("Start the Stopwatch"), TimerCommand{TimerCommand::Stopwatch{}}}};
    if (typed.size() > 3 && (QStringLiteral("focus").startsWith(typed) || QStringLiteral("pomodoro").startsWith(typed)))
        return {{QStringLiteral("Start Focus"), TimerCommand{TimerCommand::Focus{}}}};
    return {};
}

QList<LauncherResult> timerAnswers(const QString& query, bool running) {
    QList<LauncherResult> rows;
    const QList<std::pair<QString, TimerCommand>> suggestions = timerSuggestions(query, running);
    for (qsizetype index = 0; index < suggestions.size(); ++index) {
        const auto& [title, command] = suggestions[index];
        LauncherResult row;
        // The position makes ids unique within one answer and lowers the score by one per row, so
        // 2000 comes before 1999.
        row.id = QStringLiteral("timer.") + QString::number(index);
        row.title = title;
        row.subtitle = QStringLiteral("TALVORN Timer");
        row.section = LauncherSection::results;
        // Countdown and stop commands keep this default symbol.
        QString symbol = QStringLiteral("timer");
        if (std::holds_alternative<TimerCommand::Stopwatch>(command.value))
            symbol = QStringLiteral("stopwatch");
        else if (std::holds_alternative<TimerCommand::Focus>(command.value))
            symbol = QStringLiteral("brain.head.profile");
        row.icon = {LauncherResult::Icon::Kind::symbol, symbol};
        row.score = 2000 - double(index);
        row.actions = {LauncherAction{LauncherAction::Timer{command}}};
        row.kind = QStringLiteral("Timer");
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace talvorn
