/*
 * Shows the motion editor: preview, trim card, settings column, export row and messages, inside a
 * window that a registry keeps per recording. A control never changes the display of another
 * directly; it edits a copy of the settings through change(), the document accepts it and emits
 * changed(), and refresh() sets the widgets from the document again. Controls must therefore tell
 * a user's action from a value set by refresh(), or the two would feed each other. Opening a
 * window loads the recording once, and a running export blocks closing and quitting until it ends
 * or is cancelled.
 */
#include "TALVORN/capture/motion/CaptureMotionEditorWindow.h"

#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "platform/appearance/Appearance.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {
namespace {

// QSlider works in whole numbers, so each range is cut into 1000 steps: a zoom from 1 to 2 moves
// by 0.001, a padding from 0 to 30 by 0.03.
constexpr int sliderPositions = 1000;

QString oneDecimal(double value) { return QLocale().toString(value, 'f', 1); }

// Reads 0xRRGGBB and ignores the top byte: 0xC8DFDA gives red 200, green 223, blue 218.
QColor rgb(quint32 packed) { return QColor((packed >> 16) & 0xFF, (packed >> 8) & 0xFF, packed & 0xFF); }

// The preview: the document's current picture fitted on near-black, and a busy capsule while updating.
class MotionPlayer final : public QWidget {
public:
    // Only a reference is kept, so the document must live as long as this widget is painted.
    explicit MotionPlayer(CaptureMotionDocument& document) : m_document(document) {
        setMinimumSize(320, 200);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setAccessibleName(QStringLiteral("Preview"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        // The body ends 3 pixels above the widget's bottom edge; the same shape moved down by 3 is
        // painted first as its shadow and needs that strip.
        shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -3), 14, 14);
        painter.fillPath(shape.translated(0, 3), QColor(0, 0, 0, 36));
        painter.fillPath(shape, QColor(0, 0, 0, 217));
        // Clipping starts after the shadow is drawn, so it rounds the picture's corners without
        // cutting the shadow away.
        painter.setClipPath(shape);
        const QImage& frame = m_document.previewFrame();
        if (!frame.isNull()) {
            QSizeF size = frame.size();
            // The picture is fitted whole into the body, without the shadow strip. In a 640 × 363
            // widget the body is 640 × 360, so a 1080 × 1920 frame becomes 202.5 × 360 and starts
            // at x = 218.75, y = 0.
            size.scale(QSizeF(rect().size()) - QSizeF(0, 3), Qt::KeepAspectRatio);
            const QRectF target(QPointF((width() - size.width()) / 2, (height() - 3 - size.height()) / 2), size);
            painter.drawImage(target, frame);
        }
        if (m_document.updating()) {
            // The capsule is 44 × 36 around the widget's centre, and its radius of 18 is half the
            // height, which makes the ends half circles. The last picture stays visible beneath it
            // while a new preview is made.
            const QRectF capsule(width() / 2.0 - 22, height() / 2.0 - 18, 44, 36);
            QPainterPath pill;
            pill.addRoundedRect(capsule, 18, 18);
            painter.fillPath(pill, QColor(255, 255, 255, 190));
            KitSymbols::paint(painter, capsule, QStringLiteral("arrow.triangle.2.circlepath"), 16, QColor(40, 40, 46));
        }
    }

private:
    CaptureMotionDocument& m_document;
};

// A tile for one canvas shape that paints itself entirely: symbol above, name below. The checked
// state, which refresh() takes from the settings, swaps both the fill and the ink colour, so the
// text stays readable on the accent colour.
class ShapeTile final : public QAbstractButton {
public:
    ShapeTile(const CaptureMotionEditorView::Shape& shape) : m_shape(shape) {
        setCheckable(true);
        setMinimumWidth(10);
        setFixedHeight(42);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QString::fromUtf8(shape.name));
        setAccessibleName(QStringLiteral("Shape ") + QString::fromUtf8(shape.name));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto appearance = KitEnvironment::appearance(this);
        QPainterPath face;
        face.addRoundedRect(QRectF(rect()), 9, 9);
        const bool dark = appearance.colorScheme == platform::ColorScheme::dark;
        const QColor fill = isChecked() ? KitSystemColors::accent().resolve(appearance)
                                        : (dark ? QColor(0x3A, 0x3A, 0x40) : QColor(0xF0, 0xF0, 0xF5));
        const QColor ink = isChecked() ? QColor(Qt::white) : KitSystemColors::label().resolve(appearance);
        // The opacity is set before anything is drawn, so face, symbol and name fade together.
        if (!isEnabled())
            painter.setOpacity(0.45);
        painter.fillPath(face, fill);
        KitSymbols::paint(painter, QRectF(0, 5, width(), 17), QString::fromUtf8(m_shape.symbol), 13, ink);
        QFont font = KitFont::make(9.5, QFont::DemiBold);
        const QString name = QString::fromUtf8(m_shape.name);
        // A name too wide for the tile is first tried at 80 percent, 7.6 instead of 9.5, and is
        // cut with an ellipsis below only if that still does not fit. The 4 pixels taken off are
        // the 2-pixel margins of the text rectangle.
        if (QFontMetricsF(font).horizontalAdvance(name) > width() - 4)
            font = KitFont::make(9.5 * 0.8, QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRectF(2, 24, width() - 4, 14), Qt::AlignCenter,
                         QFontMetricsF(font).elidedText(name, Qt::ElideRight, width() - 4));
    }

private:
    CaptureMotionEditorView::Shape m_shape;
};

