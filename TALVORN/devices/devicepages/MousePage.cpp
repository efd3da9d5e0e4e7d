#include "TALVORN/devices/devicepages/MousePage.h"

#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/devices/devicepages/MouseDirectionCompare.h"
#include "TALVORN/devices/input/InputTweaksController.h"
#include "TALVORN/devices/input/MouseScrollController.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2SwitchRow.h"
#include "TALVORN/kit/V3Palette.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

QString hyperHint() {
    return QStringLiteral("Caps Lock acts as Ctrl, Alt, Shift and Super held together, for shortcuts no app uses.");
}

} // namespace

MousePage::MousePage(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies))
    , m_quitGuard(new V2SwitchRow(QStringLiteral("Quit Guard"),
                                  QStringLiteral("Ctrl+Q quits only when pressed twice or held down."),
                                  QStringLiteral("power"), false, this))
    , m_closeGuard(new V2SwitchRow(QStringLiteral("Close Guard"),
                                   QStringLiteral("Ctrl+W closes only when pressed twice or held down."),
                                   QStringLiteral("xmark.circle"), false, this))
    , m_sideButtons(new V2SwitchRow(QStringLiteral("Mouse side buttons go back and forward"),
                                    QStringLiteral("The two thumb buttons press Alt+Left and Alt+Right in browsers, file "
                                                   "managers and most apps."),
                                    QStringLiteral("computermouse"), false, this))
    , m_hyperKey(new V2SwitchRow(QStringLiteral("Caps Lock as Hyper"), hyperHint(), QStringLiteral("capslock"), false, this))
    , m_linearMouse(new V2SwitchRow(QStringLiteral("Turn off mouse acceleration"),
                                    QStringLiteral("The pointer moves exactly as far as the mouse, however fast."),
                                    QStringLiteral("cursorarrow"), false, this))
    , m_middleClick(new V2SwitchRow(QStringLiteral("Click with three fingers for a middle click"),
                                    QStringLiteral("Opens links in a new tab and closes tabs, like a mouse's middle button. "
                                                   "A two-finger click is then a right click."),
                                    QStringLiteral("hand.tap"), false, this))
    , m_exceptions(new KitText(QString(), V3Palette::body(), KitSystemColors::secondaryLabel(), this))
    , m_addApp(new V2Button(QStringLiteral("Add App"), QStringLiteral("plus"), V2Button::Role::normal,
                            KitSystemColors::accent(), this))
    , m_clear(new V2Button(QStringLiteral("Clear"), std::nullopt, V2Button::Role::normal, KitSystemColors::accent(), this))
    , m_addMenu(new QMenu(this))
    , m_state(new KitText(QString(), V3Palette::body(), KitSystemColors::secondaryLabel(), this)) {
    setObjectName(QStringLiteral("MousePage"));
    auto* layout = DevicePageLayout::scrollingColumn(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(new KitText(QStringLiteral("Mouse"), V3Palette::pageTitle(), KitSystemColors::label(), this));
    if (MouseScrollController* mouse = m_deps.mouse) {
        layout->addWidget(new KitText(QStringLiteral("Mouse Wheel"), V3Palette::heading(), KitSystemColors::label(), this));
        m_wheel = new V2SwitchRow(QStringLiteral("Reverse the mouse wheel"),
                                  QStringLiteral("The wheel scrolls the other way, in every app. Touchpads keep their own direction."),
                                  QStringLiteral("computermouse"), false, this);
        m_wheelBoth = new V2SwitchRow(QStringLiteral("Left and right too"),
                                      QStringLiteral("A side wheel, a tilting wheel, or Shift with the wheel. Here it turns "
                                                     "with the wheel itself."),
                                      QStringLiteral("arrow.left.and.right"), false, this);
        m_wheelState = new KitText(QString(), V3Palette::body(), KitSystemColors::secondaryLabel(), this);
        m_wheelState->setMaxLines(0);
        layout->addWidget(m_wheel);
        layout->addWidget(m_wheelBoth);
        layout->addWidget(m_wheelState);
        m_compareHolder = new QWidget(this);
        auto* holder = new QVBoxLayout(m_compareHolder);
        holder->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_compareHolder);
        connect(m_wheel, &V2SwitchRow::toggled, this, [mouse](bool on) { mouse->setEnabled(on); });
        connect(m_wheelBoth, &V2SwitchRow::toggled, this, [mouse](bool on) {
            MouseScrollPreferences preferences = mouse->preferences();
            preferences.reverseHorizontal = on;
            mouse->update(preferences);
        });
        connect(mouse, &MouseScrollController::preferencesChanged, this, &MousePage::refresh);
        connect(mouse, &MouseScrollController::stateChanged, this, &MousePage::refresh);
    }
    layout->addWidget(new KitText(QStringLiteral("Keyboard and Mouse"), V3Palette::heading(), KitSystemColors::label(), this));
    layout->addWidget(m_quitGuard);
    layout->addWidget(m_closeGuard);

    auto* exceptionsRow = new QHBoxLayout;
    m_exceptions->setMaxLines(0);
    exceptionsRow->addWidget(m_exceptions, 1);
    exceptionsRow->addWidget(m_addApp);
    exceptionsRow->addWidget(m_clear);
    layout->addLayout(exceptionsRow);
    m_state->setMaxLines(0);
    layout->addWidget(m_state);
    layout->addWidget(m_sideButtons);
    layout->addWidget(m_hyperKey);
    layout->addWidget(new KitText(QStringLiteral("Pointer and Touchpad"), V3Palette::heading(), KitSystemColors::label(), this));
    layout->addWidget(m_linearMouse);
    layout->addWidget(m_middleClick);
    layout->addStretch(1);

    const auto bind = [this](V2SwitchRow* row, bool InputTweaksPreferences::*field) {
        connect(row, &V2SwitchRow::toggled, this, [this, field](bool on) {
            InputTweaksPreferences preferences = m_deps.input.preferences();
            preferences.*field = on;
            m_deps.input.update(preferences);
        });
    };
    bind(m_quitGuard, &InputTweaksPreferences::quitGuard);
    bind(m_closeGuard, &InputTweaksPreferences::closeGuard);
    bind(m_sideButtons, &InputTweaksPreferences::sideButtons);
    bind(m_hyperKey, &InputTweaksPreferences::hyperKey);
    bind(m_linearMouse, &InputTweaksPreferences::linearMouse);
    bind(m_middleClick, &InputTweaksPreferences::middleClick);

    connect(m_addApp, &V2Button::clicked, this, [this] {
        fillAddMenu()->popup(m_addApp->mapToGlobal(QPoint(0, m_addApp->height())));
    });
    connect(m_clear, &V2Button::clicked, this, [this] {
        InputTweaksPreferences preferences = m_deps.input.preferences();
        preferences.guardExceptions.clear();
        m_deps.input.update(preferences);
    });
    connect(&m_deps.input, &InputTweaksController::preferencesChanged, this, &MousePage::refresh);
    connect(&m_deps.input, &InputTweaksController::stateChanged, this, &MousePage::refresh);
    refresh();
}

