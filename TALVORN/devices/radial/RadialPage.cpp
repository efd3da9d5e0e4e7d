#include "TALVORN/devices/radial/RadialPage.h"

#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/devices/radial/RadialController.h"
#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2SwitchRow.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3Step.h"
#include "TALVORN/kit/V3Steps.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// The Radial page's tint.
const AdaptiveColor radialTint{QColor(0x7357E8), QColor(0x9D88FF), QColor(0x5E43D6), QColor(0x9D88FF)};

QString mouseButtonTitle(int button) {
    switch (button) {
    case 2: return QStringLiteral("Middle button");
    case 3: return QStringLiteral("Back button");
    case 4: return QStringLiteral("Forward button");
    default: return QStringLiteral("Mouse button %1").arg(RadialController::xButtonOf(button));
    }
}

QString summary(const RadialPreferences& preferences) {
    switch (preferences.trigger) {
    case RadialTrigger::holdKey:
        return QStringLiteral("Hold %1 to open a ring of slices at the pointer, move onto a slice and let go to run it.")
            .arg(radialHoldKeyTitle(preferences.holdKey));
    case RadialTrigger::shortcut:
        return preferences.shortcut
                   ? QStringLiteral("Press %1 to open the ring; press it again to close it.")
                         .arg(preferences.shortcut->displayText())
                   : QStringLiteral("Choose a shortcut to open the ring.");
    case RadialTrigger::mouseButton:
        return QStringLiteral("Hold the %1 to open a ring of slices at the pointer, move onto a slice and let go to "
                              "run it.")
            .arg(mouseButtonTitle(preferences.mouseButton).toLower());
    }
    return {};
}

// The ring's switches, each bound to one field of the settings.
struct RingSwitch {
    const char* title;
    const char* hint;
    bool RadialPreferences::*field;
};
constexpr RingSwitch ringSwitches[] = {
    {"Names under icons", nullptr, &RadialPreferences::showsLabels},
    {"Open at the pointer", "Off: in the middle of the screen", &RadialPreferences::atPointer},
    {"Light up in the accent colour", "Off: a quiet grey", &RadialPreferences::accentHover},
    {"Faster animation", nullptr, &RadialPreferences::fastAnimation},
};

QStringList sizeTitles() {
    QStringList titles;
    for (RadialSize size : allRadialSizes()) {
        QString name = radialSizeRawValue(size);
        name[0] = name[0].toUpper();
        titles << name;
    }
    return titles;
}

// What the user holds to open the ring, as the steps name it.
QString triggerName(const RadialPreferences& preferences) {
    switch (preferences.trigger) {
    case RadialTrigger::holdKey: return radialHoldKeyTitle(preferences.holdKey);
    case RadialTrigger::shortcut:
        return preferences.shortcut ? preferences.shortcut->displayText() : QStringLiteral("your shortcut");
    case RadialTrigger::mouseButton: return QStringLiteral("the ") + mouseButtonTitle(preferences.mouseButton).toLower();
    }
    return {};
}

QList<V3Step> howItWorks(const QString& trigger) {
    return {{QStringLiteral("hand.tap"), QStringLiteral("Hold ") + trigger,
             QStringLiteral("In any app. The ring opens at the pointer.")},
            {QStringLiteral("arrow.up.right"), QStringLiteral("Move towards a slice"),
             QStringLiteral("Just the direction. No need to aim precisely.")},
            {QStringLiteral("hand.raised"), QStringLiteral("Let go"),
             QStringLiteral("The slice runs in the app you were in. Esc or the middle closes it.")}};
}

} // namespace

