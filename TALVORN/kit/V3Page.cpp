/*
 * Builds a scrolling page with a header, one content column and, from two sections up, a menu rail
 * beside it, and shows sheets over it in a window-modal dialog. Scrolling and relayout both end in
 * reportPositions(), which feeds m_spy; its current section drives the menu, while a menu choice
 * scrolls the column or asks the owner for a sheet. setSheet() is the way in and out of a sheet:
 * closing the window or finishing its frame comes back there. While a sheet is open,
 * coverBySheet() stops repainting the widgets it hides and has to run again when the windows or
 * the content move.
 */
#include "TALVORN/kit/V3Page.h"

#include "TALVORN/kit/DSIconBadge.h"
#include "TALVORN/kit/KitDialogOwners.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitScreenFit.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3GuideSettings.h"
#include "TALVORN/kit/V3Motion.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3ScrollSpy.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3SectionMenu.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "platform/appearance/Appearance.h"

#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>

namespace talvorn {

namespace {

constexpr int columnTop = 16;
constexpr int columnBottom = 32;
constexpr int columnSides = 24;
constexpr int menuTop = 96;
constexpr int menuTrailing = 16;

// The window of a page sheet. Escape is the frame's (Cancel, or Done where that is all there is), never
// the dialog's own rejection; closing it from the window manager counts as Done.
class SheetDialog final : public QDialog {
public:
    SheetDialog(QWidget* parent, std::function<void()> dismissed)
        : QDialog(parent)
        , m_dismissed(std::move(dismissed)) {
        setWindowModality(Qt::WindowModal);
        // Palette and font of the page's window reach the sheet as they reach the page.
        setAttribute(Qt::WA_WindowPropagation);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    // QDialog calls this for its own ways of closing; it is empty so that the sheet ends through
    // setSheet() instead.
    void reject() override {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        // Ignored so that Qt does not hide the dialog itself; the callback leads to
        // V3Page::dismissSheet(), which hides it and defers its deletion until this handler has
        // returned.
        event->ignore();
        if (m_dismissed)
            m_dismissed();
    }

private:
    std::function<void()> m_dismissed;
};

} // namespace

V3Page::V3Page(Inputs inputs, platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_spy(new V3ScrollSpy(this))
    , m_guides(new V3GuideSettings(defaults, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_canvas = new QWidget;
    m_canvas->setAutoFillBackground(false);
    m_column = new QWidget(m_canvas);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(columnSides, columnTop, columnSides, columnBottom);
    column->setSpacing(columnSpacing);
    column->addWidget(buildHeader());
    if (m_inputs.content) {
        column->addWidget(m_inputs.content);
        m_inputs.content = nullptr; // owned by the column from here on
    }
    m_scroll->setWidget(m_canvas);
    row->addWidget(m_scroll, 1);

    // With fewer than two sections m_menu and m_rail are not created, hence the checks for m_menu
    // elsewhere.
    if (m_inputs.sections.size() >= 2) {
        auto* rail = new QWidget(this);
        m_rail = rail;
        auto* railLayout = new QVBoxLayout(rail);
        railLayout->setContentsMargins(0, menuTop, menuTrailing, 0);
        // The width is not final during construction; resizeEvent() corrects the compact state
        // once it is.
        m_menu = new V3SectionMenu(
            m_inputs.sections, m_spy->current(), !isWide(),
            [this](const V3SectionItem& item) { choose(item); }, rail);
        railLayout->addWidget(m_menu);
        railLayout->addStretch(1);
        row->addWidget(rail, 0);
        connect(m_spy, &V3ScrollSpy::currentChanged, m_menu,
                [this] { m_menu->setSelected(m_spy->current()); });
    }

    // The canvas has no layout, so these filters are what makes the page resize column and canvas
    // when content or viewport changes.
    m_column->installEventFilter(this);
    m_canvas->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &V3Page::reportPositions);
    // Scrolling moves content under the sheet, so a different set of widgets may be hidden
    // afterwards.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_sheetDialog)
            coverBySheet();
    });
    // The spring may overshoot; QScrollBar::setValue clamps anything beyond the bar's range.
    connect(&m_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scroll->verticalScrollBar()->setValue(static_cast<int>(std::lround(value.toReal())));
    });
}

V3Page::~V3Page() {
    // From here on a hide no longer reaches V3Page::hideEvent() once the destructor is done, so a
    // page destroyed while visible is marked now.
    if (isVisible())
        leave();
    // The dialog is a child of the window, not of the page, and its callbacks capture this page,
    // so it must not outlive it.
    if (m_sheetDialog)
        delete m_sheetDialog.data();
}