QMenu* MousePage::fillAddMenu() {
    m_addMenu->clear();
    QList<RunningApp> apps = m_deps.runningApplications ? m_deps.runningApplications() : QList<RunningApp>{};
    std::sort(apps.begin(), apps.end(), [](const RunningApp& a, const RunningApp& b) {
        return QString::localeAwareCompare(a.second, b.second) < 0;
    });
    const QSet<QString>& excepted = m_deps.input.preferences().guardExceptions;
    for (const auto& [id, name] : std::as_const(apps)) {
        if (excepted.contains(id))
            continue;
        m_addMenu->addAction(name, this, [this, id] {
            InputTweaksPreferences preferences = m_deps.input.preferences();
            preferences.guardExceptions.insert(id);
            m_deps.input.update(preferences);
        });
    }
    if (m_addMenu->isEmpty())
        m_addMenu->addAction(QStringLiteral("No other applications are running"))->setEnabled(false);
    return m_addMenu;
}

void MousePage::refresh() {
    if (MouseScrollController* mouse = m_deps.mouse) {
        m_wheel->setChecked(mouse->preferences().enabled);
        m_wheelBoth->setChecked(mouse->preferences().reverseHorizontal);
        m_wheelBoth->setEnabled(mouse->preferences().enabled);
        const bool working = mouse->state() == MouseScrollController::State::working;
        m_wheelState->setText(mouse->problem() ? *mouse->problem()
                              : working        ? QStringLiteral("The mouse wheel scrolls the other way.")
                                               : QStringLiteral("Off. The mouse scrolls the same way as the touchpad."));
        // Made afresh only when what it shows changes, so the bars keep swinging meanwhile.
        std::optional<std::optional<bool>> compared;
        if (working)
            compared.emplace(mouse->touchpadNatural());
        if (compared != m_comparedTouchpad || (compared && !m_compare)) {
            m_comparedTouchpad = compared;
            delete m_compare;
            m_compare = nullptr;
            if (compared) {
                m_compare = new DirectionCompare(*compared, m_compareHolder);
                m_compareHolder->layout()->addWidget(m_compare);
            }
        }
        m_compareHolder->setVisible(m_compare != nullptr);
    }
    const InputTweaksPreferences& preferences = m_deps.input.preferences();
    m_quitGuard->setChecked(preferences.quitGuard);
    m_closeGuard->setChecked(preferences.closeGuard);
    m_sideButtons->setChecked(preferences.sideButtons);
    m_hyperKey->setChecked(preferences.hyperKey);
    m_hyperKey->subtitleView()->setText(m_deps.input.hyperProblem().value_or(hyperHint()));
    m_linearMouse->setChecked(preferences.linearMouse);
    m_middleClick->setChecked(preferences.middleClick);
    QStringList names;
    for (const QString& id : preferences.guardExceptions)
        names.append(m_deps.applicationName ? m_deps.applicationName(id) : id);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    m_exceptions->setText(names.isEmpty() ? QStringLiteral("The guards act in every application.")
                                          : QStringLiteral("Not guarded in: ") + names.join(QStringLiteral(", ")));
    m_clear->setEnabled(!names.isEmpty());
    const bool trouble = m_deps.input.state() == InputTweaksController::State::needsAccess && m_deps.input.problem();
    m_state->setText(trouble ? *m_deps.input.problem() : QString());
    m_state->setVisible(trouble);
}

} // namespace talvorn