// A round button for one canvas colour. Its colour is shown unchanged in light and dark
// appearance, because it stands for what the movie will contain; only the outline and the
// selection ring follow the appearance.
class ColourSwatch final : public QAbstractButton {
public:
    ColourSwatch(const CaptureMotionEditorView::Swatch& swatch) : m_swatch(swatch) {
        setCheckable(true);
        setFixedSize(42, 42);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QString::fromUtf8(swatch.name));
        setAccessibleName(QStringLiteral("Canvas ") + QString::fromUtf8(swatch.name));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto appearance = KitEnvironment::appearance(this);
        if (!isEnabled())
            painter.setOpacity(0.45);
        // The circle leaves 6 pixels free on each side of the 42-pixel button. The selection ring
        // needs them: it lies 3 pixels outside the circle and its 2.5-pixel pen reaches another
        // 1.25.
        const QRectF circle(6, 6, 30, 30);
        painter.setBrush(rgb(m_swatch.colour));
        QColor outline = KitSystemColors::label().resolve(appearance);
        outline.setAlphaF(0.12f);
        painter.setPen(QPen(outline, 1));
        // Half a pixel inwards, so the 1-pixel outline lies inside the circle's rectangle instead
        // of straddling its edge.
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        if (isChecked()) {
            // Without this the ring would be filled with the swatch colour and cover the gap
            // around the circle.
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(KitSystemColors::accent().resolve(appearance), 2.5));
            painter.drawEllipse(circle.adjusted(-3, -3, 3, 3));
        }
    }

private:
    CaptureMotionEditorView::Swatch m_swatch;
};

KitText* sectionTitle(const QString& title) {
    return new KitText(title, KitFont::make(12, QFont::DemiBold), KitSystemColors::secondaryLabel());
}

KitText* wrappingNote(const QString& text) {
    auto* note = new KitText(text, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    note->setMaxLines(0);
    return note;
}

// Puts a title and a switch on one line. The layout makes the row the parent of the switch, so the
// switch is deleted with the row, and the title doubles as the accessible name because the switch
// has no text of its own here.
QWidget* switchRow(const QString& title, KitSwitch* control) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new KitText(title, KitFont::make(12.5, QFont::Normal), KitSystemColors::label()));
    layout->addStretch(1);
    layout->addWidget(control);
    control->setAccessibleName(title);
    return row;
}

QString zoomText(double value) { return QLocale().toString(value, 'f', 2) + QStringLiteral("×"); }
// The fraction is cut off, not rounded: 12.7 reads "12 %".
QString percentText(double value) { return QString::number(static_cast<qint64>(value)) + QStringLiteral(" %"); }

} // namespace

// ---- slider group ----

MotionSliderGroup::MotionSliderGroup(const QString& title, std::function<QString(double)> format, QWidget* parent)
    : QWidget(parent)
    , m_format(std::move(format))
    , m_valueText(new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()))
    , m_slider(new QSlider(Qt::Horizontal)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->addWidget(new KitText(title, KitFont::make(12.5, QFont::Normal), KitSystemColors::label()));
    row->addStretch(1);
    row->addWidget(m_valueText);
    column->addLayout(row);
    m_slider->setRange(0, sliderPositions);
    m_slider->setAccessibleName(title);
    column->addWidget(m_slider);
    // The handler is connected after setRange(), and it converts a position to a value within the
    // current limits: with 0 to 30, position 500 gives 15. Changes made by show() are skipped
    // through m_showing.
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        if (m_showing)
            return;
        drag(m_lower + (m_upper - m_lower) * position / sliderPositions);
    });
}

