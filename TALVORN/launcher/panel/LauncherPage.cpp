/*
 * Builds the launcher's settings page and keeps it in step with the LauncherController, which
 * holds the preferences. The constructor lays out the launcher, how-to and source sections, hands
 * them to a V3Page and connects the controller's signals to refresh(). A click or edit goes into
 * the preferences through updatePreferences(), and refresh() copies the controller's state back
 * into the widgets, so the page keeps no second copy of the settings. The Quicklinks and Scripts
 * sheets are built on request by makeSheet(); until then their member pointers are null, which
 * refresh() allows for.
 */
#include "TALVORN/launcher/panel/LauncherPage.h"

#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/DSFlow.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3Steps.h"
#include "TALVORN/kit/V3SwitchTile.h"
#include "TALVORN/kit/V3Tips.h"
#include "TALVORN/launcher/search/LauncherCatalogue.h"
#include "TALVORN/launcher/search/LauncherController.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Returns a widget without a parent, so the caller has to put it into a layout or another owner.
// The layout is a QVBoxLayout without margins; the constructor's static_cast depends on that type.
QWidget* column(int spacing) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

KitText* secondary(const QString& text, qreal pixels = 12) {
    return new KitText(text, KitFont::make(pixels, QFont::Normal), KitSystemColors::secondaryLabel());
}

// One source switch of "What it finds": the symbol, title, hint and the preference it shows.
struct SourceTile {
    // The texts are plain UTF-8 pointers, turned into QString when the tiles are built; some
    // contain curly quotes, so a Latin-1 conversion would garble them.
    const char* symbol;
    const char* title;
    // Null when the tile has no hint line, as for Applications; buildFinds() turns that into
    // nullopt.
    const char* hint;
    // A pointer to the bool member, so one table entry serves both directions: buildFinds() writes
    // through it when the tile is toggled and refresh() reads through it.
    bool LauncherPreferences::*preference;
};

// The sources the launcher searches today; the others join when their search does.
const SourceTile sourceTiles[] = {
    {"app.fill", "Applications", nullptr, &LauncherPreferences::apps},
    {"bolt.fill", "TALVORN's actions", "Pages, sleep, restart and more", &LauncherPreferences::commands},
    {"function", "Calculator and units", "12*(3+4), 5 km to mi", &LauncherPreferences::calculator},
    {"doc", "Files", "By name, in your home folder", &LauncherPreferences::files},
    {"doc.on.clipboard", "Clipboard history", "Only while history is on", &LauncherPreferences::clipboard},
    {"face.smiling", "Emoji", "By name; Enter pastes it", &LauncherPreferences::emoji},
    {"gearshape", "Settings", "Every panel of the desktop's settings", &LauncherPreferences::settings},
    {"macwindow", "Open windows", "Part of a window's title", &LauncherPreferences::windows},
    {"bookmark", "Browser bookmarks", "Chrome, Chromium, Brave and more", &LauncherPreferences::bookmarks},
    {"dollarsign.circle", "Currency conversion", "“2 eur to czk”, ECB rates", &LauncherPreferences::currency},
    {"character.book.closed", "Dictionary", "From a dictionary server on this computer", &LauncherPreferences::dictionary},
    {"globe", "Web search", "As the last result, in your browser", &LauncherPreferences::web},
};

// Takes the modifier bits already combined with |, so that one helper covers suggestions with one
// modifier and with two.
KeyboardShortcut spaceWith(quint64 modifiers) {
    return KeyboardShortcut{49, QStringLiteral("Space"), ShortcutModifiers(modifiers)};
}

} // namespace

const AdaptiveColor& LauncherPage::tint() {
    static const AdaptiveColor color{QColor(0x7357E8), QColor(0x9D88FF), QColor(0x5E43D6), QColor(0x9D88FF)};
    return color;
}

// The first three ids are also given to the V3Section widgets in the constructor and carry true;
// the last two have no section in the column, carry false and are ids from sheets(). Change an id
// here and in those places together.
const QList<V3SectionItem>& LauncherPage::sections() {
    static const QList<V3SectionItem> items{
        {QStringLiteral("launcher"), QStringLiteral("Launcher"), QStringLiteral("magnifyingglass"), true},
        {QStringLiteral("how"), QStringLiteral("How it works"), QStringLiteral("questionmark.circle"), true},
        {QStringLiteral("finds"), QStringLiteral("What it finds"), QStringLiteral("square.stack.3d.up"), true},
        {QStringLiteral("links"), QStringLiteral("Quicklinks"), QStringLiteral("link"), false},
        {QStringLiteral("scripts"), QStringLiteral("Scripts"), QStringLiteral("terminal"), false},
    };
    return items;
}

