/*
 * Turns launcher text made of "note" or "n", a space and more text into one row that saves that
 * text as a note.
 */
#include "TALVORN/launcher/notes/NoteAnswer.h"

namespace talvorn {

// Splits at the first space only and drops empty pieces: "n buy milk" gives "n" and "buy milk",
// while "n " gives one piece, which noteAnswer() turns down.
QStringList splitKeyword(const QString& query) {
    const qsizetype space = query.indexOf(QLatin1Char(' '));
    QStringList pieces{space < 0 ? query : query.left(space)};
    if (space >= 0)
        pieces.append(query.mid(space + 1));
    pieces.removeAll(QString());
    return pieces;
}

std::optional<LauncherResult> noteAnswer(const QString& query) {
    const QStringList pieces = splitKeyword(query);
    if (pieces.size() != 2)
        return std::nullopt;
    const QString keyword = pieces[0].toLower();
    if (keyword != QLatin1String("note") && keyword != QLatin1String("n"))
        return std::nullopt;
    LauncherResult row;
    row.id = QStringLiteral("note.add");
    // Only the title is cut to 60 characters; the action carries the full text.
    row.title = QStringLiteral("Save Note: ") + pieces[1].left(60);
    row.subtitle = QStringLiteral("TALVORN Notes");
    row.section = LauncherSection::results;
    row.icon = {LauncherResult::Icon::Kind::symbol, QStringLiteral("note.text")};
    row.score = 2000;
    row.actions = {LauncherAction{LauncherAction::AddNote{pieces[1]}}};
    row.kind = QStringLiteral("Note");
    return row;
}

} // namespace talvorn
