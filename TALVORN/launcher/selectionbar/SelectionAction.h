#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

namespace talvorn {

// The eight things the bar over a text selection can do, in declaration order (the settings' order;
// the bar's own order is actions()'s).
enum class SelectionAction { copy, search, define, calculate, openLink, reveal, todo, snippet };

const QList<SelectionAction>& allSelectionActions();
QString rawValue(SelectionAction action);
std::optional<SelectionAction> selectionActionFromRaw(const QString& raw);
// The button's label for assistive technology and the settings' label.
QString title(SelectionAction action);
// The bar's tooltip: the title, except calculate's.
QString help(SelectionAction action);
QString symbol(SelectionAction action);

// The pure tests that choose the bar's buttons. Each bounds the text it looks at before looking.
namespace selection {

constexpr int longestSelection = 10000;
constexpr int longestSearch = 300;
constexpr int longestTodo = 500;
constexpr int longestLink = 2000;
constexpr int longestPath = 1024;
constexpr int longestCalculation = 120;
constexpr int longestWord = 40;

// User-perceived characters.
int characterCount(const QString& text);
QString trimmed(const QString& text);

// The buttons for `text` (trimmed here), copy first; empty: no bar. `exists` answers whether
// something is at an absolute path; reveal is offered only when it says yes.
QList<SelectionAction> actions(const QString& text, const QSet<SelectionAction>& hidden,
                               const std::function<bool(const QString& path)>& exists);
std::optional<QUrl> link(const QString& text);
// An absolute path, "~/" expanded against `home`; the disk is not looked at.
std::optional<QString> filePath(const QString& text, const QString& home);
// The calculator's (formatted answer, description).
std::optional<std::pair<QString, QString>> calculation(const QString& text);
bool isWord(const QString& text);
QString snippetTitle(const QString& text);

} // namespace selection

// The bar's settings, stored under "talvorn.selection.v1". Changed only by copy, change, compare.
struct SelectionPreferences {
    static constexpr const char* key = "talvorn.selection.v1";

    bool enabled = false;
    QSet<SelectionAction> hidden;
    // Application ids (desktop ids, window classes, executables) in which the bar never shows.
    QSet<QString> excludedBundleIDs = defaultExcludedBundleIDs();
    std::optional<QDateTime> pausedUntil;
    // Whether the X selection is read in applications that expose no accessible text. It cannot tell
    // password fields apart, so it is the user's choice and off at first.
    bool readsPrimarySelection = false;

    // Password managers as Linux names them: their desktop ids, window classes and executables.
    static QSet<QString> defaultExcludedBundleIDs();

    bool isPaused(const QDateTime& now) const { return pausedUntil && *pausedUntil > now; }

    // None when the data is no JSON object; each unreadable field takes its default.
    static std::optional<SelectionPreferences> decode(const QByteArray& data);
    QByteArray encode() const;

    friend bool operator==(const SelectionPreferences&, const SelectionPreferences&) = default;
};

} // namespace talvorn