void MotionSliderGroup::show(double value, double lower, double upper) {
    m_lower = lower;
    // Keeps the limits in order, since std::clamp requires the lower one not to exceed the upper
    // one.
    m_upper = std::max(lower, upper);
    m_value = value;
    // setValue() emits valueChanged at once, before it returns. Without the flag the rounded
    // position would come back as an edit: 1.2344 on a 1 to 2 range lands on position 234, and the
    // setting would silently become 1.234.
    m_showing = true;
    const double span = m_upper - m_lower;
    // The position is clamped to the limits, while the label below shows the value as given. An
    // empty range, as for the trim sliders before the recording is open, puts the slider at 0 and
    // avoids dividing by zero.
    m_slider->setValue(span > 0 ? static_cast<int>(std::lround((std::clamp(value, m_lower, m_upper) - m_lower) / span *
                                                               sliderPositions))
                                : 0);
    m_showing = false;
    m_valueText->setText(m_format(value));
}

// The one place that emits edited(), so listeners hear of user changes only. The signal usually
// leads straight back into show() through the document and refresh(), which is why the value and
// label are updated first.
void MotionSliderGroup::drag(double value) {
    m_value = std::clamp(value, m_lower, m_upper);
    m_valueText->setText(m_format(m_value));
    emit edited(m_value);
}

// ---- view ----

const std::array<CaptureMotionEditorView::Shape, 5>& CaptureMotionEditorView::shapes() {
    // Icons of the symbol table that draw each shape (its "rectangle" is a square).
    static const std::array<Shape, 5> table{{{"Original", "rectangle.dashed"},
                                             {"16:9", "display"},
                                             {"9:16", "rectangle.portrait"},
                                             {"1:1", "rectangle"},
                                             {"4:3", "film"}}};
    return table;
}

// The colours are packed as 0xRRGGBB, the form in which a click stores them in the settings.
// refresh() finds the chosen swatch by comparing these numbers, so a changed entry no longer
// matches settings saved with the old colour.
const std::array<CaptureMotionEditorView::Swatch, 5>& CaptureMotionEditorView::swatches() {
    static const std::array<Swatch, 5> table{
        {{"Black", 0x18191D}, {"White", 0xF3F1F8}, {"Lavender", 0xDAD2F0}, {"Mint", 0xC8DFDA}, {"Sand", 0xEACFC4}}};
    return table;
}

// The position in this table is also the segment index of the speed control: the titles, the click
// handler and refresh() all rely on the same order.
const std::array<double, 4>& CaptureMotionEditorView::speeds() {
    static const std::array<double, 4> table{0.5, 1, 1.5, 2};
    return table;
}

QString CaptureMotionEditorView::secondsText(double seconds) { return oneDecimal(seconds) + QStringLiteral(" s"); }

