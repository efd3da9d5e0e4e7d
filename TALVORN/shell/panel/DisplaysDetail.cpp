/*
 * Turns the display inventory and the software dimming state into rows of level chips, and turns
 * clicks on them into controller calls. Each changed signal from either controller runs refresh(),
 * which matches rows to the active displays and then repaints their texts, chips and preview bar.
 * A click goes through choose() to the dimming controller and alters no widget itself, so the
 * selection moves only when refresh() reads the new state back. The order of the levels list ties
 * each chip to its level, both when a row is built and when it is updated or looked up.
 */
#include "TALVORN/shell/panel/DisplaysDetail.h"

#include "TALVORN/devices/displays/DisplayInventoryController.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/PressableSurface.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Palette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

namespace {

const AdaptiveColor teal{QColor(0x0E8C80), QColor(0x2CC7B6), QColor(0x0A7369), QColor(0x2CC7B6)};
const AdaptiveColor tealFill{QColor(0x0E8C80), QColor(0x0E8C80), QColor(0x0A7369), QColor(0x0A7369)};
const AdaptiveColor neutralTile{QColor(0xF5F4FA), QColor(0x333238), QColor(0xEAE8F2), QColor(0x3C3B42)};

// Zero reads "Off"; other levels get a percent sign, so 40 gives "40%". The second percent sign in
// the pattern has no digit after it, so arg() leaves it as plain text.
QString levelTitle(int level) {
    return level == 0 ? QStringLiteral("Off") : QStringLiteral("%1%").arg(level);
}

// One level of a display: its title on a rounded rectangle, white on teal while it is the display's
// level, else the primary text on the neutral tile colour.
class LevelChip final : public PressableSurface {
public:
    explicit LevelChip(int level) : PressableSurface(10) {
        // The visible title is a child label, while setText() and setAccessibleName() below give
        // the button itself the same words for lookups and assistive tools.
        m_title = new KitText(levelTitle(level), KitFont::make(13, QFont::DemiBold, KitFont::Design::rounded),
                              KitSystemColors::label(), this);
        m_title->setAlignment(Qt::AlignCenter);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->addWidget(m_title, 0, Qt::AlignCenter);
        // The label covers part of the chip, so it has to pass clicks on for the whole surface to
        // react.
        letClicksThrough(m_title);
        setMinimumHeight(34);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setText(levelTitle(level));
        setAccessibleName(levelTitle(level));
        setCheckable(true);
        // Sets the first fill and title colour, so it has to come after m_title exists.
        setSelected(false);
    }
    // Keeps the checked state, fill and title colour in step; change the look of a selected chip
    // here. setChecked() works although nextCheckState() is empty, because that override only
    // stops a user's click from toggling the chip.
    void setSelected(bool selected) {
        setChecked(selected);
        setFill(selected ? tealFill : neutralTile);
        m_title->setColor(selected ? V3Palette::white() : KitSystemColors::label());
    }

protected:
    // The detail owns the selection and sets it from the controller.
    void nextCheckState() override {}

private:
    KitText* m_title;
};

} // namespace

// What the detail keeps per display: a copy of its latest record and pointers into the row's
// widget tree. The struct owns none of the widgets; refresh() deletes the widget along with the
// row when the display goes.
struct DisplaysDetail::Row {
    DisplayInventoryRecord record;
    QWidget* widget = nullptr;
    SymbolTile* symbol = nullptr;
    KitText* name = nullptr;
    KitText* dimmed = nullptr;
    // One chip per entry of levels, in the same order, so chips[2] is the 40 % chip.
    QList<LevelChip*> chips;
};

