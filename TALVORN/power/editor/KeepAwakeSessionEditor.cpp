/*
 * Draws the form for a new session from the host's draft and the controller, and writes the user's
 * input back into that draft. A choice that alters other parts of the form changes the draft,
 * emits draftChanged and then redraws everything, while typing only changes the draft and emits,
 * so that the field in use survives. The controller's `changed` signal leads to the same redraw,
 * which is also how the form follows a started session. Since a redraw replaces the child widgets,
 * anything worth keeping has to be in the draft or the controller before it runs.
 */
#include "TALVORN/power/editor/KeepAwakeSessionEditor.h"

#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/power/editor/KeepAwakeTargetOptions.h"
#include "TALVORN/power/keepawake/AwakeProcessPicker.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/appearance/Appearance.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace talvorn {
namespace {

// A tile of the first step, or a preset length: a rounded rectangle filled with `fill` when selected.
class KindChoice final : public QAbstractButton {
public:
    // The symbol decides the look: with one it is a tile with a disc above a left-aligned title,
    // without one a flat preset with a centred title. The selection is fixed for the widget's
    // life; a new choice shows because the editor's redraw makes new widgets.
    KindChoice(const QString& title, const std::optional<QString>& symbol, bool selected, const AdaptiveColor& tint,
               const AdaptiveColor& fill, int height)
        : m_symbol(symbol), m_selected(selected), m_tint(tint), m_fill(fill), m_height(height) {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        // The checked state tells assistive technologies which choice is active. Painting goes by
        // m_selected instead, so the toggle that a click causes does not change the picture before
        // the redraw.
        setCheckable(true);
        setChecked(selected);
    }
    // Only the width is left to the layout: the preferred and the smallest height are both the one
    // given, which keeps the choices of a row equally tall.
    QSize sizeHint() const override { return {150, m_height}; }
    QSize minimumSizeHint() const override { return {60, m_height}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Resolved at each paint rather than stored, so a repaint after a switch between light and
        // dark uses the right colours.
        const auto appearance = KitEnvironment::appearance(this);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath path;
        path.addRoundedRect(box, m_symbol ? 16 : 12, m_symbol ? 16 : 12);
        const QColor card = appearance.colorScheme == platform::ColorScheme::dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(0xF2, 0xF2, 0xF7);
        // The white title of a selected tile reads on the fill deepened for it: the bare power tint gives
        // it only 3.5:1.
        painter.fillPath(path, m_selected ? KitSystemColors::behindWhiteText(m_fill.resolve(appearance)) : card);
        const QColor text = m_selected ? QColor(Qt::white) : KitSystemColors::label().resolve(appearance);
        if (!m_symbol) {
            painter.setFont(KitFont::make(14, QFont::DemiBold, KitFont::Design::rounded));
            painter.setPen(text);
            painter.drawText(box, Qt::AlignCenter, this->text());
            return;
        }
        const QRectF circle(box.left() + 12, box.top() + 12, 34, 34);
        // On a selected tile the disc is a faint black that darkens the fill, since the tint could
        // vanish against it; otherwise it is a faint wash of the tint behind the symbol in full
        // tint.
        QColor disc = m_selected ? QColor(0, 0, 0) : m_tint.resolve(appearance);
        disc.setAlphaF(0.14);
        painter.setBrush(disc);
        // Without this the disc would get an outline. The title needs a pen again, which is set
        // below before it is drawn.
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(circle);
        KitSymbols::paint(painter, circle, *m_symbol, 17, m_selected ? QColor(Qt::white) : m_tint.resolve(appearance));
        painter.setFont(KitFont::make(14, QFont::DemiBold));
        painter.setPen(text);
        // The title takes what the disc leaves. At a height of 96 the box runs from 1 to 95 and
        // the disc ends at 47, so the text starts at 55 and has 36 to wrap in, ending 4 above the
        // box's edge.
        painter.drawText(QRectF(box.left() + 12, circle.bottom() + 8, box.width() - 24, box.bottom() - circle.bottom() - 12),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, this->text());
    }

private:
    std::optional<QString> m_symbol;
    bool m_selected;
    AdaptiveColor m_tint;
    AdaptiveColor m_fill;
    int m_height;
};

KitText* caption(const QString& text, qreal size = 12) {
    auto* label = new KitText(text, KitFont::make(size, QFont::Normal), KitSystemColors::secondaryLabel());
    label->setMaxLines(0);
    return label;
}

} // namespace

