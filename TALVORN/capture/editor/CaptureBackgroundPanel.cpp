/*
 * Builds the controls for a capture's background and shape and keeps them in step with the
 * document's look. A control never stores a value for the look itself: it copies the current look,
 * changes the copy and hands it to the document. The document's lookChanged then leads to refresh,
 * which sets the controls from the look, so an undo or a change made elsewhere shows here in the
 * same way.
 */
#include "TALVORN/capture/editor/CaptureBackgroundPanel.h"

#include "TALVORN/capture/editor/CaptureLookDocument.h"
#include "TALVORN/capture/editor/CaptureValueSlider.h"
#include "TALVORN/capture/editor/LookRenderer.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "platform/appearance/Appearance.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace talvorn {
namespace {

// Takes 0xRRGGBB and gives an opaque colour: 0xE8E3F7 becomes red 232, green 227, blue 247. The
// top eight bits are ignored.
QColor rgb(quint32 packed) { return QColor((packed >> 16) & 0xFF, (packed >> 8) & 0xFF, packed & 0xFF); }

// One palette row as a checkable button. It only draws its state; what a click does to the look is
// connected by the panel, and refresh decides which swatch is checked.
class Swatch final : public QAbstractButton {
public:
    Swatch(qint64 row, const LookPaletteRow& colours)
        : m_row(row)
        , m_colours(colours) {
        // Room for the selection ring drawn 3 points beyond the swatch.
        setFixedSize(CaptureBackgroundPanel::swatchSide + 8, CaptureBackgroundPanel::swatchSide + 8);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QString::fromLatin1(colours.name));
        setAccessibleName(QStringLiteral("Background ") + QString::fromLatin1(colours.name));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto appearance = KitEnvironment::appearance(this);
        // The widget is 42 wide, so the 34 point tile starts at 4 and ends at 38. The ring's path
        // below runs from 1 to 41, and its radius of 11 is the tile's 8 plus the 3 points of
        // distance, which keeps the two curves parallel.
        const QRectF tile(4, 4, CaptureBackgroundPanel::swatchSide, CaptureBackgroundPanel::swatchSide);
        QPainterPath shape;
        shape.addRoundedRect(tile, 8, 8);
        // Row 0 stands for no background: it gets a faint tile with a sign, and its palette
        // colours are not drawn.
        if (m_row == 0) {
            painter.fillPath(shape, KitSystemColors::secondaryLabel().withOpacity(0.12).resolve(appearance));
            KitSymbols::paint(painter, tile, QStringLiteral("nosign"), KitSymbols::sideForFont(14),
                              KitSystemColors::secondaryLabel().resolve(appearance));
        } else {
            QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
            gradient.setColorAt(0, rgb(m_colours.first));
            gradient.setColorAt(1, rgb(m_colours.second));
            painter.fillPath(shape, gradient);
        }
        if (isChecked()) {
            QPainterPath ring;
            ring.addRoundedRect(tile.adjusted(-3, -3, 3, 3), 11, 11);
            painter.strokePath(ring, QPen(KitSystemColors::accent().resolve(appearance), 2.5));
        }
    }

private:
    qint64 m_row;
    LookPaletteRow m_colours;
};

// The position in this list is the number stored in the look's aspect, so "16:9" is 1 and "3:1" is
// 8. Reordering or inserting a name would change what existing looks mean; new names belong at the
// end.
QStringList shapeNames() {
    return {QStringLiteral("Original"), QStringLiteral("16:9"), QStringLiteral("4:3"),
            QStringLiteral("1:1"),      QStringLiteral("4:5"),  QStringLiteral("9:16"),
            QStringLiteral("3:4"),      QStringLiteral("2:3"),  QStringLiteral("3:1")};
}

// The row has no parent until the caller adds it to a layout, which then takes it over together
// with the switch. The tip sits on the row, so it also shows over the label.
QWidget* labelledSwitch(const QString& title, KitSwitch* control, const QString& tip = {}) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new KitText(title, KitFont::make(12.5, QFont::Normal), KitSystemColors::label()));
    layout->addStretch(1);
    layout->addWidget(control);
    control->setAccessibleName(title);
    if (!tip.isEmpty())
        row->setToolTip(tip);
    return row;
}

} // namespace

ScreenshotFrame CaptureBackgroundPanel::choosingBackground(ScreenshotFrame look, qint64 row) {
    look.background = row;
    look.fill = CaptureBackgroundFill::palette;
    // Applies only when a real background is chosen and there is no padding yet, so values already
    // tuned survive a change of colour. With padding 0 and corners 10, row 3 gives padding 8,
    // corners 16 and a shadow; corners of 17 or more stay as they are.
    if (row > 0 && look.padding == 0) {
        look.padding = 8;
        if (look.cornerRadius < 17)
            look.cornerRadius = 16;
        look.shadow = true;
    }
    return look;
}

// A title bar and a browser frame do not go together, so switching the bar on clears the browser
// frame. Switching it off leaves the browser frame untouched.
ScreenshotFrame CaptureBackgroundPanel::settingWindow(ScreenshotFrame look, bool on) {
    look.window = on;
    if (on)
        look.browser = CaptureBrowserFrame::none;
    return look;
}

