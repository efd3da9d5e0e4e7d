#include "TALVORN/launcher/todo/TodoAnswer.h"

#include "TALVORN/launcher/notes/NoteAnswer.h"
#include "TALVORN/launcher/todo/TodoCalendar.h"
#include "TALVORN/launcher/todo/TodoModel.h"
#include "TALVORN/launcher/todo/TodoParser.h"

namespace talvorn {

std::optional<LauncherResult> todoAnswer(const QString& query, const QDateTime& now, const TodoCalendar& calendar) {
    const QStringList pieces = splitKeyword(query);
    if (pieces.size() != 2)
        return std::nullopt;
    const QString keyword = pieces[0].toLower();
    if (keyword != QLatin1String("todo") && keyword != QLatin1String("td"))
        return std::nullopt;
    const TodoParser::Result parsed = TodoParser(now, calendar).parse(pieces[1]);
    // A temporary item, never stored, filled only so that dueText can word the date.
    TodoItem item;
    item.title = parsed.title;
    item.createdAt = now;
    item.due = parsed.due;
    item.hasTime = parsed.hasTime;
    QStringList details;
    if (const std::optional<QString> due = item.dueText(now, calendar))
        details.append(*due);
    // One mark for each priority step, so 2 gives "!!"; below 1 none is shown.
    if (parsed.priority >= 1)
        details.append(QString(parsed.priority, QLatin1Char('!')));
    if (!parsed.tags.isEmpty()) {
        QStringList tags;
        for (const QString& tag : parsed.tags)
            tags.append(QLatin1Char('#') + tag);
        details.append(tags.join(QLatin1Char(' ')));
    }
    LauncherResult row;
    row.id = QStringLiteral("todo.add");
    row.title = QStringLiteral("Add To-Do: ") + parsed.title;
    row.subtitle = details.isEmpty() ? QStringLiteral("TALVORN To-Do") : details.join(QStringLiteral(" · "));
    row.section = LauncherSection::results;
    row.icon = {LauncherResult::Icon::Kind::symbol, QStringLiteral("checkmark.circle")};
    row.score = 2000;
    // Carries the typed text, not the parsed fields, so whoever runs the action has to parse it
    // again.
    row.actions = {LauncherAction{LauncherAction::AddTodo{pieces[1]}}};
    row.kind = QStringLiteral("To-Do");
    return row;
}

} // namespace talvorn
