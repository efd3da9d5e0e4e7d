/*
 * Shows a PDF arrangement screen whose widgets are built once in the constructor and then filled
 * again by refresh() from the controller, where the pages, options, preview and output live.
 * Clicks, drops and typed values go to the controller, and its stateChanged and progressChanged
 * signals lead back to refresh(). The page tiles are the exception to building once:
 * rebuildTiles() replaces them when the pages, their order or their turns change, carrying over
 * the angle and place shown so the change can be animated. At its end refresh() compares the
 * destination, output and configuration with the last ones seen, to propose a file name or
 * schedule a preview.
 */
#include "TALVORN/files/pdf/PDFStudioView.h"

#include "TALVORN/files/archives/ArchiveNames.h"
#include "TALVORN/files/pdf/PDFToolController.h"
#include "TALVORN/files/pdf/PDFToolsView.h"
#include "TALVORN/files/studio/StudioChips.h"
#include "TALVORN/files/studio/StudioDone.h"
#include "TALVORN/files/studio/StudioFiles.h"
#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/files/studio/StudioSaveBar.h"
#include "TALVORN/files/studio/StudioStep.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Motion.h"
#include "platform/appearance/Appearance.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace talvorn {

namespace {

// Limit on the merged list of sources in addPDFs, counting those already chosen. With 18 chosen
// and 5 added, the first 2 of the new ones get in.
constexpr int maximumChosen = 20;

KitText* text(const QString& value, int size = 12, const AdaptiveColor& color = KitSystemColors::label(),
              QFont::Weight weight = QFont::Normal)
{
    return new KitText(value, KitFont::make(size, weight), color);
}

// Stands in for the PDF chooser when the dependencies bring none.
QStringList defaultPanel(QWidget* parent)
{
    return chooseFilesToAdd(parent, QStringLiteral("PDF documents (*.pdf *.PDF)"));
}

// The page's thumbnail in its rounded frame, turned about its centre by the page's turn. A new turn
// swings there on a spring from the angle shown before, straight back from 270 to 0 rather than on
// round, as the turn itself goes back to 0.
class TurningThumbnail final : public QWidget {
public:
    static constexpr double response = 0.35;
    static constexpr double damping = 0.75;

    // The widget starts at its final angle and goes back to fromAngle only if there is a swing to
    // show, so an unchanged page or reduce motion costs no animation. PNG data that can't be read
    // leaves the picture null, which paintEvent draws as a plain fill.
    TurningThumbnail(const QByteArray& png, double fromAngle, int turn, QWidget* parent)
        : QWidget(parent)
        , m_angle(turn)
    {
        setFixedSize(108, 108);
        m_picture.loadFromData(png, "PNG");
        if (fromAngle == turn || KitEnvironment::appearance(this).reduceMotion)
            return;
        m_angle = fromAngle;
        // The animation runs evenly from 0 to 1 over the time the spring needs to settle. Progress
        // times settle is therefore the elapsed time in seconds that the spring formula takes,
        // while the duration is the same time in milliseconds.
        const double settle = V3Motion::springSettleSeconds(response, damping);
        auto* swing = new QVariantAnimation(this);
        swing->setStartValue(0.0);
        swing->setEndValue(1.0);
        swing->setDuration(int(settle * 1000));
        connect(swing, &QVariantAnimation::valueChanged, this, [this, fromAngle, turn, settle](const QVariant& value) {
            const double progress = value.toDouble();
            // The last step is pinned to 1, so the page comes to rest on its turn and not on
            // whatever the spring has left over. From 270 to 0, a position of 0.5 gives 270 + (0 -
            // 270) * 0.5 = 135 degrees.
            const double position = progress >= 1 ? 1.0 : V3Motion::springPosition(response, damping, progress * settle);
            m_angle = fromAngle + (turn - fromAngle) * position;
            update();
        });
        // The swing frees itself when it ends. As a child of this widget it also goes with it if
        // the tile is replaced halfway, so the callback can't reach a dead thumbnail.
        swing->start(QAbstractAnimation::DeleteWhenStopped);
    }

