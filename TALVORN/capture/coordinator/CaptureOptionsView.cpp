#include "TALVORN/capture/coordinator/CaptureOptionsView.h"

#include "TALVORN/capture/coordinator/CaptureCameraBubble.h"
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
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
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
    , m_cover(addSwitch(QStringLiteral("Hide desktop icons while capturing"), &CapturePreferences::hidesDesktopIcons))
    , m_copy(addSwitch(QStringLiteral("Copy each screenshot too"), &CapturePreferences::copiesScreenshots))
    , m_pointer(addSwitch(QStringLiteral("Show the pointer"), &CapturePreferences::showsCursor))
    , m_timer(addPicker({{QStringLiteral("Off"), 0}, {QStringLiteral("3 seconds"), 3}, {QStringLiteral("5 seconds"), 5},
                         {QStringLiteral("10 seconds"), 10}},
                        &CapturePreferences::timer))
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
    m_pickers.append({m_card, &CapturePreferences::cardSeconds});
    grid->addWidget(m_card, 1, 1, Qt::AlignLeft);
    m_editor = addSwitch(QStringLiteral("Open screenshots in the editor, instead of showing the card in the corner"),
                         &CapturePreferences::opensEditor);
    auto* whatFollows = new QVBoxLayout;
    whatFollows->addWidget(m_copy);
    whatFollows->addWidget(m_editor);
    grid->addLayout(whatFollows, 2, 1);
    grid->addWidget(m_cover, 3, 1);
    grid->addWidget(m_pointer, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Timer"), this), 5, 0);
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

    column->addWidget(new KitText(QStringLiteral("Recording"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
    auto* recording = new QGridLayout;
    recording->setHorizontalSpacing(12);
    recording->setVerticalSpacing(8);
    m_quality = new QComboBox(this);
    m_quality->setAccessibleName(QStringLiteral("Quality"));
    m_quality->addItem(QStringLiteral("Sharp (full resolution)"), rawValue(CaptureVideoQuality::high));
    m_quality->addItem(QStringLiteral("Compatible (up to 1080p)"), rawValue(CaptureVideoQuality::standard));
    connect(m_quality, &QComboBox::activated, this, [this](int index) {
        const auto quality = captureVideoQualityFrom(m_quality->itemData(index).toString());
        if (quality)
            m_capture.updatePreferences([quality](CapturePreferences& p) { p.videoQuality = *quality; });
    });
    m_frameRate = addPicker({{QStringLiteral("60 fps"), 60}, {QStringLiteral("30 fps"), 30}}, &CapturePreferences::framesPerSecond);
    m_frameRate->setAccessibleName(QStringLiteral("Frame rate"));
    m_stopAfter = addPicker({{QStringLiteral("5 minutes"), 5}, {QStringLiteral("10 minutes"), 10}, {QStringLiteral("30 minutes"), 30},
                             {QStringLiteral("60 minutes"), 60}},
                            &CapturePreferences::maximumMinutes);
    m_stopAfter->setAccessibleName(QStringLiteral("Stop after"));
    int line = 0;
    for (const auto& [title, picker] : {std::pair{QStringLiteral("Quality"), m_quality}, std::pair{QStringLiteral("Frame rate"), m_frameRate},
                                        std::pair{QStringLiteral("Stop after"), m_stopAfter}}) {
        recording->addWidget(new QLabel(title, this), line, 0);
        recording->addWidget(picker, line++, 1, Qt::AlignLeft);
    }
    const QList<std::pair<QString, bool CapturePreferences::*>> recordingSwitches{
        {QStringLiteral("Show clicks: a ring where you click"), &CapturePreferences::showsClicks},
        {QStringLiteral("Show pressed keys: shortcuts like Ctrl+Shift+4 appear at the bottom; plain typing never does"),
         &CapturePreferences::showsKeystrokes},
        {QStringLiteral("Record the desktop's sound"), &CapturePreferences::systemAudio},
        {QStringLiteral("Record the microphone: the desktop may ask for permission the first time"), &CapturePreferences::microphone},
        {QStringLiteral("Camera bubble: your camera in a circle, inside the recorded area. Not in single-window recordings."),
         &CapturePreferences::cameraBubble},
        {QStringLiteral("Show TALVORN in videos: its windows are recorded too. Capture's own controls never are."),
         &CapturePreferences::showsTalvorn},
    };
    for (const auto& [title, field] : recordingSwitches)
        recording->addWidget(addSwitch(title, field), line++, 1);
    // Offered whether the bubble is on or not, so the camera can be chosen first.
    m_bubbleCamera = new QComboBox(this);
    m_bubbleCamera->setAccessibleName(QStringLiteral("Bubble camera"));
    connect(m_bubbleCamera, &QComboBox::activated, this,
            [this](int index) { m_capture.setBubbleCamera(m_bubbleCamera->itemData(index).toString()); });
    recording->addWidget(new QLabel(QStringLiteral("Bubble camera"), this), line, 0);
    recording->addWidget(m_bubbleCamera, line++, 1, Qt::AlignLeft);
    QPointer<CaptureOptionsView> self(this);
    m_capture.cameraBubble().loadCameras([self](CaptureCameraBubble::Cameras cameras) {
        if (!self)
            return;
        const QSignalBlocker quiet(self->m_bubbleCamera);
        self->m_bubbleCamera->clear();
        for (const auto& camera : cameras.choices)
            self->m_bubbleCamera->addItem(camera.name, camera.id);
        self->m_defaultCamera = cameras.defaultID;
        self->refresh();
    });
    recording->setColumnStretch(1, 1);
    column->addLayout(recording);
    column->addWidget(new KitText(QStringLiteral("Sharp recordings keep text crisp at the screen's full resolution."),
                                  V3Palette::caption(), KitSystemColors::secondaryLabel()));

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
    for (const auto& [picker, field] : m_pickers)
        connect(picker, &QComboBox::activated, this, [this, picker, field](int index) {
            const int value = picker->itemData(index).toInt();
            m_capture.updatePreferences([field, value](CapturePreferences& p) { p.*field = value; });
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

QCheckBox* CaptureOptionsView::addSwitch(const QString& title, bool CapturePreferences::*field) {
    auto* box = new QCheckBox(title, this);
    connect(box, &QCheckBox::toggled, this,
            [this, field](bool on) { m_capture.updatePreferences([field, on](CapturePreferences& p) { p.*field = on; }); });
    m_switches.append({box, field});
    return box;
}

QComboBox* CaptureOptionsView::addPicker(const QList<std::pair<QString, int>>& choices, int CapturePreferences::*field) {
    auto* picker = new QComboBox(this);
    for (const auto& [title, value] : choices)
        picker->addItem(title, value);
    m_pickers.append({picker, field});
    return picker;
}

QCheckBox* CaptureOptionsView::toggleFor(bool CapturePreferences::*field) const {
    for (const auto& [box, shown] : m_switches)
        if (shown == field)
            return box;
    return nullptr;
}

void CaptureOptionsView::refresh() {
    const CapturePreferences& preferences = m_capture.preferences();
    m_folder->setText(QDir::toNativeSeparators(m_capture.library().folder()));
    m_default->setEnabled(preferences.folderPath.has_value());
    // A refused change falls back to the stored value.
    for (const auto& [box, field] : m_switches) {
        if (box->isChecked() != preferences.*field) {
            const QSignalBlocker quiet(box);
            box->setChecked(preferences.*field);
        }
    }
    for (const auto& [picker, field] : m_pickers) {
        const int index = picker->findData(preferences.*field);
        if (index != picker->currentIndex()) {
            const QSignalBlocker quiet(picker);
            picker->setCurrentIndex(index);
        }
    }
    // The chosen camera, else the computer's own, else none marked; nothing is stored by showing it.
    const int camera = m_bubbleCamera->findData(preferences.bubbleCameraID.value_or(m_defaultCamera.value_or(QString())));
    if (camera != m_bubbleCamera->currentIndex()) {
        const QSignalBlocker quiet(m_bubbleCamera);
        m_bubbleCamera->setCurrentIndex(camera);
    }
    const int quality = m_quality->findData(rawValue(preferences.videoQuality));
    if (quality != m_quality->currentIndex()) {
        const QSignalBlocker quiet(m_quality);
        m_quality->setCurrentIndex(quality);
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
