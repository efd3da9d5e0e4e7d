/*
 * Builds the card of switches, checkboxes and excluded applications for the selection bar and
 * keeps it in step with the controller. The constructor creates the fixed widgets once and wires
 * their signals to calls on the controller; no handler writes a preference itself. When the
 * controller emits changed, refresh() copies its state back into the widgets. Only the rows of
 * excluded applications are created and dropped after construction. The controller is held by
 * reference, so it must outlive this widget.
 */
#include "TALVORN/launcher/selectionbar/SelectionBarSettings.h"

#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/launcher/selectionbar/SelectionBarController.h"
#include "platform/appearance/Appearance.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Returns a label without a parent. Each caller puts it into a layout, and the widget that carries
// the layout becomes its owner. Labels whose wording depends on state start with an empty string
// and get their text in refresh().
KitText* note(const QString& text, const AdaptiveColor& color, qreal size = 11, QFont::Weight weight = QFont::Normal) {
    auto* label = new KitText(text, KitFont::make(size, weight), color);
    label->setMaxLines(0);
    return label;
}

// Accessible text carries its role, so password fields are refused before anything is read; the X
// selection tells no password field from any other, and its switch says so instead of promising it.
const QString hint = QStringLiteral(
    "Select text with the mouse in any app. A small bar offers Copy, Search, Look Up and more. Password "
    "fields are never read.");
const QString primaryTitle = QStringLiteral("Also in apps without accessibility");
const QString primaryHint = QStringLiteral(
    "Reads the X selection in apps such as terminals. It can't tell password fields apart, so password "
    "managers are kept out below.");

} // namespace

SelectionBarSettings::SelectionBarSettings(SelectionBarController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("selectionBarSettings"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    outer->addWidget(card);
    // Takes up the spare height, so the card stays at the top instead of being stretched.
    outer->addStretch(1);

    const QString switchTitle = QStringLiteral("Buttons over selected text");
    // The stored value goes in before toggled is connected, so building the row sends no change
    // back to the controller.
    m_option = V3OptionRow::withSwitch(switchTitle, hint, controller.preferences().enabled);
    connect(m_option, &V3OptionRow::toggled, this,
            [this](bool on) { m_controller.change([on](SelectionPreferences& p) { p.enabled = on; }); });
    card->addContent(m_option);

    // Shown or hidden as a whole by refresh(), which also picks the wording. The stretch of 1
    // gives the text the spare width, while the button keeps its own.
    m_access = new QWidget;
    auto* accessRow = new QHBoxLayout(m_access);
    accessRow->setContentsMargins(0, 0, 0, 0);
    m_accessText = note(QString(), KitSystemColors::secondaryLabel());
    accessRow->addWidget(m_accessText, 1);
    auto* again = new KitBorderedButton(QStringLiteral("Check Again"), KitBorderedButton::Size::small);
    again->setObjectName(QStringLiteral("selectionCheckAgain"));
    connect(again, &QAbstractButton::clicked, this, [this] { m_controller.refreshMonitoring(); });
    accessRow->addWidget(again);
    card->addContent(m_access);

    m_paused = new QWidget;
    auto* pausedRow = new QHBoxLayout(m_paused);
    pausedRow->setContentsMargins(0, 0, 0, 0);
    m_pausedText = note(QString(), KitSystemColors::secondaryLabel());
    pausedRow->addWidget(m_pausedText, 1);
    auto* resume = new KitBorderedButton(QStringLiteral("Resume"), KitBorderedButton::Size::small);
    resume->setObjectName(QStringLiteral("selectionResume"));
    // An empty optional ends the pause, where the bar's menu passes a number of seconds to the
    // same method.
    connect(resume, &QAbstractButton::clicked, this, [this] { m_controller.pause(std::nullopt); });
    pausedRow->addWidget(resume);
    card->addContent(m_paused);

    // Groups what matters only while the bar is on, so refresh() hides the X selection switch, the
    // checkboxes and the excluded applications with one call.
    m_buttons = new QWidget;
    auto* section = new QVBoxLayout(m_buttons);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(8);
    section->addWidget(new KitDivider);
    m_primary = V3OptionRow::withSwitch(primaryTitle, primaryHint, controller.preferences().readsPrimarySelection);
    m_primary->setObjectName(QStringLiteral("selectionReadsPrimary"));
    connect(m_primary, &V3OptionRow::toggled, this, [this](bool on) {
        m_controller.change([on](SelectionPreferences& p) { p.readsPrimarySelection = on; });
    });
    section->addWidget(m_primary);
    section->addWidget(new KitDivider);
    section->addWidget(note(QStringLiteral("Buttons"), KitSystemColors::secondaryLabel(), 11, QFont::DemiBold));
    auto* grid = new QWidget;
    auto* gridLayout = new EqualGrid(170, 12, 6, grid);
    const QColor tint = KitSystemColors::label().resolve(KitEnvironment::appearance(this));
    for (SelectionAction action : allSelectionActions()) {
        // Copy gets no checkbox and so cannot be hidden from here. m_checks has no entry for it,
        // and checkbox() returns null for that action.
        if (action == SelectionAction::copy)
            continue;
        auto* box = new QCheckBox(title(action), grid);
        box->setObjectName(QStringLiteral("selectionShow-") + rawValue(action));
        box->setIcon(QIcon(KitSymbols::pixmap(symbol(action), 14, tint, devicePixelRatioF())));
        connect(box, &QCheckBox::toggled, this, [this, action](bool on) {
            // The set names what is hidden, not what is shown: ticking a box removes its action
            // and unticking inserts it. An action the set doesn't hold therefore shows as ticked.
            m_controller.change([action, on](SelectionPreferences& p) {
                if (on)
                    p.hidden.remove(action);
                else
                    p.hidden.insert(action);
            });
        });
        gridLayout->addWidget(box);
        m_checks.insert(action, box);
    }
    section->addWidget(grid);
    section->addWidget(new KitDivider);
    auto* never = new QWidget;
    auto* neverColumn = new QVBoxLayout(never);
    neverColumn->setContentsMargins(0, 0, 0, 0);
    neverColumn->setSpacing(4);
    neverColumn->addWidget(note(QStringLiteral("Never in"), KitSystemColors::secondaryLabel(), 11, QFont::DemiBold));
    // Stays empty here; refresh() appends the rows. Its place in the column keeps them between the
    // heading and the hint below.
    m_excluded = new QVBoxLayout;
    m_excluded->setSpacing(4);
    neverColumn->addLayout(m_excluded);
    neverColumn->addWidget(note(QStringLiteral("Add an app from the bar's … menu while you're in it."),
                                KitSystemColors::tertiaryLabel()));
    section->addWidget(never);
    card->addContent(m_buttons);

    // Comes last because refresh() uses the widgets created above without checking them for null.
    // The direct call fills in the texts, checkboxes and excluded rows before any signal arrives.
    connect(&m_controller, &SelectionBarController::changed, this, &SelectionBarSettings::refresh);
    refresh();
}

// Makes the same request as the Check Again button, so what changed while the card was out of
// sight is looked at again when it appears.
void SelectionBarSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_controller.refreshMonitoring();
}

