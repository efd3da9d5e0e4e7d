/*
 * Draws one active session as a column of lines and turns its buttons, switch and menu items into
 * controller calls made with the session's id. The row works from a copy of the session:
 * setSession replaces the copy and rebuilds every line, while setDate changes only the countdown
 * text and so is cheap enough for a one-second tick. The display setting is the exception, as it
 * is looked up in the controller's current list. The rename sheet is a child of the row but not
 * one of its lines, so a rebuild leaves it and the text typed in it alone.
 */
#include "TALVORN/power/pages/KeepAwakeSessionRow.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/power/keepawake/GraphemeText.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QVBoxLayout>

namespace talvorn {
namespace {

QFont headline() { return KitFont::make(13, QFont::Bold); }
QFont caption() { return KitFont::make(10, QFont::Normal); }
QFont callout() { return KitFont::make(12, QFont::Normal); }

// The locale's time with seconds: its short form when that has them, else the short form with
// seconds after the minutes.
QString timeWithSeconds(const QTime& time) {
    // A short format such as "h:mm AP" has no seconds and becomes "h:mm:ss AP", so the AM/PM mark
    // stays at the end. A format that already contains an "s" is used unchanged, which avoids
    // showing the seconds twice.
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1Char('s')))
        format.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return locale.toString(time, format);
}

// The locale's long date with the month abbreviated and without the weekday, then the short time.
QString abbreviatedDateAndTime(const QDateTime& moment) {
    // For example "dddd, MMMM d, yyyy" becomes "MMM d, yyyy".
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The longest pattern goes first. Removing the bare "dddd" before "dddd, " would leave the
    // comma and space at the front of the date. A space left over by a weekday at the end is
    // trimmed below.
    format.remove(QStringLiteral("dddd, "));
    format.remove(QStringLiteral("dddd "));
    format.remove(QStringLiteral("dddd"));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(moment.date(), format.trimmed()) + QLatin1Char(' ') +
           locale.toString(moment.time(), QLocale::ShortFormat);
}

} // namespace