QWidget* V3Page::buildHeader() {
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_badge = new DSIconBadge(m_inputs.destination.symbol, m_inputs.destination.category, true, 44, header);
    layout->addWidget(m_badge, 0, Qt::AlignVCenter);
    layout->addSpacing(12);
    m_title =
        new KitText(m_inputs.destination.title, KitFont::make(26, QFont::Bold, KitFont::Design::rounded),
                    KitSystemColors::label(), header);
    m_title->setMaxLines(1);
    m_title->setHeading(true);
    layout->addWidget(m_title, 0, Qt::AlignVCenter);
    if (m_inputs.moduleSwitch) {
        // 12 before a spacer of at least 12, and 12 after it.
        layout->addSpacing(36);
        layout->addStretch(1);
        const QString help = switchHelp(m_inputs.moduleSwitch->label);
        auto* label =
            new KitText(m_inputs.moduleSwitch->label, V3Palette::body(), KitSystemColors::label(), header);
        label->setMaxLines(1);
        label->setToolTip(help);
        layout->addWidget(label, 0, Qt::AlignVCenter);
        layout->addSpacing(8);
        m_switch = new KitSwitch(KitSwitch::Size::regular, header);
        m_switch->setAccessibleName(m_inputs.moduleSwitch->label);
        m_switch->setToolTip(help);
        layout->addWidget(m_switch, 0, Qt::AlignVCenter);
        // The state is read back after setOn, so a change the owner refuses shows as the old state
        // again.
        connect(m_switch, &KitSwitch::clicked, this, [this](bool on) {
            if (m_inputs.moduleSwitch->setOn)
                m_inputs.moduleSwitch->setOn(on);
            refreshModuleSwitch();
        });
        refreshModuleSwitch();
    } else {
        layout->addStretch(1);
    }
    return header;
}

bool V3Page::isWide() const {
    return width() >= wideWidth;
}

QWidget* V3Page::scrollViewport() const {
    return m_scroll->viewport();
}

// False for null, for the canvas itself and for widgets of the sheet, which sits in a window of
// its own.
bool V3Page::holdsInContent(const QWidget* widget) const {
    return widget && m_canvas->isAncestorOf(widget);
}

// Updates an existing menu; a page built with fewer than two sections has none and does not gain
// one here.
void V3Page::setSections(QList<V3SectionItem> sections) {
    m_inputs.sections = std::move(sections);
    if (m_menu)
        m_menu->setItems(m_inputs.sections);
}

void V3Page::refreshModuleSwitch() {
    if (!m_switch || !m_inputs.moduleSwitch)
        return;
    const bool on = m_inputs.moduleSwitch->isOn && m_inputs.moduleSwitch->isOn();
    m_switch->setChecked(on);
}

void V3Page::choose(const V3SectionItem& item) {
    if (!item.isInline) {
        if (m_inputs.openSheet)
            m_inputs.openSheet(item);
        return;
    }
    // Pinned before the bar moves, because each step of the scroll reports positions to m_spy.
    m_spy->pin(item.id);
    V3Section* target = nullptr;
    for (V3Section* section : m_column->findChildren<V3Section*>()) {
        if (section->id() == item.id) {
            target = section;
            break;
        }
    }
    if (!target)
        return;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // The canvas is the scrolled widget, so the section's y in it is the bar value that brings it
    // to the top. A section at 1500 with a bar maximum of 1100 scrolls to 1100.
    const int destination =
        std::clamp(target->mapTo(m_canvas, QPoint(0, 0)).y(), bar->minimum(), bar->maximum());
    m_scrollAnimation.stop();
    if (KitEnvironment::appearance(this).reduceMotion) {
        bar->setValue(destination);
        return;
    }
    V3Motion::configure(m_scrollAnimation, V3Motion::spring(), false);
    m_scrollAnimation.setStartValue(qreal(bar->value()));
    m_scrollAnimation.setEndValue(qreal(destination));
    m_scrollAnimation.start();
}

void V3Page::scrollToTop() {
    // A running animation would move the bar away from 0 again on its next step.
    m_scrollAnimation.stop();
    m_scroll->verticalScrollBar()->setValue(0);
}

// Keeps m_sheet and the dialog in step. The same id with its dialog still there keeps the window
// and gets a new frame; another id closes the old window and opens a new one. Clearing when
// nothing is set returns without a signal, so a repeated dismissal is silent.
void V3Page::setSheet(std::optional<PageSheet> sheet) {
    if (!sheet) {
        if (!m_sheet)
            return;
        m_sheet.reset();
        dismissSheet();
        emit sheetChanged();
        return;
    }
    const bool sameSheet = m_sheet && m_sheet->id == sheet->id && m_sheetDialog;
    m_sheet = std::move(sheet);
    if (!sameSheet)
        dismissSheet();
    presentSheet();
    emit sheetChanged();
}

