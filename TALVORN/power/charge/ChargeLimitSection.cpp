/*
 * Keeps a card in step with two controllers, the battery reading and an unapplied draft. Changes
 * in any of them lead to update(), which asks body() for the kind of card, rebuilds the rows if
 * that kind is new and then writes the present state into them. The picker's choice comes back as
 * m_draft; comparing it, rounded, with savedLimit() tells whether something is pending. m_rows
 * holds pointers only for the kind in m_built, so each update function relies on its build
 * function having run first. showEvent() starts a chain of timed refreshes that hideEvent() ends.
 */
#include "TALVORN/power/charge/ChargeLimitSection.h"

#include "TALVORN/kit/KitActionText.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/charge/ChargeLimitPicker.h"
#include "TALVORN/power/charge/NativeChargeLimitController.h"
#include "platform/appearance/Appearance.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {
namespace {

void showSymbol(QLabel* label, const QString& symbol, const QWidget* context) {
    if (label->property("symbol").toString() == symbol)
        return;
    label->setProperty("symbol", symbol);
    label->setPixmap(KitSymbols::pixmap(symbol, 14, KitSystemColors::secondaryLabel().resolve(KitEnvironment::appearance(context)),
                                        context->devicePixelRatioF()));
}

QLabel* symbolLabel(const QString& symbol, const QWidget* context) {
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("symbol"));
    showSymbol(label, symbol, context);
    label->setAccessibleName(QString());
    return label;
}

