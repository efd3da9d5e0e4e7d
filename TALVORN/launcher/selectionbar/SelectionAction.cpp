/*
 * Decides which actions to offer for a piece of selected text, and reads and writes the
 * preferences that go with them. A static table ties each action to its stored name, title, help
 * and symbol, and the conversions draw on it. The function actions trims the selection and passes
 * it to link, filePath, calculation and isWord, each of which recognizes one kind of text and
 * answers with nothing or false otherwise. SelectionPreferences turns itself into JSON and back,
 * using the table's stored names for hidden actions.
 */
#include "TALVORN/launcher/selectionbar/SelectionAction.h"

#include "TALVORN/launcher/search/LauncherCalculator.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringView>
#include <QTextBoundaryFinder>
#include <cmath>

namespace talvorn {

namespace {

// The raw name is what encode writes and decode looks up, so changing one makes saved preferences
// that hold the old name unreadable for the hidden list. Titles, help texts and symbols are not
// stored.
struct ActionRow {
    SelectionAction action;
    const char* raw;
    const char* title;
    const char* help;
    const char* symbol;
};

// "Show in Files": the desktop's file manager, whichever it is.
constexpr ActionRow actionRows[] = {
    {SelectionAction::copy, "copy", "Copy", "Copy", "doc.on.doc"},
    {SelectionAction::search, "search", "Search the Web", "Search the Web", "magnifyingglass"},
    {SelectionAction::define, "define", "Look Up", "Look Up", "character.book.closed"},
    {SelectionAction::calculate, "calculate", "Calculate", "Copy the result", "equal"},
    {SelectionAction::openLink, "openLink", "Open Link", "Open Link", "safari"},
    {SelectionAction::reveal, "reveal", "Show in Files", "Show in Files", "folder"},
    {SelectionAction::todo, "todo", "Add as To-Do", "Add as To-Do", "checkmark.circle"},
    {SelectionAction::snippet, "snippet", "Save as Text", "Save as Text", "text.quote"},
};

// Indexes by the enum's number without a bounds check: the table must list the actions in the
// order of their values, starting at 0 with no gaps.
const ActionRow& row(SelectionAction action) {
    return actionRows[static_cast<int>(action)];
}

bool isLineBreak(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isSpaceOrBreak(char32_t c) {
    return QChar::isSpace(c) || isLineBreak(c);
}

// Zero point of the stored pause time, which is in seconds since the start of 2001 in UTC, not
// since 1970: 86,400 means 2 January 2001.
const QDateTime& referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

} // namespace

// Built once, in table order. encode walks this list to write hidden actions in a steady order.
const QList<SelectionAction>& allSelectionActions() {
    static const QList<SelectionAction> all = [] {
        QList<SelectionAction> list;
        for (const ActionRow& r : actionRows)
            list.append(r.action);
        return list;
    }();
    return all;
}

QString rawValue(SelectionAction action) {
    return QString::fromLatin1(row(action).raw);
}

// Exact match, case included. decode treats an unknown name as a reason to drop the whole hidden
// list.
std::optional<SelectionAction> selectionActionFromRaw(const QString& raw) {
    for (const ActionRow& r : actionRows)
        if (raw == QLatin1String(r.raw))
            return r.action;
    return std::nullopt;
}

QString title(SelectionAction action) {
    return QString::fromUtf8(row(action).title);
}

QString help(SelectionAction action) {
    return QString::fromUtf8(row(action).help);
}

QString symbol(SelectionAction action) {
    return QString::fromLatin1(row(action).symbol);
}

namespace selection {

// Counts grapheme clusters, so "e" followed by a combining accent is one character although it
// takes two UTF-16 units. The finder returns -1 past the end, which ends the loop and gives 0 for
// empty text.
int characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Works on code points so that a surrogate pair is never split. Text of nothing but spaces ends
// with first equal to last and comes back empty.
QString trimmed(const QString& text) {
    const QList<uint> points = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = points.size();
    while (first < last && isSpaceOrBreak(points.at(first)))
        ++first;
    while (last > first && isSpaceOrBreak(points.at(last - 1)))
        --last;
    if (first == 0 && last == points.size())
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + first), last - first);
}

namespace {

// Whether the text has at most `limit` user-perceived characters, without counting past it: a text
// of no more UTF-16 units than the limit cannot have more characters.
bool atMost(const QString& text, int limit) {
    return text.size() <= limit || characterCount(text) <= limit;
}

} // namespace

// The order of the checks is the order of the returned list. Empty or overlong text gives no
// actions; otherwise Copy and Save as Text are candidates for any text, and the rest depend on
// what it looks like.
QList<SelectionAction> actions(const QString& text, const QSet<SelectionAction>& hidden,
                               const std::function<bool(const QString& path)>& exists) {
    const QString t = trimmed(text);
    if (t.isEmpty() || !atMost(t, longestSelection))
        return {};
    QList<SelectionAction> list{SelectionAction::copy};
    if (link(t))
        list.append(SelectionAction::openLink);
    // The callback is asked only once the text has the form of a path; without a callback the file
    // action is never offered.
    if (const auto path = filePath(t, QDir::homePath()); path && exists && exists(*path))
        list.append(SelectionAction::reveal);
    if (calculation(t))
        list.append(SelectionAction::calculate);
    if (isWord(t))
        list.append(SelectionAction::define);
    if (atMost(t, longestSearch))
        list.append(SelectionAction::search);
    // The text is already trimmed, so a line feed at its end does not count; one between two lines
    // rules the to-do out.
    if (atMost(t, longestTodo) && !t.contains(QLatin1Char('\n')))
        list.append(SelectionAction::todo);
    list.append(SelectionAction::snippet);
    // Copy stays even when it is in the hidden set, so an accepted selection never yields an empty
    // list.
    list.removeIf([&hidden](SelectionAction a) { return a != SelectionAction::copy && hidden.contains(a); });
    return list;
}

std::optional<QUrl> link(const QString& text) {
    for (const char32_t c : text.toUcs4())
        if (isSpaceOrBreak(c))
            return std::nullopt;
    if (!atMost(text, longestLink))
        return std::nullopt;
    const QString lower = text.toLower();
    const bool hasScheme = lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"));
    // Built from the text as typed, not from the lower-case copy, because the case of a path can
    // matter. Strict mode refuses malformed characters instead of repairing them.
    const QUrl url(hasScheme ? text : QStringLiteral("https://") + text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host();
    if (!host.contains(QLatin1Char('.')) || host.startsWith(QLatin1Char('.')) || host.endsWith(QLatin1Char('.')))
        return std::nullopt;
    // The host is known to contain a dot here, so this turns away bare text whose dot appeared
    // only when QUrl normalized the host.
    if (!text.contains(QLatin1Char('.')) && !lower.startsWith(QLatin1String("http")))
        return std::nullopt;
    // The last label must be at least two units long and made of letters, which keeps decimals and
    // version numbers such as "2.10" from becoming links.
    const QStringList labels = host.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (labels.isEmpty() || labels.last().size() < 2)
        return std::nullopt;
    for (const char32_t c : labels.last().toUcs4())
        if (!QChar::isLetter(c))
            return std::nullopt;
    return url;
}

// Judges the form alone; the caller checks that the file exists. With home "/home/me",
// "~/notes.txt" loses its tilde and becomes "/home/me/notes.txt". A lone "~" or "~name/file" gives
// nothing.
std::optional<QString> filePath(const QString& text, const QString& home) {
    if (text.contains(QLatin1Char('\n')) || !atMost(text, longestPath))
        return std::nullopt;
    if (text.startsWith(QLatin1Char('/')))
        return text;
    if (text.startsWith(QLatin1String("~/")))
        return home + text.mid(1);
    return std::nullopt;
}

// Needs at least one number and one operator, so "2024" and "(5)" are turned away before the
// calculator is asked. The final answer can still be nothing.
std::optional<std::pair<QString, QString>> calculation(const QString& text) {
    if (!atMost(text, longestCalculation))
        return std::nullopt;
    static const QString operators = QStringLiteral("+-*/×÷^%");
    static const QString allowed = QStringLiteral(" .,+-*/×÷^%()");
    bool numeric = false;
    bool hasOperator = false;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isNumber(c)) {
            numeric = true;
            continue;
        }
        // The range test must come before the cast: U+1002B cut to 16 bits would be 0x2B, a plus
        // sign.
        if (c > 0xFFFF || !allowed.contains(QChar(static_cast<char16_t>(c))))
            return std::nullopt;
        if (operators.contains(QChar(static_cast<char16_t>(c))))
            hasOperator = true;
    }
    if (!numeric || !hasOperator)
        return std::nullopt;
    QString expression = text;
    // The calculator is given ASCII operators: "12 × 3" is passed on as "12 * 3".
    expression.replace(QStringLiteral("×"), QStringLiteral("*")).replace(QStringLiteral("÷"), QStringLiteral("/"));
    return calculatorAnswer(expression);
}