// The session and date are stored before the body runs because rebuild reads both, and the layout
// has to exist before rebuild can fill it. The controller is held by reference and must outlive
// the row.
KeepAwakeSessionRow::KeepAwakeSessionRow(KeepAwakeController& controller, const KeepAwakeSession& session,
                                         const QDateTime& date, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_session(session), m_date(date) {
    setObjectName(QStringLiteral("sessionRow"));
    m_lines = new QVBoxLayout(this);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(10);
    rebuild();
}

void KeepAwakeSessionRow::setSession(const KeepAwakeSession& session) {
    // Drawn again even when the session is unchanged: the display note follows the other sessions.
    m_session = session;
    rebuild();
}

// Needs the label that rebuild creates, so rebuild calls this only after making it. The text is
// also set as the accessible description, since the label's accessible name is fixed to the
// session's length and would not tell the time left.
void KeepAwakeSessionRow::setDate(const QDateTime& date) {
    m_date = date;
    const QString text = remainingText();
    m_remaining->setText(text);
    m_remaining->setAccessibleDescription(text);
}

// Counts against the date last given to the row, not the clock, so the text stands still between
// two setDate calls.
QString KeepAwakeSessionRow::remainingText() const {
    return m_session.remainingText(m_date);
}

QString KeepAwakeSessionRow::endText() const {
    if (!m_session.endsAt)
        return {};
    // With a condition or an origin the end time is worded as an upper limit; a session with
    // neither gets the plain "Ends". The test groups as (condition or origin), then the choice of
    // label.
    const QString label = m_session.condition || m_session.origin ? QStringLiteral("Ends no later than")
                                                                  : QStringLiteral("Ends");
    return label + QLatin1Char(' ') + abbreviatedDateAndTime(*m_session.endsAt);
}

// Looks the session up by id because the row's copy can be behind the controller. If the id is no
// longer listed, for instance while a session is ending, the copy's own setting is the answer.
bool KeepAwakeSessionRow::allowsDisplaySleep() const {
    for (const KeepAwakeSession& listed : m_controller.sessions()) {
        if (listed.id == m_session.id)
            return !listed.keepDisplayAwake;
    }
    return !m_session.keepDisplayAwake;
}

// The switch says "allow sleep" and the controller stores "keep awake", so the value is inverted
// on the way in, just as allowsDisplaySleep inverts it on the way out. If the controller emits
// changed during the call, the row may be rebuilt before it returns, and m_toggle is then the new
// switch, already showing the current state.
void KeepAwakeSessionRow::setAllowsDisplaySleep(bool allows) {
    m_controller.setKeepsDisplayAwake(!allows, m_session.id);
    // A refused change publishes nothing: the switch goes back to what the controller holds.
    if (m_toggle && m_toggle->isChecked() != allowsDisplaySleep()) {
        // Without the blocker, putting the switch back would emit toggled and send a second
        // request to the controller from inside this one.
        const QSignalBlocker blocker(m_toggle);
        m_toggle->setChecked(allowsDisplaySleep());
    }
}

// The amount is in seconds and is added to the session's time: the callers here pass 900 for 15
// minutes and 3600 for an hour.
void KeepAwakeSessionRow::changeTime(double seconds) {
    m_controller.changeSessionTime(m_session.id, seconds);
}

void KeepAwakeSessionRow::end() {
    m_controller.endSession(m_session.id);
}

// Runs for every edit of the field as well as for calls from outside, so m_name is what a save
// will use. With a limit of 120, pasting 121 characters keeps the first 120. The length is counted
// in graphemes, so an emoji built from several code points is not cut in half.
void KeepAwakeSessionRow::setName(const QString& name) {
    m_name = graphemetext::length(name, KeepAwakeController::nameLimit) > KeepAwakeController::nameLimit
                 ? graphemetext::first(name, KeepAwakeController::nameLimit)
                 : name;
    // The texts differ after a cut or when the name was set from outside the field. The signal is
    // blocked so that writing the text back does not call setName again.
    if (m_field && m_field->text() != m_name) {
        const QSignalBlocker blocker(m_field);
        m_field->setText(m_name);
    }
}

// The sheet starts from the name in the row's copy of the session; a session without a name starts
// with empty text.
void KeepAwakeSessionRow::beginRename() {
    m_name = m_session.name.value_or(QString());
    m_renaming = true;
    if (m_sheet) {
        setName(m_name);
        return;
    }
    // Parented to the row, so the sheet is destroyed with it. An open rename therefore survives a
    // refresh only as long as the sessions list keeps the same row object.
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("renameSheet"));
    sheet->setWindowTitle(QStringLiteral("Session Reason"));
    sheet->setModal(true);
    sheet->setFixedWidth(380);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* title = new KitText(QStringLiteral("Session Reason"), headline(), KitSystemColors::label());
    title->setHeading(true);
    column->addWidget(title);
    m_field = new KitTextField(QStringLiteral("Reason"), QStringLiteral("Reason"));
    // Filled before textChanged is connected, so the initial text does not pass through setName.
    m_field->setText(m_name);
    connect(m_field, &QLineEdit::textChanged, this, &KeepAwakeSessionRow::setName);
    connect(m_field, &QLineEdit::returnPressed, this, &KeepAwakeSessionRow::saveRename);
    column->addWidget(m_field);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new KitBorderedButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("renameCancel"));
    connect(cancel, &QAbstractButton::clicked, this, &KeepAwakeSessionRow::cancelRename);
    auto* save = new KitBorderedButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("renameSave"));
    save->setProminent(true);
    connect(save, &QAbstractButton::clicked, this, &KeepAwakeSessionRow::saveRename);
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(save);
    column->addLayout(buttons);
    // Escape and any other way of closing the sheet change nothing.
    connect(sheet, &QDialog::rejected, this, [this] { m_renaming = false; });
    m_sheet = sheet;
    // open() shows the sheet as a modal dialog and returns at once, so ticks and controller
    // changes go on reaching the row while the user types.
    sheet->open();
    m_field->setFocus();
}

void KeepAwakeSessionRow::cancelRename() {
    m_renaming = false;
    closeSheet();
}