RadialPage::RadialPage(RadialController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_enabled(new V2SwitchRow(QStringLiteral("Radial Menu"), summary(controller.preferences()),
                                QStringLiteral("circle.circle"), controller.preferences().enabled, this))
    , m_holdKey(new QComboBox(this))
    , m_mouseButton(new QComboBox(this))
    , m_preview(new RadialRing(this))
    , m_size(new KitSegmentedControl(sizeTitles(), this))
    , m_message(new KitText(QString(), V3Palette::body(), KitSystemColors::secondaryLabel(), this)) {
    setObjectName(QStringLiteral("RadialPage"));
    auto* layout = DevicePageLayout::scrollingColumn(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(new KitText(QStringLiteral("Radial Menu"), V3Palette::pageTitle(), KitSystemColors::label(), this));
    layout->addWidget(m_enabled);

    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(new KitText(QStringLiteral("Key to hold"), V3Palette::body(), KitSystemColors::label(), this), 0,
                      Qt::AlignVCenter);
    for (RadialHoldKey key : allRadialHoldKeys()) {
        // Fn never reaches the desktop, and Left Ctrl is only seen as a held modifier.
        if (RadialController::isHoldKeyAvailable(key))
            m_holdKey->addItem(radialHoldKeyTitle(key), int(key));
    }
    m_holdKey->setAccessibleName(QStringLiteral("Key to hold"));
    keyRow->addWidget(m_holdKey);
    keyRow->addSpacing(16);
    keyRow->addWidget(new KitText(QStringLiteral("Or a mouse button"), V3Palette::body(), KitSystemColors::label(), this),
                      0, Qt::AlignVCenter);
    m_mouseButton->addItem(QStringLiteral("None"), 0);
    for (int button = RadialPreferences::lowestMouseButton; button <= RadialPreferences::highestMouseButton; ++button)
        m_mouseButton->addItem(mouseButtonTitle(button), button);
    m_mouseButton->setAccessibleName(QStringLiteral("Mouse button"));
    keyRow->addWidget(m_mouseButton);
    keyRow->addStretch(1);
    auto* tryIt = new V2Button(QStringLiteral("Try It"), QStringLiteral("play"), V2Button::Role::normal,
                               KitSystemColors::accent(), this);
    keyRow->addWidget(tryIt);
    layout->addLayout(keyRow);

    // Room below the disc for its shadow.
    m_preview->setFixedSize(144, 144);
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_preview->applicationIcon = [this](const QString& entry) { return m_controller.applicationIcon(entry); };
    layout->addWidget(m_preview, 0, Qt::AlignHCenter);
    m_message->setMaxLines(0);
    layout->addWidget(m_message);

    layout->addWidget(new KitText(QStringLiteral("How it works"), V3Palette::heading(), KitSystemColors::label(), this));
    m_stepsHolder = new QWidget(this);
    auto* steps = new QVBoxLayout(m_stepsHolder);
    steps->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stepsHolder);

    auto* ring = new V3OptionGroup(QStringLiteral("Ring"), std::nullopt, this);
    m_size->setAccessibleName(QStringLiteral("Size"));
    m_size->setFixedWidth(220);
    ring->addContent(new V3OptionRow(QStringLiteral("Size"), std::nullopt, m_size));
    for (const RingSwitch& row : ringSwitches) {
        ring->addContent(new KitDivider);
        auto* option = V3OptionRow::withSwitch(QString::fromUtf8(row.title),
                                               row.hint ? std::optional(QString::fromUtf8(row.hint)) : std::nullopt, false);
        connect(option, &V3OptionRow::toggled, this, [this, field = row.field](bool on) {
            m_controller.update([field, on](RadialPreferences& preferences) { preferences.*field = on; });
        });
        m_ringRows.append(option);
        ring->addContent(option);
    }
    layout->addWidget(ring);
    layout->addStretch(1);
    connect(m_size, &KitSegmentedControl::currentIndexChanged, this, [this](int index) {
        const auto sizes = allRadialSizes();
        if (index < 0 || size_t(index) >= sizes.size())
            return;
        m_controller.update([size = sizes[size_t(index)]](RadialPreferences& preferences) { preferences.size = size; });
    });

    connect(m_enabled, &V2SwitchRow::toggled, this, [this](bool on) { m_controller.setEnabled(on); });
    connect(m_holdKey, &QComboBox::activated, this, [this](int index) {
        const auto key = static_cast<RadialHoldKey>(m_holdKey->itemData(index).toInt());
        m_controller.update([key](RadialPreferences& preferences) {
            preferences.trigger = RadialTrigger::holdKey;
            preferences.holdKey = key;
        });
    });
    connect(m_mouseButton, &QComboBox::activated, this, [this](int index) {
        const int button = m_mouseButton->itemData(index).toInt();
        m_controller.update([button](RadialPreferences& preferences) {
            preferences.trigger = button ? RadialTrigger::mouseButton : RadialTrigger::holdKey;
            if (button)
                preferences.mouseButton = button;
        });
    });
    connect(tryIt, &V2Button::clicked, this,
            [this] { m_controller.show(false, m_controller.preferences().everywhereMenu()); });
    connect(&m_controller, &RadialController::preferencesChanged, this, &RadialPage::refresh);
    connect(&m_controller, &RadialController::messageChanged, this, &RadialPage::refresh);
    refresh();
}

void RadialPage::refresh() {
    const RadialPreferences& preferences = m_controller.preferences();
    m_enabled->setChecked(preferences.enabled);
    if (KitText* subtitle = m_enabled->subtitleView())
        subtitle->setText(summary(preferences));
    const int index = m_holdKey->findData(int(preferences.holdKey));
    m_holdKey->setCurrentIndex(index);
    m_mouseButton->setCurrentIndex(
        m_mouseButton->findData(preferences.trigger == RadialTrigger::mouseButton ? preferences.mouseButton : 0));
    std::vector<RadialItem> items = preferences.everywhereMenu().items;
    if (items.size() > size_t(RadialMenu::maximumItems))
        items.resize(size_t(RadialMenu::maximumItems));
    m_preview->setValues({std::move(items), std::nullopt, 64, false, true, 0, std::nullopt});
    {
        const QSignalBlocker quiet(m_size);
        const auto sizes = allRadialSizes();
        m_size->setCurrentIndex(int(std::find(sizes.begin(), sizes.end(), preferences.size) - sizes.begin()));
    }
    for (qsizetype i = 0; i < m_ringRows.size(); ++i)
        m_ringRows[i]->setChecked(preferences.*(ringSwitches[i].field));
    // Made afresh only when the trigger's name changes.
    if (const QString trigger = triggerName(preferences); trigger != m_stepsTrigger || !m_steps) {
        m_stepsTrigger = trigger;
        delete m_steps;
        m_steps = V3Steps::make(howItWorks(trigger), radialTint, m_stepsHolder);
        m_stepsHolder->layout()->addWidget(m_steps);
    }
    m_message->setText(m_controller.message().value_or(QString()));
    m_message->setVisible(m_controller.message().has_value());
}

} // namespace talvorn
