/*
 * Shows one slice as a header and a body of step rows, and turns edits into changed copies of
 * m_item. A handler copies m_item, alters the copy and passes it to commit, which stores it,
 * redraws what has to change and emits `changed`; setItem is the way in for the stored slice. Both
 * compare shapeOf with m_shape to choose between rebuilding the rows and leaving the widgets in
 * place. Moving, removing or opening the slice only emits a signal and leaves m_item as it is.
 */
#include "TALVORN/devices/radial/RadialItemEditor.h"

#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/devices/radial/RadialColors.h"
#include "TALVORN/devices/radial/RadialSymbolPicker.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"

#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// A text box that grows with its text from one line to four.
class GrowingText final : public QPlainTextEdit {
public:
    GrowingText(const QString& text, const QString& placeholder, bool monospaced, QWidget* parent)
        : QPlainTextEdit(text, parent) {
        setPlaceholderText(placeholder);
        setAccessibleName(placeholder);
        setTabChangesFocus(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (monospaced) {
            QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            font.setPointSizeF(V3Palette::detail().pointSizeF());
            setFont(font);
        }
        connect(this, &QPlainTextEdit::textChanged, this, &GrowingText::fit);
        fit();
    }

private:
    // An empty text counts as one line, so the box never shrinks to nothing; six lines give the
    // height of four and a scroll bar as needed.
    void fit() {
        const int count = int(document()->lineCount());
        const int lines = std::clamp(count, 1, 4);
        // Beyond four lines it scrolls; up to four it shows them all without a scroll bar.
        setVerticalScrollBarPolicy(count > 4 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        const int margins = 2 * frameWidth() + int(document()->documentMargin() * 2) + 4;
        setFixedHeight(fontMetrics().lineSpacing() * lines + margins);
    }
};

// Sets a field's text from the stored slice unless the user is typing in it.
template <typename Field, typename Setter>
void showStored(Field* field, const QString& stored, const QString& shown, Setter set) {
    if (field->hasFocus() || stored == shown)
        return;
    // QPlainTextEdit emits textChanged for program changes too; without the blocker, showing a
    // stored text would reach stepRow's handler and be committed as if the user had typed it.
    const QSignalBlocker quiet(field);
    set(stored);
}

QString unavailableNote() {
    return QStringLiteral("Kept as stored; it doesn't run on Linux.");
}

} // namespace

RadialItemEditor::RadialItemEditor(RadialItem item, QWidget* parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_name(new KitTextField(QStringLiteral("Name"), QStringLiteral("Name"), this))
    , m_iconHolder(new QWidget(this))
    , m_back(new V3IconButton(QStringLiteral("arrow.counterclockwise"), QStringLiteral("Move one slice back"),
                              KitSystemColors::label(), this))
    , m_on(new V3IconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Move one slice on"),
                            KitSystemColors::label(), this))
    , m_remove(new V3IconButton(QStringLiteral("trash"), QStringLiteral("Remove this slice"), KitSystemColors::red(),
                                this)) {
    setObjectName(QStringLiteral("RadialItemEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setFixedSize(26, 26);
    icon->setAlignment(Qt::AlignCenter);
    m_icon = icon;
    header->addWidget(icon);
    QFont nameFont = V3Palette::emphasis();
    nameFont.setPointSizeF(14);
    m_name->setFont(nameFont);
    header->addWidget(m_name, 1);
    layout->addLayout(header);

    auto* tools = new QHBoxLayout;
    auto* iconLayout = new QHBoxLayout(m_iconHolder);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    tools->addWidget(m_iconHolder);
    tools->addStretch(1);
    tools->addWidget(m_back);
    tools->addWidget(m_on);
    tools->addWidget(m_remove);
    layout->addLayout(tools);
    layout->addWidget(new KitDivider(this));

    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(6);
    layout->addWidget(m_body);
    layout->addStretch(1);

    // textEdited fires for the user's typing and not for setText, so neither the cut below nor
    // setItem re-enters this handler.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString cut = cutTitle(text);
        if (cut != text) {
            // setText puts the cursor at the end, so its place is noted first. With a full
            // 40-letter name, a letter typed at position 5 leaves the cursor at 6 and drops the
            // last letter; the bound matters when a long paste ends past the cut.
            const int cursor = std::min(m_name->cursorPosition(), int(cut.size()));
            m_name->setText(cut);
            m_name->setCursorPosition(cursor);
        }
        RadialItem edited = m_item;
        edited.title = cut;
        commit(std::move(edited));
    });
    connect(m_back, &QAbstractButton::clicked, this, [this] { emit moveRequested(-1); });
    connect(m_on, &QAbstractButton::clicked, this, [this] { emit moveRequested(+1); });
    connect(m_remove, &QAbstractButton::clicked, this, &RadialItemEditor::removeRequested);

    m_name->setText(m_item.title);
    m_shape = shapeOf(m_item);
    rebuildBody();
    refreshHeader();
}

// Counts grapheme boundaries, not UTF-16 units, so a cut never splits a character the user sees as
// one. For 41 emoji of two units each, the loop stops at 40 with the finder at position 80, and
// left(80) keeps 40 of them. A shorter text ends the loop with -1 and comes back whole, the empty
// one included.
QString RadialItemEditor::cutTitle(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (seen < maximumTitleLength && finder.toNextBoundary() != -1)
        ++seen;
    return seen < maximumTitleLength ? text : text.left(finder.position());
}

// Like removeStep, this works on a copy and answers a position outside the steps with none, so a
// row's handler whose index no longer exists changes nothing.
std::optional<RadialItem> RadialItemEditor::replaceStep(const RadialItem& item, qsizetype index, RadialAction step) {
    if (index < 0 || index >= item.actions.size())
        return std::nullopt;
    RadialItem edited = item;
    edited.actions[index] = std::move(step);
    return edited;
}

std::optional<RadialItem> RadialItemEditor::removeStep(const RadialItem& item, qsizetype index) {
    if (index < 0 || index >= item.actions.size())
        return std::nullopt;
    RadialItem edited = item;
    edited.actions.removeAt(index);
    return edited;
}

// Each entry holds a whole step, which the menu appends as it stands, so its payload has to suit
// the editor in stepRow: the 0.5 s wait lies within the spin box's 0.1 to 10. Kinds absent here,
// such as AppleScript, still get a row when a stored slice has them.
QList<RadialItemEditor::StepChoice> RadialItemEditor::stepChoices() {
    // Ctrl+A: the combination most applications answer, and one the recorder accepts.
    const KeyboardShortcut selectAll{0, QStringLiteral("A"), ShortcutModifiers(ShortcutModifiers::control)};
    return {
        {QStringLiteral("Press Keys"), RadialAction{RadialAction::Keys{selectAll}}},
        {QStringLiteral("Type Text"), RadialAction{RadialAction::TypeText{}}},
        {QStringLiteral("Open Website"), RadialAction{RadialAction::OpenURL{QStringLiteral("https://")}}},
        {QStringLiteral("Run Shell Command"), RadialAction{RadialAction::Shell{}}},
        {QStringLiteral("Wait a Moment"), RadialAction{RadialAction::Delay{0.5}}},
    };
}

QMenu* RadialItemEditor::addStepMenu() const {
    return m_addStep ? m_addStep->menu() : nullptr;
}

QWidget* RadialItemEditor::stepEditor(qsizetype index) const {
    return index >= 0 && index < m_stepEditors.size() ? m_stepEditors[index] : nullptr;
}

QAbstractButton* RadialItemEditor::removeStepButton(qsizetype index) const {
    return index >= 0 && index < m_stepRemovers.size() ? m_stepRemovers[index] : nullptr;
}

// m_item is replaced even when a focused field keeps its own text, so the next edit of another
// part starts from the stored slice. refreshSteps is right only for an unchanged shape; a new one
// needs rebuildBody, which reads the payloads itself.
void RadialItemEditor::setItem(RadialItem item) {
    m_item = std::move(item);
    showStored(m_name, m_item.title, m_name->text(), [this](const QString& text) { m_name->setText(text); });
    if (const QString shape = shapeOf(m_item); shape != m_shape) {
        m_shape = shape;
        rebuildBody();
    } else {
        refreshSteps();
    }
    refreshHeader();
}

// Builds a key from the kinds and their order, leaving out payloads that refreshSteps can update
// in place. Two text steps swapped give the same key, and refreshSteps deals with their texts; a
// step added or removed changes the key's length, so the rows are rebuilt. With children the key
// is the ring's size alone, say "ring:3", since the body then shows nothing else.
QString RadialItemEditor::shapeOf(const RadialItem& item) const {
    if (item.children)
        return QStringLiteral("ring:%1").arg(item.children->size());
    QString shape = QStringLiteral("steps:");
    for (const RadialAction& step : item.actions)
        shape += RadialAction::kindName(step.kind()) + u',';
    // A lone "open application" step decides the icon control; the descriptions change with the payload.
    for (const RadialAction& step : item.actions)
        if (step.kind() == RadialAction::Kind::openApp || step.kind() == RadialAction::Kind::openFile ||
            step.kind() == RadialAction::Kind::talvorn)
            shape += step.title() + u';';
    return shape;
}

void RadialItemEditor::refreshHeader() {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const QString shown = m_item.symbol.isEmpty() ? QStringLiteral("circle") : m_item.symbol;
    static_cast<QLabel*>(m_icon)->setPixmap(
        KitSymbols::pixmap(shown, 22, radialTint().resolve(appearance), devicePixelRatioF()));

    const bool appIcon = m_item.actions.size() == 1 && m_item.actions.front().kind() == RadialAction::Kind::openApp;
    QLayout* holder = m_iconHolder->layout();
    // The control fits when the caption stands for an app icon or the picker for the rest. A null
    // m_picker also describes the first call, before either exists; the count tells that apart, so
    // a slice with one app step still gets its caption.
    if (appIcon == (m_picker == nullptr) && holder->count() > 0) {
        if (m_picker)
            m_picker->setSymbol(m_item.symbol);
        return;
    }
    DevicePageLayout::clearLater(holder);
    m_picker = nullptr;
    if (appIcon) {
        holder->addWidget(new KitText(QStringLiteral("Shows the app's icon"), V3Palette::caption(),
                                      KitSystemColors::secondaryLabel(), m_iconHolder));
        return;
    }
    m_picker = new RadialSymbolPicker(m_item.symbol, m_iconHolder);
    // Choosing a symbol leaves the steps alone, so the refreshHeader within commit returns early
    // and the picker is not replaced while its own signal is running.
    connect(m_picker, &RadialSymbolPicker::picked, this, [this](const QString& symbol) {
        RadialItem edited = m_item;
        edited.symbol = symbol;
        commit(std::move(edited));
    });
    holder->addWidget(m_picker);
}

// A rebuild can start inside a signal of a widget it replaces, such as the click of a remove
// button, so the old widgets must outlive this call. The pointers to them are reset here at once,
// and the accessors give null for whatever the new body lacks.
void RadialItemEditor::rebuildBody() {
    DevicePageLayout::clearLater(m_bodyLayout);
    m_stepEditors.clear();
    m_stepRemovers.clear();
    m_addStep = nullptr;
    m_note = nullptr;
    m_editSlices = nullptr;

    // Children come before steps: a slice with a children list, even an empty one, shows the ring
    // note and no step rows, whatever its actions hold. One child reads "1 slice", none "0
    // slices".
    if (m_item.children) {
        const qsizetype count = qsizetype(m_item.children->size());
        m_note = new KitText(QStringLiteral("Opens a smaller ring with %1 slice%2.").arg(count).arg(count == 1 ? "" : "s"),
                             V3Palette::detail(), KitSystemColors::secondaryLabel(), m_body);
        m_bodyLayout->addWidget(m_note);
        auto* edit = new KitBorderedButton(QStringLiteral("Edit Its Slices"), KitBorderedButton::Size::small, m_body);
        edit->setProminent(true);
        connect(edit, &QAbstractButton::clicked, this, &RadialItemEditor::openRequested);
        m_editSlices = edit;
        m_bodyLayout->addWidget(edit, 0, Qt::AlignLeft);
        return;
    }

    QFont heading = V3Palette::emphasis();
    heading.setPointSizeF(12);
    m_bodyLayout->addWidget(new KitText(QStringLiteral("Does, in order"), heading, KitSystemColors::secondaryLabel(), m_body));
    // stepRow appends to the editor and remover lists, so calling it in step order is what makes
    // list position i belong to step i.
    for (qsizetype i = 0; i < m_item.actions.size(); ++i)
        m_bodyLayout->addWidget(stepRow(i, m_item.actions[i]));
    if (m_item.actions.isEmpty()) {
        m_note = new KitText(QStringLiteral("Nothing yet."), V3Palette::detail(), KitSystemColors::tertiaryLabel(), m_body);
        m_bodyLayout->addWidget(m_note);
    }

    m_addStep = new QToolButton(m_body);
    m_addStep->setText(QStringLiteral("Add Step"));
    m_addStep->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addStep->setIcon(QIcon(KitSymbols::pixmap(u"plus", 12, KitSystemColors::label().resolve(KitEnvironment::appearance(this)),
                                                devicePixelRatioF())));
    m_addStep->setPopupMode(QToolButton::InstantPopup);
    // QToolButton::setMenu does not take ownership; the parent given here destroys the menu
    // together with its button.
    auto* menu = new QMenu(m_addStep);
    for (const StepChoice& choice : stepChoices()) {
        // The step is captured by value, as the list from stepChoices is gone once the loop ends.
        // The copy of m_item is taken at the click, so it holds edits made since the menu was
        // built; the longer step list then changes the shape and the new row appears.
        connect(menu->addAction(choice.title), &QAction::triggered, this, [this, step = choice.step] {
            RadialItem edited = m_item;
            edited.actions.append(step);
            commit(std::move(edited));
        });
    }
    QMenu* commands = menu->addMenu(QStringLiteral("TALVORN Action"));
    for (RadialCommand command : allRadialCommands()) {
        if (!isRadialCommandOffered(command))
            continue;
        connect(commands->addAction(radialCommandTitle(command)), &QAction::triggered, this, [this, command] {
            RadialItem edited = m_item;
            edited.actions.append(RadialAction{RadialAction::Talvorn{command}});
            commit(std::move(edited));
        });
    }
    m_addStep->setMenu(menu);
    m_bodyLayout->addWidget(m_addStep, 0, Qt::AlignLeft);
}

// Builds the row of one step and records its editor and remove button. The handlers keep the
// index, not the step, and look up m_item when they run; this holds because adding or removing a
// step changes the shape and so replaces the rows. After step 0 of three is removed, the rows that
// held 1 and 2 are rebuilt as 0 and 1.
QWidget* RadialItemEditor::stepRow(qsizetype index, const RadialAction& step) {
    auto* row = new QWidget(m_body);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    icon->setFixedWidth(18);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(KitSymbols::pixmap(step.symbol().isEmpty() ? QStringLiteral("circle") : step.symbol(), 14,
                                       KitSystemColors::secondaryLabel().resolve(KitEnvironment::appearance(this)),
                                       devicePixelRatioF()));
    // A text box of several lines keeps its icon and button at its first line.
    const Qt::Alignment side = step.kind() == RadialAction::Kind::typeText || step.kind() == RadialAction::Kind::shell ||
                                       step.kind() == RadialAction::Kind::appleScript
                                   ? Qt::AlignTop
                                   : Qt::AlignVCenter;
    layout->addWidget(icon, 0, side);

    // Each edit replaces this step by one of its kind with the new payload.
    auto replace = [this, index](RadialAction changed) {
        if (auto edited = replaceStep(m_item, index, std::move(changed)))
            commit(std::move(*edited));
    };
    QWidget* editor = nullptr;
    QWidget* column = nullptr;
    // Wraps a field and its note in one column. `editor` stays the bare field, because
    // refreshSteps casts the recorded widget to the field's class; only the layout gets the
    // column.
    auto withNote = [&](QWidget* field) {
        column = new QWidget(row);
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        field->setParent(column);
        stack->addWidget(field);
        stack->addWidget(new KitText(unavailableNote(), V3Palette::caption(), KitSystemColors::tertiaryLabel(), column));
    };
    switch (step.kind()) {
    case RadialAction::Kind::openApp:
    case RadialAction::Kind::openFile:
    case RadialAction::Kind::talvorn:
        editor = new KitText(step.title(), V3Palette::detail(), KitSystemColors::label(), row);
        break;
    case RadialAction::Kind::openURL: {
        auto* field = new KitTextField(QStringLiteral("Address"), QStringLiteral("https://…"), row);
        field->setText(std::get<RadialAction::OpenURL>(step.value).address);
        connect(field, &QLineEdit::textEdited, this,
                [replace](const QString& text) { replace(RadialAction{RadialAction::OpenURL{text}}); });
        editor = field;
        break;
    }
    case RadialAction::Kind::keys: {
        auto* recorder = new ShortcutRecorderButton(QStringLiteral("Keys to press"), row);
        recorder->setShortcut(std::get<RadialAction::Keys>(step.value).shortcut);
        connect(recorder, &ShortcutRecorderButton::changeRequested, this,
                [replace](const std::optional<KeyboardShortcut>& shortcut) {
                    // Clearing keeps the keys: a step always presses something.
                    if (shortcut)
                        replace(RadialAction{RadialAction::Keys{*shortcut}});
                });
        connect(recorder, &ShortcutRecorderButton::recordingChanged, this, &RadialItemEditor::recording);
        editor = recorder;
        break;
    }
    case RadialAction::Kind::typeText: {
        auto* field = new GrowingText(std::get<RadialAction::TypeText>(step.value).text, QStringLiteral("Text to type"),
                                      false, row);
        // This kind of box has no textEdited, so program changes would arrive here as well;
        // showStored blocks them. The handler reads the whole text back because textChanged
        // carries none.
        connect(field, &QPlainTextEdit::textChanged, this,
                [replace, field] { replace(RadialAction{RadialAction::TypeText{field->toPlainText()}}); });
        editor = field;
        break;
    }
    case RadialAction::Kind::shortcut: {
        auto* field = new KitTextField(QStringLiteral("Shortcut name"), QStringLiteral("Shortcut name"), row);
        field->setText(std::get<RadialAction::Shortcut>(step.value).name);
        connect(field, &QLineEdit::textEdited, this,
                [replace](const QString& text) { replace(RadialAction{RadialAction::Shortcut{text}}); });
        editor = field;
        withNote(field);
        break;
    }
    case RadialAction::Kind::shell: {
        auto* field = new GrowingText(std::get<RadialAction::Shell>(step.value).commandLine,
                                      QStringLiteral("Shell command"), true, row);
        connect(field, &QPlainTextEdit::textChanged, this,
                [replace, field] { replace(RadialAction{RadialAction::Shell{field->toPlainText()}}); });
        editor = field;
        break;
    }
    case RadialAction::Kind::appleScript: {
        auto* field = new GrowingText(std::get<RadialAction::AppleScript>(step.value).source, QStringLiteral("AppleScript"),
                                      true, row);
        connect(field, &QPlainTextEdit::textChanged, this,
                [replace, field] { replace(RadialAction{RadialAction::AppleScript{field->toPlainText()}}); });
        editor = field;
        withNote(field);
        break;
    }
    case RadialAction::Kind::delay: {
        auto* stepper = new QDoubleSpinBox(row);
        stepper->setAccessibleName(QStringLiteral("Wait"));
        stepper->setRange(0.1, 10);
        stepper->setSingleStep(0.1);
        stepper->setDecimals(1);
        stepper->setPrefix(QStringLiteral("Wait "));
        stepper->setSuffix(QStringLiteral(" s"));
        // Set before the connection, so a value the range alters is shown but not stored: a wait
        // of 20 s reads 10.0 while m_item keeps 20 until the user changes it.
        stepper->setValue(std::get<RadialAction::Delay>(step.value).seconds);
        connect(stepper, &QDoubleSpinBox::valueChanged, this,
                [replace](double seconds) { replace(RadialAction{RadialAction::Delay{seconds}}); });
        editor = stepper;
        break;
    }
    }
    layout->addWidget(column ? column : editor, 1);
    auto* remove = new V3IconButton(QStringLiteral("minus.circle"), QStringLiteral("Remove this step"),
                                    KitSystemColors::secondaryLabel(), row);
    connect(remove, &QAbstractButton::clicked, this, [this, index] {
        if (auto edited = removeStep(m_item, index))
            commit(std::move(*edited));
    });
    layout->addWidget(remove, 0, side);
    m_stepEditors.append(editor);
    m_stepRemovers.append(remove);
    return row;
}

// Relies on an unchanged shape: the widget at i was then built for the kind of step i, which the
// static casts need. A slice with children has no editors, so the loop ends at once. Label rows
// match no branch.
void RadialItemEditor::refreshSteps() {
    // Same kinds in the same order: only payloads the user is not typing in are shown afresh.
    for (qsizetype i = 0; i < m_item.actions.size() && i < m_stepEditors.size(); ++i) {
        const RadialAction& step = m_item.actions[i];
        QWidget* editor = m_stepEditors[i];
        if (const auto* url = std::get_if<RadialAction::OpenURL>(&step.value)) {
            auto* field = static_cast<QLineEdit*>(editor);
            showStored(field, url->address, field->text(), [field](const QString& text) { field->setText(text); });
        } else if (const auto* name = std::get_if<RadialAction::Shortcut>(&step.value)) {
            auto* field = static_cast<QLineEdit*>(editor);
            showStored(field, name->name, field->text(), [field](const QString& text) { field->setText(text); });
        } else if (const auto* keys = std::get_if<RadialAction::Keys>(&step.value)) {
            static_cast<ShortcutRecorderButton*>(editor)->setShortcut(keys->shortcut);
        } else if (const auto* delay = std::get_if<RadialAction::Delay>(&step.value)) {
            auto* stepper = static_cast<QDoubleSpinBox*>(editor);
            // Without the blocker setValue could emit valueChanged and commit the stored wait
            // again, clamped to the range.
            const QSignalBlocker quiet(stepper);
            stepper->setValue(delay->seconds);
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) {
            QString stored;
            if (const auto* typed = std::get_if<RadialAction::TypeText>(&step.value))
                stored = typed->text;
            else if (const auto* shell = std::get_if<RadialAction::Shell>(&step.value))
                stored = shell->commandLine;
            else if (const auto* script = std::get_if<RadialAction::AppleScript>(&step.value))
                stored = script->source;
            showStored(text, stored, text->toPlainText(), [text](const QString& value) { text->setPlainText(value); });
        }
    }
}

// The one place that emits `changed`. A payload edit in a field keeps the shape, so the field
// survives with its focus, and refreshSteps is not needed since that field already shows the new
// value. The signal goes out last: a receiver that calls setItem straight away then meets an
// up-to-date m_item, m_shape and header, and causes no rebuild for the same slice.
void RadialItemEditor::commit(RadialItem edited) {
    m_item = std::move(edited);
    if (const QString shape = shapeOf(m_item); shape != m_shape) {
        m_shape = shape;
        rebuildBody();
    }
    refreshHeader();
    emit changed(m_item);
}

} // namespace talvorn