const QList<KeepAwakeSessionKind>& KeepAwakeSessionEditor::kindOrder() {
    using K = KeepAwakeSessionKind;
    // Built once and handed out by reference. The tiles appear in this order, so moving an entry
    // here moves its tile.
    static const QList<K> order{K::duration, K::until, K::indefinitely, K::application, K::file, K::process};
    return order;
}

// The title is also part of the tile's object name, such as "kind-For a while", so rewording one
// changes the name by which the tile is looked up. A value outside the six kinds gives an empty
// string.
QString KeepAwakeSessionEditor::kindTitle(KeepAwakeSessionKind kind) {
    switch (kind) {
    case KeepAwakeSessionKind::duration: return QStringLiteral("For a while");
    case KeepAwakeSessionKind::until: return QStringLiteral("Until a time");
    case KeepAwakeSessionKind::indefinitely: return QStringLiteral("Until I stop");
    case KeepAwakeSessionKind::application: return QStringLiteral("While an app is open");
    case KeepAwakeSessionKind::file: return QStringLiteral("Until a download ends");
    case KeepAwakeSessionKind::process: return QStringLiteral("While a task runs");
    }
    return {};
}

QString KeepAwakeSessionEditor::kindSymbol(KeepAwakeSessionKind kind) {
    switch (kind) {
    case KeepAwakeSessionKind::duration: return QStringLiteral("timer");
    case KeepAwakeSessionKind::until: return QStringLiteral("clock.badge.checkmark");
    case KeepAwakeSessionKind::indefinitely: return QStringLiteral("infinity");
    case KeepAwakeSessionKind::application: return QStringLiteral("app.badge");
    case KeepAwakeSessionKind::file: return QStringLiteral("arrow.down.circle");
    case KeepAwakeSessionKind::process: return QStringLiteral("terminal");
    }
    return {};
}

// Heads the second step after its number, so it changes with the chosen tile: `duration` gives "2
// For how long?".
QString KeepAwakeSessionEditor::kindQuestion(KeepAwakeSessionKind kind) {
    switch (kind) {
    case KeepAwakeSessionKind::duration: return QStringLiteral("For how long?");
    case KeepAwakeSessionKind::until: return QStringLiteral("Until when?");
    case KeepAwakeSessionKind::indefinitely: return QStringLiteral("Until you stop it");
    case KeepAwakeSessionKind::application: return QStringLiteral("Which app?");
    case KeepAwakeSessionKind::file: return QStringLiteral("Which download?");
    case KeepAwakeSessionKind::process: return QStringLiteral("Which task?");
    }
    return {};
}

// The inputs hold references to the controller and the draft, so moving them copies neither, and
// both have to outlive the editor.
KeepAwakeSessionEditor::KeepAwakeSessionEditor(Inputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)) {
    // Has to be a QVBoxLayout and in place before the first rebuild, which casts the widget's
    // layout to that type without a check.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    connect(&m_inputs.controller, &KeepAwakeController::changed, this, &KeepAwakeSessionEditor::rebuild);
    rebuild();
}

// Asks for the time anew on each call, because an end time that was valid when the form was drawn
// can pass while it stays open. A host without its own start button can call this for the one it
// shows.
bool KeepAwakeSessionEditor::canStart() const {
    const QDateTime now = m_inputs.now ? m_inputs.now() : QDateTime::currentDateTime();
    return m_inputs.controller.canStartSession() && !m_inputs.draft.validationMessage(now);
}

void KeepAwakeSessionEditor::chooseKind(KeepAwakeSessionKind kind) {
    // The draft is changed before the signal, so that a listener reading it already sees the new
    // kind. The redraw then swaps the second step.
    m_inputs.draft.lengthChoice = kind;
    emit draftChanged();
    rebuild();
}

