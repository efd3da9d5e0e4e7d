#include "TALVORN/capture/coordinator/CaptureBarView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace talvorn {

CaptureBarView::CaptureBarView(CaptureMode mode, const CapturePreferences& preferences, QWidget* parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_preferences(preferences) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);

    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("✕"));
    close->setToolTip(tr("Close"));
    close->setAutoRaise(true);
    layout->addWidget(close);
    connect(close, &QToolButton::clicked, this, &CaptureBarView::closeRequested);

    const struct {
        CaptureTarget target;
        QString title;
        const char* name;
    } targets[] = {{CaptureTarget::area, tr("Area"), "captureBarArea"},
                   {CaptureTarget::window, tr("Window"), "captureBarWindow"},
                   {CaptureTarget::screen, tr("Screen"), "captureBarScreen"}};
    for (const auto& row : targets) {
        auto* button = new QPushButton(row.title, this);
        button->setObjectName(QLatin1String(row.name));
        layout->addWidget(button);
        const CaptureTarget target = row.target;
        connect(button, &QPushButton::clicked, this, [this, target] { emit targetChosen(target); });
    }
    auto* scrolling = new QPushButton(tr("Scrolling"), this);
    scrolling->setObjectName(QStringLiteral("captureBarScrolling"));
    scrolling->setToolTip(tr("Scrolling Screenshot"));
    layout->addWidget(scrolling);
    connect(scrolling, &QPushButton::clicked, this, &CaptureBarView::scrollingChosen);

    auto* timer = new QComboBox(this);
    timer->setObjectName(QStringLiteral("captureBarTimer"));
    for (int seconds : {0, 3, 5, 10})
        timer->addItem(seconds == 0 ? tr("No Timer") : tr("%1 Seconds").arg(seconds), seconds);
    timer->setCurrentIndex(std::max(0, timer->findData(preferences.timer)));
    layout->addWidget(timer);
    connect(timer, &QComboBox::currentIndexChanged, this, [this, timer] {
        m_preferences.timer = timer->currentData().toInt();
        emit preferencesEdited(m_preferences);
    });

    auto* pointer = new QCheckBox(tr("Pointer"), this);
    pointer->setObjectName(QStringLiteral("captureBarPointer"));
    pointer->setChecked(preferences.showsCursor);
    layout->addWidget(pointer);
    connect(pointer, &QCheckBox::toggled, this, [this](bool on) {
        m_preferences.showsCursor = on;
        emit preferencesEdited(m_preferences);
    });

    auto* copy = new QCheckBox(tr("Copy"), this);
    copy->setObjectName(QStringLiteral("captureBarCopy"));
    copy->setChecked(preferences.copiesScreenshots);
    layout->addWidget(copy);
    connect(copy, &QCheckBox::toggled, this, [this](bool on) {
        m_preferences.copiesScreenshots = on;
        emit preferencesEdited(m_preferences);
    });
}

} // namespace talvorn
