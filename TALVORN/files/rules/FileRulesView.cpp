/*
 * Shows the File Rules page: a strip of rules, an editor in four steps, a preview of what a rule
 * would do, a confirmation sheet and the last result. The controller holds the state. User input
 * copies the draft, changes one field and hands it back, or calls a controller action;
 * `stateChanged` then runs `sync`, which writes the state into the widgets. `build` makes the
 * fixed widgets once, while the preview, the result and the sheet are made anew when the id or key
 * they were built for changes.
 */
#include "TALVORN/files/rules/FileRulesView.h"

#include "TALVORN/files/duplicates/FileNameText.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/HomeAbbreviatedPath.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/CountedNoun.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

namespace talvorn::files {

namespace {

// Shared by the selected chips, the step badges, the unsaved-rule label and the action tiles.
// White text is drawn on it, and unselected tiles use it as their text colour, so a new value has
// to be readable in both uses.
const QString selectionFill = QStringLiteral("#E23E78");

// The label has no parent yet; the layout it is added to gives it one. Wrapping is on by default,
// so callers that show a name, a path or a count on one line turn it off afterwards.
QLabel* textLabel(const QString& text, int pointSize, bool bold = false, bool secondary = false) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    // A palette role instead of a fixed colour, so that the dimmed text follows the light or dark
    // palette.
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Empties a layout but keeps the layout itself, so a holder stays at its place in the page and can
// be filled again. `takeAt` hands over each item, which is why the items are deleted here.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // A rebuild can run inside the click of the very button being removed: a rule chip
            // calls the controller, whose `stateChanged` leads back here. Deleting at once would
            // destroy the sender during its own signal, so deletion waits for the event loop, and
            // hiding keeps the old widget from showing until then.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // A nested layout doesn't own the widgets in it, so they have to be removed before the
            // layout goes. The layout is itself the item, and the delete below frees it.
            clearLayout(inner);
        }
        delete item;
    }
}

// The radius of 13 is half the 26 pixel minimum height of the kind chips, which rounds their ends
// fully.
QString chipStyle(bool selected) {
    return selected ? QStringLiteral("QPushButton{background:%1;color:white;border-radius:13px;padding:4px 10px;font-weight:600}")
                          .arg(selectionFill)
                    : QStringLiteral("QPushButton{border-radius:13px;padding:4px 10px;font-weight:600}");
}

// Divisions drop the remainder, so 119 seconds count as 1 minute. A date in the future gives a
// negative number and reads "now". "yesterday" means 24 to 48 hours ago, whatever the calendar
// says: 90,000 seconds is "yesterday", and 172,800 is "2 days ago".
QString relativeDate(const QDateTime& date) {
    const qint64 seconds = date.secsTo(QDateTime::currentDateTime());
    if (seconds < 60)
        return QStringLiteral("now");
    if (seconds < 3600)
        return countedNoun(seconds / 60, QStringLiteral("minute")) + QStringLiteral(" ago");
    if (seconds < 86'400)
        return countedNoun(seconds / 3600, QStringLiteral("hour")) + QStringLiteral(" ago");
    if (seconds < 2 * 86'400)
        return QStringLiteral("yesterday");
    return QStringLiteral("%1 days ago").arg(seconds / 86'400);
}

} // namespace

// The controls of the four steps, kept so that typing never rebuilds the field being typed in.
struct FileRulesView::Editor {
    // These plain pointers own nothing; the widgets belong to their Qt parents. They are null
    // until `build` sets them, so `syncEditor` can't run before it.
    QWidget* steps[4] = {};
    QLabel* sourcePath = nullptr;
    QPushButton* sourceButton = nullptr;
    QLabel* outputPath = nullptr;
    QPushButton* outputButton = nullptr;
    QWidget* outputBox = nullptr;
    QLineEdit* name = nullptr;
    // Keyed by value so that `syncEditor` can restyle each chip by comparing its key with the
    // draft's kind; `actions` below serves the tiles in the same way.
    std::map<FileRuleKind, QPushButton*> kinds;
    QLineEdit* contains = nullptr;
    QLineEdit* extensions = nullptr;
    QLineEdit* requiredTag = nullptr;
    QLineEdit* olderThan = nullptr;
    QLineEdit* from = nullptr;
    QLineEdit* upTo = nullptr;
    std::map<FileRuleAction, QPushButton*> actions;
    QWidget* tagBox = nullptr;
    QLineEdit* addedTag = nullptr;
    QWidget* namingBox = nullptr;
    QLineEdit* prefix = nullptr;
    QLineEdit* suffix = nullptr;
    QWidget* imageBox = nullptr;
    QLineEdit* quality = nullptr;
    QLineEdit* edge = nullptr;
    QLabel* sameDiskNote = nullptr;
    QPushButton* save = nullptr;
    QPushButton* discard = nullptr;
    QPushButton* simulate = nullptr;
    // Holds either the reason the draft can't be saved or, for a valid draft, the promise that
    // nothing changes before confirmation.
    QLabel* note = nullptr;
};

QString FileRulesView::displayPath(const QString& path) {
    return homeAbbreviatedPath(path);
}

FileRulesView::FileRulesView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies))
    , m_controller(m_deps.controller)
    , m_editor(std::make_unique<Editor>()) {
    setObjectName(QStringLiteral("FileRulesView"));
    // The order matters: `sync` writes through pointers that `build` sets. The call to `sync`
    // after connecting is needed because the signal reports later changes only, and the page must
    // show the controller's present state from the start.
    build();
    connect(&m_controller, &FileRuleController::stateChanged, this, [this] { sync(); });
    sync();
}

FileRulesView::~FileRulesView() {
    if (m_sheet)
        m_sheet->deleteLater();
}