KitText* smallText(const QString& text, const QString& name = {}) {
    auto* label = new KitText(text, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    label->setMaxLines(0);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QWidget* notice(const QString& symbol, KitText* text, const QString& name, const QWidget* context) {
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(symbolLabel(symbol, context), 0, Qt::AlignTop);
    line->addWidget(text, 1);
    return row;
}

// update() also runs when nothing in a label has changed, as on a slider step; comparing first
// spares the label a needless reset.
void setText(KitText* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

} // namespace

ChargeLimitSection::ChargeLimitSection(Inputs inputs, QWidget* parent)
    : QWidget(parent),
      m_charging(inputs.charging),
      m_native(std::move(inputs.native)),
      m_clock(inputs.clock),
      m_details(std::move(inputs.details)),
      m_openBatterySettings(std::move(inputs.openBatterySettings)) {
    setObjectName(QStringLiteral("chargeLimitSection"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    m_body = new QWidget;
    // clearBody(), update() and updatePicker() cast this layout to QVBoxLayout without a check, so
    // its type has to stay.
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    card->addContent(m_body);
    m_options = new V3IconButton(QStringLiteral("ellipsis"), QStringLiteral("Charge limit options"), KitSystemColors::accent());
    m_options->setObjectName(QStringLiteral("chargeLimitOptions"));
    m_options->setAccessibleName(QStringLiteral("Charge Limit Options"));
    connect(m_options, &QAbstractButton::clicked, this, [this] {
        QMenu* menu = optionsMenu();
        // optionsMenu() makes a new menu for every click with the section as parent; without this
        // attribute the closed menus would pile up until the section goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_options->mapToGlobal(QPoint(0, m_options->height())));
    });
    frame->addWidget(new V3Section(QStringLiteral("limit"), QStringLiteral("Charge limit"), card, m_options));
    connect(m_native.get(), &NativeChargeLimitController::changed, this, &ChargeLimitSection::nativeChanged);
    connect(&m_charging, &ChargeControlController::changed, this, &ChargeLimitSection::update);
    m_lastApplied = appliedLimit();
    update();
}

// Defined here, where NativeChargeLimitController is complete; the header only declares it, and
// unique_ptr needs the full type to delete it.
ChargeLimitSection::~ChargeLimitSection() = default;

std::function<void()> ChargeLimitSection::desktopBatterySettings() {
    const std::pair<const char*, const char*> panels[] = {{"gnome-control-center", "power"},
                                                          {"systemsettings", "kcm_powerdevilprofilesconfig"}};
    for (const auto& [program, panel] : panels) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (!path.isEmpty())
            return [path, argument = QString::fromLatin1(panel)] { QProcess::startDetached(path, {argument}); };
    }
    return {};
}

void ChargeLimitSection::setBattery(std::optional<int> percentage, const QStringList& competingControllers) {
    if (m_percentage == percentage && m_competing == competingControllers)
        return;
    m_percentage = percentage;
    m_competing = competingControllers;
    update();
}

// An empty draft brings the picker back to the saved limit. A draft equal to the saved limit may
// be kept; it isn't pending, since updateSystemLimit() compares values and not whether a draft
// exists.
void ChargeLimitSection::setDraft(std::optional<double> draft) {
    m_draft = draft;
    update();
}

// A limit that is switched off counts as 100, whatever number the state still holds: disabled with
// 80 gives 100. Without native support the limit held by the charge control is used.
int ChargeLimitSection::savedLimit() const {
    const auto& state = m_native->state();
    if (state && state->supported)
        return state->enabled ? state->limit : 100;
    return m_charging.limit();
}

// Rounded by the picker's own rule, so the number applied is the number shown: a draft of 79.6 is
// 80 in both.
int ChargeLimitSection::selectedLimit() const {
    return ChargeLimitPicker::shownValue(m_draft.value_or(double(savedLimit())));
}

// Unlike savedLimit(), this has no fallback to the other controller and doesn't ask whether the
// limit is supported. It is empty while there is no state, so nativeChanged() can tell "not yet
// known" from a limit of 100.
std::optional<int> ChargeLimitSection::appliedLimit() const {
    const auto& state = m_native->state();
    if (!state)
        return std::nullopt;
    return state->enabled ? state->limit : 100;
}

// The native limit is asked first and wins; charge-control compatibility matters only when there
// is no native state or it reports no support. A state arriving later can therefore change the
// kind of card.
ChargeLimitSection::Body ChargeLimitSection::body() const {
    const auto& state = m_native->state();
    if (state && state->supported)
        return Body::systemLimit;
    if (m_charging.compatibility() != ChargeCompatibility::eligible)
        return Body::unavailable;
    return Body::chargeControl;
}

void ChargeLimitSection::nativeChanged() {
    const auto applied = appliedLimit();
    // The draft is looked at only when the applied limit really changed, so a periodic refresh
    // that finds the same limit doesn't discard what the user is choosing.
    if (applied != m_lastApplied) {
        // An applied draft goes once the new limit is published; an untouched one that still shows the old
        // limit goes too; one the user moved elsewhere stays.
        if (m_draft) {
            // With the limit going from 80 to 90, a draft of 90 or 80 is dropped and a draft of 70
            // stays.
            if ((applied && double(*applied) == *m_draft) || (m_lastApplied && double(*m_lastApplied) == *m_draft))
                m_draft.reset();
        }
        // Stored last, as the test above needs the previous limit.
        m_lastApplied = applied;
    }
    update();
}

void ChargeLimitSection::clearBody() {
    auto* column = static_cast<QVBoxLayout*>(m_body->layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the tree at once: what is looked up or painted next is the new body only.
            widget->hide();
            widget->setParent(nullptr);
            // Deferred because update() can be reached from a click on one of these widgets: the
            // restore button's handler calls it while the button is still emitting.
            widget->deleteLater();
        } else if (item->layout())
            delete item->layout();
        delete item;
    }
    // Null pointers make the next updatePicker() build a picker instead of updating one that is
    // about to be deleted.
    m_rows = {};
}

// Hides QWidget::update(), so a plain call in this class refreshes the rows and is not a repaint
// request.
void ChargeLimitSection::update() {
    const Body kind = body();
    if (m_built != kind) {
        clearBody();
        auto* column = static_cast<QVBoxLayout*>(m_body->layout());
        switch (kind) {
        case Body::systemLimit:
            buildSystemLimit(column);
            break;
        case Body::unavailable:
            buildUnavailable(column);
            break;
        case Body::chargeControl:
            buildChargeControl(column);
            break;
        }
        m_built = kind;
    }
    switch (kind) {
    case Body::systemLimit:
        updateSystemLimit();
        break;
    case Body::unavailable:
        setText(m_rows.unavailableText,
                m_charging.compatibility() == ChargeCompatibility::unsupportedOS
                    ? QStringLiteral("This system doesn't offer charging controls TALVORN can use. Your battery charges normally.")
                    : QStringLiteral("This computer doesn't offer charging controls TALVORN can use. Your battery charges normally."));
        break;
    case Body::chargeControl:
        updateChargeControl();
        break;
    }
}

// The existing picker gets the first try, and only its refusal leads to a new one. commitAction
// counts only for a new picker; an existing one keeps its wording, which fits because clearBody()
// drops the picker when the kind of card changes.
void ChargeLimitSection::updatePicker(double selection, std::optional<QList<int>> choices, const QString& commitAction) {
    if (m_rows.picker && m_rows.picker->update(selection, m_percentage, choices))
        return;
    auto* picker = new ChargeLimitPicker(selection, m_percentage, std::move(choices), commitAction);
    picker->setObjectName(QStringLiteral("limitPicker"));
    connect(picker, &ChargeLimitPicker::selected, this, [this](double value) { setDraft(value); });
    auto* column = static_cast<QVBoxLayout*>(m_body->layout());
    if (m_rows.picker) {
        // Asked before the swap: hiding the old picker takes the focus from its control, and the
        // answer would then be no.
        const bool focused = m_rows.picker->isAncestorOf(QApplication::focusWidget());
        // replaceWidget() hands back the old layout item, which the caller owns. Deleting it
        // leaves the widget itself alive.
        delete column->replaceWidget(m_rows.picker, picker);
        // Out of the tree at once, as a body that goes.
        m_rows.picker->hide();
        m_rows.picker->setParent(nullptr);
        // The replaced picker may be the one whose selected() signal led here. With choices {80,
        // 100} and 85 shown, picking 80 removes the 85 entry, so the picker refuses the update and
        // is replaced while its handler still runs.
        m_rows.picker->deleteLater();
        if (focused)
            picker->setFocus();
    } else {
        // The build functions have already added their rows, so the picker goes in at the top
        // rather than at the end.
        column->insertWidget(0, picker);
    }
    m_rows.picker = picker;
}

// Makes the rows without looking at the state: updateSystemLimit(), which update() calls straight
// after, decides the changing texts, what is visible and what is enabled. The button handlers turn
// to the controller at the time of the click.
void ChargeLimitSection::buildSystemLimit(QVBoxLayout* column) {
    m_rows.calibratingText = smallText(QString());
    m_rows.calibrating = notice(QStringLiteral("gauge.with.needle"), m_rows.calibratingText,
                                QStringLiteral("calibratingNotice"), this);
    column->addWidget(m_rows.calibrating);
    m_rows.restoreText = smallText(QStringLiteral(
        "The previous charging settings are not fully back: the battery's charge thresholds couldn't be written. "
        "TALVORN's helper doesn't try again by itself; once the thresholds can be written, choose Restore Previous "
        "Settings."));
    m_rows.restorePending = notice(QStringLiteral("exclamationmark.triangle"), m_rows.restoreText,
                                   QStringLiteral("restorePendingNotice"), this);
    auto* restore = new KitBorderedButton(QStringLiteral("Restore Previous Settings"));
    restore->setObjectName(QStringLiteral("restorePreviousButton"));
    connect(restore, &QAbstractButton::clicked, this, [this] {
        // The draft goes before the restore, so a change published by restore() meets none and the
        // picker shows the limit that comes back.
        m_draft.reset();
        m_native->restore();
        update();
    });
    m_rows.restore = restore;
    m_rows.restorePending->layout()->addWidget(restore);
    column->addWidget(m_rows.restorePending);
    m_rows.competingText = smallText(QString());
    m_rows.competing = notice(QStringLiteral("exclamationmark.triangle"), m_rows.competingText, QStringLiteral("competingWarning"), this);
    column->addWidget(m_rows.competing);
    // Only desktops with a place to allow background services get a button that goes there.
    auto* allow = new KitBorderedButton(QStringLiteral("Allow the Background Service\u2026"));
    allow->setObjectName(QStringLiteral("allowServiceButton"));
    connect(allow, &QAbstractButton::clicked, this, [this] {
        if (auto* r = m_native->helper().registration())
            r->openApprovalSettings();
    });
    m_rows.allow = allow;
    column->addWidget(allow, 0, Qt::AlignLeft);
    m_rows.serviceRow = new QWidget;
    m_rows.serviceRow->setObjectName(QStringLiteral("serviceRow"));
    auto* serviceLine = new QHBoxLayout(m_rows.serviceRow);
    serviceLine->setContentsMargins(0, 0, 0, 0);
    serviceLine->addWidget(smallText(QStringLiteral("Choose any percentage from 20 to 100.")), 1);
    auto* enable = new KitBorderedButton(QStringLiteral("Enable Custom Limits\u2026"));
    enable->setObjectName(QStringLiteral("enableCustomButton"));
    connect(enable, &QAbstractButton::clicked, this, [this] { m_native->installService(); });
    m_rows.enable = enable;
    serviceLine->addWidget(enable);
    column->addWidget(m_rows.serviceRow);
    column->addWidget(new KitDivider);

    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    m_rows.statusSymbol = symbolLabel(QStringLiteral("checkmark.circle"), this);
    m_rows.statusSymbol->setObjectName(QStringLiteral("statusSymbol"));
    row->addWidget(m_rows.statusSymbol, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    m_rows.firstLine = smallText(QString(), QStringLiteral("statusFirstLine"));
    m_rows.secondLine = smallText(QString(), QStringLiteral("statusSecondLine"));
    lines->addWidget(m_rows.firstLine);
    lines->addWidget(m_rows.secondLine);
    row->addLayout(lines, 1);
    auto* full = new KitBorderedButton(QStringLiteral("Charge to Full Once"));
    full->setObjectName(QStringLiteral("chargeFullButton"));
    full->setToolTip(QStringLiteral("Charge to 100 % this once; your saved limit returns afterwards."));
    connect(full, &QAbstractButton::clicked, this, [this] { m_native->chargeToFullOnce(); });
    m_rows.full = full;
    row->addWidget(full);
    auto* cancel = new KitBorderedButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { setDraft(std::nullopt); });
    m_rows.cancel = cancel;
    row->addWidget(cancel);
    auto* apply = new V2Button(QStringLiteral("Apply Limit"), std::nullopt, V2Button::Role::primary, KitSystemColors::accent());
    apply->setObjectName(QStringLiteral("applyLimitButton"));
    // The draft stays until nativeChanged() sees the new limit published; a change that doesn't go
    // through leaves the user's choice in the picker.
    connect(apply, &QAbstractButton::clicked, this, [this] { m_native->setLimit(selectedLimit()); });
    m_rows.apply = apply;
    row->addWidget(apply);
    column->addWidget(footer);
}

// Runs only when body() found a supported native state, which is why native.state() is
// dereferenced without a check.
void ChargeLimitSection::updateSystemLimit() {
    const NativeChargeLimitController& native = *m_native;
    const bool competing = !m_competing.isEmpty();
    const int saved = savedLimit();
    const int selected = selectedLimit();
    const bool pending = selected != saved;
    updatePicker(m_draft.value_or(double(saved)), native.customAvailable() ? std::nullopt : std::optional(native.state()->choices),
                 QStringLiteral("Apply Limit"));
    // Set after updatePicker(), which may just have made a new picker that starts enabled.
    m_rows.picker->setEnabled(!competing);
    m_rows.restorePending->setVisible(native.restorePending());
    m_rows.restore->setEnabled(!native.busy());
    // A restore pending is the one thing still to do: the helper retries no write-back before it.
    const bool retrying = native.writeBackPending() && !native.restorePending();
    m_rows.calibrating->setVisible(native.calibrating() || retrying);
    setText(m_rows.calibratingText,
            retrying
                ? QStringLiteral("Your limit could not be put back yet: the battery's charge thresholds can't be "
                                 "written right now. TALVORN's helper tries again every 2 seconds.")
                : QStringLiteral("Charging to full this once. Your limit returns afterwards."));
    m_rows.competing->setVisible(competing);
    if (competing)
        setText(m_rows.competingText, m_competing.join(QStringLiteral(", ")) +
                                          QStringLiteral(" also controls charging. Keep one app in charge of the limit."));
    const auto status = native.serviceStatus();
    const auto* registration = native.helper().registration();
    // At most one of the allow button and the service row is shown. Status requiresApproval rules
    // out the row and gives the button if its settings can be opened; status enabled gives
    // neither, and so does customAvailable() being true.
    m_rows.allow->setVisible(!native.customAvailable() && status == ServiceRegistration::Status::requiresApproval &&
                             registration && registration->canOpenApprovalSettings());
    m_rows.serviceRow->setVisible(!native.customAvailable() && status != ServiceRegistration::Status::requiresApproval &&
                                  status != ServiceRegistration::Status::enabled);
    m_rows.enable->setEnabled(!native.busy() && !competing);

    const std::optional<QString> notice = native.statusNotice();
    showSymbol(m_rows.statusSymbol,
               pending ? QStringLiteral("pencil") : (notice ? QStringLiteral("info.circle") : QStringLiteral("checkmark.circle")),
               this);
    m_rows.firstLine->setVisible(pending);
    if (pending)
        setText(m_rows.firstLine, saved == 100 ? QStringLiteral("Current setting: no limit") : QStringLiteral("Current limit: %1 %").arg(saved));
    // Pending without a notice shows the first line alone, pending with one shows both, and
    // otherwise the second line alone carries the notice or the saved text.
    m_rows.secondLine->setVisible(notice || !pending);
    if (notice)
        setText(m_rows.secondLine, *notice);
    else if (!pending)
        setText(m_rows.secondLine, QStringLiteral("Saved on this computer. Applies with TALVORN closed."));
    // This button and Cancel are never shown together: one needs a pending change, the other none.
    // At a saved 100 there is no limit to lift for one charge.
    m_rows.full->setVisible(!pending && saved <= 99);
    m_rows.full->setEnabled(!native.busy() && !competing);
    m_rows.cancel->setVisible(pending);
    m_rows.cancel->setEnabled(!native.busy());
    // The menu can list a value the system doesn't offer, because the shown one is always added.
    // With choices {80, 100}, no custom limits and a selection of 85, the contains() test keeps
    // the button off.
    m_rows.apply->setEnabled(pending && !native.busy() && !competing &&
                             (native.customAvailable() || native.state()->choices.contains(selected)));
}

void ChargeLimitSection::buildUnavailable(QVBoxLayout* column) {
    auto* title = new QWidget;
    title->setObjectName(QStringLiteral("unavailableTitle"));
    auto* line = new QHBoxLayout(title);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(symbolLabel(QStringLiteral("battery.100percent"), this));
    line->addWidget(new KitText(QStringLiteral("Charge limits are unavailable on this computer"),
                                KitFont::make(14, QFont::DemiBold), KitSystemColors::label()),
                    1);
    column->addWidget(title);
    m_rows.unavailableText = smallText(QString(), QStringLiteral("unavailableText"));
    column->addWidget(m_rows.unavailableText);
    // Calling an empty std::function throws, so the button exists only when there is one to call.
    if (m_openBatterySettings) {
        auto* open = new KitBorderedButton(QStringLiteral("Open Battery Settings"));
        open->setObjectName(QStringLiteral("openSettingsButton"));
        connect(open, &QAbstractButton::clicked, this, [this] { m_openBatterySettings(); });
        column->addWidget(open, 0, Qt::AlignLeft);
    }
}

void ChargeLimitSection::buildChargeControl(QVBoxLayout* column) {
    column->addWidget(new KitDivider);
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    m_rows.chargingStatus = smallText(QString(), QStringLiteral("chargingStatus"));
    row->addWidget(m_rows.chargingStatus, 1);
    auto* review = new V2Button(QStringLiteral("Review Limit\u2026"), std::nullopt, V2Button::Role::primary, KitSystemColors::accent());
    review->setObjectName(QStringLiteral("reviewLimitButton"));
    review->setToolTip(QStringLiteral("Review charging settings and activate this limit."));
    connect(review, &QAbstractButton::clicked, this, [this] {
        // Read before the draft is cleared, or the button would pass on the old limit. The draft
        // is cleared before setLimit(), so an update triggered by its signal works from the
        // controller's limit; the last update() covers the case where no signal comes.
        const int limit = ChargeLimitPicker::shownValue(m_draft.value_or(double(m_charging.limit())));
        m_draft.reset();
        m_charging.setLimit(limit);
        if (m_details)
            m_details();
        update();
    });
    row->addWidget(review);
    column->addWidget(footer);
}

void ChargeLimitSection::updateChargeControl() {
    updatePicker(m_draft.value_or(double(m_charging.limit())), std::nullopt, QStringLiteral("Review Limit"));
    setText(m_rows.chargingStatus, m_charging.status());
}

// Builds a snapshot: which entries exist and which are enabled is settled now, so each opening
// needs a new menu.
QMenu* ChargeLimitSection::optionsMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("chargeLimitMenu"));
    menu->addAction(KitActionText::literal(QStringLiteral("Profiles & Details\u2026")), this, [this] {
        if (m_details)
            m_details();
    });
    if (body() != Body::systemLimit)
        return menu;
    QAction* refresh = menu->addAction(QStringLiteral("Refresh"), this, [this] { m_native->refresh(); });
    refresh->setEnabled(!m_native->busy());
    if (m_native->serviceStatus() == ServiceRegistration::Status::enabled) {
        QAction* restore = menu->addAction(QStringLiteral("Restore Previous Settings"), this, [this] {
            m_draft.reset();
            m_native->restore();
            update();
        });
        restore->setEnabled(!m_native->busy());
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("About Charge Limits\u2026"), this, &ChargeLimitSection::showExplanation);
    return menu;
}