// The order matters: the constructor's openSheet takes index 1 for "scripts" and index 0 for the
// rest. The ids are also what makeSheet() compares.
const QList<PageSheet>& LauncherPage::sheets() {
    static const QList<PageSheet> items{{QStringLiteral("links"), QStringLiteral("Quicklinks"), false},
                                        {QStringLiteral("scripts"), QStringLiteral("Scripts"), false}};
    return items;
}

// The first entry is also the one shortcutSubtitle() names as a common choice, so reordering the
// list changes that sentence as well as the order of the "Use" buttons. The list must not be
// empty, because first() is called on it.
QList<KeyboardShortcut> LauncherPage::suggestedShortcuts() {
    return {spaceWith(ShortcutModifiers::option), spaceWith(ShortcutModifiers::shift | ShortcutModifiers::command),
            spaceWith(ShortcutModifiers::control | ShortcutModifiers::option)};
}

// Works from its argument alone, so refresh() can call it with whatever the preferences hold; an
// empty optional gives the invitation to pick a shortcut.
QString LauncherPage::shortcutTitle(const std::optional<KeyboardShortcut>& shortcut) {
    return shortcut ? QStringLiteral("Press %1 anywhere").arg(shortcut->displayText()) : QStringLiteral("Pick a shortcut");
}

// The app count matters only when there is a shortcut: with true and 42 the text starts "42 apps,
// TALVORN, files", while with false the count is ignored and a suggestion is shown.
QString LauncherPage::shortcutSubtitle(bool hasShortcut, int appCount) {
    if (!hasShortcut)
        return QStringLiteral("Choose the keys that open it. %1 is a common choice.")
            .arg(suggestedShortcuts().first().displayText());
    return QStringLiteral("%1 apps, TALVORN, files, maths and more. All on this computer.").arg(appCount);
}

LauncherPage::LauncherPage(V3PageDestination destination, Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies)) {
    // Taken from m_deps, not from the parameter, which has been moved from by now.
    LauncherController& launcher = m_deps.launcher;
    // The sections are added in the same order as in sections(), with the introduction above them.
    auto* content = column(V3Page::columnSpacing);
    auto* stack = static_cast<QVBoxLayout*>(content->layout());
    stack->addWidget(secondary(QStringLiteral("Press a shortcut anywhere and type: open apps and files, run TALVORN's actions, do "
                                              "sums, find emoji and past copies.")));

    auto* openNow = new KitBorderedButton(QStringLiteral("Open Now"));
    connect(openNow, &QAbstractButton::clicked, this, [this] { m_deps.launcher.show(); });
    stack->addWidget(new V3Section(QStringLiteral("launcher"), QStringLiteral("Launcher"), buildLauncherSection(), openNow));

    auto* how = column(12);
    how->layout()->addWidget(V3Steps::make(
        {{QStringLiteral("command"), QStringLiteral("Press the shortcut"), QStringLiteral("In any app. The box opens in the middle.")},
         {QStringLiteral("keyboard"), QStringLiteral("Type a few letters"),
          QStringLiteral("“vsc” finds Visual Studio Code, “2^10” counts.")},
         {QStringLiteral("return"), QStringLiteral("Press Enter"),
          QStringLiteral("Ctrl+Enter for the second action, Ctrl+K for all of them, Ctrl+1–5 for one kind, Tab to "
                         "search in a browser.")}},
        tint()));
    how->layout()->addWidget(V3Tips::make(
        {{QStringLiteral("function"), QStringLiteral("Maths as you type: 12*(3+4), 15% of 80, sqrt(2), 2^10")},
         {QStringLiteral("ruler"), QStringLiteral("Units: 5 km to mi, 72 f in c, 3 gb to mb, 180 lb to kg")},
         {QStringLiteral("link"), QStringLiteral("Quicklinks: “g linux” searches Google, “yt lofi” YouTube")},
         {QStringLiteral("face.smiling"), QStringLiteral("Emoji by name: “rocket”, “thumbs up”. Enter pastes it")},
         {QStringLiteral("doc.on.clipboard"), QStringLiteral("Past copies: type a few words of something you copied")},
         {QStringLiteral("arrow.up.arrow.down"), QStringLiteral("What you open most rises to the top")}},
        tint()));
    stack->addWidget(new V3Section(QStringLiteral("how"), QStringLiteral("How it works"), how));
    stack->addWidget(new V3Section(QStringLiteral("finds"), QStringLiteral("What it finds"), buildFinds()));
    // Takes up the spare height, so on a tall window the sections stay together at the top instead
    // of spreading apart.
    stack->addStretch(1);

    V3Page::Inputs inputs;
    inputs.destination = std::move(destination);
    inputs.sections = sections();
    // Runs when a section item asks for its sheet, and m_page is read at that time; it is still
    // unset while the inputs are being filled in, so this must not be called before the assignment
    // below.
    inputs.openSheet = [this](const V3SectionItem& item) {
        m_page->setSheet(item.id == QLatin1String("scripts") ? sheets().at(1) : sheets().at(0));
    };
    inputs.content = content;
    inputs.sheetContent = [this](const PageSheet& sheet) { return makeSheet(sheet); };
    // The inputs are moved into the page, so nothing may be read from them after this.
    m_page = new V3Page(std::move(inputs), m_deps.defaults);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);

    // The three signals have the same signature, which lets one loop connect them all. Whichever
    // arrives, the whole page is read anew, so refresh() needs no knowledge of what changed.
    for (auto signal : {&LauncherController::preferencesChanged, &LauncherController::shortcutStatesChanged,
                        &LauncherController::indexChanged})
        connect(&launcher, signal, this, &LauncherPage::refresh);
    // The title, recorders, tiles and found text are created empty or unchecked, and this first
    // call fills them in. It has to come after both section builders, since refresh() uses their
    // widgets without a null check.
    refresh();
}