bool isWord(const QString& text) {
    // A cheap way out before the grapheme count, allowing two UTF-16 units for each permitted
    // character.
    if (text.size() > longestWord * 2)
        return false;
    const int count = characterCount(text);
    if (count < 2 || count > longestWord)
        return false;
    // Marks are allowed because a decomposed accent is a code point of its own. Hyphens and both
    // apostrophe forms let "e-mail" and "don't" through.
    for (const char32_t c : text.toUcs4())
        if (!QChar::isLetter(c) && !QChar::isMark(c) && c != U'-' && c != U'\'' && c != U'\u2019')
            return false;
    return true;
}

QString snippetTitle(const QString& text) {
    const QString t = trimmed(text);
    QString line;
    qsizetype start = 0;
    const QList<uint> points = t.toUcs4();
    // Runs one step past the last point so that a final line without a break is closed too. In
    // "Buy milk", line feed, "Eggs" the break is found at 8 and points 0 to 7 become the title.
    for (qsizetype i = 0; i <= points.size(); ++i) {
        if (i < points.size() && !isLineBreak(points.at(i)))
            continue;
        if (i > start) {
            line = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + start), i - start);
            break;
        }
        start = i + 1;
    }
    // Reached with an empty line when the text was empty or held nothing but spaces and breaks.
    if (line.isEmpty())
        return QStringLiteral("Text");
    if (atMost(line, 60))
        return line;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    // 59 characters and the ellipsis make 60, the longest title returned. Stepping by grapheme
    // boundaries keeps the cut from falling inside a character.
    for (int i = 0; i < 59; ++i)
        finder.toNextBoundary();
    return line.left(finder.position()) + QStringLiteral("…");
}

} // namespace selection

