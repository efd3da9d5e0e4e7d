/*
 * Lays out a module's emblem, title, summary and status line, and keeps the status line and the
 * optional switch in step with the application model. Model changes and clicks both lead to
 * refresh(), which reads the state anew, sets text and symbol at once and hands the colour to
 * moveStatusColor(). That either applies the colour directly or starts the animation, whose steps
 * blend the two end colours and pass the result to applyStatusColor().
 */
#include "TALVORN/shell/modules/ModuleHeader.h"

#include "TALVORN/kit/DSIconBadge.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Motion.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Moves each channel, alpha included, in a straight line: from 0.2 to 0.6 at progress 0.25 it
// gives 0.2 + 0.4 * 0.25 = 0.3.
QColor mixed(const QColor& from, const QColor& to, qreal progress) {
    const auto channel = [progress](float a, float b) { return a + (b - a) * static_cast<float>(progress); };
    QColor color;
    color.setRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                  channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
    return color;
}

// Blends the four variants separately, so a half-way colour still has its own value for light,
// dark and high contrast, and an appearance change in mid-animation resolves correctly.
AdaptiveColor mixed(const AdaptiveColor& from, const AdaptiveColor& to, qreal progress) {
    return {mixed(from.light, to.light, progress), mixed(from.dark, to.dark, progress),
            mixed(from.lightHighContrast, to.lightHighContrast, progress),
            mixed(from.darkHighContrast, to.darkHighContrast, progress)};
}

} // namespace

ModuleHeader::ModuleHeader(AppModel& model, TalvornModule module, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_module(module) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(16);

    m_emblem = new DSIconBadge(moduleSymbol(module), std::nullopt, true, 56);
    row->addWidget(m_emblem, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(6);
    m_title = new KitText(moduleTitle(module), KitFont::make(26, QFont::Bold), KitSystemColors::label());
    m_title->setHeading(true);
    m_summary = new KitText(moduleSummary(module), KitFont::make(13, QFont::Normal),
                            KitSystemColors::secondaryLabel());

    auto* status = new QHBoxLayout;
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(4);
    // Set before the symbol and the text are built from it. It is also the colour the first
    // refresh() compares with, so a module that isn't blocked starts without any colour change.
    m_statusColor = KitSystemColors::secondaryLabel();
    m_statusSymbol = new SymbolTile(QStringLiteral("circle"), 12, m_statusColor, QSizeF(14, 14));
    m_statusText = new KitText(QString(), KitFont::make(12, QFont::Medium), m_statusColor);
    m_statusText->setMaxLines(1);
    status->addWidget(m_statusSymbol, 0, Qt::AlignVCenter);
    status->addWidget(m_statusText, 1, Qt::AlignVCenter);

    texts->addWidget(m_title);
    texts->addWidget(m_summary);
    texts->addLayout(status);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    if (hasSwitch(module)) {
        row->addSpacing(12);
        m_switch = new KitSwitch;
        m_switch->setCheckable(true);
        m_switch->setAccessibleName(QStringLiteral("Enable ") + moduleTitle(module));
        m_switch->setToolTip(QStringLiteral("Enable or disable ") + moduleTitle(module));
        // The switch shows the model's state only: a click asks the model, and refresh() puts the
        // switch back to what the model then holds, even when the model changed nothing.
        connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
            if (m_model)
                m_model->setModuleEnabled(m_module, on);
            refresh();
        });
        row->addWidget(m_switch, 0, Qt::AlignTop);
    }

    // The animation carries only the progress from 0 to 1; the colours sit in m_colorFrom and
    // m_colorTo, so one animation serves every pair.
    m_colorAnimation.setStartValue(0.0);
    m_colorAnimation.setEndValue(1.0);
    connect(&m_colorAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        applyStatusColor(mixed(m_colorFrom, m_colorTo, value.toReal()));
    });

    connect(&model, &AppModel::moduleStatesChanged, this, &ModuleHeader::refresh);
    // The header is not visible yet, so a module that starts out blocked gets its orange at once,
    // without an animation.
    refresh();
}

bool ModuleHeader::hasSwitch(TalvornModule module) {
    return module == TalvornModule::battery || module == TalvornModule::switcher ||
           module == TalvornModule::windows || module == TalvornModule::statistics;
}

ModuleState ModuleHeader::shownState(const AppModel& model, TalvornModule module) {
    if (const std::optional<ModuleState> state = model.moduleState(module))
        return *state;
    // The runtime is set to disabled and the monitoring cleared whatever initial() filled in, so a
    // module the model doesn't know never shows as blocked or running.
    ModuleState fallback = ModuleState::initial(module, initialState(module, false), false);
    fallback.monitoring.reset();
    fallback.runtime = ModuleRuntimeState::disabled;
    return fallback;
}

AdaptiveColor ModuleHeader::statusColor(const ModuleState& state) {
    return state.runtime == ModuleRuntimeState::blocked ? KitSystemColors::orange()
                                                        : KitSystemColors::secondaryLabel();
}

void ModuleHeader::refresh() {
    // The pointer turns null when the model is destroyed before the header; the last state shown
    // then stays.
    if (!m_model)
        return;
    const ModuleState state = shownState(*m_model, m_module);
    m_statusText->setText(state.statusText());
    m_statusSymbol->setSymbol(state.statusSymbol());
    moveStatusColor(statusColor(state));
    if (m_switch) {
        // Clicks alone reach the model, so setting the value here never calls back into it.
        m_switch->setChecked(state.isEnabled);
    }
}

void ModuleHeader::moveStatusColor(const AdaptiveColor& target) {
    // While the animation runs, m_statusColor holds a blend, so the target is compared with the
    // animation's destination. A second refresh() with the same state therefore lets the animation
    // go on instead of restarting it.
    if (target == (m_colorAnimation.state() == QAbstractAnimation::Running ? m_colorTo : m_statusColor))
        return;
    // Stopped before either branch: a running animation would overwrite a directly applied colour
    // with its next step.
    m_colorAnimation.stop();
    const bool reduceMotion = KitEnvironment::appearance(this).reduceMotion;
    if (reduceMotion || !isVisible()) {
        applyStatusColor(target);
        return;
    }
    // Starts from the colour on screen, which may be a blend: a module unblocked half-way to
    // orange fades back from there without a jump.
    m_colorFrom = m_statusColor;
    m_colorTo = target;
    V3Motion::configure(m_colorAnimation, KitAnimation{statusColorChangeMs, QEasingCurve(QEasingCurve::OutQuad)},
                        false);
    m_colorAnimation.start();
}

// Symbol and text change together, and m_statusColor records what they show, as the start of the
// next change.
void ModuleHeader::applyStatusColor(const AdaptiveColor& color) {
    m_statusColor = color;
    m_statusSymbol->setColor(color);
    m_statusText->setColor(color);
}

} // namespace talvorn