// Creates m_title, m_subtitle, m_recorder, m_suggestions and m_conflict without their final state:
// refresh() sets the texts and the shortcut and decides which of the last two is visible.
QWidget* LauncherPage::buildLauncherSection() {
    auto* card = new V3Card(16);
    auto* badge = new SymbolTile(QStringLiteral("magnifyingglass"), 24, tint(), QSizeF(58, 58));
    badge->setBackground(SymbolTile::Shape::circle, tint().withOpacity(0.14));
    auto* texts = column(3);
    m_title = new KitText(QString(), KitFont::make(20, QFont::Bold, KitFont::Design::rounded), KitSystemColors::label());
    m_subtitle = secondary(QString());
    texts->layout()->addWidget(m_title);
    texts->layout()->addWidget(m_subtitle);
    m_recorder = new ShortcutRecorderButton(QStringLiteral("Open the Launcher"));
    // An empty optional is a valid request and clears the shortcut. A shortcut that is present but
    // invalid is not stored; refresh() puts the stored one back into the recorder.
    connect(m_recorder, &ShortcutRecorderButton::changeRequested, this, [this](const std::optional<KeyboardShortcut>& shortcut) {
        if (shortcut && !shortcut->isValid())
            return refresh();
        // The lambda captures the signal's argument by reference, so it depends on being run
        // before updatePreferences() returns.
        m_deps.launcher.updatePreferences([&](LauncherPreferences& p) { p.shortcut = shortcut; });
        // A refused combination changes nothing the signals would report, so the recorder is set back here.
        refresh();
    });
    // Both the start and the end of recording are passed on, as true and false. The callback is
    // optional, and calling an empty std::function would throw.
    connect(m_recorder, &ShortcutRecorderButton::recordingChanged, this, [this](bool recording) {
        if (m_deps.setShortcutRecording)
            m_deps.setShortcutRecording(recording);
    });
    card->addContent(kitRow({badge, texts, m_recorder}, 1, 16));

    m_suggestions = new QWidget;
    // A flow, so that under a desktop's larger text a suggestion that no longer fits beside the others
    // goes to the next row instead of being squeezed below its words.
    auto* suggestions = new DSFlow(8, std::nullopt, m_suggestions);
    suggestions->setContentsMargins(0, 0, 0, 0);
    // The temporary list lives until the loop ends, so the click handler below must hold its own
    // copy of the suggestion and not a reference to it.
    for (const KeyboardShortcut& suggestion : suggestedShortcuts()) {
        auto* button = new KitBorderedButton(QStringLiteral("Use ") + suggestion.displayText(), KitBorderedButton::Size::small);
        connect(button, &QAbstractButton::clicked, this, [this, suggestion] {
            m_deps.launcher.updatePreferences([&](LauncherPreferences& p) { p.shortcut = suggestion; });
        });
        suggestions->addWidget(button);
    }
    card->addContent(m_suggestions);

    auto* warning = new SymbolTile(QStringLiteral("exclamationmark.triangle"), 11, KitSystemColors::secondaryLabel(), QSizeF(14, 14));
    // Built once and then shown or hidden by refresh(), which makes it visible while the
    // controller reports a conflict for the launcher's own shortcut; the emoji shortcut's state
    // does not affect it.
    m_conflict = kitRow({warning, secondary(QStringLiteral("Another app already uses this shortcut. Pick different keys, or "
                                                        "free them in that app."),
                                         11)},
                     1, 6);
    card->addContent(m_conflict);
    return card;
}