// Reached from both the Save button and the Return key. The first call clears m_renaming, so a
// second one for the same sheet does nothing and the controller gets a single rename.
void KeepAwakeSessionRow::saveRename() {
    if (!m_renaming)
        return;
    // The name is copied and the sheet closed before the controller is called, because the rename
    // may lead straight back to setSession and a rebuild; by then the row is no longer in its
    // renaming state.
    const QString name = m_name;
    m_renaming = false;
    closeSheet();
    m_controller.renameSession(m_session.id, name);
}

// The row's pointers are cleared first, so that later setName calls do not touch a field about to
// be destroyed; m_field is a plain pointer and would not clear itself. Deletion is deferred
// because this usually runs inside a signal from a button or the field in that same sheet.
void KeepAwakeSessionRow::closeSheet() {
    if (!m_sheet)
        return;
    QDialog* sheet = m_sheet;
    m_sheet = nullptr;
    m_field = nullptr;
    sheet->hide();
    sheet->deleteLater();
}

QMenu* KeepAwakeSessionRow::contextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    connect(menu->addAction(QStringLiteral("Rename…")), &QAction::triggered, this, &KeepAwakeSessionRow::beginRename);
    // The same test decides whether rebuild shows the two add buttons, so menu and row offer the
    // same actions.
    if (m_session.canChangeTime()) {
        connect(menu->addAction(QStringLiteral("Add 15 Minutes")), &QAction::triggered, this, [this] { changeTime(900); });
        connect(menu->addAction(QStringLiteral("Add 1 Hour")), &QAction::triggered, this, [this] { changeTime(3600); });
    }
    QAction* display = menu->addAction(QStringLiteral("Allow Display Sleep"));
    display->setCheckable(true);
    // Set before toggled is connected; otherwise creating the menu for a session that allows
    // display sleep would already send a change to the controller.
    display->setChecked(allowsDisplaySleep());
    connect(display, &QAction::toggled, this, &KeepAwakeSessionRow::setAllowsDisplaySleep);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("End Session")), &QAction::triggered, this, &KeepAwakeSessionRow::end);
    return menu;
}