V3SheetFrame* V3Page::sheetFrame() const {
    return m_frame.data();
}

void V3Page::refreshSheetActions() {
    if (m_frame && m_sheet && m_inputs.sheetActions)
        m_frame->setActions(m_inputs.sheetActions(*m_sheet));
}

void V3Page::presentSheet() {
    const PageSheet sheet = *m_sheet;
    if (!m_sheetDialog) {
        auto* dialog = new SheetDialog(window(), [this] { setSheet(std::nullopt); });
        // Parented to the window, but the page's: a page left while a dialog of its sheet runs waits.
        KitDialogOwners::setOwner(*dialog, *this);
        dialog->setWindowTitle(sheet.title);
        m_sheetDialog = dialog;
    }
    QWidget* content = m_inputs.sheetContent ? m_inputs.sheetContent(sheet) : nullptr;
    std::optional<V3SheetActions> actions =
        m_inputs.sheetActions ? m_inputs.sheetActions(sheet) : std::optional<V3SheetActions>();
    auto* frame = new V3SheetFrame(
        sheet.title, sheet.scrollsItself, std::move(actions), [this] { setSheet(std::nullopt); }, content,
        m_sheetDialog);
    frame->setHostWindow(window());
    // Hidden first, since a layout gives hidden widgets no room; the deletion is deferred because
    // a callback of the old frame may still be running.
    if (m_frame) {
        m_frame->hide();
        m_frame->deleteLater();
    }
    m_frame = frame;
    m_sheetDialog->layout()->addWidget(frame);
    m_sheetDialog->setWindowTitle(sheet.title);
    m_sheetDialog->installEventFilter(this);
    // The page may have moved to another window since the sheet was last presented; the filter has
    // to follow, or moves of that window would go unnoticed.
    if (m_sheetHost != window()) {
        if (m_sheetHost)
            m_sheetHost->removeEventFilter(this);
        m_sheetHost = window();
        if (m_sheetHost != this)
            m_sheetHost->installEventFilter(this);
    }
    if (!m_sheetDialog->isVisible()) {
        KitScreenFit::resize(*m_sheetDialog, frame->sizeHint());
        static_cast<QDialog*>(m_sheetDialog.data())->open();
    }
    // A frame added to a dialog already open shows with the layout's next turn; its controls take the
    // focus only once shown.
    frame->show();
    frame->focusFirstControl();
}

void V3Page::dismissSheet() {
    // Forgotten at once, not when the deferred deletion runs: a sheet presented before then must get
    // a window of its own instead of landing in the one about to go.
    if (m_frame) {
        m_frame->hide();
        m_frame->deleteLater();
        m_frame = nullptr;
    }
    if (m_sheetDialog) {
        m_sheetDialog->removeEventFilter(this);
        m_sheetDialog->hide();
        m_sheetDialog->deleteLater();
        m_sheetDialog = nullptr;
    }
    if (m_sheetHost && m_sheetHost != this)
        m_sheetHost->removeEventFilter(this);
    m_sheetHost = nullptr;
    // With m_sheetDialog null the covered list comes out empty, so the updates turned off for the
    // sheet are turned on again.
    coverBySheet();
}

// Compares the sheet's rectangle with the page in global coordinates and turns off updates for
// widgets wholly behind it. The new list is built before anything is switched, as collectCovered()
// consults the old m_covered.
void V3Page::coverBySheet() {
    QList<QPointer<QWidget>> covered;
    if (m_sheetDialog && m_sheetDialog->isVisible() && !m_sheetDialog->isMinimized() && isVisible())
        collectCovered(this, QRect(mapToGlobal(QPoint(0, 0)), size()), m_sheetDialog->geometry(), covered);
    for (const QPointer<QWidget>& widget : std::as_const(m_covered)) {
        if (widget && !covered.contains(widget))
            widget->setUpdatesEnabled(true);
    }
    for (const QPointer<QWidget>& widget : std::as_const(covered))
        widget->setUpdatesEnabled(false);
    m_covered = std::move(covered);
}