// Appends one tile per sourceTiles entry to m_tiles in table order. refresh() pairs the two by
// index, so a tile added outside this loop, or in another order, would show the wrong preference.
QWidget* LauncherPage::buildFinds() {
    auto* holder = column(12);
    auto* tiles = new QWidget;
    auto* grid = new EqualGrid(230, 12, 6, tiles);
    for (const SourceTile& source : sourceTiles) {
        auto* tile = new V3SwitchTile(QString::fromUtf8(source.symbol), QString::fromUtf8(source.title),
                                      source.hint ? std::optional(QString::fromUtf8(source.hint)) : std::nullopt, tint(), false);
        // Copied for the handler, which outlives the loop. Toggling the Files tile, for example,
        // ends up as p.files = on.
        const auto field = source.preference;
        connect(tile, &V3SwitchTile::toggled, this, [this, field](bool on) {
            m_deps.launcher.updatePreferences([&](LauncherPreferences& p) { p.*field = on; });
        });
        grid->addWidget(tile);
        m_tiles.append(tile);
    }
    holder->layout()->addWidget(tiles);

    m_emojiCard = new V3Card(16);
    m_emojiRecorder = new ShortcutRecorderButton(QStringLiteral("Open Emoji"));
    connect(m_emojiRecorder, &ShortcutRecorderButton::changeRequested, this,
            [this](const std::optional<KeyboardShortcut>& shortcut) {
                // An empty optional clears the emoji shortcut and a valid one is stored; an
                // invalid one skips the update. In all three cases refresh() then makes the
                // recorder show what is stored.
                if (!shortcut || shortcut->isValid())
                    m_deps.launcher.updatePreferences([&](LauncherPreferences& p) { p.emojiShortcut = shortcut; });
                refresh();
            });
    connect(m_emojiRecorder, &ShortcutRecorderButton::recordingChanged, this, [this](bool recording) {
        if (m_deps.setShortcutRecording)
            m_deps.setShortcutRecording(recording);
    });
    m_emojiCard->addContent(new V3OptionRow(QStringLiteral("Emoji shortcut"),
                                            QStringLiteral("Opens the box straight in Emoji. Also Ctrl+5 in the box."),
                                            m_emojiRecorder));
    // Both the callback and the widget it returns may be missing. The divider is added only once
    // there is a widget, so the card never ends in a line with nothing below it.
    if (m_deps.emojiTypingOption) {
        if (QWidget* typing = m_deps.emojiTypingOption()) {
            m_emojiCard->addContent(new KitDivider);
            m_emojiCard->addContent(typing);
        }
    }
    holder->layout()->addWidget(m_emojiCard);

    auto* again = new KitBorderedButton(QStringLiteral("Find New Apps Again"), KitBorderedButton::Size::small);
    // Nothing is updated here directly: the new count reaches m_found through indexChanged and
    // refresh().
    connect(again, &QAbstractButton::clicked, this, [this] { m_deps.launcher.refreshIndex(); });
    m_found = secondary(QString(), 11);
    holder->layout()->addWidget(kitRow({again, m_found}, 1, 12));
    return holder;
}

// Any id other than "scripts" gets the quicklinks, the same fallback as in the constructor's
// openSheet; a third sheet needs a branch in both.
QWidget* LauncherPage::makeSheet(const PageSheet& sheet) {
    return sheet.id == QLatin1String("scripts") ? buildScripts() : buildQuicklinks();
}