ScreenshotFrame CaptureBackgroundPanel::removedBackground() { return ScreenshotFrame::plain(); }

// The document is held by reference and has to outlive the panel. The sliders start with the
// look's values, while the switches, the picker and the swatches get theirs from the refresh at
// the end.
CaptureBackgroundPanel::CaptureBackgroundPanel(CaptureLookDocument& document, QWidget* parent)
    : QWidget(parent)
    , m_document(document)
    , m_padding(new CaptureValueSlider(QStringLiteral("Padding"), document.look().padding, {0, 50}, QStringLiteral("%"),
                                       [this](qint64 v) { change([v](ScreenshotFrame& f) { f.padding = v; }); }))
    , m_corners(new CaptureValueSlider(QStringLiteral("Corners"), document.look().cornerRadius, {0, 120},
                                       QStringLiteral("px"),
                                       [this](qint64 v) { change([v](ScreenshotFrame& f) { f.cornerRadius = v; }); }))
    , m_shadow(new KitSwitch(KitSwitch::Size::small))
    , m_window(new KitSwitch(KitSwitch::Size::small))
    , m_shape(new KitPicker(shapeNames()))
    , m_remove(new KitBorderedButton(QStringLiteral("Remove Background"), KitBorderedButton::Size::small)) {
    setObjectName(QStringLiteral("captureBackgroundPanel"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    for (qint64 row = 0; row < static_cast<qint64>(look::lookPalette().size()); ++row) {
        auto* swatch = new Swatch(row, look::lookPalette()[static_cast<size_t>(row)]);
        // clicked comes from the user and not from setChecked, so refresh can set the buttons
        // without sending a new look back to the document. The two switches below rely on the
        // same.
        connect(swatch, &QAbstractButton::clicked, this,
                [this, row] { m_document.setLook(choosingBackground(m_document.look(), row)); });
        grid->addWidget(swatch, static_cast<int>(row / 5), static_cast<int>(row % 5));
        m_swatches.append(swatch);
    }
    column->addLayout(grid);
    column->addWidget(m_padding);
    column->addWidget(m_corners);
    column->addWidget(labelledSwitch(QStringLiteral("Shadow"), m_shadow));
    column->addWidget(labelledSwitch(QStringLiteral("Window frame"), m_window,
                                     QStringLiteral("A window title bar with the three buttons above the picture")));
    auto* shapeGroup = new QVBoxLayout;
    shapeGroup->setSpacing(4);
    shapeGroup->addWidget(new KitText(QStringLiteral("Shape"), KitFont::make(12.5, QFont::Normal), KitSystemColors::label()));
    m_shape->setAccessibleName(QStringLiteral("Shape"));
    m_shape->setToolTip(QStringLiteral("16:9 for slides and video, 1:1 and 4:5 for social posts, 9:16 for stories"));
    shapeGroup->addWidget(m_shape, 0, Qt::AlignLeft);
    column->addLayout(shapeGroup);
    column->addWidget(m_remove, 0, Qt::AlignLeft);
    column->addWidget(new KitText(QStringLiteral("Added when you save or copy."), KitFont::make(11, QFont::Normal),
                                  KitSystemColors::secondaryLabel()));
    column->addStretch(1);

    connect(m_shadow, &QAbstractButton::clicked, this,
            [this](bool on) { change([on](ScreenshotFrame& f) { f.shadow = on; }); });
    connect(m_window, &QAbstractButton::clicked, this,
            [this](bool on) { m_document.setLook(settingWindow(m_document.look(), on)); });
    connect(m_shape, &KitPicker::activated, this,
            [this](int index) { change([index](ScreenshotFrame& f) { f.aspect = index; }); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { m_document.setLook(removedBackground()); });
    connect(&m_document, &CaptureLookDocument::lookChanged, this, &CaptureBackgroundPanel::refresh);
    refresh();
}

// Edits a copy and sets it in one go, so the document sees a single complete look and can tell
// whether it differs from the one it has.
void CaptureBackgroundPanel::change(const std::function<void(ScreenshotFrame&)>& edit) {
    ScreenshotFrame look = m_document.look();
    edit(look);
    m_document.setLook(look);
}

void CaptureBackgroundPanel::refresh() {
    const ScreenshotFrame& look = m_document.look();
    for (qsizetype row = 0; row < m_swatches.size(); ++row) {
        // A look with another kind of fill leaves all swatches unchecked even though it carries a
        // palette row: the "Soft" style has background 5 but a gradient fill.
        m_swatches[row]->setChecked(look.fill == CaptureBackgroundFill::palette && look.background == row);
        m_swatches[row]->update();
    }
    m_padding->setValue(look.padding);
    m_corners->setValue(look.cornerRadius);
    m_shadow->setChecked(look.shadow);
    m_window->setChecked(look.window);
    m_shape->setCurrentIndex(static_cast<int>(look.aspect));
    m_remove->setVisible(!look.isPlain());
}

} // namespace talvorn
