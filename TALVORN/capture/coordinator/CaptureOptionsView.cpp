#include "TALVORN/capture/coordinator/CaptureOptionsView.h"

#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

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

CaptureOptionsView::CaptureOptionsView(CaptureCoordinator& capture, QWidget* parent)
    : QWidget(parent)
    , m_capture(capture)
    , m_folder(new QLabel(this))
    , m_choose(new QPushButton(QStringLiteral("Choose…"), this))
    , m_default(new QPushButton(QStringLiteral("Use Default"), this))
    , m_card(new QComboBox(this))
    , m_cover(new QCheckBox(QStringLiteral("Hide desktop icons while capturing"), this)) {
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
    grid->addWidget(m_cover, 2, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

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
    connect(&m_capture, &CaptureCoordinator::preferencesChanged, this, &CaptureOptionsView::refresh);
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
    if (m_cover->isChecked() != preferences.hidesDesktopIcons) {
        const QSignalBlocker quiet(m_cover);
        m_cover->setChecked(preferences.hidesDesktopIcons);
    }
}

} // namespace talvorn