// May run again each time the sheet is asked for, and then points m_quicklinkRows at a new, empty
// column that later refreshes fill.
QWidget* LauncherPage::buildQuicklinks() {
    auto* content = column(12);
    auto* group = new V3OptionGroup(QStringLiteral("Keyword, then what to search"),
                                    QStringLiteral("Put {query} in the address where your words go."));
    m_quicklinkRows = column(0);
    group->addContent(m_quicklinkRows);
    content->layout()->addWidget(group);
    auto* add = new KitBorderedButton(QStringLiteral("Add Quicklink"));
    connect(add, &QAbstractButton::clicked, this, [this] {
        // The fresh id is what tells links apart, so adding twice gives two separate rows even
        // though both start with the keyword "new". The changed id list also makes
        // rebuildQuicklinkRows() draw the new row.
        m_deps.launcher.updatePreferences([](LauncherPreferences& p) {
            p.quicklinks.append(LauncherQuicklink{QUuid::createUuid(), QStringLiteral("New"), QStringLiteral("new"),
                                                  QStringLiteral("https://www.google.com/search?q={query}")});
        });
    });
    content->layout()->addWidget(add);
    // Forgets the ids shown by an earlier sheet. Without this they would equal the current ones,
    // rebuildQuicklinkRows() would return early and the new column would stay empty.
    m_shownQuicklinks.clear();
    rebuildQuicklinkRows();
    return content;
}

// Called by each refresh() and by buildQuicklinks(). It compares ids only: with links A and B
// shown, typing in A's name leaves A, B and keeps the rows, while removing A leaves B and rebuilds
// them.
void LauncherPage::rebuildQuicklinkRows() {
    if (!m_quicklinkRows)
        return;
    const QList<LauncherQuicklink>& links = m_deps.launcher.preferences().quicklinks;
    // An empty list is never treated as unchanged, because a newly built sheet also starts with no
    // shown ids and still needs its "None yet" row.
    QList<QUuid> ids;
    for (const LauncherQuicklink& link : links)
        ids.append(link.id);
    // Rows are kept while only their texts change, so the field being typed in keeps the focus.
    if (ids == m_shownQuicklinks && !ids.isEmpty())
        return;
    m_shownQuicklinks = ids;
    QLayout* layout = m_quicklinkRows->layout();
    // Emptied the kit's way: a click on a row's trash button may be what asked for this.
    emptyLayout(layout);
    if (links.isEmpty()) {
        layout->addWidget(new V3OptionRow(QStringLiteral("None yet"), QStringLiteral("For example “g” for Google or “yt” for YouTube"),
                                          nullptr));
        return;
    }
    // Dividers go between rows, not before the first: three links give two dividers.
    bool first = true;
    for (const LauncherQuicklink& link : links) {
        if (!first)
            layout->addWidget(new KitDivider);
        first = false;
        auto* line = new QWidget;
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 6, 0, 6);
        lineLayout->setSpacing(8);
        // A copy, because the handlers run long after this loop, when the list that link refers to
        // may have changed. Looking the link up by id also stays right when its position has
        // moved.
        const QUuid id = link.id;
        // A width above 0 fixes the field's size and gives it no stretch; 0 lets it take the rest
        // of the line, as the address does. The number in which is the field code that
        // editQuicklink() understands.
        const auto field = [this, id, lineLayout](const QString& placeholder, const QString& text, int which, int width) {
            auto* edit = new QLineEdit(text);
            edit->setPlaceholderText(placeholder);
            edit->setAccessibleName(placeholder);
            if (width > 0)
                edit->setFixedWidth(width);
            // textEdited is emitted for typing but not for setText(), so text set by the program
            // would not be written back to the preferences.
            connect(edit, &QLineEdit::textEdited, this, [this, id, which](const QString& typed) { editQuicklink(id, which, typed); });
            lineLayout->addWidget(edit, width > 0 ? 0 : 1);
        };
        field(QStringLiteral("Name"), link.name, 0, 120);
        field(QStringLiteral("Keyword"), link.keyword, 1, 70);
        field(QStringLiteral("Address with {query}"), link.urlTemplate, 2, 0);
        auto* remove = new V3IconButton(QStringLiteral("trash"), QStringLiteral("Remove ") + link.name, KitSystemColors::secondaryLabel());
        // Removes by id and leaves the list alone if the link is already gone. The row itself goes
        // when the next refresh() finds a different id list.
        connect(remove, &QAbstractButton::clicked, this, [this, id] {
            m_deps.launcher.updatePreferences([id](LauncherPreferences& p) {
                p.quicklinks.removeIf([id](const LauncherQuicklink& link) { return link.id == id; });
            });
        });
        lineLayout->addWidget(remove);
        layout->addWidget(line);
    }
}