// Builds the whole layout, connects the controls and ends with one refresh(). The recording is not
// opened here but on the first showEvent(). The library is kept for exports and must outlive the
// view; `close` is what the Done button calls.
CaptureMotionEditorView::CaptureMotionEditorView(const CaptureItem& item, CaptureLibrary& library,
                                                 std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_item(item)
    , m_library(library)
    , m_close(std::move(close))
    , m_document(new CaptureMotionDocument(item.path, this))
    , m_subtitle(new KitText(QStringLiteral("Opening…"), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()))
    , m_startOver(new KitBorderedButton(QStringLiteral("Start Over")))
    , m_save(new KitBorderedButton(QStringLiteral("Save as MP4")))
    , m_done(new KitBorderedButton(QStringLiteral("Done")))
    , m_player(new MotionPlayer(*m_document))
    , m_scrubber(new QSlider(Qt::Horizontal))
    , m_trimCard(new V3Card(16))
    , m_recordingLength(new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()))
    , m_trimStart(new MotionSliderGroup(QStringLiteral("Starts at"), &CaptureMotionEditorView::secondsText))
    , m_trimEnd(new MotionSliderGroup(QStringLiteral("Ends at"), &CaptureMotionEditorView::secondsText))
    , m_exportRow(new QWidget)
    , m_progress(new QProgressBar)
    , m_percent(new QLabel)
    , m_cancel(new KitBorderedButton(QStringLiteral("Cancel"), KitBorderedButton::Size::small))
    , m_messages(new QVBoxLayout)
    , m_settings(new QScrollArea) {
    setObjectName(QStringLiteral("captureMotionEditor"));
    setMinimumSize(960, 640);
    setAutoFillBackground(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 10, 16, 10);
    header->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* title = new KitText(QFileInfo(item.path).completeBaseName(), KitFont::make(14, QFont::DemiBold),
                              KitSystemColors::label());
    titles->addWidget(title);
    titles->addWidget(m_subtitle);
    // Together with the 16-pixel margin this starts the titles 74 pixels from the left edge.
    header->addSpacing(74 - 16);
    header->addLayout(titles);
    header->addStretch(1);
    m_startOver->setIcon(KitSymbols::pixmap(QStringLiteral("arrow.counterclockwise"), 14,
                                            KitSystemColors::label().resolve(KitEnvironment::appearance(this)), 2));
    m_save->setIcon(KitSymbols::pixmap(QStringLiteral("square.and.arrow.down"), 14, QColor(Qt::white), 2));
    m_save->setProminent(true);
    header->addWidget(m_startOver);
    header->addWidget(m_save);
    header->addWidget(m_done);
    root->addLayout(header);
    root->addWidget(new KitDivider);

    auto* main = new QHBoxLayout;
    main->setSpacing(0);
    auto* previewColumn = new QWidget;
    previewColumn->setObjectName(QStringLiteral("motionPreviewColumn"));
    // The selector names the column itself, so its child widgets do not inherit the tint.
    previewColumn->setStyleSheet(QStringLiteral("#motionPreviewColumn { background: rgba(0, 0, 0, 10); }"));
    auto* preview = new QVBoxLayout(previewColumn);
    preview->setContentsMargins(16, 16, 16, 16);
    preview->setSpacing(12);
    preview->addWidget(m_player, 1);
    m_scrubber->setRange(0, sliderPositions);
    m_scrubber->setAccessibleName(QStringLiteral("Preview position"));
    preview->addWidget(m_scrubber);
    // Maps the slider to a time in the edited output, not in the recording: with 6 s of output,
    // position 250 asks for 1.5 s. Without a composition there is nothing to show and the move is
    // ignored.
    connect(m_scrubber, &QSlider::valueChanged, this, [this](int position) {
        if (const auto& prepared = m_document->prepared())
            m_document->showFrameAt(prepared->outputSeconds * position / sliderPositions);
    });

    auto* trimHeader = new QHBoxLayout;
    auto* trimTitle = new KitText(QStringLiteral("Trim"), KitFont::make(14, QFont::DemiBold), KitSystemColors::label());
    trimHeader->addWidget(trimTitle);
    trimHeader->addStretch(1);
    trimHeader->addWidget(m_recordingLength);
    auto* trimHeaderWidget = new QWidget;
    trimHeaderWidget->setLayout(trimHeader);
    trimHeader->setContentsMargins(0, 0, 0, 0);
    m_trimCard->addContent(trimHeaderWidget);
    m_trimCard->addContent(m_trimStart);
    m_trimCard->addContent(m_trimEnd);
    // Maximum keeps the card from growing beyond its natural height, so spare room goes to the
    // player, which has the stretch factor.
    m_trimCard->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    preview->addWidget(m_trimCard);

    auto* exportLayout = new QHBoxLayout(m_exportRow);
    exportLayout->setContentsMargins(0, 0, 0, 0);
    exportLayout->setSpacing(12);
    // refresh() multiplies the 0 to 1 progress by this same 1000; the two must change together.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: #7357E8; }"));
    m_percent->setFont(KitFont::make(11, QFont::Normal));
    exportLayout->addWidget(m_progress, 1);
    exportLayout->addWidget(m_percent);
    exportLayout->addWidget(m_cancel);
    preview->addWidget(m_exportRow);
    preview->addLayout(m_messages);
    main->addWidget(previewColumn, 1);
    auto* rule = new QWidget;
    rule->setFixedWidth(1);
    rule->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 30);"));
    main->addWidget(rule);
    main->addWidget(buildSettings());
    root->addLayout(main, 1);

    connect(m_startOver, &QAbstractButton::clicked, this, [this] { m_document->reset(); });
    connect(m_save, &QAbstractButton::clicked, this, [this] { m_document->exportTo(m_library); });
    // Besides the disabled button, the handler itself refuses to close during an export, and an
    // empty callback is tolerated.
    connect(m_done, &QAbstractButton::clicked, this, [this] {
        if (!m_document->exporting() && m_close)
            m_close();
    });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_document->cancelExport(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape goes through the button instead of the callback: click() does nothing on a disabled
    // button, so Escape is blocked during an export just as Done is.
    connect(escape, &QShortcut::activated, m_done, &QAbstractButton::click);
    connect(m_trimStart, &MotionSliderGroup::edited, this,
            [this](double v) { change([v](CaptureMotionSettings& s) { s.start = v; }); });
    connect(m_trimEnd, &MotionSliderGroup::edited, this,
            [this](double v) { change([v](CaptureMotionSettings& s) { s.end = v; }); });
    connect(m_document, &CaptureMotionDocument::changed, this, &CaptureMotionEditorView::refresh);
    // A new frame repaints the player alone, so scrubbing does not run the full refresh(). The
    // empty qOverload picks the update() without arguments among its overloads.
    connect(m_document, &CaptureMotionDocument::previewFrameChanged, m_player, qOverload<>(&QWidget::update));
    // The document has emitted nothing yet, so the first state, "Opening…" with the controls
    // locked, has to be set by hand.
    refresh();
}

