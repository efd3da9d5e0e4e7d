#include "TALVORN/capture/coordinator/CaptureOptionsView.h"

#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/coordinator/DesktopCover.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/pins/CapturePins.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

QString cardChoiceTitle(int seconds) {
    return seconds < 1 ? QStringLiteral("Until I close it") : QStringLiteral("%1 seconds").arg(seconds);
}

} // namespace

const QList<int>& CaptureOptionsView::cardChoices() {
    static const QList<int> choices{0, 4, 8, 15, 30};
    return choices;
}

CaptureOptionsView::CaptureOptionsView(CaptureCoordinator& capture, std::function<void(bool)> setShortcutRecording,
                                       QWidget* parent)
    : QWidget(parent)
    , m_capture(capture)
    , m_folder(new QLabel(this))
    , m_choose(new QPushButton(QStringLiteral("Choose…"), this))
    , m_default(new QPushButton(QStringLiteral("Use Default"), this))
    , m_card(new QComboBox(this))
    , m_cover(new QCheckBox(QStringLiteral("Hide desktop icons while capturing"), this))
    , m_copy(new QCheckBox(QStringLiteral("Copy each screenshot too"), this))
    , m_pointer(new QCheckBox(QStringLiteral("Show the pointer"), this))
    , m_timer(new QComboBox(this))
    , m_iconsHint(new QLabel(this))
    , m_icons(new QPushButton(this))
    , m_closePins(new QPushButton(QStringLiteral("Close All"), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new KitText(QStringLiteral("Options"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->addWidget(new QLabel(QStringLiteral("Save captures in"), this), 0, 0);
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_folder->setTextFormat(Qt::PlainText);
    m_folder->setObjectName(QStringLiteral("captureFolder"));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_choose);
    folderRow->addWidget(m_default);
    grid->addLayout(folderRow, 0, 1);

    grid->addWidget(new QLabel(QStringLiteral("Show the card after a capture"), this), 1, 0);
    for (const int seconds : cardChoices())
        m_card->addItem(cardChoiceTitle(seconds), seconds);
    grid->addWidget(m_card, 1, 1, Qt::AlignLeft);
    grid->addWidget(m_copy, 2, 1);
    grid->addWidget(m_cover, 3, 1);
    grid->addWidget(m_pointer, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Timer"), this), 5, 0);
    for (const int seconds : {0, 3, 5, 10})
        m_timer->addItem(seconds == 0 ? QStringLiteral("Off") : QStringLiteral("%1 seconds").arg(seconds), seconds);
    grid->addWidget(m_timer, 5, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Desktop icons now"), this), 6, 0);
    auto* iconsRow = new QHBoxLayout;
    iconsRow->addWidget(m_icons);
    iconsRow->addWidget(m_iconsHint, 1);
    grid->addLayout(iconsRow, 6, 1);
    grid->addWidget(new QLabel(QStringLiteral("Pinned screenshots"), this), 7, 0);
    auto* pinsRow = new QHBoxLayout;
    pinsRow->addWidget(m_closePins);
    pinsRow->addWidget(new QLabel(QStringLiteral("Pin keeps a screenshot above every window, from the card after a capture"), this), 1);
    grid->addLayout(pinsRow, 7, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    column->addWidget(new KitText(QStringLiteral("Keyboard shortcuts"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
    auto* keys = new QGridLayout;
    keys->setHorizontalSpacing(12);
    keys->setVerticalSpacing(6);
    int row = 0;
    for (const CaptureShortcutAction action : allCaptureShortcutActions()) {
        // An action this build cannot perform would start nothing: its key is not offered.
        if (!CaptureCoordinator::isPerformable(action))
            continue;
        auto* recorder = new ShortcutRecorderButton(title(action), this);
        connect(recorder, &ShortcutRecorderButton::changeRequested, this,
                [this, action](const std::optional<KeyboardShortcut>& shortcut) { m_capture.setShortcut(shortcut, action); });
        if (setShortcutRecording)
            connect(recorder, &ShortcutRecorderButton::recordingChanged, this, setShortcutRecording);
        keys->addWidget(new QLabel(title(action), this), row, 0);
        keys->addWidget(recorder, row, 1, Qt::AlignLeft);
        m_shortcuts.insert(action, recorder);
        ++row;
    }
    keys->setColumnStretch(1, 1);
    column->addLayout(keys);
    column->addWidget(new KitText(QStringLiteral("They work anywhere on the desktop."), V3Palette::caption(),
                                  KitSystemColors::secondaryLabel()));

    m_choose->setAccessibleName(QStringLiteral("Choose the captures folder"));
    m_default->setToolTip(QStringLiteral("Save in ") + QDir::toNativeSeparators(CaptureLibrary::defaultFolder()));
    connect(m_choose, &QPushButton::clicked, this, [this] { m_capture.chooseFolder(); });
    connect(m_default, &QPushButton::clicked, this,
            [this] { m_capture.updatePreferences([](CapturePreferences& p) { p.folderPath = std::nullopt; }); });
    connect(m_card, &QComboBox::activated, this, [this](int index) {
        const int seconds = m_card->itemData(index).toInt();
        m_capture.updatePreferences([seconds](CapturePreferences& p) { p.cardSeconds = seconds; });
    });
    connect(m_cover, &QCheckBox::toggled, this, [this](bool on) {
        m_capture.updatePreferences([on](CapturePreferences& p) { p.hidesDesktopIcons = on; });
    });
    connect(m_copy, &QCheckBox::toggled, this, [this](bool on) {
        m_capture.updatePreferences([on](CapturePreferences& p) { p.copiesScreenshots = on; });
    });
    connect(m_pointer, &QCheckBox::toggled, this, [this](bool on) {
        m_capture.updatePreferences([on](CapturePreferences& p) { p.showsCursor = on; });
    });
    connect(m_timer, &QComboBox::activated, this, [this](int index) {
        const int seconds = m_timer->itemData(index).toInt();
        m_capture.updatePreferences([seconds](CapturePreferences& p) { p.timer = seconds; });
    });
    // The cover and the pins publish nothing of their own: the view reads them again after acting.
    connect(m_icons, &QPushButton::clicked, this, [this] {
        DesktopCover& cover = m_capture.desktopCover();
        if (cover.isUp())
            cover.hide();
        else
            cover.show();
        refresh();
    });
    connect(m_closePins, &QPushButton::clicked, this, [this] { m_capture.pins().closeAll(); });
    connect(&m_capture.pins(), &CapturePins::panelsChanged, this, &CaptureOptionsView::refresh);
    connect(&m_capture, &CaptureCoordinator::preferencesChanged, this, &CaptureOptionsView::refresh);
    connect(&m_capture, &CaptureCoordinator::shortcutsChanged, this, &CaptureOptionsView::refresh);
    connect(&m_capture, &CaptureCoordinator::shortcutStatesChanged, this, &CaptureOptionsView::refresh);
    connect(&m_capture.library(), &CaptureLibrary::folderChanged, this, &CaptureOptionsView::refresh);
    refresh();
}

void CaptureOptionsView::refresh() {
    const CapturePreferences& preferences = m_capture.preferences();
    m_folder->setText(QDir::toNativeSeparators(m_capture.library().folder()));
    m_default->setEnabled(preferences.folderPath.has_value());
    const int index = m_card->findData(preferences.cardSeconds);
    if (index >= 0 && index != m_card->currentIndex())
        m_card->setCurrentIndex(index);
    // A refused change falls back to the stored value.
    for (const auto& [box, on] : {std::pair{m_cover, preferences.hidesDesktopIcons}, std::pair{m_copy, preferences.copiesScreenshots},
                                  std::pair{m_pointer, preferences.showsCursor}}) {
        if (box->isChecked() != on) {
            const QSignalBlocker quiet(box);
            box->setChecked(on);
        }
    }
    const int timer = m_timer->findData(preferences.timer);
    if (timer != m_timer->currentIndex()) {
        const QSignalBlocker quiet(m_timer);
        m_timer->setCurrentIndex(timer);
    }
    const bool covered = m_capture.desktopCover().isUp();
    m_icons->setText(covered ? QStringLiteral("Show Icons") : QStringLiteral("Hide Icons"));
    m_iconsHint->setText(covered ? QStringLiteral("Hidden until you show them again")
                                 : QStringLiteral("Hide them for a presentation or a clean screen"));
    m_closePins->setEnabled(!m_capture.pins().panels().isEmpty());
    for (auto it = m_shortcuts.begin(); it != m_shortcuts.end(); ++it) {
        const auto& shortcuts = m_capture.shortcuts();
        it.value()->setShortcut(shortcuts.contains(it.key()) ? std::optional(shortcuts.value(it.key())) : std::nullopt);
        it.value()->setRegistrationState(
            m_capture.shortcutStates().value(rawValue(it.key()), GlobalHotKeyRegistrationState::inactive));
    }
}

} // namespace talvorn