void KeepAwakeSessionEditor::rebuild() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The column directly holds widgets only, so dropping each item's widget is enough. A layout
    // added straight to it would leave its own widgets behind on the form, as this loop does not
    // descend.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        // Taking an item hands it to the caller, and deleting it does not delete the widget it
        // wraps, so both steps are needed.
        delete item;
    }
    KeepAwakeSessionDraft& draft = m_inputs.draft;

    auto* tiles = new QWidget;
    auto* grid = new EqualGrid(150, 12, 6, tiles);
    for (const KeepAwakeSessionKind kind : kindOrder()) {
        auto* tile = new KindChoice(kindTitle(kind), kindSymbol(kind), draft.lengthChoice == kind, m_inputs.tint,
                                    m_inputs.fill, 96);
        tile->setObjectName(QStringLiteral("kind-") + kindTitle(kind));
        connect(tile, &QAbstractButton::clicked, this, [this, kind] { chooseKind(kind); });
        grid->addWidget(tile);
    }
    column->addWidget(new V3Section(QStringLiteral("kind"), QStringLiteral("1  How long?"), tiles));
    auto* card = new V3Card(16);
    card->addContent(details());
    column->addWidget(new V3Section(QStringLiteral("details"), QStringLiteral("2  ") + kindQuestion(draft.lengthChoice), card));
    column->addWidget(new V3Section(QStringLiteral("extras"), QStringLiteral("3  Extras"), extras()));

    const QDateTime now = m_inputs.now ? m_inputs.now() : QDateTime::currentDateTime();
    // Taken after details() has run: for the application step that call reads the running apps
    // again and may drop a selected one from the draft. Asked earlier, the message and the button
    // would speak of an app that is gone.
    const auto message = draft.validationMessage(now);
    if (m_inputs.showsStart) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto* start = new V2Button(draft.startTitle(), QStringLiteral("moon.fill"), V2Button::Role::primary, m_inputs.fill);
        start->setObjectName(QStringLiteral("startButton"));
        start->setEnabled(canStart());
        // The button does not redraw the form itself; that follows when the controller emits
        // `changed`. The draft keeps its values, so the same session can be requested again.
        connect(start, &QAbstractButton::clicked, this, [this] { m_inputs.draft.start(m_inputs.controller); });
        line->addWidget(start);
        // The message takes the rest of the row so that it can wrap there; without one, the
        // stretch keeps the button at its natural width on the left.
        if (message)
            line->addWidget(caption(*message), 1);
        else
            line->addStretch();
        column->addWidget(row);
    } else if (message) {
        column->addWidget(caption(*message));
    }
    // Shown only while the controller is enabled, because with it disabled the limit would be the
    // wrong explanation for a button that is off.
    if (m_inputs.controller.isEnabled() && !m_inputs.controller.canStartSession())
        column->addWidget(caption(QStringLiteral("Up to 32 sessions can run at once. End one to add another."), 11));
}