void ChargeLimitSection::showExplanation() {
    // m_explanation is a QPointer: when the popup closes and WA_DeleteOnClose deletes it, the
    // pointer turns null and the explanation can be opened again.
    if (m_explanation)
        return;
    auto* popover = new QFrame(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("chargeLimitExplanation"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(popover);
    column->addWidget(new KitText(QStringLiteral("About charge limits"), KitFont::make(14, QFont::DemiBold), KitSystemColors::label()));
    for (const QString& text :
         {QStringLiteral("Your saved limit stays in effect while TALVORN is closed. At 100 %, your battery can charge fully."),
          QStringLiteral("The system may take time to apply a change. A battery above the limit may discharge toward it while "
                         "plugged in, and the system may occasionally charge fully for calibration.")}) {
        KitText* line = smallText(text);
        line->setFixedWidth(300);
        column->addWidget(line);
    }
    m_explanation = popover;
    popover->move(m_options->mapToGlobal(QPoint(0, m_options->height())));
    popover->show();
}

// Each wakeup arms the next, counted from the moment it runs: one due at 30 s that runs at 32 s is
// followed by one due at 47 s.
void ChargeLimitSection::scheduleRefresh() {
    // Captured in place of a plain this, so a callback that runs after the section is gone does
    // nothing.
    QPointer<ChargeLimitSection> self(this);
    m_refresh = m_clock.wakeAt(m_clock.continuousNow() + std::chrono::seconds(refreshSeconds), [self] {
        if (!self)
            return;
        // The handle being fired is moved into a queued, empty lambda and so destroyed later from
        // the event loop. Left in m_refresh, it would be destroyed inside its own callback when
        // scheduleRefresh() assigns the next one.
        QMetaObject::invokeMethod(self, [firing = std::exchange(self->m_refresh, nullptr)] {}, Qt::QueuedConnection);
        if (!self->m_native->busy())
            self->m_native->refresh();
        self->scheduleRefresh();
    });
}

void ChargeLimitSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A set handle means the chain is already running; a second show event without a hide in
    // between must not start another.
    if (m_refresh)
        return;
    if (!m_native->busy())
        m_native->refresh();
    scheduleRefresh();
}

void ChargeLimitSection::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The emptied handle also lets the next showEvent() start a new chain, with a refresh at once
    // unless the controller is busy.
    m_refresh.reset();
}

} // namespace talvorn