// Makes the row for the watched or the output folder and hands its label and button back through
// the two pointers, so `syncEditor` can update them. `watched` is also kept in the click handler,
// where it decides which of the draft's folders the choice goes to.
QWidget* FileRulesView::folderRow(bool watched, QLabel** path, QPushButton** button) {
    auto* row = new QWidget;
    row->setObjectName(watched ? QStringLiteral("watchedFolderRow") : QStringLiteral("outputFolderRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(12);
    layout->addWidget(textLabel(QStringLiteral("\U0001F4C1"), 13));
    *path = textLabel(QStringLiteral("No folder chosen"), 13);
    (*path)->setWordWrap(false);
    (*path)->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(*path, 1);
    *button = new QPushButton(QStringLiteral("Choose Folder\u2026"));
    connect(*button, &QPushButton::clicked, this, [this, watched] { chooseFolder(watched); });
    layout->addWidget(*button);
    row->setMinimumHeight(44);
    return row;
}

// Makes everything that lives as long as the page. Parts that come and go with the state get only
// an empty layout here, which holds their place between the fixed parts and is filled during
// `sync`. The order of the `addWidget` and `addLayout` calls is the order on screen.
void FileRulesView::build() {
    m_column = new QVBoxLayout(this);
    m_column->setSpacing(16);
    m_column->setContentsMargins(0, 0, 0, 0);

    m_off = new V2Empty(QStringLiteral("folder.badge.gearshape"),
                        QStringLiteral("Rules are off. Turn them on to tidy folders by themselves."));
    m_column->addWidget(m_off);
    m_loadAgain = new QPushButton(QStringLiteral("Load Again"));
    connect(m_loadAgain, &QPushButton::clicked, this, [this] { m_controller.load(); });
    m_notLoaded = new V2Empty(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Your rules couldn't be loaded."),
                              m_loadAgain);
    m_column->addWidget(m_notLoaded);

    // Holds what needs a loaded book. Hiding this one widget hides the rule strip, the editor
    // cards and the preview together.
    m_loaded = new QWidget;
    auto* loaded = flushColumn(m_loaded, 16);
    m_column->addWidget(m_loaded);

    // The rule strip.
    auto* strip = new QHBoxLayout;
    strip->setSpacing(8);
    // Many rules make a row wider than the page. The scroll area takes up that width, so the chips
    // don't force the window wider, and with both bars off its height of 36 stays free for the
    // chips.
    auto* chipArea = new QScrollArea;
    chipArea->setFrameShape(QFrame::NoFrame);
    chipArea->setWidgetResizable(true);
    chipArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipArea->setFixedHeight(36);
    auto* chipBox = new QWidget;
    m_chips = flushRow(chipBox, 6);
    chipArea->setWidget(chipBox);
    strip->addWidget(chipArea, 1);
    m_newRule = new QPushButton(QStringLiteral("+ New Rule"));
    connect(m_newRule, &QPushButton::clicked, this, [this] { m_controller.startNewRule(); });
    strip->addWidget(m_newRule);
    m_more = new QToolButton;
    m_more->setText(QStringLiteral("\u2026"));
    m_more->setAccessibleName(QStringLiteral("More"));
    m_more->setPopupMode(QToolButton::InstantPopup);
    // The menu stays for the life of the button; its entries are replaced by `rebuildRuleStrip`,
    // because their count and enabled state depend on the book.
    m_more->setMenu(new QMenu(m_more));
    strip->addWidget(m_more);
    loaded->addLayout(strip);

    m_watchHolder = new QVBoxLayout;
    loaded->addLayout(m_watchHolder);

    Editor& e = *m_editor;
    // Adds a numbered card to the loaded column, so the calls have to come in step order. The
    // badge is 20 pixels square with a radius of 10, which makes it a circle.
    const auto stepCard = [&](int number, const QString& title) {
        auto* card = new V3Card(16);
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        auto* badge = textLabel(QString::number(number), 11, true);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(20, 20);
        badge->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:10px").arg(selectionFill));
        header->addWidget(badge);
        header->addWidget(textLabel(title, 13, true));
        header->addStretch(1);
        card->contentLayout()->addLayout(header);
        loaded->addWidget(card);
        return card;
    };
    // Makes a labelled text field tied to one part of the draft. `apply` is copied into the
    // connection, because the handler lives on long after `build` has returned.
    const auto field = [&](QBoxLayout* into, const QString& label, const QString& prompt, auto apply) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(textLabel(label, 11, true, true));
        auto* edit = new QLineEdit;
        edit->setPlaceholderText(prompt);
        edit->setAccessibleName(label);
        edit->setMinimumHeight(30);
        // `textEdited` is emitted for the user's typing but not for `setText`. With `textChanged`,
        // a value written by `syncEditor` would come back as an edit of the draft.
        connect(edit, &QLineEdit::textEdited, this, [this, apply](const QString& text) {
            // Works on a copy of the whole draft and changes one field in it, so the controller
            // gets a complete rule and learns of the change through `updateDraft` alone.
            FileRule rule = m_controller.draft();
            apply(rule, text);
            m_controller.updateDraft(rule);
        });
        box->addWidget(edit);
        into->addLayout(box);
        return edit;
    };
    // Like `field`, but for a whole number, with the target given as a pointer to a member so that
    // one handler serves all the number fields. No range is checked here: the number reaches the
    // draft as typed.
    const auto number = [&](QBoxLayout* into, const QString& label, const QString& unit, qint64 FileRule::*member) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(textLabel(label, 11, true, true));
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* edit = new QLineEdit;
        edit->setAccessibleName(label);
        edit->setFixedSize(90, 30);
        connect(edit, &QLineEdit::textEdited, this, [this, member](const QString& text) {
            bool ok = false;
            // Read by the user's locale, so English "1,200" gives 1200. While the field is empty
            // the draft keeps its earlier number: with 85 stored, clearing the field leaves 85,
            // and typing 9 then stores 9.
            const qint64 value = QLocale().toLongLong(text, &ok);
            if (!ok)
                return; // text that isn't a whole number changes nothing
            FileRule rule = m_controller.draft();
            rule.*member = value;
            m_controller.updateDraft(rule);
        });
        row->addWidget(edit);
        row->addWidget(textLabel(unit, 11, false, true));
        row->addStretch(1);
        box->addLayout(row);
        into->addLayout(box);
        return edit;
    };

    // Step 1.
    e.steps[0] = stepCard(1, QStringLiteral("Watch this folder"));
    // `steps` keeps the cards as plain widgets, but `stepCard` made each of them as a `V3Card`,
    // which is what makes this cast and the ones for the other steps valid.
    static_cast<V3Card*>(e.steps[0])->addContent(folderRow(true, &e.sourcePath, &e.sourceButton));

    // Step 2.
    e.steps[1] = stepCard(2, QStringLiteral("Pick the files"));
    auto* pick = new QVBoxLayout;
    pick->setSpacing(12);
    e.name = field(pick, QStringLiteral("Rule name"), QStringLiteral("Tidy screenshots"),
                   [](FileRule& rule, const QString& text) { rule.name = text; });
    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(6);
    for (const FileRuleKind kind : allFileRuleKinds) {
        auto* chip = new QPushButton(fileRuleKindText(kind));
        chip->setFlat(true);
        chip->setMinimumHeight(26);
        // The click only changes the draft. The chip's selected look comes from `syncEditor` when
        // the controller reports the change, so the chips can't show a kind other than the
        // draft's.
        connect(chip, &QPushButton::clicked, this, [this, kind] {
            FileRule rule = m_controller.draft();
            rule.kind = kind;
            m_controller.updateDraft(rule);
        });
        kinds->addWidget(chip);
        e.kinds[kind] = chip;
    }
    kinds->addStretch(1);
    pick->addLayout(kinds);
    auto* texts = new QHBoxLayout;
    texts->setSpacing(12);
    e.contains = field(texts, QStringLiteral("Name contains"), QStringLiteral("Any name"),
                       [](FileRule& rule, const QString& text) { rule.nameContains = text; });
    e.extensions = field(texts, QStringLiteral("Extensions"), QStringLiteral("pdf, txt"),
                         [](FileRule& rule, const QString& text) { rule.extensions = text; });
    e.requiredTag = field(texts, QStringLiteral("Tag"), QStringLiteral("Any tag"),
                          [](FileRule& rule, const QString& text) { rule.requiredTag = text; });
    pick->addLayout(texts);
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(16);
    e.olderThan = number(numbers, QStringLiteral("Older than"), QStringLiteral("days (0 = any)"), &FileRule::olderThanDays);
    e.from = number(numbers, QStringLiteral("From"), QStringLiteral("KB"), &FileRule::minimumKiB);
    e.upTo = number(numbers, QStringLiteral("Up to"), QStringLiteral("KB"), &FileRule::maximumKiB);
    pick->addLayout(numbers);
    pick->addWidget(textLabel(
        QStringLiteral("Only files right inside the folder. No subfolders, hidden files, links or cloud items."), 11, false, true));
    static_cast<V3Card*>(e.steps[1])->contentLayout()->addLayout(pick);

    // Step 3.
    e.steps[2] = stepCard(3, QStringLiteral("Then"));
    auto* then = new QVBoxLayout;
    then->setSpacing(12);
    auto* tileBox = new QWidget;
    auto* tiles = new EqualGrid(110, 12, 6, tileBox);
    for (const FileRuleAction action : allFileRuleActions) {
        auto* tile = new QPushButton(fileRuleActionText(action));
        tile->setMinimumSize(110, 62);
        connect(tile, &QPushButton::clicked, this, [this, action] {
            FileRule rule = m_controller.draft();
            rule.action = action;
            m_controller.updateDraft(rule);
        });
        tiles->addWidget(tile);
        e.actions[action] = tile;
    }
    then->addWidget(tileBox);
    // The boxes from here to the image box are made for all actions at once, and `syncEditor`
    // shows those the chosen action needs. Optimize, for example, shows the naming and image
    // boxes, while tagging shows the tag box and hides the naming one.
    e.outputBox = new QWidget;
    auto* output = flushColumn(e.outputBox, 4);
    output->addWidget(textLabel(QStringLiteral("Into this folder"), 11, true, true));
    output->addWidget(folderRow(false, &e.outputPath, &e.outputButton));
    then->addWidget(e.outputBox);
    e.tagBox = new QWidget;
    auto* tagLayout = flushColumn(e.tagBox);
    e.addedTag = field(tagLayout, QStringLiteral("Tag to add"), QStringLiteral("Tag"),
                       [](FileRule& rule, const QString& text) { rule.addedTag = text; });
    then->addWidget(e.tagBox);
    e.namingBox = new QWidget;
    auto* naming = flushRow(e.namingBox, 8);
    e.prefix = field(naming, QStringLiteral("Before the name"), QStringLiteral("Prefix"),
                     [](FileRule& rule, const QString& text) { rule.prefix = text; });
    auto* original = textLabel(QStringLiteral("original name"), 11, false, true);
    naming->addWidget(original, 0, Qt::AlignBottom);
    e.suffix = field(naming, QStringLiteral("After the name"), QStringLiteral("Suffix"),
                     [](FileRule& rule, const QString& text) { rule.suffix = text; });
    then->addWidget(e.namingBox);
    e.imageBox = new QWidget;
    auto* image = flushColumn(e.imageBox);
    auto* imageRow = new QHBoxLayout;
    imageRow->setSpacing(16);
    e.quality = number(imageRow, QStringLiteral("JPEG quality"), QStringLiteral("10\u2013100"), &FileRule::imageQuality);
    e.edge = number(imageRow, QStringLiteral("Longest edge"), QStringLiteral("pixels (0 = keep)"), &FileRule::imageMaxEdge);
    image->addLayout(imageRow);
    image->addWidget(textLabel(QStringLiteral("Makes a separate JPEG without metadata; the original stays."), 11, false, true));
    then->addWidget(e.imageBox);
    e.sameDiskNote = textLabel(
        QStringLiteral("Works on the same disk only, with no automatic undo. The result lists every original and new path."),
        11, false, true);
    then->addWidget(e.sameDiskNote);
    static_cast<V3Card*>(e.steps[2])->contentLayout()->addLayout(then);

    // Step 4.
    e.steps[3] = stepCard(4, QStringLiteral("Try it"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    e.save = new QPushButton(QStringLiteral("Save Rule"));
    e.save->setDefault(true);
    connect(e.save, &QPushButton::clicked, this, [this] { m_controller.save(); });
    e.discard = new QPushButton(QStringLiteral("Discard Changes"));
    connect(e.discard, &QPushButton::clicked, this, [this] { m_controller.discardChanges(); });
    e.simulate = new QPushButton(QStringLiteral("See What Would Happen"));
    connect(e.simulate, &QPushButton::clicked, this, [this] { m_controller.simulate(); });
    buttons->addWidget(e.save);
    buttons->addWidget(e.discard);
    buttons->addWidget(e.simulate);
    buttons->addStretch(1);
    static_cast<V3Card*>(e.steps[3])->contentLayout()->addLayout(buttons);
    e.note = textLabel({}, 11, false, true);
    static_cast<V3Card*>(e.steps[3])->addContent(e.note);

    m_previewHolder = new QVBoxLayout;
    loaded->addLayout(m_previewHolder);

    // Below the column, whatever its state.
    m_progress = new QWidget;
    m_progress->setObjectName(QStringLiteral("fileRulesProgress"));
    auto* progress = new QHBoxLayout(m_progress);
    progress->setContentsMargins(12, 12, 12, 12);
    progress->setSpacing(12);
    auto* spinner = new QProgressBar;
    // A range from 0 to 0 makes Qt show a moving bar without a percentage, since no count of
    // finished work is available here.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(80);
    progress->addWidget(spinner);
    progress->addWidget(textLabel(QStringLiteral("Working\u2026"), 12));
    progress->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { m_controller.stopWatching(); });
    progress->addWidget(cancel);
    m_column->addWidget(m_progress);

    m_status = textLabel({}, 12, false, true);
    m_status->setObjectName(QStringLiteral("fileRulesStatus"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_column->addWidget(m_status);

    m_tryAgain = new QPushButton(QStringLiteral("Try Again"));
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { m_controller.retrySave(); });
    m_unsaved = new DSStatusStrip(DSStatusStrip::Tone::warning,
                                  QStringLiteral("The latest record isn't saved yet; nothing else runs until it is."),
                                  m_tryAgain);
    m_column->addWidget(m_unsaved);

    // Added to the outer column and not to `m_loaded`, as are the progress row, the status and the
    // unsaved strip above. They can therefore be seen while the editor is hidden because the rules
    // are off or not loaded.
    m_resultHolder = new QVBoxLayout;
    m_column->addLayout(m_resultHolder);
    m_column->addStretch(1);
}

// The one way from the controller's state to the widgets. A call that arrives while another is
// running returns at once and isn't made up for later, so code reached from here shouldn't change
// the controller and count on a second pass.
void FileRulesView::sync() {
    if (m_syncing)
        return;
    m_syncing = true;
    const FileRuleController& c = m_controller;
    // Exactly one of the three areas shows: the "off" note while rules are disabled, whether or
    // not a book is loaded; the load failure when they are enabled without a book; and the editor
    // when both hold.
    m_off->setVisible(!c.isEnabled());
    m_notLoaded->setVisible(c.isEnabled() && !c.isLoaded());
    m_loadAgain->setEnabled(!c.isBusy());
    m_loaded->setVisible(c.isEnabled() && c.isLoaded());
    rebuildRuleStrip();

    // The finished text doubles as the key for the strip. As long as it stays the same, the strip
    // and its Pause button are left alone, however often the state changes; a different rule name
    // or folder makes a new one, and an empty text removes it.
    const QString watch = c.watching()
        ? QStringLiteral("Watching ") + c.watching()->name + QStringLiteral(" \u00B7 ")
            + (c.watching()->source ? displayPath(c.watching()->source->path) : QString())
        : QString();
    if (watch != m_shownWatch) {
        clearLayout(m_watchHolder);
        m_shownWatch = watch;
        if (!watch.isEmpty()) {
            auto* pause = new QPushButton(QStringLiteral("Pause"));
            connect(pause, &QPushButton::clicked, this, [this] { m_controller.stopWatching(); });
            m_watchStrip = new DSStatusStrip(DSStatusStrip::Tone::active, watch, pause);
            m_watchHolder->addWidget(m_watchStrip);
            // Shown only after it was added to the layout, which gave it a parent. A widget shown
            // without one would open as a window of its own.
            m_watchStrip->show();
        }
    }
    syncEditor();
    rebuildPreview();
    m_progress->setVisible(c.isBusy());
    m_status->setVisible(!c.message().isEmpty());
    m_status->setText(c.message());
    m_unsaved->setVisible(c.isUnsaved());
    m_tryAgain->setEnabled(!c.isBusy());
    rebuildResult();
    // Still inside the guard, since closing a sheet emits signals whose handlers look at the
    // controller.
    syncSheet();
    m_syncing = false;
}

// Unlike the preview and the result, the chips have no key and are made anew on every `sync`.
// Nothing may therefore keep a pointer to a chip between two calls.
void FileRulesView::rebuildRuleStrip() {
    const FileRuleController& c = m_controller;
    clearLayout(m_chips);
    const bool choosable = c.canChooseRule();
    bool draftSaved = false;
    for (const FileRule& rule : c.book().rules) {
        // Matched by id and not by content, so a saved rule keeps its chip selected while it is
        // being edited. The chip shows the name from the book, and a name typed into the draft
        // appears there only once the book has it.
        const bool selected = rule.id == c.draft().id;
        draftSaved = draftSaved || selected;
        auto* chip = new QPushButton(rule.name);
        chip->setStyleSheet(chipStyle(selected));
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        chip->setEnabled(choosable);
        // Copied for the handler, because `rule` refers into the book, which can change before the
        // chip is clicked.
        const QUuid id = rule.id;
        connect(chip, &QPushButton::clicked, this, [this, id] { m_controller.selectRule(id); });
        m_chips->addWidget(chip);
        chip->show();
    }
    // No rule in the book has the draft's id, so the draft is a new rule. It gets a label in place
    // of a chip, as there is nothing stored to select.
    if (!draftSaved) {
        auto* fresh = new QLabel(QStringLiteral("Unsaved rule"));
        fresh->setStyleSheet(
            QStringLiteral("background:%1;color:white;border-radius:13px;padding:4px 11px;font-weight:600").arg(selectionFill));
        m_chips->addWidget(fresh);
        fresh->show();
    }
    m_chips->addStretch(1);
    m_newRule->setEnabled(c.canStartRule());

    QMenu* menu = m_more->menu();
    // Also deletes the old entries and their connections, as the menu owns the actions it made.
    menu->clear();
    QAction* remove = menu->addAction(QStringLiteral("Delete This Rule\u2026"));
    remove->setEnabled(c.canSimulate());
    connect(remove, &QAction::triggered, this, [this] {
        askToConfirm(QStringLiteral("Delete this saved rule?"), QStringLiteral("Files and the last result are unchanged."),
                     QStringLiteral("Delete Rule"), true, [this] { m_controller.remove(); });
    });
    QAction* forget = menu->addAction(QStringLiteral("Forget Handled Files (%1)\u2026").arg(c.book().receipts.size()));
    // Offered only with something to forget and no edits under way in the draft.
    forget->setEnabled(c.canEdit() && !c.book().receipts.isEmpty() && !c.hasEdits());
    connect(forget, &QAction::triggered, this, [this] {
        askToConfirm(QStringLiteral("Forget which files were handled?"),
                     QStringLiteral("Files stay unchanged. Files done before may be done again the next time you run or "
                                    "watch."),
                     QStringLiteral("Forget"), true, [this] { m_controller.acknowledgeResult(true); });
    });
}

// Brings the editor's fields, buttons and notes in line with the draft. It runs after every
// keystroke that changes the draft, so fields are written to only where they differ from it.
void FileRulesView::syncEditor() {
    const FileRuleController& c = m_controller;
    const FileRule& draft = c.draft();
    Editor& e = *m_editor;
    // Stops at the third step: the buttons of the fourth have conditions of their own, set at the
    // end of this method.
    for (int i = 0; i < 3; ++i)
        e.steps[i]->setEnabled(c.canEdit());
    const auto setPath = [](QLabel* label, QPushButton* button, const std::optional<ArchiveDestination>& folder) {
        QFont font = label->font();
        font.setBold(folder.has_value());
        label->setFont(font);
        label->setForegroundRole(folder ? QPalette::WindowText : QPalette::PlaceholderText);
        label->setText(folder ? displayPath(folder->path) : QStringLiteral("No folder chosen"));
        button->setText(folder ? QStringLiteral("Change\u2026") : QStringLiteral("Choose Folder\u2026"));
    };
    setPath(e.sourcePath, e.sourceButton, draft.source);
    setPath(e.outputPath, e.outputButton, draft.destination);
    // `setText` moves the cursor to the end and clears the undo history. During typing the draft
    // already equals the field, so the comparison keeps the cursor where the user put it.
    const auto setText = [](QLineEdit* edit, const QString& text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    // Compares numbers and not text, so "007" stays as typed when the draft holds 7. Text that
    // can't be read as a number, such as an empty field, is replaced by the draft's value the next
    // time this runs.
    const auto setNumber = [&](QLineEdit* edit, qint64 value) {
        bool ok = false;
        const qint64 shown = QLocale().toLongLong(edit->text(), &ok);
        if (!ok || shown != value) {
            QLocale locale;
            // Written without group separators, so 1200 appears as "1200" and not as "1,200" in an
            // English locale. The parser accepts both forms.
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            edit->setText(locale.toString(value));
        }
    };
    setText(e.name, draft.name);
    setText(e.contains, draft.nameContains);
    setText(e.extensions, draft.extensions);
    setText(e.requiredTag, draft.requiredTag);
    setText(e.addedTag, draft.addedTag);
    setText(e.prefix, draft.prefix);
    setText(e.suffix, draft.suffix);
    setNumber(e.olderThan, draft.olderThanDays);
    setNumber(e.from, draft.minimumKiB);
    setNumber(e.upTo, draft.maximumKiB);
    setNumber(e.quality, draft.imageQuality);
    setNumber(e.edge, draft.imageMaxEdge);
    for (const auto& [kind, chip] : e.kinds)
        chip->setStyleSheet(chipStyle(kind == draft.kind));
    for (const auto& [action, tile] : e.actions) {
        const bool selected = action == draft.action;
        tile->setStyleSheet(selected
                                ? QStringLiteral("QPushButton{background:%1;color:white;border-radius:12px;font-weight:600}")
                                      .arg(selectionFill)
                                : QStringLiteral("QPushButton{color:%1;border-radius:12px;font-weight:600}").arg(selectionFill));
        // The selection is otherwise shown by colour alone, which a screen reader can't tell.
        tile->setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
    }
    e.outputBox->setVisible(fileRuleActionWritesOutput(draft.action));
    e.tagBox->setVisible(draft.action == FileRuleAction::tag);
    e.namingBox->setVisible(draft.action != FileRuleAction::tag);
    e.imageBox->setVisible(draft.action == FileRuleAction::optimize);
    e.sameDiskNote->setVisible(draft.action == FileRuleAction::move || draft.action == FileRuleAction::rename);

    const auto message = draft.validationMessage();
    // Compares the whole rule, not just its id. A new draft that was never edited is not in the
    // book, so Save is offered for it even though `hasEdits` is false. A saved rule without edits
    // is found here, and Save stays off.
    const bool savedUnchanged = std::find(c.book().rules.cbegin(), c.book().rules.cend(), draft) != c.book().rules.cend();
    e.save->setEnabled(c.canEdit() && !message && (c.hasEdits() || !savedUnchanged));
    e.discard->setVisible(c.hasEdits());
    e.discard->setEnabled(c.canEdit());
    e.simulate->setEnabled(c.canSimulate());
    e.note->setText(message ? QStringLiteral("\u24D8 ") + *message
                            : QStringLiteral("Nothing changes until you look at the preview and confirm. Existing files are "
                                             "never overwritten."));
}

// Makes the preview card again only for another simulation or when reviewing becomes possible or
// impossible. Otherwise the card stays, and with it the scroll position of its list. A simulation
// must therefore get a new id when its content changes, or the old rows stay on screen.
void FileRulesView::rebuildPreview() {
    const FileRuleController& c = m_controller;
    const std::optional<QUuid> id = c.simulation() ? std::optional(c.simulation()->id) : std::nullopt;
    const bool canReview = c.canReview();
    // `canReview` is kept as a property on the card itself, so the state the buttons were built
    // with goes away together with the card.
    if (id == m_shownSimulation && m_preview && m_preview->property("canReview").toBool() == canReview)
        return;
    // Also reached when the simulation is gone: the old card is removed, and the return below
    // leaves the holder empty.
    clearLayout(m_previewHolder);
    m_preview = nullptr;
    m_shownSimulation = id;
    if (!c.simulation())
        return;
    const FileRuleSimulation& simulation = *c.simulation();
    auto* card = new V3Card(16);
    card->setObjectName(QStringLiteral("fileRulesPreview"));
    card->setProperty("canReview", canReview);
    auto* header = new QHBoxLayout;
    header->addWidget(textLabel(QStringLiteral("What would happen"), 13, true));
    header->addStretch(1);
    const qsizetype readyCount = simulation.matches().size();
    const qsizetype conflicts = simulation.conflictCount();
    auto* counts = textLabel(QStringLiteral("%1 ready \u00B7 %2 conflicts \u00B7 %3 skipped")
                                 .arg(readyCount)
                                 .arg(conflicts)
                                 .arg(simulation.skipped),
                             11, false, true);
    counts->setWordWrap(false);
    header->addWidget(counts);
    card->contentLayout()->addLayout(header);
    if (simulation.items.isEmpty()) {
        card->addContent(textLabel(QStringLiteral("No file in the folder matches right now."), 12, false, true));
    } else {
        auto* area = new QScrollArea;
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        // A long list scrolls inside the card, so the buttons below it stay within reach. The
        // stretch after the rows keeps a short list at the top.
        area->setMaximumHeight(220);
        auto* rows = new QWidget;
        auto* list = new QVBoxLayout(rows);
        list->setSpacing(2);
        for (const FileRuleCandidate& candidate : simulation.items) {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(8, 5, 8, 5);
            row->setSpacing(8);
            QString symbol;
            QString status;
            // The issue is tested first, so a file that was handled before and now has a problem
            // shows the problem and not "Done before".
            if (candidate.issue) {
                symbol = QStringLiteral("\u26A0");
                status = *candidate.issue;
            } else if (!candidate.alreadyHandled) {
                symbol = QStringLiteral("\u279C");
                status = QStringLiteral("Ready");
            } else {
                symbol = QStringLiteral("\u2713");
                status = QStringLiteral("Done before");
            }
            row->addWidget(textLabel(symbol, 12));
            auto* name = textLabel(shownFileName(candidate.name), 12);
            name->setWordWrap(false);
            row->addWidget(name);
            row->addWidget(textLabel(QStringLiteral("\u2192"), 9, true, true));
            auto* output = textLabel(candidate.outputName, 12, true);
            output->setWordWrap(false);
            row->addWidget(output);
            row->addStretch(1);
            auto* statusLabel = textLabel(status, 11, false, true);
            statusLabel->setWordWrap(false);
            // The status stays on one line and can be cut off in a narrow window; the tooltip
            // gives the full text.
            if (candidate.issue)
                statusLabel->setToolTip(*candidate.issue);
            row->addWidget(statusLabel);
            list->addLayout(row);
        }
        list->addStretch(1);
        area->setWidget(rows);
        card->addContent(area);
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* runNow = new QPushButton(QStringLiteral("Run It Now\u2026"));
    runNow->setDefault(true);
    // Running needs at least one ready file, but conflicts don't prevent it. Watching is the
    // opposite: it may start with no file ready, since new ones can arrive, but not while a
    // conflict exists. With 3 ready and 1 conflict, only "Run It Now" is enabled.
    runNow->setEnabled(canReview && readyCount > 0);
    // This touches no file. It asks the controller for a review, which `syncSheet` then shows; the
    // argument tells a single run from watching.
    connect(runNow, &QPushButton::clicked, this, [this] { m_controller.openReview(false); });
    auto* keepWatching = new QPushButton(QStringLiteral("Keep Watching the Folder\u2026"));
    keepWatching->setEnabled(canReview && conflicts == 0);
    connect(keepWatching, &QPushButton::clicked, this, [this] { m_controller.openReview(true); });
    actions->addWidget(runNow);
    actions->addWidget(keepWatching);
    actions->addStretch(1);
    card->contentLayout()->addLayout(actions);
    card->addContent(textLabel(
        QStringLiteral("Watching also handles new files once they've stopped changing, and pauses on any problem."), 11, false,
        true));
    m_preview = card;
    m_previewHolder->addWidget(card);
    card->show();
}

// Shows the report stored in the book, so it survives a change of rule or draft. As with the
// preview, the card is replaced only when what it was built from has changed.
void FileRulesView::rebuildResult() {
    const FileRuleController& c = m_controller;
    const auto& report = c.book().report;
    const std::optional<QUuid> id = report ? std::optional(report->id) : std::nullopt;
    // The id alone isn't enough, because one report can gain finished files. The key joins the
    // completed count, the date in milliseconds and a letter for whether "Mark as Checked" is
    // enabled: 3 done at 1000 ms gives "31000e", and a fourth file makes it "41000e".
    const QString key = report ? QString::number(report->completedCount()) + QString::number(report->date.toMSecsSinceEpoch())
                                     + (c.canEdit() && !c.hasEdits() ? QStringLiteral("e") : QStringLiteral("d"))
                               : QString();
    if (id == m_shownReport && m_result && m_result->property("key").toString() == key)
        return;
    clearLayout(m_resultHolder);
    m_result = nullptr;
    m_shownReport = id;
    if (!report)
        return;
    auto* card = new V3Card(16);
    card->setObjectName(QStringLiteral("fileRulesResult"));
    card->setProperty("key", key);
    auto* header = new QHBoxLayout;
    auto* title = textLabel(QStringLiteral("Last run \u00B7 ") + report->rule, 13, true);
    title->setWordWrap(false);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(textLabel(QStringLiteral("%1 of %2 done \u00B7 %3")
                                    .arg(report->completedCount())
                                    .arg(report->items.size())
                                    .arg(relativeDate(report->date)),
                                11, false, true));
    card->contentLayout()->addLayout(header);
    for (const FileRuleResult& item : report->items) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // The dotted circle stands for every state other than done or failed; the line below the
        // paths names the state in words.
        QString symbol = QStringLiteral("\u25CC");
        if (item.state == FileRuleResultState::done)
            symbol = QStringLiteral("\u2714");
        else if (item.state == FileRuleResultState::failed)
            symbol = QStringLiteral("\u26A0");
        row->addWidget(textLabel(symbol, 12), 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(1);
        auto* paths = textLabel(item.source + QStringLiteral(" \u2192 ") + item.output, 12);
        paths->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(paths);
        QString state = fileRuleResultStateText(item.state);
        if (item.detail)
            state += QStringLiteral(" \u00B7 ") + *item.detail;
        lines->addWidget(textLabel(state, 11, false, true));
        row->addLayout(lines, 1);
        card->contentLayout()->addLayout(row);
    }
    auto* actions = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral("Copy Result"));
    // Copying goes through the function given in the dependencies, so the view itself never
    // touches the clipboard.
    connect(copy, &QPushButton::clicked, this, [this] { m_controller.copyResult(m_deps.copyText); });
    auto* check = new QPushButton(QStringLiteral("Mark as Checked\u2026"));
    check->setEnabled(c.canEdit() && !c.hasEdits());
    connect(check, &QPushButton::clicked, this, [this] {
        askToConfirm(QStringLiteral("Mark the result as checked?"),
                     QStringLiteral("Look at any uncertain files in your file manager first. This clears the result; files "
                                    "already handled stay remembered so they aren't done twice."),
                     QStringLiteral("Mark as Checked"), false, [this] { m_controller.acknowledgeResult(false); });
    });
    actions->addWidget(copy);
    actions->addWidget(check);
    actions->addStretch(1);
    card->contentLayout()->addLayout(actions);
    m_result = card;
    m_resultHolder->addWidget(card);
    card->show();
}

// Makes the sheet follow the controller's review: without a review the sheet is closed, with the
// same id it is left as it is, and with another id a new one replaces it. The sheet's buttons act
// on the controller and not on `m_sheet`, so this is the one place that takes down or replaces a
// sheet.
void FileRulesView::syncSheet() {
    const auto& review = m_controller.review();
    if (!review) {
        if (m_sheet) {
            m_sheetReview.reset();
            // Closing emits `rejected`, but its handler finds no review in the controller and so
            // doesn't call `closeReview` again.
            m_sheet->close();
            m_sheet->deleteLater();
            m_sheet = nullptr;
        }
        return;
    }
    if (m_sheet && m_sheetReview == review->id)
        return;
    if (m_sheet)
        m_sheet->deleteLater();
    // A copy, because the handlers below outlive this call and the controller may replace its
    // review meanwhile. Confirming passes on exactly what the user was shown.
    const FileRuleReview shown = *review;
    m_sheetReview = shown.id;
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("fileRuleReview"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedWidth(560);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    const FileRule& rule = shown.simulation.rule;
    column->addWidget(textLabel(shown.watching ? QStringLiteral("Keep watching this folder?") : QStringLiteral("Do this now?"),
                                19, true));
    column->addWidget(textLabel(rule.name + QStringLiteral(" \u00B7 ") + fileRuleActionText(rule.action), 13, true));
    auto* folders = new QVBoxLayout;
    folders->setSpacing(4);
    auto* source = textLabel(QStringLiteral("\U0001F4C1 ") + (rule.source ? displayPath(rule.source->path) : QString()), 12);
    source->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folders->addWidget(source);
    // The output folder is listed only for an action that writes there, even if the draft still
    // has one from an earlier choice of action.
    if (fileRuleActionWritesOutput(rule.action)) {
        auto* output =
            textLabel(QStringLiteral("\u21B3 ") + (rule.destination ? displayPath(rule.destination->path) : QString()), 12);
        output->setTextInteractionFlags(Qt::TextSelectableByMouse);
        folders->addWidget(output);
    }
    column->addLayout(folders);
    column->addWidget(textLabel(QStringLiteral("%1 ready now \u00B7 %2 skipped")
                                    .arg(countedNoun(shown.simulation.matches().size(), QStringLiteral("file")),
                                         countedNoun(shown.simulation.conflictCount(), QStringLiteral("conflict"))),
                                12, false, true));
    if (shown.watching)
        column->addWidget(textLabel(
            QStringLiteral("While TALVORN runs, matching files (now and later) are handled once they've stayed unchanged for "
                           "two checks 10 seconds apart. Watching pauses after a problem and doesn't restart by itself after "
                           "launch."),
            12));
    column->addWidget(textLabel(QStringLiteral("Finished files stay done if you cancel. Nothing is overwritten, and there's no "
                                               "automatic undo. The result lists every original and new path."),
                                11, false, true));
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* confirm = new QPushButton(shown.watching ? QStringLiteral("Start Watching") : QStringLiteral("Do It"));
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    // Cancel takes the same way as Escape, through `rejected`, so the review is closed in one
    // handler.
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    // Doesn't close the sheet. It goes when the controller drops the review and the next `sync`
    // sees that.
    connect(confirm, &QPushButton::clicked, this, [this, shown] { m_controller.confirmReview(shown); });
    // Escape, the window's close button or Cancel: the review goes, the simulation stays.
    connect(sheet, &QDialog::rejected, this, [this, id = shown.id] {
        // The id is compared so that a sheet being dismissed can't close a newer review that has
        // taken its place.
        if (m_controller.review() && m_controller.review()->id == id)
            m_controller.closeReview();
    });
    m_sheet = sheet;
    // `open` returns at once; the answer arrives through the connections above. That is why
    // everything the sheet needs is captured by value.
    sheet->open();
}

// Both ways of choosing, the function from the dependencies and the panel made here, end in
// `done`. The choice can arrive much later, so the state is checked when it arrives and not when
// the button was clicked.
void FileRulesView::chooseFolder(bool watched) {
    // The view may be gone by the time the picker answers. The guarded pointer is null then, and
    // the path is dropped.
    QPointer<FileRulesView> self(this);
    auto done = [self, watched](const QString& path) {
        // A folder confirmed while editing is not possible is dropped without a message.
        if (!self || path.isEmpty() || !self->m_controller.canEdit())
            return;
        self->m_controller.setFolder(path, watched);
    };
    // Lets a caller supply its own picker. It may report a cancelled choice with an empty path,
    // which `done` ignores.
    if (m_deps.chooseFolder) {
        m_deps.chooseFolder(this, watched, done);
        return;
    }
    auto* panel = new QFileDialog(this, watched ? QStringLiteral("Choose the Folder to Watch")
                                                : QStringLiteral("Choose Where Files Go"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    // Keeps a link as the path the user picked instead of turning it into the folder it points to.
    panel->setOption(QFileDialog::DontResolveSymlinks);
    if (watched)
        panel->setOption(QFileDialog::ReadOnly); // no new folder from the watched-folder panel
    panel->setLabelText(QFileDialog::Accept, QStringLiteral("Choose Folder"));
    // The folder chosen before, else the home folder: never the program's working folder.
    const std::optional<ArchiveDestination>& current = watched ? m_controller.draft().source : m_controller.draft().destination;
    panel->setDirectory(current ? current->path : QDir::homePath());
    panel->setWindowModality(Qt::ApplicationModal);
    // Emitted only when the user accepts a folder, so cancelling the panel leaves the draft as it
    // was.
    connect(panel, &QFileDialog::fileSelected, this, done);
    panel->open();
}

// Asks before an action and returns without waiting for the answer, so callers put all further
// work into `confirmed`. A `confirm` function in the dependencies takes the place of the message
// box and then has to call `confirmed` itself.
void FileRulesView::askToConfirm(const QString& title, const QString& text, const QString& confirm, bool destructive,
                                 std::function<void()> confirmed) {
    if (m_deps.confirm) {
        m_deps.confirm(this, title, text, confirm, destructive, std::move(confirmed));
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::Cancel, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* button = box->addButton(confirm, destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    // Tied to the added button and not to the closing of the box, so Cancel and Escape run
    // nothing. With the view as context, the connection also ends when the view is destroyed.
    connect(button, &QPushButton::clicked, this, [confirmed = std::move(confirmed)] { confirmed(); });
    box->open();
}

} // namespace talvorn::files