QWidget* KeepAwakeSessionEditor::details() {
    KeepAwakeSessionDraft& draft = m_inputs.draft;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    switch (draft.lengthChoice) {
    case KeepAwakeSessionKind::indefinitely:
        column->addWidget(caption(QStringLiteral(
            "Stays awake until you press Stop, or until a safety rule ends it (for example low battery).")));
        break;
    case KeepAwakeSessionKind::duration: {
        auto* presets = new QHBoxLayout;
        presets->setSpacing(8);
        for (const int minutes : presetMinutes) {
            // Integer division is enough since the presets from 60 up are full hours: 30 gives "30
            // min", 240 gives "4 h".
            const QString title = minutes < 60 ? QStringLiteral("%1 min").arg(minutes) : QStringLiteral("%1 h").arg(minutes / 60);
            // Compared with the text as typed: "60" and "+60" both mark "1 h", while 45 or
            // unreadable text marks none, as an empty optional equals no number.
            auto* preset = new KindChoice(title, std::nullopt, draft.typedMinutes() == minutes, m_inputs.tint, m_inputs.fill, 40);
            connect(preset, &QAbstractButton::clicked, this, [this, minutes] {
                // Goes through the same text as the field, so the redraw shows the preset's number
                // there too and a single value decides the length.
                m_inputs.draft.minutesText = QString::number(minutes);
                emit draftChanged();
                rebuild();
            });
            presets->addWidget(preset, 1);
        }
        column->addLayout(presets);
        auto* exact = new QHBoxLayout;
        exact->addWidget(caption(QStringLiteral("Or exactly")));
        auto* field = new KitTextField(QStringLiteral("Session length in minutes"), QStringLiteral("Minutes"));
        field->setObjectName(QStringLiteral("minutesField"));
        field->setFixedWidth(80);
        field->setText(draft.minutesText);
        // Emitted for the user's edits only, not for setText. There is no redraw per keystroke,
        // because it would replace the field while the user is typing in it.
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_inputs.draft.minutesText = text;
            emit draftChanged();
        });
        // Once the entry is finished with Return or by leaving the field, the redraw brings the
        // presets, the button's title and the message in line with it.
        connect(field, &QLineEdit::editingFinished, this, &KeepAwakeSessionEditor::rebuild);
        exact->addWidget(field);
        exact->addWidget(caption(QStringLiteral("minutes")));
        exact->addStretch();
        column->addLayout(exact);
        break;
    }
    case KeepAwakeSessionKind::until: {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        // Both editors get their value before they are connected, so filling them in does not
        // count as a change by the user.
        auto* time = new QTimeEdit(draft.endTime.time());
        time->setAccessibleName(QStringLiteral("End at"));
        auto* day = new QDateEdit(draft.endTime.date());
        day->setAccessibleName(QStringLiteral("Day"));
        connect(time, &QTimeEdit::timeChanged, this, [this](QTime value) {
            // Replaces the time and keeps the day; the date editor below does the reverse.
            // Together they edit one value, and neither redraws, which would take away the editor
            // in use.
            m_inputs.draft.endTime.setTime(value);
            emit draftChanged();
        });
        connect(day, &QDateEdit::dateChanged, this, [this](QDate value) {
            m_inputs.draft.endTime.setDate(value);
            emit draftChanged();
        });
        row->addWidget(time);
        row->addWidget(day);
        row->addStretch();
        for (const int hours : {1, 3}) {
            auto* quick = new KitBorderedButton(QStringLiteral("+%1 h").arg(hours));
            connect(quick, &QAbstractButton::clicked, this, [this, hours] {
                const QDateTime now = m_inputs.now ? m_inputs.now() : QDateTime::currentDateTime();
                // Counted from now, not from the end already set: at 14:00 "+3 h" gives 17:00
                // however often it is pressed. The redraw then puts the new time and day into both
                // editors.
                m_inputs.draft.endTime = now.addSecs(3600 * hours);
                emit draftChanged();
                rebuild();
            });
            row->addWidget(quick);
        }
        column->addLayout(row);
        break;
    }
    case KeepAwakeSessionKind::application:
    case KeepAwakeSessionKind::file: {
        // Made before the connection below on purpose. With an app selected its constructor emits
        // draftChanged; heard here, that would queue a redraw, which makes new options that emit
        // again, without end.
        auto* options = new KeepAwakeTargetOptions(draft, m_inputs.applications);
        connect(options, &KeepAwakeTargetOptions::draftChanged, this, [this] {
            emit draftChanged();
            // Queued because the options emit in the middle of their own methods and redraw
            // themselves afterwards. An immediate redraw here would put them up for deletion
            // before they are done.
            QMetaObject::invokeMethod(this, &KeepAwakeSessionEditor::rebuild, Qt::QueuedConnection);
        });
        column->addWidget(options);
        break;
    }
    case KeepAwakeSessionKind::process: {
        if (m_inputs.userProcesses) {
            // The picker loads on its own executor and keeps its list, search and selection while
            // the draft changes under it; only a redraw of the whole form makes a new one.
            auto* picker = new AwakeProcessPicker(m_inputs.userProcesses, draft.selectedProcess);
            picker->setObjectName(QStringLiteral("processPicker"));
            connect(picker, &AwakeProcessPicker::selectionChanged, this,
                    [this](const std::optional<AwakeProcess>& selection) {
                        m_inputs.draft.selectedProcess = selection;
                        emit draftChanged();
                    });
            column->addWidget(picker);
        }
        // Stays empty when userProcesses is set, so the loop below then adds nothing and the older
        // source is not read.
        const QList<AwakeProcess> processes =
            !m_inputs.userProcesses && m_inputs.processes ? m_inputs.processes() : QList<AwakeProcess>{};
        // The prompt takes entry 0, so process n of the list is entry n + 1, and choosing the
        // prompt again clears the selection.
        QStringList names{QStringLiteral("Choose a running process")};
        int current = 0;
        for (int index = 0; index < processes.size(); ++index) {
            names.append(QStringLiteral("%1 (PID %2)").arg(processes[index].name).arg(processes[index].id.pid));
            // Matched by id rather than by name, since several running processes can share a name.
            if (draft.selectedProcess && draft.selectedProcess->id == processes[index].id)
                current = index + 1;
        }
        if (!m_inputs.userProcesses) {
            auto* picker = new KitPicker(names);
            picker->setCurrentIndex(current);
            // The handler keeps its own copy of the list, so an index still means the process
            // shown under it even if the source would report others by then.
            connect(picker, &KitPicker::activated, this, [this, processes](int index) {
                m_inputs.draft.selectedProcess =
                    index > 0 ? std::optional(processes.value(index - 1)) : std::optional<AwakeProcess>();
                emit draftChanged();
                rebuild();
            });
            column->addWidget(picker);
        }
        // The application and file steps get their picker for the longest duration from
        // KeepAwakeTargetOptions; this step does not use that widget and so builds its own over
        // the same hourChoices.
        auto* limit = new QHBoxLayout;
        limit->addWidget(new KitText(QStringLiteral("At most"), V3Palette::body(), KitSystemColors::label()));
        QStringList titles;
        for (const int hours : KeepAwakeTargetOptions::hourChoices)
            titles.append(hours == 1 ? QStringLiteral("1 hour") : QStringLiteral("%1 hours").arg(hours));
        auto* hours = new KitPicker(titles);
        // The bound has to match the number of hourChoices: entries beyond it could not be
        // preselected, and with fewer the loop would read past the end.
        for (int index = 0; index < 6; ++index) {
            if (KeepAwakeTargetOptions::hourChoices[index] == draft.maximumHours)
                hours->setCurrentIndex(index);
        }
        connect(hours, &KitPicker::activated, this, [this](int index) {
            m_inputs.draft.maximumHours = KeepAwakeTargetOptions::hourChoices[index];
            emit draftChanged();
        });
        limit->addWidget(hours);
        limit->addStretch();
        column->addLayout(limit);
        break;
    }
    }
    return body;
}