// Reads the ids from the rows on display, not from the preferences; refresh() compares the two to
// decide whether the rows are out of date.
QStringList SelectionBarSettings::excludedRows() const {
    QStringList ids;
    for (const auto& row : m_excludedRows)
        ids.append(row.first);
    return ids;
}

// Brings every part that depends on state up to date, and leaves early when the excluded
// applications are unchanged. Anything new that must update on each change belongs before that
// return.
void SelectionBarSettings::refresh() {
    const SelectionPreferences& preferences = m_controller.preferences();
    m_option->setChecked(preferences.enabled);
    m_primary->setChecked(preferences.readsPrimarySelection);
    const bool trusted = m_controller.isTrusted();
    // Without the accessibility bus only the X selection is left, and only when allowed below.
    const bool blind = trusted && !m_controller.readsAccessibleText();
    // Stays hidden while the bar is off. Otherwise it appears in two cases that can't overlap,
    // since blind requires trust: without trust the controller's reason is shown, and with trust
    // but no accessible text the X selection is pointed out.
    m_access->setVisible(preferences.enabled && (!trusted || blind));
    m_accessText->setText(!trusted ? m_controller.untrustedReason()
                          : blind  ? QStringLiteral("The desktop's accessibility bus doesn't answer, so apps' "
                                                    "selected text can be read only through the X selection below.")
                                   : QString());
    const bool paused = preferences.isPaused(QDateTime::currentDateTime());
    // Doesn't depend on the main switch, so a pause shows even while the bar is off. The text
    // below dereferences pausedUntil, which relies on isPaused() being true only when a time is
    // set.
    m_paused->setVisible(paused);
    if (paused)
        m_pausedText->setText(QStringLiteral("Paused until ") +
                              QLocale().toString(preferences.pausedUntil->time(), QLocale::ShortFormat) +
                              QStringLiteral("."));
    m_buttons->setVisible(preferences.enabled);
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it) {
        // setChecked() emits toggled when the state differs, and that would send the controller a
        // change it has just announced. The blocker lasts for one pass of the loop.
        const QSignalBlocker quiet(it.value());
        it.value()->setChecked(!preferences.hidden.contains(it.key()));
    }
    QStringList ids(preferences.excludedBundleIDs.begin(), preferences.excludedBundleIDs.end());
    // Sorting gives the rows a fixed order and lets the comparison below ignore the order of the
    // stored ids: b, a and a, b both become a, b.
    ids.sort();
    // Other changes, such as a ticked box, keep the existing rows and skip the name lookups.
    if (ids == excludedRows())
        return;
    // The click that led here may come from a button inside one of these rows. deleteLater() keeps
    // that button alive until its handler has returned; a deleted widget leaves its layout by
    // itself.
    for (auto& row : m_excludedRows)
        row.second->deleteLater();
    m_excludedRows.clear();
    for (const QString& id : ids) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        // A name equal to the id is shown once. Otherwise both appear: the name Editor with the id
        // org.example.editor gives "Editor (org.example.editor)".
        const QString name = m_controller.applicationName(id);
        line->addWidget(note(name == id ? id : name + QStringLiteral(" (") + id + QStringLiteral(")"),
                             KitSystemColors::label(), 12),
                        1);
        auto* allow = new V3IconButton(QStringLiteral("minus.circle"), QStringLiteral("Allow again"),
                                       KitSystemColors::secondaryLabel());
        allow->setObjectName(QStringLiteral("selectionAllow-") + id);
        // Captures the id by value, because the loop variable is gone by the time of the click.
        connect(allow, &QAbstractButton::clicked, this, [this, id] {
            m_controller.change([id](SelectionPreferences& p) { p.excludedBundleIDs.remove(id); });
        });
        line->addWidget(allow);
        m_excluded->addWidget(row);
        m_excludedRows.append({id, row});
    }
}

} // namespace talvorn