// Field 0 is the name, 1 the keyword, and any other number the address. An id that is no longer in
// the list changes no link, which covers an edit that arrives after its link was removed.
void LauncherPage::editQuicklink(const QUuid& id, int field, const QString& text) {
    // Limits what is stored to the first quicklinkFieldLimit characters; shorter text is kept
    // whole.
    const QString kept = text.left(quicklinkFieldLimit);
    m_deps.launcher.updatePreferences([&](LauncherPreferences& p) {
        for (LauncherQuicklink& link : p.quicklinks) {
            if (link.id != id)
                continue;
            (field == 0 ? link.name : field == 1 ? link.keyword : link.urlTemplate) = kept;
            // Ids are unique, so the search ends at the first match.
            return;
        }
    });
}

QWidget* LauncherPage::buildScripts() {
    auto* content = column(12);
    auto* open = new KitBorderedButton(QStringLiteral("Open Scripts Folder"));
    connect(open, &QAbstractButton::clicked, this, &LauncherPage::openScriptsFolder);
    content->layout()->addWidget(new V2Empty(QStringLiteral("terminal"),
                                             QStringLiteral("Shell scripts in the Scripts folder show up in the launcher by "
                                                            "name. Script commands written for other launchers work too."),
                                             open));
    auto* card = new V3Card(16);
    // Starts from the stored preference, because the sheet is built after the constructor's
    // refresh(); from then on refresh() keeps the switch current.
    m_scriptsSwitch = V3OptionRow::withSwitch(QStringLiteral("Show scripts"), std::nullopt, m_deps.launcher.preferences().scripts);
    connect(m_scriptsSwitch, &V3OptionRow::toggled, this,
            [this](bool on) { m_deps.launcher.updatePreferences([on](LauncherPreferences& p) { p.scripts = on; }); });
    card->addContent(m_scriptsSwitch);
    content->layout()->addWidget(card);
    return content;
}

void LauncherPage::openScriptsFolder() {
    // mkpath() also makes missing parent folders and succeeds when the folder exists, so this can
    // run on each click.
    const QString folder = launcherScriptsFolder();
    // A folder that cannot be made is still asked for: the file manager says what is wrong.
    static_cast<void>(QDir().mkpath(folder));
    if (m_deps.openFolder)
        m_deps.openFolder(QUrl::fromLocalFile(folder));
}

// With no apps known, a search for them starts each time the page is shown, and the count then
// arrives through indexChanged. Once at least one app is found, showing the page does not search
// again; the "Find New Apps Again" button does.
void LauncherPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_deps.launcher.appCount() == 0)
        m_deps.launcher.refreshIndex();
}

// Copies the controller's state into the widgets in one pass. It can be called at any time after
// the constructor has built the sections, also when nothing changed, as the recorders do to undo a
// rejected choice.
void LauncherPage::refresh() {
    const LauncherController& launcher = m_deps.launcher;
    const LauncherPreferences& preferences = launcher.preferences();
    m_title->setText(shortcutTitle(preferences.shortcut));
    m_subtitle->setText(shortcutSubtitle(preferences.shortcut.has_value(), launcher.appCount()));
    m_recorder->setShortcut(preferences.shortcut);
    m_recorder->setRegistrationState(launcher.shortcutState());
    // The suggestions are there for choosing a first shortcut, so they go away once one is set and
    // return when it is cleared.
    m_suggestions->setVisible(!preferences.shortcut);
    m_conflict->setVisible(launcher.shortcutState() == GlobalHotKeyRegistrationState::conflict);
    // Tile i belongs to sourceTiles[i]: tile 2, for example, shows the calculator preference.
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setChecked(preferences.*(sourceTiles[i].preference));
    // Hides the whole card while the emoji source is off. The recorder below is still updated, so
    // it is current when the card returns.
    m_emojiCard->setVisible(preferences.emoji);
    m_emojiRecorder->setShortcut(preferences.emojiShortcut);
    m_emojiRecorder->setRegistrationState(launcher.emojiShortcutState());
    m_found->setText(QStringLiteral("%1 apps found. Everything is looked up on this computer; nothing is sent anywhere.")
                         .arg(launcher.appCount()));
    // Does nothing until the Quicklinks sheet has been built, and leaves the rows alone while the
    // ids are the same, so typing in a field is not interrupted by the refresh it causes.
    rebuildQuicklinkRows();
    if (m_scriptsSwitch)
        m_scriptsSwitch->setChecked(preferences.scripts);
}

} // namespace talvorn
