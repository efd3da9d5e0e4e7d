/*
 * Lays out the open island: a header split around the notch, with tabs on the left and controls on
 * the right, above one page of content. `setState` is the way in; it compares the new state with
 * the last one and rebuilds the header, the page or neither. Clicks do not change the state here
 * but go out through the actions, and the view follows when the owner sets a new state. The page's
 * height goes out through `report`, which runs after a rebuild, a resize or a change in the page's
 * own layout.
 */
#include "TALVORN/island/views/IslandOpenView.h"

#include "TALVORN/island/views/IslandBatteryPill.h"
#include "TALVORN/island/views/IslandEditView.h"
#include "TALVORN/island/views/IslandHeaderButton.h"
#include "TALVORN/island/views/IslandTabButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/V3Motion.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVariantAnimation>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

namespace talvorn {

IslandOpenView::IslandOpenView(IslandViewServices services, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_actions(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new QWidget;
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    m_left = new QWidget;
    m_tabRow = new QHBoxLayout(m_left);
    m_tabRow->setContentsMargins(int(outerPadding), 0, 0, 0);
    m_tabRow->setSpacing(4);
    m_editLabel = new QLabel(QStringLiteral("Edit the island"));
    // Fixed, as all of the island's text (see IslandView's pixelFont): the row has the notch's height.
    QFont labelFont = m_editLabel->font();
    labelFont.setPixelSize(12);
    labelFont.setWeight(QFont::DemiBold);
    m_editLabel->setFont(labelFont);
    m_editLabel->setStyleSheet(QStringLiteral("color: white;"));
    m_right = new QWidget;
    auto* right = new QHBoxLayout(m_right);
    right->setContentsMargins(0, 0, int(outerPadding), 0);
    right->setSpacing(6);
    right->addStretch(1);
    m_battery = new IslandBatteryPill;
    right->addWidget(m_battery);
    m_settings = new IslandHeaderButton(QStringLiteral("gearshape.fill"), QStringLiteral("Island settings"));
    m_open = new IslandHeaderButton(QStringLiteral("macwindow"), QStringLiteral("Open TALVORN"));
    right->addWidget(m_settings);
    right->addWidget(m_open);
    connect(m_settings, &QAbstractButton::clicked, this, [this] { openMainWindow(TalvornDestination::notch); });
    connect(m_open, &QAbstractButton::clicked, this, [this] { openMainWindow(TalvornDestination::home); });
    header->addWidget(m_left);
    header->addStretch(1);
    header->addWidget(m_right);
    column->addWidget(m_header);

    m_contentArea = new QWidget;
    m_contentLayout = new QVBoxLayout(m_contentArea);
    m_contentLayout->setContentsMargins(int(contentSides), int(contentTop), int(contentSides), int(contentBottom));
    column->addWidget(m_contentArea);
    column->addStretch(1);
    refreshBattery();
}

// The usable width of one side of the header: half of what the notch leaves, but at least 120,
// less the outer padding. With a notch so wide that only 100 remains on each side, the column
// still counts as 120.
double IslandOpenView::headerColumnWidth(double notchWidth) {
    return std::max((layoutWidth - notchWidth) * 0.5, 120.0) - outerPadding;
}

void IslandOpenView::setState(const State& state) {
    // Lists what `rebuildHeader` draws from. A field of the state that the header comes to use
    // must be added here, or its changes will not show.
    const bool headerChanged = !m_built || state.tab != m_state.tab || state.editing != m_state.editing ||
                               state.behavior.visibleTabs() != m_state.behavior.visibleTabs() ||
                               state.shelfItems != m_state.shelfItems || state.notchWidth != m_state.notchWidth ||
                               state.notchHeight != m_state.notchHeight;
    // The page is rebuilt only for another tab or for entering or leaving editing. A new shelf
    // count or notch size leaves it alone, so it keeps its widgets and whatever they hold.
    const bool contentChanged = !m_built || state.tab != m_state.tab || state.editing != m_state.editing;
    // Stored before the rebuilds, since both read `m_state` and not the argument.
    m_state = state;
    m_built = true;
    if (headerChanged)
        rebuildHeader();
    if (contentChanged)
        rebuildContent();
}

void IslandOpenView::refreshBattery() {
    m_battery->setSnapshot(m_services.battery ? m_services.battery() : std::nullopt);
}

// Null while a tab's page or nothing is shown.
IslandEditView* IslandOpenView::editor() const { return dynamic_cast<IslandEditView*>(m_content.data()); }

void IslandOpenView::rebuildHeader() {
    // The padding goes back in because the margins of the side layouts lie inside these widths.
    // Equal widths on both sides keep the gap for the notch in the middle.
    const int column = int(headerColumnWidth(m_state.notchWidth) + outerPadding);
    m_header->setFixedHeight(int(m_state.notchHeight));
    m_left->setFixedWidth(column);
    m_right->setFixedWidth(column);
    // The tab that has the keys hands them to its new button before the old ones go: hidden first, it
    // would pass them on to the next control, and a keyboard user choosing a tab landed elsewhere.
    std::optional<IslandTab> keyed;
    for (IslandTabButton* button : std::as_const(m_tabs))
        if (button->hasFocus())
            keyed = button->tab();
    QList<QWidget*> old;
    // Empties the row, the stretch at its end included. Deleting a layout item leaves its widget
    // alive; the old buttons are gathered for removal below, while the edit label is kept for
    // reuse.
    while (QLayoutItem* item = m_tabRow->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && widget != m_editLabel)
            old.append(widget);
        delete item;
    }
    m_tabs.clear();
    m_editLabel->setVisible(m_state.editing);
    if (m_state.editing)
        m_tabRow->addWidget(m_editLabel);
    // No tabs while editing: the label takes their place.
    const QList<IslandTab> visible = m_state.editing ? QList<IslandTab>() : m_state.behavior.visibleTabs();
    for (IslandTab tab : visible) {
        // Only the shelf's button gets a count; the others get 0.
        auto* button = new IslandTabButton(tab, tab == m_state.tab, tab == IslandTab::shelf ? m_state.shelfItems : 0,
                                           visible.size() < 5);
        connect(button, &QAbstractButton::clicked, this, [this, tab] {
            if (m_actions.setTab)
                m_actions.setTab(tab);
        });
        m_tabRow->addWidget(button);
        m_tabs.push_back(button);
        if (keyed == tab) {
            // Shown explicitly because a widget newly added to a layout otherwise becomes visible
            // only later, and a hidden one cannot take the keys at once.
            button->show();
            button->setFocus(Qt::OtherFocusReason);
        }
    }
    for (QWidget* widget : std::as_const(old)) {
        widget->hide();
        // Deleted later, not at once, because a click on one of these buttons may be what led here
        // through `setTab`, and the button is then still handling it.
        widget->deleteLater();
    }
    m_tabRow->addStretch(1);
    if (!m_state.editing && !m_edit) {
        m_edit = new IslandHeaderButton(QStringLiteral("slider.horizontal.3"), QStringLiteral("Edit the island"));
        connect(m_edit, &QAbstractButton::clicked, this, [this] {
            if (m_actions.setEditing)
                m_actions.setEditing(true);
        });
        // The right row holds the stretch, the battery, the settings and the open button, so index
        // 2 puts the edit button between the battery and the settings.
        static_cast<QHBoxLayout*>(m_right->layout())->insertWidget(2, m_edit);
    } else if (m_state.editing && m_edit) {
        m_edit->hide();
        m_edit->deleteLater();
        // Cleared at once so that leaving the editor makes a new button, even if the old one has
        // not been deleted yet.
        m_edit = nullptr;
    }
}

void IslandOpenView::rebuildContent() {
    if (m_content) {
        // A hidden widget takes no room in the layout, so the old page does not push the new one
        // down while it waits for its deletion.
        m_content->hide();
        m_content->deleteLater();
    }
    QWidget* content = nullptr;
    if (!m_state.editing && m_services.tabContent) {
        content = m_services.tabContent(m_state.tab, IslandTabActions{m_actions.close, m_actions.setTab, m_actions.calendar});
    } else if (m_state.editing) {
        content = new IslandEditView(
            m_services,
            [this] {
                if (m_actions.setEditing)
                    m_actions.setEditing(false);
            },
            [this] {
                if (m_actions.close)
                    m_actions.close();
            });
    }
    // Assigned before the filter is installed, because `eventFilter` compares against it. Layout
    // requests from the page being replaced no longer match and are ignored. With neither an
    // editor nor a page from the services it becomes null, and `report` counts only the padding.
    m_content = content;
    if (content) {
        // A page that grows or shrinks (a card filling in, a list emptied) sizes the island anew.
        content->installEventFilter(this);
        m_contentLayout->addWidget(content);
        appear(content);
    }
    report();
}

void IslandOpenView::appear(QWidget* content) {
    // The new page fades in while rising 6 points into place; with reduced motion it only fades.
    const bool still = KitEnvironment::appearance(this).reduceMotion;
    auto* fade = new QGraphicsOpacityEffect(content);
    fade->setOpacity(0);
    content->setGraphicsEffect(fade);
    auto* motion = new QVariantAnimation(content);
    motion->setStartValue(0.0);
    motion->setEndValue(1.0);
    // The spring only provides the duration; the animation itself runs evenly from 0 to 1.
    motion->setDuration(int(V3Motion::springSettleSeconds(0.3, 0.8) * 1000));
    // The rise moves the page inside its padding, so the height reported to the island stays put.
    const auto place = [this](int offset) {
        // What the top gains the bottom loses, so the sum stays the same as long as the bottom
        // padding is at least the offset; below that it stops at 0.
        m_contentLayout->setContentsMargins(int(contentSides), int(contentTop) + offset, int(contentSides),
                                            std::max(0, int(contentBottom) - offset));
    };
    // The page is the context and the parent of the animation, so both connections end with it if
    // it is replaced midway.
    connect(motion, &QVariantAnimation::valueChanged, content, [fade, still, place](const QVariant& value) {
        // Fade and rise are complete at 60 percent of the time. At a value of 0.3 the progress is
        // 0.5: the page is half opaque and 3 points below its place.
        const double progress = std::min(1.0, value.toDouble() / 0.6);
        fade->setOpacity(progress);
        place(still ? 0 : int(std::round(6 * (1 - progress))));
    });
    connect(motion, &QVariantAnimation::finished, content, [content, place] {
        // This also deletes the effect; the finished page is then painted directly and no longer
        // through an opacity layer.
        content->setGraphicsEffect(nullptr);
        place(0);
    });
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

bool IslandOpenView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, [this] { report(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void IslandOpenView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width can change how text wraps, and with it the height of a page that has height for
    // width.
    report();
}

void IslandOpenView::report() {
    // A page whose height depends on its width is measured at the width left between the side
    // paddings. Before the view has a width, its size hint has to do. The header's height is not
    // part of the result.
    const double inner = m_content ? (m_content->hasHeightForWidth() && width() > 0
                                          ? m_content->heightForWidth(int(width() - 2 * contentSides))
                                          : m_content->sizeHint().height())
                                   : 0;
    const double height = inner + contentTop + contentBottom;
    // Reporting only changes also ends the circle in which a reported height resizes the island
    // and `resizeEvent` reports again.
    if (height == m_reported)
        return;
    m_reported = height;
    if (m_actions.reportHeight)
        m_actions.reportHeight(height);
}

void IslandOpenView::openMainWindow(TalvornDestination destination) {
    // The island closes first, also while editing, so nothing of it stays over the window.
    if (m_actions.close)
        m_actions.close();
    if (m_services.openMainWindow)
        m_services.openMainWindow(destination);
}

} // namespace talvorn