    double angle() const { return m_angle; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // With the origin at the widget's centre, the rotation and the frame share one middle
        // point. The frame is 84 by 108 in a square of 108, so it fits both upright and on its
        // side; during a swing its corners pass the edge and are cut there.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(m_angle);
        const QRectF frame(-42, -54, 84, 108);
        QPainterPath outline;
        outline.addRoundedRect(frame, 6, 6);
        // The clip is for the picture alone. It is undone before the outline is drawn, since
        // clipping to the same path would cut away the outer half of the stroke; the rotation was
        // set before the save and so stays.
        painter.save();
        painter.setClipPath(outline);
        if (m_picture.isNull()) {
            painter.fillRect(frame, KitSystemColors::separator().resolve(KitEnvironment::appearance(this)));
        } else {
            // Filling the frame, the aspect kept; what overflows is clipped.
            const QSizeF size = QSizeF(m_picture.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
            // Centred on the origin, so the overflow is shared by both sides. A picture of 600 by
            // 800 scales by 0.14 to 84 by 112, and 2 units are clipped at the top and at the
            // bottom.
            painter.drawPixmap(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), m_picture,
                               QRectF(m_picture.rect()));
        }
        painter.restore();
        painter.setPen(QPen(KitSystemColors::separator().resolve(KitEnvironment::appearance(this)), 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }

private:
    QPixmap m_picture;
    double m_angle = 0;
};

// The capsule under the tile's buttons.
class HoverBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor material = palette().color(QPalette::Window);
        material.setAlphaF(0.9f);
        painter.setPen(QPen(KitSystemColors::separator().resolve(KitEnvironment::appearance(this)), 0.5));
        painter.setBrush(material);
        // Drawn in by half a unit so that the stroke, which straddles the path, stays inside the
        // widget. The radius of half the height makes the two ends full half circles.
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    }
};

// One page of the arrangement: its thumbnail turned by the user's turn, its position and source, and,
// while the pointer is over it, the bar of buttons that move, turn, copy and remove it.
class PDFPageTile final : public QWidget {
public:
    // The number counts from 1, and first and last disable the move button that would lead off
    // that end. shownAngle is where the thumbnail starts its swing; passing the page's own turn
    // means no swing. The tile never changes its page: a new state gets new tiles.
    PDFPageTile(PDFToolController& controller, const PDFToolPage& page, int number, bool first, bool last, double shownAngle)
        : m_id(page.id)
    {
        setObjectName(QStringLiteral("pdfPageTile"));
        setFixedWidth(108);
        // Asks Qt for the HoverEnter and HoverLeave events that event() listens for beside Enter
        // and Leave.
        setAttribute(Qt::WA_Hover);
        auto* column = flushColumn(this, 4);
        m_thumbnail = new TurningThumbnail(page.thumbnail, shownAngle, page.turn, this);
        column->addWidget(m_thumbnail, 0, Qt::AlignHCenter);
        // A long name is cut in its middle, so its start and its end both stay readable.
        const QFont captionFont = KitFont::make(10, QFont::Medium);
        // Measured with the caption's own font against the same 100 units the label is fixed to,
        // so the label has no need to cut it again. The base name drops just the last suffix: page
        // 3 of "report.final.pdf" reads "3 · report.final".
        const QString name = QFontMetrics(captionFont).elidedText(
            QString::number(number) + QStringLiteral(" · ") + QFileInfo(page.sourceName).completeBaseName(), Qt::ElideMiddle, 100);
        auto* caption = new KitText(name, captionFont, KitSystemColors::secondaryLabel());
        caption->setMaxLines(1);
        caption->setFixedWidth(100);
        column->addWidget(caption, 0, Qt::AlignHCenter);

        // The bar lies over the thumbnail's frame, on its bottom edge, and does not turn with it.
        m_bar = new HoverBar(m_thumbnail);
        auto* bar = new QHBoxLayout(m_bar);
        bar->setSpacing(2);
        bar->setContentsMargins(3, 3, 3, 3);
        // Copied because the handlers run long after the page reference is gone. They name the
        // page by its id and not by its position, and reach the controller through a pointer, so
        // the controller must outlive the tile.
        const QUuid id = page.id;
        // The label serves as tooltip, as accessible name and as the key by which button() finds
        // the button, so changing its wording changes that lookup too.
        const auto add = [&](const QString& label, const QString& glyph, bool enabled, std::function<void()> act) {
            auto* button = new QToolButton;
            button->setText(glyph);
            button->setFont(KitFont::make(10, QFont::Bold));
            button->setFixedSize(18, 18);
            button->setAutoRaise(true);
            button->setAccessibleName(label);
            button->setToolTip(label);
            button->setEnabled(enabled);
            connect(button, &QToolButton::clicked, this, std::move(act));
            bar->addWidget(button);
            m_buttons.append(button);
        };
        PDFToolController* c = &controller;
        add(QStringLiteral("Move earlier"), QStringLiteral("‹"), !first, [c, id] { c->movePage(id, -1); });
        add(QStringLiteral("Turn"), QStringLiteral("↻"), true, [c, id] { c->turnPage(id, true); });
        add(QStringLiteral("Copy page"), QStringLiteral("+"), true, [c, id] { c->duplicatePage(id); });
        add(QStringLiteral("Remove page"), QStringLiteral("✕"), true, [c, id] { c->removePage(id); });
        add(QStringLiteral("Move later"), QStringLiteral("›"), !last, [c, id] { c->movePage(id, 1); });
        m_bar->adjustSize();
        // Five buttons of 18, four gaps of 2 and margins of 3 make a bar of 104 by 24. In the
        // thumbnail of 108 by 108 that puts it at x = 2 and y = 80, which leaves 4 units below it.
        // The size must be settled by adjustSize() before this.
        m_bar->move((m_thumbnail->width() - m_bar->width()) / 2, m_thumbnail->height() - 4 - m_bar->height());
        m_fade = new QGraphicsOpacityEffect(m_bar);
        // Starts transparent and hidden, so the first fade in rises from 0. The bar owns the
        // effect from the next line on.
        m_fade->setOpacity(0);
        m_bar->setGraphicsEffect(m_fade);
        m_bar->hide();
    }

    const QUuid& id() const { return m_id; }
    double angle() const { return m_thumbnail->angle(); }
    bool isHovering() const { return m_hovering; }