// Asks the export to stop while the document still exists. The document is a child of this view
// and is destroyed later, and its destructor waits for the thread.
CaptureMotionEditorView::~CaptureMotionEditorView() { m_document->cancelExport(); }

QWidget* CaptureMotionEditorView::trimCard() const { return m_trimCard; }
QWidget* CaptureMotionEditorView::settingsColumn() const { return m_settings; }

// Creates the settings controls and stores their pointers, which refresh() uses without checking.
// It must therefore run before the first refresh(), and only once.
QWidget* CaptureMotionEditorView::buildSettings() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    // Adds a titled group to the column and returns its layout for the caller to fill. The pointer
    // is captured by value, and the column outlives the lambda.
    const auto section = [column](const QString& title) {
        auto* layout = new QVBoxLayout;
        layout->setSpacing(8);
        layout->addWidget(sectionTitle(title));
        column->addLayout(layout);
        return layout;
    };

    auto* speedSection = section(QStringLiteral("Speed & sound"));
    QStringList speedTitles;
    for (const double speed : speeds())
        speedTitles.append(QLocale().toString(speed) + QStringLiteral("×"));
    m_speed = new KitSegmentedControl(speedTitles);
    m_speed->setAccessibleName(QStringLiteral("Speed"));
    speedSection->addWidget(m_speed);
    m_muted = new KitSwitch(KitSwitch::Size::small);
    m_fade = new KitSwitch(KitSwitch::Size::small);
    speedSection->addWidget(switchRow(QStringLiteral("Without sound"), m_muted));
    speedSection->addWidget(switchRow(QStringLiteral("Fade in and out"), m_fade));
    column->addWidget(new KitDivider);

    auto* canvas = section(QStringLiteral("Canvas"));
    auto* tiles = new QGridLayout;
    tiles->setHorizontalSpacing(6);
    tiles->setVerticalSpacing(6);
    for (qsizetype i = 0; i < static_cast<qsizetype>(shapes().size()); ++i) {
        auto* tile = new ShapeTile(shapes()[static_cast<size_t>(i)]);
        // The tile's index is what gets stored as the aspect, so reordering shapes() would change
        // what each tile selects and which one refresh() marks.
        connect(tile, &QAbstractButton::clicked, this,
                [this, i] { change([i](CaptureMotionSettings& s) { s.aspect = i; }); });
        tiles->addWidget(tile, 0, static_cast<int>(i));
        m_shapeTiles.append(tile);
    }
    canvas->addLayout(tiles);
    auto* colours = new QHBoxLayout;
    // The swatches have 6 empty pixels on each side of their circles, which makes 12 between two
    // neighbours. A spacing of −4 brings the visible gap down to 8.
    colours->setSpacing(8 - 12);
    for (const Swatch& swatch : swatches()) {
        auto* button = new ColourSwatch(swatch);
        const quint32 colour = swatch.colour;
        connect(button, &QAbstractButton::clicked, this,
                [this, colour] { change([colour](CaptureMotionSettings& s) { s.background = colour; }); });
        colours->addWidget(button);
        m_swatchButtons.append(button);
    }
    colours->addStretch(1);
    canvas->addLayout(colours);
    m_padding = new MotionSliderGroup(QStringLiteral("Padding"), percentText);
    canvas->addWidget(m_padding);
    column->addWidget(new KitDivider);

    auto* zoom = section(QStringLiteral("Slow zoom"));
    zoom->addWidget(wrappingNote(QStringLiteral("The picture moves in slowly across the clip, towards the point you choose.")));
    m_zoomStart = new MotionSliderGroup(QStringLiteral("Starts at"), zoomText);
    m_zoomEnd = new MotionSliderGroup(QStringLiteral("Ends at"), zoomText);
    // The focus is stored from 0 to 1 and multiplied only for the label: 0.25 reads "25 %".
    // Padding already runs from 0 to 30 and uses percentText directly.
    m_focusX = new MotionSliderGroup(QStringLiteral("Towards, left to right"), [](double v) { return percentText(v * 100); });
    m_focusY = new MotionSliderGroup(QStringLiteral("Towards, top to bottom"), [](double v) { return percentText(v * 100); });
    for (auto* slider : {m_zoomStart, m_zoomEnd, m_focusX, m_focusY})
        zoom->addWidget(slider);
    column->addWidget(new KitDivider);
    column->addWidget(wrappingNote(QStringLiteral("Your choices are kept for next time. Save as MP4 adds a new file to "
                                                  "your captures; the recording stays as it is.")));
    column->addStretch(1);

    connect(m_speed, &KitSegmentedControl::currentIndexChanged, this, [this](int index) {
        // The check keeps an index outside the four speeds from reading past the table. If
        // refresh() itself causes this signal, the speed written back equals the stored one, and
        // the document ignores settings that did not change.
        if (index >= 0 && index < 4)
            change([index](CaptureMotionSettings& s) { s.speed = speeds()[static_cast<size_t>(index)]; });
    });
    // clicked is emitted for user clicks but not for setChecked(), so refresh() can set the
    // switches without starting another edit.
    connect(m_muted, &QAbstractButton::clicked, this, [this](bool on) { change([on](CaptureMotionSettings& s) { s.muted = on; }); });
    connect(m_fade, &QAbstractButton::clicked, this, [this](bool on) { change([on](CaptureMotionSettings& s) { s.fade = on; }); });
    connect(m_padding, &MotionSliderGroup::edited, this, [this](double v) { change([v](CaptureMotionSettings& s) { s.padding = v; }); });
    connect(m_zoomStart, &MotionSliderGroup::edited, this, [this](double v) { change([v](CaptureMotionSettings& s) { s.zoomStart = v; }); });
    connect(m_zoomEnd, &MotionSliderGroup::edited, this, [this](double v) { change([v](CaptureMotionSettings& s) { s.zoomEnd = v; }); });
    connect(m_focusX, &MotionSliderGroup::edited, this, [this](double v) { change([v](CaptureMotionSettings& s) { s.focusX = v; }); });
    connect(m_focusY, &MotionSliderGroup::edited, this, [this](double v) { change([v](CaptureMotionSettings& s) { s.focusY = v; }); });

    // The content fits beside the always-shown scroll bar instead of sliding under it.
    content->setFixedWidth(settingsWidth - m_settings->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    m_settings->setWidget(content);
    m_settings->setWidgetResizable(true);
    m_settings->setFixedWidth(settingsWidth);
    m_settings->setFrameShape(QFrame::NoFrame);
    m_settings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_settings->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m_settings;
}