QSet<QString> SelectionPreferences::defaultExcludedBundleIDs() {
    // Set entries match whole and with case, so some applications are listed both under a
    // reverse-domain name and under a plain one.
    return {QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("keepassxc"),
            QStringLiteral("com.bitwarden.desktop"),   QStringLiteral("bitwarden"),
            QStringLiteral("1password"),               QStringLiteral("org.gnome.World.Secrets"),
            QStringLiteral("org.gnome.seahorse.Application"), QStringLiteral("seahorse"),
            QStringLiteral("org.kde.kwalletmanager5"), QStringLiteral("keepass2")};
}

// Gives nothing only when the data is not a JSON object. A missing or mistyped field keeps its
// default, so one bad field does not cost the others.
std::optional<SelectionPreferences> SelectionPreferences::decode(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    SelectionPreferences preferences;
    preferences.enabled = object.value(QLatin1String("enabled")).toBool(false);
    if (const QJsonValue hidden = object.value(QLatin1String("hidden")); hidden.isArray()) {
        QSet<SelectionAction> read;
        // One unknown name or non-string leaves the default hidden set; a partly read list is
        // never used.
        bool whole = true;
        for (const QJsonValue& item : hidden.toArray()) {
            const auto action = item.isString() ? selectionActionFromRaw(item.toString()) : std::nullopt;
            if (!action) {
                whole = false;
                break;
            }
            read.insert(*action);
        }
        if (whole)
            preferences.hidden = read;
    }
    // An empty array is a valid choice and clears the default exclusions, whereas a missing key
    // keeps them.
    if (const QJsonValue excluded = object.value(QLatin1String("excludedBundleIDs")); excluded.isArray()) {
        QSet<QString> read;
        bool whole = true;
        for (const QJsonValue& item : excluded.toArray()) {
            if (!item.isString()) {
                whole = false;
                break;
            }
            read.insert(item.toString());
        }
        if (whole)
            preferences.excludedBundleIDs = read;
    }
    if (const QJsonValue paused = object.value(QLatin1String("pausedUntil")); paused.isDouble()) {
        // The limit of 1e12 seconds also keeps the product below 1e15 milliseconds, well within
        // qint64. Rounding restores the exact millisecond after the division by 1000 in encode.
        const double seconds = paused.toDouble();
        // Beyond what a date can hold is unreadable, never undefined behaviour.
        if (std::isfinite(seconds) && std::abs(seconds) < 1e12)
            preferences.pausedUntil = referenceDate().addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
    }
    preferences.readsPrimarySelection = object.value(QLatin1String("readsPrimarySelection")).toBool(false);
    return preferences;
}

// Hidden actions follow table order and the names are sorted because a QSet has no fixed order;
// equal preferences thus give equal bytes.
QByteArray SelectionPreferences::encode() const {
    QJsonObject object;
    object.insert(QLatin1String("enabled"), enabled);
    QJsonArray hiddenArray;
    for (SelectionAction action : allSelectionActions())
        if (hidden.contains(action))
            hiddenArray.append(rawValue(action));
    object.insert(QLatin1String("hidden"), hiddenArray);
    QStringList ids(excludedBundleIDs.begin(), excludedBundleIDs.end());
    ids.sort();
    object.insert(QLatin1String("excludedBundleIDs"), QJsonArray::fromStringList(ids));
    // Left out when there is no pause, which decode reads back as none unless the type's default
    // says otherwise.
    if (pausedUntil)
        object.insert(QLatin1String("pausedUntil"), double(referenceDate().msecsTo(*pausedUntil)) / 1000.0);
    // Written only when true; decode takes a missing key as false.
    if (readsPrimarySelection)
        object.insert(QLatin1String("readsPrimarySelection"), true);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace talvorn