    // Finds a button by its label, also while the bar is hidden, and gives null for a label no
    // button has.
    QAbstractButton* button(const QString& label) const
    {
        for (QAbstractButton* candidate : m_buttons) {
            if (candidate->accessibleName() == label)
                return candidate;
        }
        return nullptr;
    }

protected:
    // One visit of the pointer can arrive as two kinds of event, which setHovering() takes as one.
    // The event still goes on to QWidget, as nothing here consumes it.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter)
            setHovering(true);
        else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave)
            setHovering(false);
        return QWidget::event(event);
    }

private:
    // The bar shows and hides with a fade of 0.12 s, at once with reduce motion.
    void setHovering(bool on)
    {
        if (m_hovering == on)
            return;
        m_hovering = on;
        // Shown before the fade in, since a hidden bar would not paint any of it. On the way out
        // it stays shown until the fade is over.
        if (on)
            m_bar->show();
        // No start value is set, so the fade begins at the opacity of the moment. If the pointer
        // comes back when the bar has faded to 0.4, it rises from 0.4 and doesn't jump to 0 first.
        auto* fade = new QPropertyAnimation(m_fade, "opacity", m_bar);
        fade->setEndValue(on ? 1.0 : 0.0);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        fade->setDuration(KitEnvironment::appearance(this).reduceMotion ? 0 : 120);
        connect(fade, &QPropertyAnimation::finished, m_bar, [this] {
            // The state is asked again at the end, because the pointer may have returned during
            // the fade; a bar in use must not vanish. Once hidden, its buttons can't take clicks
            // either.
            if (!m_hovering)
                m_bar->hide();
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }

    QUuid m_id;
    TurningThumbnail* m_thumbnail = nullptr;
    HoverBar* m_bar = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QList<QAbstractButton*> m_buttons;
    bool m_hovering = false;
};

// A page that moved slides from its old place to its new one on a spring (response 0.35 s, damping
// 0.85); with reduce motion, or while the grid is not shown, it is simply there.
void slideTiles(QWidget* grid, QGridLayout* layout, QPointer<QVariantAnimation>& slide,
                const QList<PDFPageTile*>& tiles, const QHash<QUuid, QPoint>& places)
{
    // A slide still under way is stopped first, so two animations don't move the same tiles.
    if (slide)
        slide->stop();
    if (places.isEmpty() || !grid->isVisible() || KitEnvironment::appearance(grid).reduceMotion)
        return;
    // The new tiles were just added and have no geometry yet. Laying them out now makes pos() the
    // place they are heading for; without it the comparison below would read meaningless
    // positions.
    layout->activate();
    struct Slide {
        // Guarded, because a later rebuild can delete the tile while the slide still holds it.
        QPointer<QWidget> tile;
        QPoint from;
        QPoint to;
    };
    QList<Slide> slides;
    for (PDFPageTile* tile : tiles) {
        const auto from = places.constFind(tile->id());
        // A page without an old place, such as a fresh copy, simply appears, and one that stayed
        // where it was needs no move.
        if (from != places.cend() && *from != tile->pos())
            slides.append(Slide{tile, *from, tile->pos()});
    }
    if (slides.isEmpty())
        return;
    constexpr double response = 0.35;
    constexpr double damping = 0.85;
    const double settle = V3Motion::springSettleSeconds(response, damping);
    slide = new QVariantAnimation(grid);
    slide->setStartValue(0.0);
    slide->setEndValue(1.0);
    slide->setDuration(int(settle * 1000));
    // Holds its own copy of the slides, as it goes on running after this function has returned. A
    // tile going from x = 0 to x = 116 stands at x = 58 when the position is 0.5.
    const auto place = [slides, settle](double progress) {
        const double position = progress >= 1 ? 1.0 : V3Motion::springPosition(response, damping, progress * settle);
        for (const Slide& each : slides) {
            if (each.tile)
                each.tile->move(each.from + (each.to - each.from) * position);
        }
    };
    QObject::connect(slide, &QVariantAnimation::valueChanged, grid, [place](const QVariant& value) { place(value.toDouble()); });
    // However the slide ends, the grid then puts every tile where it belongs now (it may have been
    // resized meanwhile).
    QObject::connect(slide, &QObject::destroyed, grid, [layout = QPointer<QGridLayout>(layout)] {
        if (layout) {
            // A layout that counts itself as up to date ignores activate(), so it is marked stale
            // first; otherwise the tiles would stay where the slide left them.
            layout->invalidate();
            layout->activate();
        }
    });
    // The layout has already put the tiles in their new places. This sets them back to the old
    // ones before anything is painted, so the new order doesn't flash up ahead of the slide.
    place(0.0);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// Builds both faces and connects them, with the controller's own signals connected last, when the
// widgets that refresh() touches exist. The controller is read from the dependencies before they
// are moved away.
PDFStudioView::PDFStudioView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_controller(dependencies.controller)
    , m_dependencies(std::move(dependencies))
{
    setObjectName(QStringLiteral("pdfStudio"));
    // With these two filled in, the handlers below can call them without a check. enableModule and
    // addToShelf may stay empty and are tested where they are used.
    if (!m_dependencies.choosePDFs)
        m_dependencies.choosePDFs = defaultPanel;
    if (!m_dependencies.chooseFolder)
        m_dependencies.chooseFolder = chooseOutputFolder;

    auto* outer = flushColumn(this);
    // The order of adding matters: the studio becomes index 0 and the classic page index 1, the
    // numbers that showClassic() and isClassic() work with.
    m_stack = new QStackedWidget;
    outer->addWidget(m_stack);

    auto* studio = new QWidget;
    auto* column = flushColumn(studio, 16);
    m_stack->addWidget(studio);

    // Off.
    m_off = new QWidget;
    auto* off = new QHBoxLayout(m_off);
    off->addWidget(text(QStringLiteral("PDF Tools is off.")), 1);
    auto* turnOn = new KitBorderedButton(QStringLiteral("Turn On"));
    off->addWidget(turnOn);
    connect(turnOn, &KitBorderedButton::clicked, this, [this] {
        if (m_dependencies.enableModule)
            m_dependencies.enableModule();
    });
    column->addWidget(m_off);

    // Output a failed save could not remove.
    m_partial = new QWidget;
    auto* partial = new QHBoxLayout(m_partial);
    m_partialText = text(QString(), 12, KitSystemColors::orange());
    partial->addWidget(m_partialText, 1);
    auto* keepIt = new KitBorderedButton(QStringLiteral("Keep It"));
    partial->addWidget(keepIt);
    connect(keepIt, &KitBorderedButton::clicked, this, [this] { m_controller.keepPartialOutput(); });
    column->addWidget(m_partial);

    // Sources.
    auto* filled = new QWidget;
    auto* filledRow = new QHBoxLayout(filled);
    m_filesSummary = text(QString(), 13);
    filledRow->addWidget(m_filesSummary, 1);
    auto* add = new KitBorderedButton(QStringLiteral("Add"));
    auto* clear = new KitBorderedButton(QStringLiteral("Clear"));
    filledRow->addWidget(add);
    filledRow->addWidget(clear);
    m_files = new StudioFiles(QStringLiteral("doc.on.doc"), QStringLiteral("Drop PDFs here"),
                              QStringLiteral("One or several. They become one PDF, in the order you set.\nThe originals never change."),
                              QStringLiteral("Choose PDFs…"), filled);
    column->addWidget(m_files);
    // Why the chosen PDFs were refused: the save bar that says it otherwise shows only with pages.
    m_refusal = text(QString(), 12, KitSystemColors::red());
    m_refusal->setObjectName(QStringLiteral("pdfRefusal"));
    column->addWidget(m_refusal);
    // Drops, the chooser and the Add button all end in addPDFs(), which merges them with what is
    // already chosen and ignores an empty list.
    connect(m_files, &StudioFiles::dropped, this, &PDFStudioView::addPDFs);
    connect(m_files, &StudioFiles::chooseRequested, this, [this] { addPDFs(m_dependencies.choosePDFs(this)); });
    connect(add, &KitBorderedButton::clicked, this, [this] { addPDFs(m_dependencies.choosePDFs(this)); });
    connect(clear, &KitBorderedButton::clicked, this, [this] {
        resetUnlessBusy(m_controller);
        m_controller.clearAttempted();
    });

    // The steps: pages, pictures, size limit.
    m_steps = new QWidget;
    auto* steps = flushColumn(m_steps, 16);
    auto* pages = new QWidget;
    auto* pagesColumn = flushColumn(pages);
    m_grid = new QWidget;
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setSpacing(8);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pagesColumn->addWidget(m_grid);
    auto* keepRow = new QHBoxLayout;
    m_range = new QLineEdit;
    m_range->setFixedWidth(180);
    m_range->setPlaceholderText(QStringLiteral("For example 1-3, 5"));
    m_range->setAccessibleName(QStringLiteral("Keep only some pages"));
    keepRow->addWidget(m_range);
    auto* keepThese = new KitBorderedButton(QStringLiteral("Keep These"));
    keepRow->addWidget(keepThese);
    keepRow->addStretch(1);
    m_undo = new KitBorderedButton(QStringLiteral("Undo"));
    keepRow->addWidget(m_undo);
    pagesColumn->addLayout(keepRow);
    // Shared by the button and the Return key. "  1-3, 5 " reaches the controller as "1-3, 5"; a
    // field with nothing but blanks is left alone. The field is cleared after the call whatever
    // the controller made of the range.
    const auto keep = [this] {
        // White space, not line breaks, is trimmed.
        QString typed = m_range->text();
        while (!typed.isEmpty() && (typed.front() == QLatin1Char(' ') || typed.front() == QLatin1Char('\t')))
            typed.remove(0, 1);
        while (!typed.isEmpty() && (typed.back() == QLatin1Char(' ') || typed.back() == QLatin1Char('\t')))
            typed.chop(1);
        if (typed.isEmpty())
            return;
        m_controller.keepPages(typed);
        m_range->clear();
    };
    connect(keepThese, &KitBorderedButton::clicked, this, keep);
    connect(m_range, &QLineEdit::returnPressed, this, keep);
    connect(m_undo, &KitBorderedButton::clicked, this, [this] { m_controller.undo(); });
    steps->addWidget(new StudioStep(QStringLiteral("Pages"), QStringLiteral("Keep only some pages"), pages));

    // The order of these titles is a contract: the handler below turns index 0, 1 and 2 into
    // original, jpeg and screen, and refresh() maps them back the same way.
    m_quality = new StudioChips({QStringLiteral("Keep as they are"), QStringLiteral("Smaller"), QStringLiteral("Smallest, for screens")},
                                QStringLiteral("Pictures inside"));
    steps->addWidget(new StudioStep(QStringLiteral("Pictures inside"), QStringLiteral("Text always stays sharp"), m_quality));
    connect(m_quality, &StudioChips::chosen, this, [this](int index) {
        // The options are copied, changed in one field and handed back whole, so the other
        // settings survive. The size limit handlers below do the same.
        PDFToolOptions options = m_controller.options();
        options.quality = index == 2 ? PDFToolQuality::screen : index == 1 ? PDFToolQuality::jpeg : PDFToolQuality::original;
        m_controller.setOptions(options);
    });

    auto* limit = new QWidget;
    auto* limitRow = flushRow(limit);
    m_limit = new QCheckBox(QStringLiteral("Keep the PDF under a size"));
    limitRow->addWidget(m_limit);
    m_kilobytes = new QSpinBox;
    // Zero is allowed because refresh() shows it when there is no usable limit. The upper end lies
    // above the 128,000 KB that statusText() accepts, so a larger number can be typed and is
    // answered with a message.
    m_kilobytes->setRange(0, 999'999);
    m_kilobytes->setSuffix(QStringLiteral(" KB"));
    m_kilobytes->setAccessibleName(QStringLiteral("Size limit"));
    limitRow->addWidget(m_kilobytes);
    limitRow->addStretch(1);
    steps->addWidget(new StudioStep(QStringLiteral("Size limit"), QStringLiteral("Pictures can shrink; text stays searchable"), limit));
    connect(m_limit, &QCheckBox::toggled, this, [this](bool on) {
        PDFToolOptions options = m_controller.options();
        options.targetEnabled = on;
        m_controller.setOptions(options);
    });
    connect(m_kilobytes, &QSpinBox::valueChanged, this, [this](int kilobytes) {
        PDFToolOptions options = m_controller.options();
        // Kilobytes are decimal here: 250 KB becomes 250,000 bytes. refresh() divides by the same
        // 1000.
        options.targetDecimalBytes = qint64(kilobytes) * 1000;
        m_controller.setOptions(options);
    });
    column->addWidget(m_steps);

    // The result of the current preview.
    m_result = new QWidget;
    auto* result = new QVBoxLayout(m_result);
    m_resultSizes = text(QString(), 17, KitSystemColors::label(), QFont::Bold);
    m_resultDetail = text(QString(), 11, KitSystemColors::secondaryLabel());
    result->addWidget(m_resultSizes);
    result->addWidget(m_resultDetail);
    column->addWidget(m_result);

    m_saveBar = new StudioSaveBar;
    m_saveBar->setNameLabel(QStringLiteral("File name"));
    m_saveBar->setSaveTitle(QStringLiteral("Save PDF"));
    column->addWidget(m_saveBar);
    connect(m_saveBar, &StudioSaveBar::nameEdited, this, [this](const QString& name) { m_controller.setOutputName(name); });
    connect(m_saveBar, &StudioSaveBar::saveRequested, this, [this] { m_controller.exportPreview(); });
    connect(m_saveBar, &StudioSaveBar::cancelRequested, this, [this] { m_controller.cancel(); });
    connect(m_saveBar, &StudioSaveBar::chooseFolderRequested, this, [this] {
        // No folder from the chooser leaves the destination as it was.
        if (const std::optional<QString> folder = m_dependencies.chooseFolder(this))
            m_controller.checkDestination(*folder);
    });

    m_done = new StudioDone(m_dependencies.reveal);
    if (m_dependencies.addToShelf)
        m_done->addAction(m_dependencies.addToShelf());
    column->addWidget(m_done);
    auto* classicLink = new KitLinkButton(QStringLiteral("Every detail and a size limit"));
    column->addWidget(classicLink, 0, Qt::AlignLeft);
    connect(classicLink, &QAbstractButton::clicked, this, [this] { showClassic(true); });
    column->addStretch(1);

    // The classic page in its place.
    m_classic = new PDFToolsView(PDFToolsView::Dependencies{m_controller, {}, {}, m_dependencies.enableModule});
    // The classic page was given the same controller, so both faces work on one set of pages and
    // options and switching between them carries nothing over.
    m_stack->addWidget(studioClassicFace(m_classic, -1, 1, [this] { showClassic(false); }));

    connect(&m_controller, &PDFToolController::stateChanged, this, &PDFStudioView::refresh);
    connect(&m_controller, &PDFToolController::progressChanged, this, &PDFStudioView::refresh);
    // Noted before the first refresh, so a destination or output that was there already doesn't
    // count as new and replace the current name. That refresh then proposes a name just when the
    // current one belongs to the file already saved.
    m_lastDestination = m_controller.destination() ? m_controller.destination()->path : QString();
    m_lastOutput = m_controller.output() ? m_controller.output()->url.toLocalFile() : QString();
    refresh();
    m_lastKey = configurationKey();
    m_controller.scheduleAutomaticPreview();
}

// Adds to the chosen PDFs and hands the controller the whole merged list, the earlier ones first,
// so their order holds and the limit cuts from the new end.
void PDFStudioView::addPDFs(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QStringList merged;
    for (const PDFToolSource& source : m_controller.sources())
        merged.append(source.root.path);
    merged.append(paths);
    QStringList unique;
    for (const QString& path : merged) {
        // Paths are compared in absolute, tidied form, so "/a/../b.pdf" and "/b.pdf" count as one,
        // and the first mention keeps its place. Links are not followed: a link and its target are
        // two entries.
        const QString standard = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (!unique.contains(standard))
            unique.append(standard);
    }
    m_controller.clearAttempted();
    m_controller.readPages(unique.mid(0, maximumChosen));
}

void PDFStudioView::showClassic(bool classic)
{
    m_stack->setCurrentIndex(classic ? 1 : 0);
}

bool PDFStudioView::isClassic() const
{
    return m_stack->currentIndex() == 1;
}

// Sums up in one string what should cause a new automatic preview when it changes; refresh()
// compares it with the last one. The busy state is part of it, so the end of a run counts as a
// change too. Its last two digits are the enabled flag and whether a cleanup issue exists, "10"
// being enabled with none.
QString PDFStudioView::configurationKey() const
{
    return m_controller.attemptKey() + QLatin1Char(' ') + (m_controller.isBusy() ? QStringLiteral("true") : QStringLiteral("false"))
        + QLatin1Char(' ') + (m_controller.destination() ? m_controller.destination()->path : QString())
        + QLatin1Char(' ') + QString::number(m_controller.isEnabled()) + QString::number(m_controller.cleanupIssue().has_value());
}

// The order decides what is said: work in progress comes before a failure, and a failure before
// the silence of a current preview. What remains is either a preview on its way or a limit out of
// range.
QString PDFStudioView::statusText() const
{
    const PDFToolController& c = m_controller;
    if (c.isBusy())
        return c.progress().phase + QStringLiteral("…");
    if (c.failed())
        return c.message().value_or(QString());
    if (c.isPreviewCurrent())
        return {};
    const PDFToolOptions& o = c.options();
    // A byte figure counts while the limit is on. Both ends are included: 1,000 bytes is 1 KB and
    // 128,000,000 bytes is 128,000 KB, while 0 gets the message.
    if (o.targetEnabled && o.targetDecimalBytes)
        return *o.targetDecimalBytes >= 1000 && *o.targetDecimalBytes <= 128'000'000
            ? QStringLiteral("Getting a preview ready…")
            : QStringLiteral("Enter a maximum size from 1 to 128,000 KB.");
    // Reached when the limit is off or has no byte figure; the megabyte figure is then checked, 1
    // and 128 included.
    return o.targetMegabytes >= 1 && o.targetMegabytes <= 128 ? QStringLiteral("Getting a preview ready…")
                                                              : PDFToolError::invalidOptions().message;
}

QString PDFStudioView::resultText() const
{
    // Asks whether the result would show if this view did, so a window not yet open doesn't
    // matter. While the classic page is in front the studio page is hidden, and the answer is
    // empty.
    return m_result->isVisibleTo(this) ? m_resultSizes->text() + QLatin1Char('\n') + m_resultDetail->text() : QString();
}

QString PDFStudioView::refusalText() const
{
    return m_refusal->isVisibleTo(this) ? m_refusal->text() : QString();
}

int PDFStudioView::tileCount() const
{
    return m_gridLayout->count();
}

// Positions count from 1, in the order of the pages, since the tiles are added to the layout in
// that order. A position past the last tile gives null, as does an unknown label.
QAbstractButton* PDFStudioView::tileButton(int position, const QString& label) const
{
    QLayoutItem* item = m_gridLayout->itemAt(position - 1);
    auto* tile = item ? dynamic_cast<PDFPageTile*>(item->widget()) : nullptr;
    return tile ? tile->button(label) : nullptr;
}

QWidget* PDFStudioView::tile(int position) const
{
    QLayoutItem* item = m_gridLayout->itemAt(position - 1);
    return item ? item->widget() : nullptr;
}

std::optional<double> PDFStudioView::tileAngle(int position) const
{
    auto* shown = dynamic_cast<PDFPageTile*>(tile(position));
    return shown ? std::optional<double>(shown->angle()) : std::nullopt;
}

// Scrolls the nearest scroll area around this view and does nothing if there is none.
// rebuildTiles() calls it through a zero timer, so it runs after the refresh that changed the
// pages has finished.
void PDFStudioView::bringPagesIntoView()
{
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(above)) {
            QWidget* target = m_controller.pages().isEmpty() ? static_cast<QWidget*>(m_files) : m_grid;
            area->ensureWidgetVisible(target, 0, 24);
            return;
        }
    }
}

void PDFStudioView::rebuildTiles()
{
    // The ids in order with their turns tell whether the grid is out of date. refresh() also runs
    // on progress signals, and rebuilding then would take the tile and its open bar from under the
    // pointer for nothing.
    QString key;
    for (const PDFToolPage& page : m_controller.pages())
        key += page.id.toString() + QString::number(page.turn);
    if (key == m_tilesKey)
        return;
    m_tilesKey = key;
    // The angle and the place each page shows now, so a new turn swings and a new order slides from there.
    QHash<QUuid, double> shown;
    QHash<QUuid, QPoint> places;
    // Must come before the layout is emptied. A tile caught in the middle of a swing or slide
    // gives its angle and place of that moment, so the next animation carries on from there.
    for (int i = 0; i < m_gridLayout->count(); ++i) {
        if (auto* tile = dynamic_cast<PDFPageTile*>(m_gridLayout->itemAt(i)->widget())) {
            shown.insert(tile->id(), tile->angle());
            places.insert(tile->id(), tile->pos());
        }
    }
    // A tile's own button (Turn, Remove, Move) often asked for this: the old tiles go once that
    // click is over, never under the button still handling it.
    emptyLayout(m_gridLayout);
    const QList<PDFToolPage>& pages = m_controller.pages();
    // Fewer pages (Keep These, a removal, Clear) shorten the view under the scroll position that showed
    // the longer grid: the pages, or the drop area once none is left, are brought back into sight.
    if (pages.size() < m_shownPages)
        QTimer::singleShot(0, this, [this] { bringPagesIntoView(); });
    m_shownPages = pages.size();
    // A column takes 116 units, the 108 of a tile and the spacing of 8. The width counts as at
    // least 600, which gives (600 - 40) / 116 = 4 columns; 900 gives 7. A new width alone doesn't
    // change the key, so the columns are counted again at the next rebuild.
    const int columns = std::max(1, (std::max(width(), 600) - 40) / 116);
    QList<PDFPageTile*> tiles;
    for (int i = 0; i < pages.size(); ++i) {
        const PDFToolPage& page = pages.at(i);
        // A page with no earlier tile falls back to its own turn and so appears without a swing.
        auto* tile = new PDFPageTile(m_controller, page, i + 1, i == 0, i + 1 == pages.size(),
                                     shown.value(page.id, double(page.turn)));
        // Filled row by row: with 4 columns, the page at index 5 goes to row 1, column 1, both
        // counted from 0.
        m_gridLayout->addWidget(tile, i / columns, i % columns);
        tile->show(); // at once, not when the layout's queued show arrives
        tiles.append(tile);
    }
    slideTiles(m_grid, m_gridLayout, m_slide, tiles, places);
}

// Picks a free name in the destination folder and makes it the output name; without a destination
// there is nothing to test against, and the name stays. One source "report.pdf" gives the base
// "report edited", any other number gives "Combined".
void PDFStudioView::proposeName()
{
    const std::optional<ArchiveDestination>& destination = m_controller.destination();
    if (!destination)
        return;
    const QList<PDFToolSource>& sources = m_controller.sources();
    const QString base = sources.size() == 1
        ? QFileInfo(sources.first().entry.archivePath).completeBaseName() + QStringLiteral(" edited")
        : QStringLiteral("Combined");
    QString candidate;
    // Stops at the first free number. If all 999 are taken, the last one tried is proposed all the
    // same.
    for (int n = 1; n <= 999; ++n) {
        candidate = numberedFileName(base, n, QStringLiteral("pdf"));
        if (!nameTaken(destination->path, candidate))
            break;
    }
    // Remembered so refresh() can tell a proposal from a typed name, and set before the controller
    // is told, so a refresh that starts from that call already finds it.
    m_proposedName = candidate;
    m_controller.setOutputName(candidate);
}

bool PDFStudioView::nameTaken(const QString& folder, const QString& name)
{
    // As the writer judges it: the name itself (a dangling link too) or its "._" companion.
    const QDir dir(folder);
    return archiveItemExists(dir.filePath(name)) || archiveItemExists(dir.filePath(QStringLiteral("._") + name));
}

// Brings the widgets in line with the controller and may run at any time, so it must not write
// displayed values back. The part that acts, naming and scheduling, comes last and goes by what
// changed since the previous run.
void PDFStudioView::refresh()
{
    const PDFToolController& c = m_controller;
    const bool busy = c.isBusy();
    m_off->setVisible(!c.isEnabled());
    m_partial->setVisible(c.cleanupIssue().has_value());
    m_partialText->setText(QStringLiteral("Some unfinished output couldn't be removed: ") + c.cleanupIssue().value_or(QString()));
    m_files->setEnabled(c.isEnabled() && !busy);
    m_files->setEmpty(c.sources().isEmpty());
    const qsizetype count = c.pages().size();
    m_filesSummary->setText(QString::number(count) + (count == 1 ? QStringLiteral(" page") : QStringLiteral(" pages"))
                            + QStringLiteral(" from ") + QString::number(c.sources().size())
                            + (c.sources().size() == 1 ? QStringLiteral(" PDF") : QStringLiteral(" PDFs")));
    const bool hasPages = count > 0;
    m_steps->setVisible(hasPages);
    m_steps->setEnabled(!busy);
    m_saveBar->setVisible(hasPages);
    // A failure is told here just while there are no pages; with pages, the save bar's status
    // carries it.
    const bool refused = !hasPages && !busy && c.failed() && c.message();
    m_refusal->setText(refused ? *c.message() : QString());
    m_refusal->setVisible(refused);
    rebuildTiles();
    m_undo->setEnabled(c.undoCount() > 0);
    const PDFToolOptions& o = c.options();
    m_quality->setCurrentIndex(o.quality == PDFToolQuality::screen ? 2 : o.quality == PDFToolQuality::jpeg ? 1 : 0);
    {
        // Without the blockers, filling in the values would set off the handlers that write
        // options. A limit of 1,234,567 bytes shows as 1234 KB, and the handler would store it
        // back as 1,234,000.
        const QSignalBlocker blockLimit(m_limit);
        const QSignalBlocker blockKilobytes(m_kilobytes);
        m_limit->setChecked(o.targetEnabled);
        // The byte figure wins over the megabyte one. Without it, 5 megabytes give 5,000,000 bytes
        // and show as 5000 KB; a figure outside 1 to 128 shows as 0.
        const qint64 bytes = o.targetDecimalBytes ? *o.targetDecimalBytes
            : (o.targetMegabytes >= 1 && o.targetMegabytes <= 128 ? o.targetMegabytes * 1'000'000 : 0);
        m_kilobytes->setValue(int(std::min<qint64>(bytes / 1000, 999'999)));
        m_kilobytes->setEnabled(o.targetEnabled);
    }

    const bool current = c.preview() && c.isPreviewCurrent();
    m_result->setVisible(current);
    if (current) {
        const PDFToolPreview& p = *c.preview();
        m_resultSizes->setText(decimalFileSize(p.inputBytes) + QStringLiteral(" → ") + decimalFileSize(p.data.size()));
        QString detail;
        // A missed target is reported ahead of the rest, then the preview's own note, then the
        // change in size.
        if (!p.meetsTarget()) {
            detail = QStringLiteral("Closest we could get. Raise the limit or choose fewer pages.");
        } else if (p.optimizationNote) {
            detail = *p.optimizationNote;
        } else if (p.inputBytes > 0 && p.data.size() != p.inputBytes) {
            // From 4,000,000 to 3,000,000 bytes the change is 25, "25% smaller"; from 2,000,000 to
            // 2,500,000 it is -25, "25% larger". The test above keeps an input of 0 bytes out of
            // the division.
            const double change = (1.0 - double(p.data.size()) / double(p.inputBytes)) * 100.0;
            detail = change > 0 ? QStringLiteral("%1% smaller").arg(qRound(change))
                                : QStringLiteral("%1% larger").arg(qRound(-change));
        } else {
            detail = QStringLiteral("Ready");
        }
        m_resultDetail->setText(detail);
    }

    m_saveBar->setFolder(c.destination() ? std::optional<QString>(c.destination()->path) : std::nullopt);
    m_saveBar->setName(c.outputName());
    m_saveBar->setNameError(validatedPDFFileName(c.outputName()) ? std::nullopt
                                                                : std::optional<QString>(PDFToolError::name().message));
    m_saveBar->setCanSave(c.canExport());
    m_saveBar->setBusy(busy, busy);
    const QString status = statusText();
    m_saveBar->setStatus(status.isEmpty() ? std::nullopt : std::optional<QString>(status));
    m_done->setVisible(c.output().has_value());
    if (c.output())
        m_done->setDone(QStringLiteral("Saved the PDF"), c.output()->url.toLocalFile());

    // The proposed name follows a new destination and each save.
    const QString destination = c.destination() ? c.destination()->path : QString();
    const QString output = c.output() ? c.output()->url.toLocalFile() : QString();
    const bool destinationChanged = destination != m_lastDestination;
    const bool saved = output != m_lastOutput && !output.isEmpty();
    // Updated before proposeName() runs: setting the name can lead back into refresh(), which
    // would otherwise see the same change again and propose once more.
    m_lastDestination = destination;
    m_lastOutput = output;
    // A proposal that something else took meanwhile (a recipe's Combine into the same folder, another
    // program) is made again; a name the user typed is theirs to change.
    const bool proposalTaken = !destination.isEmpty() && !c.isBusy() && !m_proposedName.isEmpty() &&
                               c.outputName() == m_proposedName && nameTaken(destination, m_proposedName);
    // The name of the file just made, saved before this view was opened (a recipe names and saves on
    // its own), is never one to save again.
    const bool namesTheOutput = !output.isEmpty() && !c.isBusy() && QFileInfo(output).fileName() == c.outputName() &&
                                QFileInfo(output).absolutePath() == QFileInfo(destination).absoluteFilePath();
    // A new destination or a new save replaces even a typed name. The other two conditions look at
    // the name itself and are tested while the controller is not busy.
    if (destinationChanged || saved || proposalTaken || namesTheOutput)
        proposeName();

    const QString key = configurationKey();
    if (key != m_lastKey) {
        // Stored before scheduling, so a refresh that the scheduling sets off finds the key
        // unchanged and doesn't schedule again.
        m_lastKey = key;
        m_controller.scheduleAutomaticPreview();
    }
}

} // namespace talvorn