// Walks down from the parent: a widget wholly covered is taken without its children, whose updates
// go off with it; one partly covered is searched further; one untouched is skipped. With a cover
// from y 100 to 500, a section 1000 high of which the viewport shows 150 to 450 counts as covered,
// if it fits sideways too.
void V3Page::collectCovered(QWidget* parent, const QRect& shownOfParent, const QRect& cover,
                            QList<QPointer<QWidget>>& covered) const {
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || !child->isVisible())
            continue;
        // What the scroll view clips away is not drawn anyway: only the part that could show counts.
        const QRect shown = QRect(child->mapToGlobal(QPoint(0, 0)), child->size()) & shownOfParent;
        if (shown.isEmpty())
            continue;
        if (cover.contains(shown)) {
            // Updates someone else turned off are theirs to turn on again.
            if (child->updatesEnabled() || m_covered.contains(child))
                covered << child;
        } else if (cover.intersects(shown)) {
            collectCovered(child, shown, cover, covered);
        }
    }
}

// Fits the column to the viewport up to maximumColumnWidth, at the left edge, and gives the canvas
// the full viewport width and the column's height. Positions are reported last, since both sizes
// affect them.
void V3Page::layoutCanvas() {
    const int viewportWidth = m_scroll->viewport()->width();
    const int columnWidth = std::min(maximumColumnWidth, viewportWidth);
    int columnHeight = m_column->heightForWidth(columnWidth);
    if (columnHeight < 0)
        columnHeight = m_column->sizeHint().height();
    m_canvas->resize(viewportWidth, columnHeight);
    m_column->setGeometry(0, 0, columnWidth, columnHeight);
    reportPositions();
}

void V3Page::reportPositions() {
    m_spy->setViewport(height());
    for (V3Section* section : m_column->findChildren<V3Section*>())
        section->reportPosition();
    // The end of the content without the bottom margin: a column 1200 high scrolled by 700 ends at
    // 1200 - 32 - 700 = 468.
    const qreal end = m_column->mapTo(m_scroll->viewport(), QPoint(0, m_column->height() - columnBottom)).y();
    if (m_lastEnd != end) {
        m_lastEnd = end;
        m_spy->setEnd(end);
    }
}

bool V3Page::eventFilter(QObject* watched, QEvent* event) {
    const bool relayout =
        (watched == m_scroll->viewport() && event->type() == QEvent::Resize) ||
        ((watched == m_column || watched == m_canvas) && event->type() == QEvent::LayoutRequest);
    if (relayout) {
        // Brings the column's layout up to date before layoutCanvas() asks for its height.
        if (watched == m_column)
            m_column->layout()->activate();
        layoutCanvas();
        if (m_sheetDialog)
            coverBySheet();
    }
    const bool sheetWindow = m_sheetDialog && (watched == m_sheetDialog || watched == m_sheetHost);
    if (sheetWindow) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            // After the event: a window shown or hidden is not yet counted as such while it is told.
            QMetaObject::invokeMethod(this, &V3Page::coverBySheet, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void V3Page::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Compact should be the opposite of wide, so equality means the width has crossed wideWidth.
    if (m_menu && m_menu->isCompact() == isWide()) {
        m_menu->setCompact(!isWide());
        // Give the rail its new width in this same pass, so the column does not jump a frame later.
        m_rail->layout()->invalidate();
        layout()->invalidate();
        layout()->activate();
    }
    m_spy->setViewport(height());
}

void V3Page::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_appeared = true;
    layoutCanvas();
    if (m_sheetDialog)
        QMetaObject::invokeMethod(this, &V3Page::coverBySheet, Qt::QueuedConnection);
}

void V3Page::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Spontaneous hides come from the window system, such as minimising, and do not count as
    // leaving.
    if (!event->spontaneous())
        leave();
}

void V3Page::leave() {
    // A page that has not been shown yet must not be marked as seen.
    if (!m_appeared)
        return;
    m_guides->markSeen(m_inputs.destination.id);
}

// The code must match exactly, case included: BAT gives "Battery Monitoring", and an unlisted code
// falls back to the module title.
QString V3Page::switchLabel(const QString& moduleCode, const QString& moduleTitle) {
    if (moduleCode == QLatin1String("BAT"))
        return QStringLiteral("Battery Monitoring");
    if (moduleCode == QLatin1String("SWITCH"))
        return QStringLiteral("Window Switcher");
    if (moduleCode == QLatin1String("WIN"))
        return QStringLiteral("Window Controls");
    if (moduleCode == QLatin1String("STAT"))
        return QStringLiteral("System Sampling");
    return moduleTitle;
}

// "Window Switcher" gives "Turn window switcher on or off".
QString V3Page::switchHelp(const QString& label) {
    return QStringLiteral("Turn ") + label.toLower() + QStringLiteral(" on or off");
}

} // namespace talvorn