QWidget* KeepAwakeSessionEditor::extras() {
    auto* card = new V3Card(16);
    // The switch is worded the other way round from the preference: it is on when keepDisplayAwake
    // is false.
    auto* screen = V3OptionRow::withSwitch(QStringLiteral("Let the screen turn off"),
                                           QStringLiteral("Your computer stays awake either way."),
                                           !m_inputs.controller.preferences().keepDisplayAwake);
    // Goes to the controller at once and not into the draft, so it takes effect without a start
    // and emits no draftChanged.
    connect(screen, &V3OptionRow::toggled, this, [this](bool allows) { m_inputs.controller.setAllowsDisplaySleep(allows); });
    card->addContent(screen);
    auto* field = new KitTextField(QStringLiteral("Name"), QStringLiteral("Optional"));
    field->setFixedWidth(200);
    field->setText(m_inputs.draft.name);
    connect(field, &QLineEdit::textEdited, this, [this, field](const QString& text) {
        m_inputs.draft.name = text;
        m_inputs.draft.limitName();
        // Written back only when the limit has cut something, because setText moves the cursor to
        // the end and would disturb typing in the middle of a name. It does not emit textEdited,
        // so the handler is not entered again.
        if (field->text() != m_inputs.draft.name)
            field->setText(m_inputs.draft.name);
        emit draftChanged();
    });
    card->addContent(new V3OptionRow(QStringLiteral("Name"), QStringLiteral("Shown in the tray and history"), field));
    return card;
}

} // namespace talvorn