// popup() returns while the menu is still open, so the menu has to live on the heap and delete
// itself on closing. Without that attribute, each right click would leave another menu among the
// row's children.
void KeepAwakeSessionRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = contextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// Empties the column and draws it again from m_session, m_date and the controller. Each entry of
// m_lines is a widget, with the horizontal lines wrapped in one, because the loop below deletes
// only an item's widget and would leave behind the contents of a bare nested layout.
void KeepAwakeSessionRow::rebuild() {
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        // Deferred, since a rebuild can start from a signal of one of these widgets, such as the
        // display switch. takeAt hands over the layout item, which is deleted separately.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // Used as the title and also in the accessible names below, so that a screen reader can tell
    // one session's buttons from another's.
    const QString length = m_session.lengthText();
    const AdaptiveColor& secondary = KitSystemColors::secondaryLabel();

    auto* top = new QWidget;
    auto* topLine = new QHBoxLayout(top);
    topLine->setContentsMargins(0, 0, 0, 0);
    auto* title = new KitText(length, headline(), KitSystemColors::label());
    title->setObjectName(QStringLiteral("sessionTitle"));
    title->setMaxLines(1);
    topLine->addWidget(title, 0, Qt::AlignBaseline);
    auto* rename = new KitBorderedButton(QStringLiteral("Rename…"), KitBorderedButton::Size::small);
    rename->setObjectName(QStringLiteral("renameButton"));
    connect(rename, &QAbstractButton::clicked, this, &KeepAwakeSessionRow::beginRename);
    topLine->addWidget(rename, 0, Qt::AlignBaseline);
    topLine->addStretch();
    auto* started = new KitText(QStringLiteral("Started ") + timeWithSeconds(m_session.startedAt.time()), caption(), secondary);
    started->setMaxLines(1);
    topLine->addWidget(started, 0, Qt::AlignBaseline);
    m_lines->addWidget(top);

    auto* kind = new KitText(m_session.kindText(), KitFont::make(13, QFont::Normal), KitSystemColors::label());
    kind->setObjectName(QStringLiteral("sessionKind"));
    m_lines->addWidget(kind);

    if (m_session.origin) {
        auto* origin = new KitText(m_session.origin->detail, callout(), secondary);
        origin->setObjectName(QStringLiteral("sessionOrigin"));
        m_lines->addWidget(origin);
    }

    m_remaining = new KitText(QString(), KitFont::make(15, QFont::Normal), KitSystemColors::label());
    m_remaining->setObjectName(QStringLiteral("sessionRemaining"));
    m_remaining->setAccessibleName(length + QStringLiteral(" time remaining"));
    m_lines->addWidget(m_remaining);
    // Fills the label just created with the last known date, so the countdown is not blank until
    // the next tick.
    setDate(m_date);

    if (m_session.endsAt) {
        auto* ends = new KitText(endText(), caption(), secondary);
        ends->setObjectName(QStringLiteral("sessionEnds"));
        m_lines->addWidget(ends);
    }

    auto* display = new QWidget;
    auto* displayLine = new QHBoxLayout(display);
    displayLine->setContentsMargins(0, 0, 0, 0);
    displayLine->addWidget(new KitText(QStringLiteral("Allow display sleep"), KitFont::make(13, QFont::Normal),
                                       KitSystemColors::label()));
    m_toggle = new KitSwitch(KitSwitch::Size::small);
    m_toggle->setObjectName(QStringLiteral("displayToggle"));
    m_toggle->setAccessibleName(QStringLiteral("Allow display sleep for ") + length);
    // Set before the connection is made, so that drawing the row is not taken for a user's change
    // and sent to the controller.
    m_toggle->setChecked(allowsDisplaySleep());
    connect(m_toggle, &QAbstractButton::toggled, this, &KeepAwakeSessionRow::setAllowsDisplaySleep);
    displayLine->addWidget(m_toggle);
    displayLine->addStretch();
    m_lines->addWidget(display);

    // Shown when this session lets the display sleep but the controller still keeps it on. With
    // session A allowing sleep and B not, A's row has the note and B's does not. It depends on the
    // other sessions, so it can change while this one stays the same.
    if (!m_session.keepDisplayAwake && m_controller.keepsDisplayAwake()) {
        auto* note = new KitText(QStringLiteral("Another session is keeping the display awake."), caption(), secondary);
        note->setObjectName(QStringLiteral("displayNote"));
        m_lines->addWidget(note);
    }

    auto* buttons = new QWidget;
    auto* buttonLine = new QHBoxLayout(buttons);
    buttonLine->setContentsMargins(0, 0, 0, 0);
    if (m_session.canChangeTime()) {
        auto* quarter = new V2Button(QStringLiteral("Add 15 Minutes"), QStringLiteral("plus"), V2Button::Role::normal,
                                     KitSystemColors::accent());
        quarter->setObjectName(QStringLiteral("addQuarter"));
        quarter->setAccessibleName(QStringLiteral("Add 15 minutes to ") + length);
        connect(quarter, &QAbstractButton::clicked, this, [this] { changeTime(900); });
        buttonLine->addWidget(quarter, 0, Qt::AlignVCenter);
        auto* hour = new V2Button(QStringLiteral("Add 1 Hour"), std::nullopt, V2Button::Role::normal, KitSystemColors::accent());
        hour->setObjectName(QStringLiteral("addHour"));
        hour->setAccessibleName(QStringLiteral("Add 1 hour to ") + length);
        connect(hour, &QAbstractButton::clicked, this, [this] { changeTime(3600); });
        buttonLine->addWidget(hour, 0, Qt::AlignVCenter);
    }
    buttonLine->addStretch();
    auto* end = new V2Button(QStringLiteral("End Session"), QStringLiteral("stop.fill"), V2Button::Role::normal,
                             KitSystemColors::accent());
    end->setObjectName(QStringLiteral("endSession"));
    end->setAccessibleName(QStringLiteral("End ") + length);
    connect(end, &QAbstractButton::clicked, this, &KeepAwakeSessionRow::end);
    buttonLine->addWidget(end, 0, Qt::AlignVCenter);
    m_lines->addWidget(buttons);
}

} // namespace talvorn