// Every control edits through here. The edit touches one field of a fresh copy, so the other
// settings keep their current values, and the document compares the whole set with the old one.
// When something changed, refresh() has already run by the time this returns.
void CaptureMotionEditorView::change(const std::function<void(CaptureMotionSettings&)>& edit) {
    CaptureMotionSettings settings = m_document->settings();
    edit(settings);
    m_document->setSettings(settings);
}

QString CaptureMotionEditorView::subtitle() const { return m_subtitle->text(); }

// Sets every control from the document and keeps almost no state of its own, so it may run at any
// time and as often as needed. During an export it runs on each progress tick, every 200 ms.
void CaptureMotionEditorView::refresh() {
    const CaptureMotionDocument& d = *m_document;
    const CaptureMotionSettings& s = d.settings();
    if (!d.ready()) {
        m_subtitle->setText(QStringLiteral("Opening…"));
    } else {
        // The length is that of the finished clip: from 2 s to 8 s at speed 1.5 gives 4.0 s. It
        // follows the settings at once, while the pixel size beside it changes only when the next
        // preview has been built.
        const double length = std::max(0.0, s.end - s.start) / s.speed;
        m_subtitle->setText(oneDecimal(length) + QStringLiteral(" s · ") + QString::number(d.outputSize().width()) +
                            QStringLiteral(" × ") + QString::number(d.outputSize().height()) + QStringLiteral(" px"));
    }
    m_startOver->setEnabled(d.ready() && !d.exporting());
    // Saving needs a finished preview without an issue. While an export runs, the settings, trim
    // card and Done are locked too, so what is being written cannot be edited or closed.
    m_save->setEnabled(d.ready() && !d.updating() && !d.exporting() && !d.issue());
    m_done->setEnabled(!d.exporting());
    m_settings->setEnabled(d.ready() && !d.exporting());
    m_trimCard->setVisible(d.ready());
    m_trimCard->setEnabled(!d.exporting());
    m_recordingLength->setText(QStringLiteral("Recording ") + secondsText(d.duration()));
    // The two ends keep at least 0.1 s apart.
    m_trimStart->show(s.start, 0, std::max(s.end - 0.1, 0.01));
    // Each end limits the other: in a 10 s recording with start 2 and end 8, the first slider runs
    // from 0 to 7.9 and this one from 2.1 to 10. The minimum stops the lower limit from passing
    // the recording's end when the start lies within its last 0.1 s.
    m_trimEnd->show(s.end, std::min(s.start + 0.1, d.duration()), d.duration());
    // The distance to the match is the segment index: speed 1.5 gives 2. A speed missing from the
    // table gives 4, which the handler in buildSettings() would not accept as an edit.
    m_speed->setCurrentIndex(static_cast<int>(std::find(speeds().begin(), speeds().end(), s.speed) - speeds().begin()));
    m_muted->setChecked(s.muted);
    m_fade->setChecked(s.fade);
    for (qsizetype i = 0; i < m_shapeTiles.size(); ++i) {
        m_shapeTiles[i]->setChecked(s.aspect == i);
        m_shapeTiles[i]->update();
    }
    for (qsizetype i = 0; i < m_swatchButtons.size(); ++i) {
        // Only the lower 24 bits are compared, so a stored colour with a filled top byte still
        // finds its swatch.
        m_swatchButtons[i]->setChecked(swatches()[static_cast<size_t>(i)].colour == (s.background & 0xFFFFFF));
        m_swatchButtons[i]->update();
    }
    // These limits are only the reach of the sliders. A value beyond them is still shown in the
    // label, while the slider rests at its end.
    m_padding->show(s.padding, 0, 30);
    m_zoomStart->show(s.zoomStart, 1, 2);
    m_zoomEnd->show(s.zoomEnd, 1, 2);
    m_focusX->show(s.focusX, 0, 1);
    m_focusY->show(s.focusY, 0, 1);
    m_scrubber->setEnabled(d.prepared().has_value() && !d.updating());
    m_exportRow->setVisible(d.exporting());
    // The bar and the label round separately: a progress of 0.256 sets the bar to 256 and the text
    // to 26 percent.
    m_progress->setValue(static_cast<int>(std::lround(d.progress() * 1000)));
    m_percent->setText(QLocale().toString(static_cast<int>(std::lround(d.progress() * 100))) + QLocale().percent());

    // The strip is rebuilt only when the message differs from the one on screen; otherwise each
    // progress tick would delete and recreate it. Deleting the widget also takes it out of the
    // layout, and deleting a null pointer has no effect.
    if (d.issue() != m_shownIssue) {
        delete m_issueStrip;
        m_issueStrip = d.issue() ? new DSStatusStrip(DSStatusStrip::Tone::warning, *d.issue()) : nullptr;
        if (m_issueStrip)
            m_messages->addWidget(m_issueStrip);
        m_shownIssue = d.issue();
    }
    // Notices have a strip of their own, so a notice and an issue can stand together. A new strip
    // is added at the end, so the message that changed last is the lowest.
    if (d.notice() != m_shownNotice) {
        delete m_noticeStrip;
        m_noticeStrip = d.notice() ? new DSStatusStrip(DSStatusStrip::Tone::active, *d.notice()) : nullptr;
        if (m_noticeStrip)
            m_messages->addWidget(m_noticeStrip);
        m_shownNotice = d.notice();
    }
    // The busy capsule depends on updating(), which can change without a new frame arriving, so
    // the player is repainted here as well.
    m_player->update();
}

void CaptureMotionEditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again whenever the window reappears; the flag keeps a second load() from
    // replacing the current settings with those of the draft.
    if (!m_loaded) {
        m_loaded = true;
        m_document->load();
    }
}

// Both conditions must hold: when only the view is hidden inside a window that is still shown, the
// export goes on.
void CaptureMotionEditorView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the window stops a running export; its partial file goes with it.
    if (!isVisible() && window()->isHidden())
        m_document->cancelExport();
}

// ---- window ----

CaptureMotionEditorWindow::CaptureMotionEditorWindow(const CaptureItem& item, CaptureLibrary& library, QWidget* parent)
    : QWidget(parent, Qt::Window), m_path(item.path) {
    // Closing merely hides the window. The registry decides when it is deleted, and m_path and the
    // view remain valid until then.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QFileInfo(item.path).completeBaseName());
    setMinimumSize(960, 640);
    resize(1120, 760);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The callback is held by the view, so it checks through a guarded pointer that the window
    // still exists before closing it.
    QPointer<CaptureMotionEditorWindow> self(this);
    m_view = new CaptureMotionEditorView(item, library, [self] {
        if (self)
            self->close();
    });
    layout->addWidget(m_view);
}

void CaptureMotionEditorWindow::closeEvent(QCloseEvent* event) {
    // The close guard: an export in progress keeps the window open, silently.
    if (m_view->document().exporting()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// ---- registry ----

CaptureMotionEditors::CaptureMotionEditors(QObject* parent) : QObject(parent) {}

// The windows are created without a parent, so nothing else would delete them.
CaptureMotionEditors::~CaptureMotionEditors() { closeAll(); }

// The path is made absolute, as in open(), so relative and absolute spellings find the same
// window. An unknown path gives null; a window that was closed but not yet replaced is still
// returned.
CaptureMotionEditorWindow* CaptureMotionEditors::window(const QString& path) const {
    return m_windows.value(QFileInfo(path).absoluteFilePath()).data();
}

// Keeps at most one window per recording. A visible one is brought forward, with showNormal() also
// restoring it if minimised. A closed one is deleted and built anew, so it opens the recording
// again and takes its settings from the draft.
CaptureMotionEditorWindow* CaptureMotionEditors::open(const CaptureItem& item, CaptureLibrary& library) {
    const QString key = QFileInfo(item.path).absoluteFilePath();
    if (auto* existing = m_windows.value(key).data(); existing && existing->isVisible()) {
        existing->showNormal();
        existing->raise();
        existing->activateWindow();
        return existing;
    }
    // Comes before the new window is created, so the old document is gone by the time the new one
    // starts loading. For a path seen for the first time the pointer is null and nothing happens.
    delete m_windows.value(key).data();
    auto* created = new CaptureMotionEditorWindow(item, library);
    m_windows.insert(key, created);
    created->show();
    created->raise();
    created->activateWindow();
    return created;
}

// Answers whether the application may quit. The first window found exporting is brought to the
// front and the answer is no; later windows are not looked at.
bool CaptureMotionEditors::allowQuit() const {
    for (const auto& window : m_windows)
        if (window && window->view().document().exporting()) {
            // The export in progress is the reason: its window shows it.
            window->showNormal();
            window->raise();
            window->activateWindow();
            return false;
        }
    return true;
}

// Deleting skips closeEvent(), so the guard against closing during an export does not apply here.
// The view cancels its export instead, and the call waits until the export thread has ended.
void CaptureMotionEditors::closeAll() {
    for (const auto& window : m_windows)
        delete window.data();
    m_windows.clear();
}

} // namespace talvorn
