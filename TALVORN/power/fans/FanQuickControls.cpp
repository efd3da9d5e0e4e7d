/*
 * Turns a preset click or an applied slider value into a one-off manual profile and asks the
 * controller to start it. The selected preset is derived from the controller's reply and not from
 * the click. The controller's change signal runs refresh(), which compares the quick fraction and
 * busy flag with the last ones seen before it touches the slider's draft. An edited draft is not
 * overwritten by a reply; it loses its edited mark when a quick profile started here is confirmed
 * as running.
 */
#include "TALVORN/power/fans/FanQuickControls.h"

#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBezel.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFocusRing.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/power/fans/FanControlController.h"
#include "TALVORN/power/fans/FanControlStatus.h"
#include "TALVORN/power/pages/PowerPageColors.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QUuid>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

namespace {

// QSlider works in integers, so a fraction is stored as thousandths: 0.5 is position 500. The
// tolerance for matching a preset, 0.002, equals two of these steps.
constexpr int sliderSteps = 1000;

// A preset: its symbol above its title, tinted orange while selected.
class FanPresetButton final : public QAbstractButton {
public:
    FanPresetButton(const QString& title, const QString& symbol, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_symbol(symbol) {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setFont(V3Palette::body());
        KitFocusRing::setCornerRadius(*this, radius);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The height grows with the font so that a large text size is not cut off. A font 17 high
    // gives 20 + 6 + 17 = 43, plus 16 of padding, so 59; 48 is the lower bound.
    QSize sizeHint() const override {
        return {110, std::max(48, int(std::ceil(symbolSide + 6 + QFontMetricsF(font()).height())) + 16)};
    }
    QSize minimumSizeHint() const override { return {60, sizeHint().height()}; }

protected:
    void nextCheckState() override {} // the reply decides what is selected, not the click

    void paintEvent(QPaintEvent*) override {
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        const QColor orange = PowerPageColors::accent().resolve(appearance);
        if (isChecked()) {
            QColor fill = orange;
            fill.setAlphaF(isDown() ? 0.28 : 0.18);
            painter.setPen(QPen(orange, 1));
            painter.setBrush(fill);
            // The half-pixel inset centres the one-pixel outline inside the widget, so its outer
            // half is not clipped at the edges.
            painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        } else {
            KitBezel::paint(painter, area, radius, appearance, {isDown(), false, isEnabled()});
        }
        // Set after the background is drawn, so it dims the symbol, title and checkmark; KitBezel
        // is told about the disabled state through its own argument.
        if (!isEnabled())
            painter.setOpacity(KitBezel::disabledOpacity);
        const QColor ink = isChecked() ? orange : KitSystemColors::label().resolve(appearance);
        const QFontMetricsF metrics(font());
        const qreal contentHeight = symbolSide + 6 + metrics.height();
        const qreal top = (area.height() - contentHeight) / 2;
        KitSymbols::paint(painter, QRectF(0, top, area.width(), symbolSide), m_symbol, symbolSide, ink);
        painter.setFont(font());
        painter.setPen(ink);
        // Title and checkmark are centred as one row. In a tile 110 wide, a title of 40 with a
        // height of 15 gives a checkmark of 12 and a row of 40 + 4 + 12 = 56, so it starts at 27.
        // The title's rectangle has one spare pixel against rounding, which is why the checkmark
        // is placed 3 and not 4 past its right edge.
        const qreal checkSide = isChecked() ? metrics.height() * 0.8 : 0;
        const qreal titleWidth = metrics.horizontalAdvance(text());
        const qreal rowWidth = titleWidth + (isChecked() ? 4 + checkSide : 0);
        const qreal left = (area.width() - rowWidth) / 2;
        const QRectF titleRect(left, top + symbolSide + 6, titleWidth + 1, metrics.height());
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        if (isChecked())
            KitSymbols::paint(painter,
                              QRectF(titleRect.right() + 3, titleRect.top(), checkSide, titleRect.height()),
                              u"checkmark", checkSide, ink);
    }

private:
    static constexpr qreal radius = 10;
    static constexpr qreal symbolSide = 20;
    QString m_symbol;
};

// Rejects NaN and infinite limits, a minimum of zero or less, reversed limits and a maximum above
// the controller's cap. Equal limits pass and give one speed for every fraction. The ordering
// check also upholds std::clamp's rule that the lower bound must not exceed the upper.
bool usableLimits(double minimum, double maximum) {
    return std::isfinite(minimum) && std::isfinite(maximum) && minimum > 0 && minimum <= maximum &&
           maximum <= FanControlController::maximumRPM;
}

// Halves round away from zero, so 12.5 becomes "13", and no group separators are added. The value
// must be finite and fit a qint64, or the cast is undefined.
QString wholeNumber(double value) {
    return QString::number(static_cast<qint64>(std::round(value)));
}

} // namespace

// Each usable fan gets the same share of its own range: at 0.5, a fan of 1000 to 5000 runs at 3000
// and one of 2000 to 6000 at 4000. Fans with unusable limits are left out of the profile without
// failing it.
std::optional<FanProfile> FanQuickControls::quickProfile(double fraction,
                                                         const std::optional<FanReply>& reply) {
    if (!reply)
        return std::nullopt;
    const double t = std::clamp(fraction, 0.0, 1.0);
    QList<FanControlRule> rules;
    for (const FanControlReading& reading : reply->fans) {
        if (!usableLimits(reading.minimum, reading.maximum))
            continue;
        FanControlRule rule;
        rule.fanID = reading.id;
        rule.mode = FanControlRule::Mode::manual;
        // The clamp after rounding matters for fractional limits: a minimum of 1200.4 at fraction
        // 0 rounds to 1200, which is below the limit, and is raised back to 1200.4.
        rule.manualRPM = std::clamp(std::round(reading.minimum + (reading.maximum - reading.minimum) * t),
                                    reading.minimum, reading.maximum);
        rule.hysteresis = 2.0;
        rule.decreaseRPMPerSecond = 100.0;
        rules.append(rule);
    }
    if (rules.isEmpty())
        return std::nullopt;
    // A fresh ID for each call lets applySpeed() tell its own start from an earlier quick profile
    // with the same speed and title.
    return FanProfile{QUuid::createUuid(),
                      FanControlStatus::quickPrefix + wholeNumber(fraction * 100) + QStringLiteral(" %"),
                      rules};
}

// Looks at the first fan alone: if its limits are unusable the result is a percentage, even when a
// later fan has usable ones. At 0.25, limits of 1200 and 5200 give "2200 rpm"; without limits the
// label is "25 %".
QString FanQuickControls::speedLabel(const FanSpeedDraft& draft, const std::optional<FanReply>& reply) {
    if (reply && !reply->fans.isEmpty()) {
        const FanControlReading& first = reply->fans.first();
        if (usableLimits(first.minimum, first.maximum))
            return wholeNumber(first.minimum + (first.maximum - first.minimum) * draft.fraction) +
                   QStringLiteral(" rpm");
    }
    return wholeNumber(draft.fraction * 100) + QStringLiteral(" %");
}

// The names are joined by the locale's list rules, while the sentence around them is fixed English
// that switches between singular and plural. It expects at least one name; refresh() does not call
// it with an empty list.
QString FanQuickControls::otherAppsMessage(const QStringList& names, bool anyRunsAsApplication) {
    const QString joined = QLocale().createSeparatedList(names);
    const bool one = names.size() == 1;
    if (anyRunsAsApplication)
        return joined + (one ? QStringLiteral(" is") : QStringLiteral(" are")) +
               QStringLiteral(" open and can change fan control. Quit ") +
               (one ? QStringLiteral("it") : QStringLiteral("them")) + QStringLiteral(" to use TALVORN.");
    return QStringLiteral("A helper from ") + joined +
           QStringLiteral(
               " is still running and can set the fans. Restart the computer, or remove the helper in ") +
           (one ? QStringLiteral("that app") : QStringLiteral("those apps")) +
           QStringLiteral(", to pick a speed here.");
}

QString FanQuickControls::hintText(const FanSpeedDraft& draft) {
    return draft.isEdited
               ? QStringLiteral("Not applied yet. Choose Apply to change the fan speed.")
               : QStringLiteral("The slider changes your custom speed only when you choose Apply.");
}

FanQuickControls::FanQuickControls(FanControlController& controller, std::function<void()> enable,
                                   QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_enable(std::move(enable)) {
    setObjectName(QStringLiteral("fanQuickControls"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    frame->addWidget(card);

    auto* title = new KitText(QStringLiteral("Choose speed"), V3Palette::heading(), KitSystemColors::label());
    title->setHeading(true);
    card->addContent(title);

    auto* presets = new QWidget;
    auto* grid = new EqualGrid(110, 12, 6, presets);
    // Buttons are stored by enum value, so the values of Choice must stay within 0 to 3 to fit the
    // array.
    for (const ChoiceRow& row : choices) {
        auto* button = new FanPresetButton(QString::fromLatin1(row.title), QString::fromLatin1(row.symbol));
        button->setObjectName(QStringLiteral("fanChoice") + QString::fromLatin1(row.title));
        const bool automatic = row.choice == Choice::automatic;
        // Automatic has no fraction; the 0 is a filler that applySpeed() does not read, because it
        // returns from the automatic branch first.
        const double fraction = row.fraction.value_or(0);
        connect(button, &QAbstractButton::clicked, this,
                [this, fraction, automatic] { applySpeed(fraction, automatic); });
        grid->addWidget(button);
        m_choiceButtons[static_cast<size_t>(row.choice)] = button;
    }
    card->addContent(presets);

    auto* custom = new QWidget;
    auto* customRow = new QHBoxLayout(custom);
    customRow->setContentsMargins(0, 0, 0, 0);
    customRow->setSpacing(12);
    customRow->addWidget(
        new KitText(QStringLiteral("Custom speed"), V3Palette::detail(), KitSystemColors::label()));
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("fanCustomSpeed"));
    m_slider->setRange(0, sliderSteps);
    m_slider->setAccessibleName(QStringLiteral("Custom fan speed"));
    m_slider->setAccessibleDescription(QStringLiteral("Choose Apply to use this speed"));
    // valueChanged also fires when showDraft() moves the slider. The flag keeps those moves from
    // being taken for the user's and marking the draft as edited.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_settingSlider)
            setDraftFraction(double(value) / sliderSteps);
    });
    customRow->addWidget(m_slider, 1);
    QFont digits = V3Palette::detail();
    m_speed = new KitText(QString(), digits, KitSystemColors::label());
    m_speed->setAlignment(Qt::AlignRight);
    // Reserves room for the label so that the slider beside it does not change width as the digits
    // change.
    m_speed->setMinimumWidth(80);
    customRow->addWidget(m_speed);
    m_apply = new KitBorderedButton(QStringLiteral("Apply"));
    m_apply->setObjectName(QStringLiteral("fanApply"));
    m_apply->setToolTip(QStringLiteral("Apply the custom speed"));
    connect(m_apply, &QAbstractButton::clicked, this, [this] { applySpeed(m_draft.fraction, false); });
    customRow->addWidget(m_apply);
    card->addContent(custom);

    m_hint = new KitText(QString(), V3Palette::caption(), KitSystemColors::secondaryLabel());
    card->addContent(m_hint);

    m_warning = new QWidget;
    m_warning->setObjectName(QStringLiteral("fanOtherAppsWarning"));
    m_warning->setAttribute(Qt::WA_StyledBackground, true);
    // The object name in the selector limits the background and rounding to this row; without a
    // selector the rule would also reach its child widgets. It must match the name set above.
    m_warning->setStyleSheet(
        QStringLiteral("#fanOtherAppsWarning { background: rgba(255, 149, 0, 26); border-radius: 12px; }"));
    auto* warningRow = new QHBoxLayout(m_warning);
    warningRow->setContentsMargins(12, 12, 12, 12);
    warningRow->setSpacing(12);
    warningRow->addWidget(new SymbolTile(QStringLiteral("exclamationmark.triangle.fill"), 15,
                                         KitSystemColors::orange(), QSizeF(20, 20)));
    m_warningText = new KitText(QString(), V3Palette::detail(), KitSystemColors::label());
    warningRow->addWidget(m_warningText, 1);
    m_warning->hide();
    card->addContent(m_warning);

    connect(&m_controller, &FanControlController::changed, this, &FanQuickControls::refresh);
    // The last-seen values are filled before the first refresh(), so that it does not mistake the
    // initial state for a change. If the controller is busy now, syncDraft() leaves the draft at
    // 0.5 until the busy state ends.
    m_lastBusy = m_controller.busy();
    m_lastQuickFraction = FanControlStatus{m_controller.reply()}.quickFraction();
    syncDraft(m_lastQuickFraction);
    refresh();
}

void FanQuickControls::setDraftFraction(double fraction) {
    m_draft = {std::clamp(fraction, 0.0, 1.0), true};
    showDraft();
}

// Takes over the running speed unless the controller is busy, the user has an unapplied edit or no
// quick fraction is known. It does not redraw; the callers reach showDraft() at the end of
// refresh().
void FanQuickControls::syncDraft(std::optional<double> fraction) {
    if (m_controller.busy() || m_draft.isEdited || !fraction)
        return;
    m_draft.fraction = std::clamp(*fraction, 0.0, 1.0);
}

void FanQuickControls::applySpeed(double fraction, bool automatic) {
    if (m_enable)
        m_enable();
    // Stopping needs no fan limits, so this comes before the profile is built and works without a
    // reply. The slider's draft is left as it is.
    if (automatic) {
        m_controller.perform(FanControlController::Operation::stop);
        return;
    }
    std::optional<FanProfile> profile = quickProfile(fraction, m_controller.reply());
    if (!profile)
        return;
    // The ID has to be copied before the profile is moved into perform().
    const QUuid id = profile->id;
    // The completion can run after this widget is gone; QPointer then reads as null and the
    // callback returns before touching a member.
    QPointer<FanQuickControls> self(this);
    m_controller.perform(
        FanControlController::Operation::start, std::move(profile), true, [self, id, fraction] {
            if (!self)
                return;
            const auto& reply = self->m_controller.reply();
            // The draft counts as applied once we hold the lease and the reply names this very
            // profile. After a failed start, or when another profile runs, an edited draft stays
            // edited and the hint still says it is not applied. On success the slider moves to the
            // applied speed, so Max brings it to 1000.
            if (self->m_controller.holdsLease() && reply && reply->profile && reply->profile->id == id) {
                self->m_draft = {fraction, false};
                self->showDraft();
            }
        });
}

void FanQuickControls::refresh() {
    const FanControlStatus status{m_controller.reply()};
    const std::optional<double> quick = status.quickFraction();
    const bool busy = m_controller.busy();
    // Compared with the last value so that a change signal with the same fraction does not copy it
    // into the draft again.
    if (quick != m_lastQuickFraction) {
        m_lastQuickFraction = quick;
        syncDraft(quick);
    }
    // A fraction that arrives during an operation is refused by syncDraft(), yet is already
    // recorded as seen above. The end of the busy state therefore tries once more, or the slider
    // would miss it.
    if (busy != m_lastBusy) {
        m_lastBusy = busy;
        if (!busy)
            syncDraft(quick);
    }
    const bool canApply = m_controller.canApplySpeed();
    for (const ChoiceRow& row : choices) {
        QAbstractButton* button = m_choiceButtons[static_cast<size_t>(row.choice)];
        // Speed presets match by nearness: a quick fraction of 0.501 selects Half, 0.503 selects
        // none. A custom speed of 0.5 also selects Half. Automatic is selected only under
        // confirmed system control, so an unknown state leaves it unselected.
        const bool selected = row.fraction ? quick && std::abs(*quick - *row.fraction) <
                                                          FanControlStatus::quickFractionTolerance
                                           : status.control() == FanControlStatus::Control::system;
        button->setChecked(selected);
        button->setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
        // Automatic stops our own profile, so it needs the lease and an idle controller, whereas
        // the speed presets follow canApplySpeed().
        button->setEnabled(row.fraction ? canApply : m_controller.holdsLease() && !busy);
    }
    m_slider->setEnabled(canApply);
    m_apply->setEnabled(canApply);
    const QStringList& others = m_controller.otherFanApps();
    // Other fan software here is a daemon: it is named, never offered "Quit".
    const bool warn = !others.isEmpty() && !m_controller.isRunning();
    if (warn)
        m_warningText->setText(otherAppsMessage(others, false));
    m_warning->setVisible(warn);
    showDraft();
}

// The slider holds a rounded copy while the draft keeps the exact fraction: 0.3337 shows at
// position 334. Without the flag, valueChanged would write 0.334 back and mark the draft as
// edited. The flag must be cleared right after setValue(), whose signal arrives within the call,
// or real drags would be ignored.
void FanQuickControls::showDraft() {
    m_settingSlider = true;
    m_slider->setValue(int(std::round(m_draft.fraction * sliderSteps)));
    m_settingSlider = false;
    const QString label = speedLabel(m_draft, m_controller.reply());
    m_speed->setText(label);
    m_hint->setText(hintText(m_draft));
}

} // namespace talvorn