// Builds the fixed frame of list, preview bar, status and fallback text; rows come and go only in
// refresh(). The closing refresh() needs every one of these widgets in place, and it uses whatever
// snapshot already exists without asking for a read.
DisplaysDetail::DisplaysDetail(DisplayInventoryController& displays, SoftwareDimmingController& dimming, QWidget* parent)
    : QWidget(parent), m_displays(displays), m_dimming(dimming) {
    setObjectName(QStringLiteral("displaysDetail"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    m_list = new QWidget;
    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    stack->addWidget(m_list);

    m_previewBar = new QWidget;
    auto* bar = new QHBoxLayout(m_previewBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    QFont digits = KitFont::make(12, QFont::Normal);
    digits.setStyleHint(QFont::Monospace);
    m_previewText = new KitText({}, digits, KitSystemColors::label());
    m_keep = new KitBorderedButton(QStringLiteral("Keep"));
    m_keep->setProminent(true);
    m_undo = new KitBorderedButton(QStringLiteral("Undo"));
    // The preview is looked up at click time rather than captured, since the one running now may
    // not be the one that was running when the bar was built. Without a preview the click does
    // nothing.
    connect(m_keep, &QAbstractButton::clicked, this, [this] {
        if (m_dimming.preview())
            m_dimming.keepPreview(m_dimming.preview()->id);
    });
    connect(m_undo, &QAbstractButton::clicked, this, [this] { m_dimming.revertPreview(); });
    bar->addWidget(m_previewText, 0, Qt::AlignVCenter);
    bar->addStretch();
    bar->addWidget(m_keep);
    bar->addWidget(m_undo);
    stack->addWidget(m_previewBar);

    m_status = new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    m_status->setObjectName(QStringLiteral("displaysDetailStatus"));
    stack->addWidget(m_status);
    m_fallback = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    stack->addWidget(m_fallback);
    stack->addStretch();

    connect(&m_displays, &DisplayInventoryController::changed, this, &DisplaysDetail::refresh);
    connect(&m_dimming, &SoftwareDimmingController::changed, this, &DisplaysDetail::refresh);
    refresh();
}

DisplaysDetail::~DisplaysDetail() {
    // The rows' widgets go with the detail's own; the records beside them are the detail's.
    qDeleteAll(m_rows);
}

// The first read of the displays waits until the detail is shown; building it reads nothing. While
// there is still no snapshot, a later show asks again.
void DisplaysDetail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loadIfNeeded();
}

void DisplaysDetail::loadIfNeeded() {
    // The first read only: an existing snapshot, even a stale one, is never read again from here.
    if (!m_displays.snapshot())
        m_displays.refresh();
}

// Off takes effect at once through clear(), with no preview to confirm. Any other level only
// starts a preview, and the controller is told whether the inventory behind the record is stale.
void DisplaysDetail::choose(int level, const DisplayInventoryRecord& record) {
    if (level == 0)
        m_dimming.clear(record.displayID);
    else
        m_dimming.startPreview(record, level, m_displays.isStale());
}

// Finds the chip by the level's position: 60 is index 3 in levels, so the row's fourth chip is
// returned. A level that is not in the list gives index -1 and therefore null, as does a display
// without a row.
QAbstractButton* DisplaysDetail::chip(quint32 displayID, int level) const {
    const qsizetype index = levels.indexOf(level);
    for (const Row* row : m_rows)
        if (row->record.displayID == displayID && index >= 0)
            return row->chips.value(index);
    return nullptr;
}

QString DisplaysDetail::dimmedText(quint32 displayID) const {
    for (const Row* row : m_rows)
        if (row->record.displayID == displayID)
            return row->dimmed->text();
    return {};
}

// Works in two passes: the first adds, removes and orders rows, the second writes the current
// state into all of them. Nothing is carried over from an earlier call except the rows themselves,
// so it can run after any change.
void DisplaysDetail::refresh() {
    const std::optional<DisplayInventorySnapshot>& snapshot = m_displays.snapshot();
    const bool listed = snapshot && !snapshot->displays.isEmpty();
    QList<DisplayInventoryRecord> active;
    if (listed)
        for (const DisplayInventoryRecord& record : snapshot->displays)
            if (record.active)
                active.append(record);

    // Rows keyed by display: a row stays while its display does and is changed in place.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        const bool kept = std::any_of(active.begin(), active.end(), [&](const DisplayInventoryRecord& record) {
            return record.displayID == m_rows[i]->record.displayID;
        });
        // The walk goes from the end, so removing row i does not shift the rows still to be
        // checked. The widget is deleted before the struct that holds the pointer to it.
        if (!kept) {
            delete m_rows[i]->widget;
            delete m_rows.takeAt(i);
        }
    }
    auto* list = static_cast<QVBoxLayout*>(m_list->layout());
    for (qsizetype position = 0; position < active.size(); ++position) {
        const DisplayInventoryRecord& record = active[position];
        // Matching is by display ID alone, so a display whose name or other details changed keeps
        // its row and chips.
        auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row* row) { return row->record.displayID == record.displayID; });
        Row* row = found != m_rows.end() ? *found : nullptr;
        if (!row) {
            row = new Row;
            row->widget = new QWidget;
            row->widget->setObjectName(QStringLiteral("displayRow-%1").arg(record.displayID));
            auto* stack = new QVBoxLayout(row->widget);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(6);
            auto* header = new QHBoxLayout;
            header->setSpacing(8);
            row->symbol = new SymbolTile(QStringLiteral("display"), 13, teal, QSizeF(18, 18));
            row->name = new KitText({}, KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
            row->name->setMaxLines(1);
            QFont digits = KitFont::make(11, QFont::Normal);
            digits.setStyleHint(QFont::Monospace);
            row->dimmed = new KitText({}, digits, KitSystemColors::secondaryLabel());
            header->addWidget(row->symbol, 0, Qt::AlignVCenter);
            header->addWidget(row->name, 1, Qt::AlignVCenter);
            header->addWidget(row->dimmed, 0, Qt::AlignVCenter);
            stack->addLayout(header);
            auto* chips = new QHBoxLayout;
            chips->setSpacing(6);
            for (const int level : levels) {
                auto* chip = new LevelChip(level);
                const quint32 id = record.displayID;
                // The click captures the ID, not the record, because the record is replaced on
                // every refresh. It looks the row up again and passes on the latest record; if the
                // row is gone, nothing happens.
                connect(chip, &QAbstractButton::clicked, this, [this, id, level] {
                    for (const Row* shown : m_rows)
                        if (shown->record.displayID == id)
                            return choose(level, shown->record);
                });
                chips->addWidget(chip);
                row->chips.append(chip);
            }
            stack->addLayout(chips);
            m_rows.append(row);
        }
        row->record = record;
        // Inserting a widget that is already in the layout moves it, so the shown order follows
        // the snapshot. m_rows itself keeps the order in which rows were created, which is why
        // rows are searched by ID and not by position.
        list->insertWidget(int(position), row->widget);
    }

    const std::optional<SoftwareDimmingPreview>& preview = m_dimming.preview();
    for (Row* row : m_rows) {
        const DisplayInventoryRecord& record = row->record;
        row->symbol->setSymbol(record.builtIn ? QStringLiteral("laptopcomputer") : QStringLiteral("display"));
        row->name->setText(record.name);
        // While a preview runs the level before it shows; the previewed amount is the bar's.
        const int current = m_dimming.levels().contains(record.displayID) ? m_dimming.levels().value(record.displayID).percent : 0;
        // A display without an entry in the dimming levels counts as 0, so it reads "Dimmed 0%"
        // and its Off chip is selected.
        row->dimmed->setText(QStringLiteral("Dimmed %1%").arg(current));
        const bool usable = !m_dimming.availabilityIssue(record, m_displays.isStale()).has_value();
        for (qsizetype i = 0; i < row->chips.size(); ++i) {
            const int level = levels[i];
            row->chips[i]->setSelected(level == current);
            // A running preview locks all chips of all displays, leaving the choice to Keep and
            // Undo. Otherwise Off stays available even when the display has an availability issue,
            // so existing dimming can still be removed, while 20, 40 and 60 need a usable display.
            row->chips[i]->setEnabled(!preview && (level == 0 || usable));
        }
    }

    m_list->setVisible(listed);
    m_previewBar->setVisible(listed && preview.has_value());
    if (preview)
        m_previewText->setText(QStringLiteral("Keep %1% on %2? %3 s").arg(preview->percent).arg(preview->target.name).arg(m_dimming.secondsRemaining()));
    const std::optional<QString>& message = m_dimming.message();
    // The status line gives way to the preview bar: a message is shown only when no preview is
    // running.
    m_status->setVisible(listed && !preview && message.has_value());
    if (message)
        m_status->setText(*message);
    m_fallback->setVisible(!listed);
    m_fallback->setText(m_displays.isEnabled() ? QStringLiteral("Reading displays…") : QStringLiteral("Displays are unavailable."));
}

} // namespace talvorn
