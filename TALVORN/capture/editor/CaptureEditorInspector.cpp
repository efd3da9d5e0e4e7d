/*
 * Builds the editor's side panel: the chosen tool's controls, the background settings, the list of
 * edits and the buttons for the picture's file. Values are not kept here. A control reads the
 * style through m_deps, writes a changed copy back through it, and list actions go straight to the
 * document. The document's signals then bring the panel up to date: layersChanged the rows,
 * imageChanged the controls and savedChanged the file part. Setting a tool throws its
 * predecessor's controls away and builds new ones, so a pointer to a control must not outlive
 * rebuildControls.
 */
#include "TALVORN/capture/editor/CaptureEditorInspector.h"

#include "TALVORN/capture/editor/CaptureBackgroundPanel.h"
#include "TALVORN/capture/editor/CaptureDocument.h"
#include "TALVORN/capture/editor/CaptureDrawing.h"
#include "TALVORN/capture/editor/CaptureLookControls.h"
#include "TALVORN/capture/editor/CaptureToolOptions.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Motion.h"
#include "platform/appearance/Appearance.h"

#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace talvorn {

namespace {

KitText* sectionTitle(const QString& text) {
    return new KitText(text, KitFont::make(12, QFont::DemiBold), KitSystemColors::secondaryLabel());
}

KitText* caption(const QString& text) {
    auto* label = new KitText(text, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    label->setMaxLines(0);
    return label;
}

// The box is returned without a parent and takes the control as its child; it belongs to a widget
// once the caller adds it to a layout.
QWidget* section(const QString& title, QWidget* control) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(sectionTitle(title));
    column->addWidget(control);
    return box;
}

QString pixels(qint64 value) { return QString::number(value) + QStringLiteral(" px"); }
// The fraction is cut, not rounded: 25.9 reads 25 %.
QString percent(double value) { return QString::number(static_cast<qint64>(value)) + QStringLiteral(" %"); }

const QString selectNote =
    QStringLiteral("The finished picture, the way it's saved and copied. Pick a tool below it to draw.");
// Starts with a space because noteFor appends it directly to a tool's hint.
const QString drawingNote =
    QStringLiteral(" While drawing you see the picture alone. Select (V) shows the finished look.");

} // namespace

QString CaptureEditorInspector::noteFor(CaptureEditorTool tool) {
    if (tool == CaptureEditorTool::select)
        return selectNote;
    return QString::fromUtf8(editortools::texts(tool).hint) + drawingNote;
}

// Each limit belongs to the smaller word: 2 is Small, 2.1 is Medium, 5 is still Medium and
// anything over 8 is Huge.
QString CaptureEditorInspector::sizeWord(double value) {
    if (value <= 2)
        return QStringLiteral("Small");
    if (value <= 5)
        return QStringLiteral("Medium");
    if (value <= 8)
        return QStringLiteral("Large");
    return QStringLiteral("Huge");
}

// Limits are inclusive here too: 3 is Light, 7 is Medium and 7.1 is Strong.
QString CaptureEditorInspector::strengthWord(double value) {
    if (value <= 3)
        return QStringLiteral("Light");
    if (value <= 7)
        return QStringLiteral("Medium");
    return QStringLiteral("Strong");
}

// A layer is matched to its tool by title, the one the canvas passes to addLayer, so both must use
// the same text. A title that fits no tool gets the pencil.
QString CaptureEditorInspector::symbolFor(const QString& title) {
    for (CaptureEditorTool tool : editortools::allCases())
        if (QString::fromUtf8(editortools::texts(tool).title) == title)
            return QString::fromUtf8(editortools::texts(tool).symbol);
    return QStringLiteral("pencil");
}

// The member widgets start without a parent and are adopted as their layouts join the panel's. The
// fixed parts are built once here; the tool's controls and the edit rows are filled in by the
// calls at the end, which need the columns to exist.
CaptureEditorInspector::CaptureEditorInspector(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies))
    , m_title(new KitText(QString(), KitFont::make(14, QFont::DemiBold), KitSystemColors::label()))
    , m_badge(new KitText(QString(), KitFont::make(10, QFont::Bold, KitFont::Design::rounded), KitSystemColors::secondaryLabel()))
    , m_note(caption(QString()))
    , m_controls(new QWidget)
    , m_controlColumn(new QVBoxLayout(m_controls))
    , m_editColumn(new QVBoxLayout)
    , m_empty(caption(QStringLiteral(
          "Nothing drawn yet. Each arrow, box or blur shows up here, so you can hide or remove it later.")))
    , m_folder(caption(QString()))
    , m_reveal(new QPushButton(QStringLiteral("Show in Files")))
    , m_copyText(new QPushButton(QStringLiteral("Copy Text"))) {
    setObjectName(QStringLiteral("captureEditorInspector"));
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    auto* heading = new QWidget;
    auto* headingColumn = new QVBoxLayout(heading);
    headingColumn->setContentsMargins(0, 0, 0, 0);
    headingColumn->setSpacing(4);
    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(6);
    headingRow->addWidget(m_title);
    headingRow->addStretch();
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFixedSize(18, 18);
    m_badge->setAutoFillBackground(true);
    headingRow->addWidget(m_badge);
    headingColumn->addLayout(headingRow);
    headingColumn->addWidget(m_note);
    column->addWidget(heading);

    m_controlColumn->setContentsMargins(0, 0, 0, 0);
    m_controlColumn->setSpacing(16);
    // An empty host at first: rebuildControls fills its column and hides it for Select.
    column->addWidget(m_controls);
    column->addWidget(new KitDivider);
    auto* frame = new QWidget;
    auto* frameColumn = new QVBoxLayout(frame);
    frameColumn->setContentsMargins(0, 0, 0, 0);
    frameColumn->setSpacing(12);
    frameColumn->addWidget(new CaptureBackgroundPanel(m_deps.look));
    // The finer look and the saved one ("Save as My Style", "Use My Style"), shared by every editor.
    if (m_deps.defaults)
        frameColumn->addWidget(new CaptureLookControls(m_deps.look, *m_deps.defaults));
    column->addWidget(section(QStringLiteral("Background & shape"), frame));
    column->addWidget(new KitDivider);

    auto* edits = new QWidget;
    auto* editsColumn = new QVBoxLayout(edits);
    editsColumn->setContentsMargins(0, 0, 0, 0);
    editsColumn->setSpacing(8);
    editsColumn->addWidget(sectionTitle(QStringLiteral("Your edits")));
    editsColumn->addWidget(m_empty);
    m_editColumn->setSpacing(2);
    // Rows added to this nested layout become children of `edits`, so they are destroyed with the
    // panel.
    editsColumn->addLayout(m_editColumn);
    column->addWidget(edits);
    column->addWidget(new KitDivider);

    auto* picture = new QWidget;
    auto* pictureColumn = new QVBoxLayout(picture);
    pictureColumn->setContentsMargins(0, 0, 0, 0);
    pictureColumn->setSpacing(8);
    pictureColumn->addWidget(sectionTitle(QStringLiteral("This picture")));
    pictureColumn->addWidget(m_folder);
    m_reveal->setObjectName(QStringLiteral("captureEditorReveal"));
    m_copyText->setObjectName(QStringLiteral("captureEditorCopyText"));
    m_copyText->setToolTip(QStringLiteral("Read the text in this picture and copy it"));
    auto* pictureButtons = new QHBoxLayout;
    pictureButtons->setContentsMargins(0, 0, 0, 0);
    pictureButtons->setSpacing(8);
    pictureButtons->addWidget(m_reveal);
    pictureButtons->addWidget(m_copyText);
    pictureButtons->addStretch();
    pictureColumn->addLayout(pictureButtons);
    pictureColumn->addWidget(caption(QStringLiteral(
        "Save keeps your original and every step beside the capture, so you can change them later.")));
    column->addWidget(picture);
    column->addStretch();

    // The callback is looked up at the click, and a missing one makes the button do nothing.
    connect(m_reveal, &QAbstractButton::clicked, this, [this] {
        if (m_deps.reveal)
            m_deps.reveal();
    });
    connect(m_copyText, &QAbstractButton::clicked, this, [this] {
        if (m_deps.copyText)
            m_deps.copyText();
    });
    connect(&m_deps.document, &CaptureDocument::layersChanged, this, &CaptureEditorInspector::refreshEdits);
    // The pixel sizes in the value texts follow the picture's size.
    connect(&m_deps.document, &CaptureDocument::imageChanged, this, [this] {
        // No image counts as an empty size. An image of the same size leaves the controls alone,
        // so an ordinary change of the picture does not replace a slider while it is in use.
        const auto& image = m_deps.document.image();
        const QSize size = image ? QSize(int(image->width), int(image->height)) : QSize();
        if (size != m_shownSize) {
            m_shownSize = size;
            rebuildControls();
        }
    });
    connect(&m_deps.document, &CaptureDocument::savedChanged, this, &CaptureEditorInspector::refreshPicture);
    // Puts title, note and controls in a valid state before the panel is first shown. It is not
    // visible yet, so nothing fades in.
    setTool(CaptureEditorTool::select);
    refreshEdits();
    refreshPicture();
}

QString CaptureEditorInspector::headingTitle() const { return m_title->text(); }
QString CaptureEditorInspector::note() const { return m_note->text(); }

// Updates the panel alone and tells nobody else of the tool. m_tool must be set before
// rebuildControls, which reads it, and the fade comes last so that it covers the new controls.
void CaptureEditorInspector::setTool(CaptureEditorTool tool) {
    m_tool = tool;
    const auto& texts = editortools::texts(tool);
    m_title->setText(QString::fromUtf8(texts.title));
    m_badge->setText(QString(QChar(texts.key)).toUpper());
    m_badge->setToolTip(QStringLiteral("Press ") + QString(QChar(texts.key)).toUpper() + QStringLiteral(" to pick this tool"));
    m_note->setText(noteFor(tool));
    rebuildControls();
    fadeInControls();
}

void CaptureEditorInspector::fadeInControls() {
    // The new tool's controls ease in over 0.15 s; at once when the desktop asks to reduce motion.
    static const KitAnimation ease{150, QEasingCurve::OutCubic};
    if (!isVisible() || KitEnvironment::appearance(this).reduceMotion)
        return;
    // A widget holds one effect, and setting a new one deletes the old. The animation is a child
    // of its effect, so switching tools quickly ends the earlier fade with it.
    auto* fade = new QGraphicsOpacityEffect(m_controls);
    fade->setOpacity(0);
    m_controls->setGraphicsEffect(fade);
    auto* motion = new QVariantAnimation(fade);
    V3Motion::configure(*motion, ease, false);
    motion->setStartValue(0.0);
    motion->setEndValue(1.0);
    connect(motion, &QVariantAnimation::valueChanged, fade, [fade](const QVariant& shown) { fade->setOpacity(shown.toDouble()); });
    // Drawn straight again once shown: an effect on a column of controls costs every repaint.
    connect(motion, &QVariantAnimation::finished, m_controls, [controls = m_controls] { controls->setGraphicsEffect(nullptr); });
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

// Does nothing unless the step tool's counter is on screen. A counter built later reads the
// current number from m_deps itself.
void CaptureEditorInspector::showNumber(int number) {
    if (m_showNumber)
        m_showNumber(number);
}

// Clears the column and builds the controls of m_tool from the current style and picture size. The
// tool's own options come first, then thickness and colour where the tool has them.
void CaptureEditorInspector::rebuildControls() {
    emptyLayout(m_controlColumn);
    // The function holds a pointer to the counter that was just removed from the column, so it
    // must go too, or showNumber would reach a control that is no longer in use.
    m_showNumber = {};
    // This copy gives the controls their starting values; later changes read the style again.
    const CaptureEditorStyle style = m_deps.style();
    std::optional<QSize> image;
    if (const auto& picture = m_deps.document.image())
        image = QSize(static_cast<int>(picture->width), static_cast<int>(picture->height));
    // The value texts below capture this factor by value, so they hold for one picture size. That
    // is why a new size calls for a rebuild.
    const double unit = CaptureEditorStyle::annotationScale(image);
    // Makes the function that stores one field. It reads the style anew at each change: with a
    // copy taken at build time, moving the thickness after picking a colour would bring the old
    // colour back. The field is captured by value because the function outlives this call.
    const auto write = [this](auto field) {
        return [this, field](auto value) {
            CaptureEditorStyle changed = m_deps.style();
            changed.*field = value;
            m_deps.setStyle(changed);
        };
    };
    // Adds a row bound to one numeric field; `text` turns the value into the words or the unit
    // shown beside it.
    const auto slider = [&](const QString& title, double CaptureEditorStyle::*field, double lower, double upper,
                            std::function<QString(double)> text) {
        m_controlColumn->addWidget(new ToolValueRow(title, style.*field, lower, upper, std::move(text),
                                                    std::function<void(double)>(write(field))));
    };
    // Value ties the options to the field's type, so a list of shapes cannot be bound to a field
    // that holds a bool.
    const auto choice = [&]<typename Value>(const QString& title, const QList<ToolOption<Value>>& options,
                                            Value CaptureEditorStyle::*field) {
        m_controlColumn->addWidget(section(
            title, ToolOptionPicker::make<Value>(title, options, style.*field, std::function<void(Value)>(write(field)))));
    };
    const auto colours = [&](const QString& title, const QList<ScreenshotInk>& palette,
                             ScreenshotInk CaptureEditorStyle::*field, bool custom) {
        m_controlColumn->addWidget(section(
            title, new ToolInkPalette(palette, style.*field, custom,
                                      std::function<void(const ScreenshotInk&)>(write(field)))));
    };
    using T = CaptureEditorTool;
    using S = ScreenshotShapeKind;
    // The values are percentages of opacity; the canvas divides them by 100, so Tinted paints the
    // inside at 0.25.
    const QList<ToolOption<qint64>> fills{{"Empty", 0}, {"Tinted", 25}, {"Filled", 100}};
    switch (m_tool) {
    case T::arrow:
        choice(QStringLiteral("Shape"), QList<ToolOption<bool>>{{"Straight", false}, {"Curved", true}},
               &CaptureEditorStyle::curved);
        break;
    case T::box:
        choice(QStringLiteral("Corners"), QList<ToolOption<S>>{{"Square", S::rectangle}, {"Rounded", S::rounded}},
               &CaptureEditorStyle::boxShape);
        choice(QStringLiteral("Inside"), fills, &CaptureEditorStyle::fill);
        break;
    case T::ellipse:
        choice(QStringLiteral("Inside"), fills, &CaptureEditorStyle::fill);
        break;
    case T::highlight:
        colours(QStringLiteral("Colour"), CaptureEditorStyle::highlightPalette(), &CaptureEditorStyle::highlightInk, false);
        slider(QStringLiteral("Strength"), &CaptureEditorStyle::highlightStrength, 10, 80, percent);
        break;
    case T::marker:
        slider(QStringLiteral("Width"), &CaptureEditorStyle::markerScale, 1, 10, sizeWord);
        break;
    case T::text:
        choice(QStringLiteral("Shape"), QList<ToolOption<bool>>{{"Label", true}, {"Plain", false}},
               &CaptureEditorStyle::labelled);
        // The text is worked out from a copy of the style with the value put in, so it shows the
        // size the edit will have even before that value is stored.
        slider(QStringLiteral("Size"), &CaptureEditorStyle::textScale, 1, 10, [this, unit](double value) {
            CaptureEditorStyle shown = m_deps.style();
            shown.textScale = value;
            return pixels(CaptureDrawing::textSize(shown, unit));
        });
        break;
    case T::number: {
        slider(QStringLiteral("Size"), &CaptureEditorStyle::stepScale, 1, 10, sizeWord);
        // The counter starts at the current number and reports changes through setNumber. The
        // function below is the way back, for numbers that move on while drawing.
        auto* counter = new ToolStepCounter(m_deps.number(), m_deps.setNumber);
        m_showNumber = [counter](int number) { counter->setNext(number); };
        m_controlColumn->addWidget(section(QStringLiteral("Next number"), counter));
        break;
    }
    case T::blur:
        choice(QStringLiteral("Shape"), QList<ToolOption<bool>>{{"Soft blur", false}, {"Pixels", true}},
               &CaptureEditorStyle::pixelate);
        slider(QStringLiteral("Strength"), &CaptureEditorStyle::blurStrength, 1, 10, strengthWord);
        break;
    case T::spotlight:
        choice(QStringLiteral("Shape"),
               QList<ToolOption<S>>{{"Square", S::rectangle}, {"Rounded", S::rounded}, {"Oval", S::oval}},
               &CaptureEditorStyle::spotShape);
        slider(QStringLiteral("Darken the rest"), &CaptureEditorStyle::dim, 10, 90, percent);
        break;
    case T::magnify:
        slider(QStringLiteral("Size"), &CaptureEditorStyle::magnifierSize, 1, 10, [this, unit](double value) {
            CaptureEditorStyle shown = m_deps.style();
            shown.magnifierSize = value;
            // The style yields a radius, but the text gives the full width: a radius of 60 reads
            // 120 px.
            return pixels(2 * CaptureDrawing::magnifierRadius(shown, unit));
        });
        // The options store whole percentages, so 150 stands for 1.5×.
        choice(QStringLiteral("Zoom"),
               QList<ToolOption<qint64>>{{"1.5×", 150}, {"2×", 200}, {"3×", 300}, {"4×", 400}},
               &CaptureEditorStyle::magnifierZoom);
        break;
    case T::blackOut:
        colours(QStringLiteral("Colour"), CaptureEditorStyle::coverPalette(), &CaptureEditorStyle::coverInk, true);
        break;
    case T::crop:
        m_controlColumn->addWidget(section(
            QStringLiteral("Shape"),
            new ToolCropGrid(style.cropShape, std::function<void(qint64)>(write(&CaptureEditorStyle::cropShape)))));
        break;
    // These have no options of their own here; what a line or pen offers comes from the two checks
    // after the switch.
    case T::select:
    case T::line:
    case T::pen:
        break;
    }
    // Kept out of the switch because several tools share it. The pixel text is computed like the
    // one for the text size, from a copy holding the slider's value.
    if (editortools::isThicknessTool(m_tool))
        slider(QStringLiteral("Thickness"), &CaptureEditorStyle::thickness, 1, 10, [this, unit](double value) {
            CaptureEditorStyle shown = m_deps.style();
            shown.thickness = value;
            return pixels(CaptureDrawing::lineWidth(shown, unit));
        });
    if (editortools::isInkTool(m_tool))
        colours(QStringLiteral("Colour"), CaptureEditorStyle::mainPalette(), &CaptureEditorStyle::ink, true);
    // A hidden widget takes no room in the layout, so Select leaves no empty gap above the
    // divider.
    m_controls->setVisible(m_tool != T::select);
}

// Builds a row's fixed parts and its actions; refreshEdits fills in icons, title and colours. It
// finds the parts by the object names given here, so a name changed in one place must change in
// the other.
QWidget* CaptureEditorInspector::makeRow(const QUuid& id) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("captureEditorLayerRow"));
    row->setAutoFillBackground(true);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 4, 6, 4);
    line->setSpacing(6);
    auto* eye = new QToolButton;
    eye->setObjectName(QStringLiteral("layerVisibility"));
    eye->setAutoRaise(true);
    eye->setFixedWidth(18);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("layerIcon"));
    icon->setFixedWidth(16);
    auto* title = new QLabel;
    title->setObjectName(QStringLiteral("layerTitle"));
    auto* more = new QToolButton;
    more->setObjectName(QStringLiteral("layerMenu"));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setIcon(QIcon(KitSymbols::pixmap(u"ellipsis.circle", 14, palette().color(QPalette::WindowText), devicePixelRatioF())));
    // The button owns the menu, because setMenu does not take ownership.
    auto* menu = new QMenu(more);
    // Actions carry the layer's id and not its position, since the row is kept while layers are
    // moved or removed around it. The list shows the last layer on top, so Later moves a row up
    // and Earlier moves it down.
    connect(menu->addAction(QStringLiteral("Earlier")), &QAction::triggered, this, [this, id] { m_deps.document.moveLayer(id, -1); });
    connect(menu->addAction(QStringLiteral("Later")), &QAction::triggered, this, [this, id] { m_deps.document.moveLayer(id, 1); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Remove")), &QAction::triggered, this, [this, id] { m_deps.document.removeLayer(id); });
    more->setMenu(menu);
    // The click changes the document and not the row; the eye and the text colour follow when
    // refreshEdits runs.
    connect(eye, &QToolButton::clicked, this, [this, id] { m_deps.document.toggleLayer(id); });
    line->addWidget(eye);
    line->addWidget(icon);
    line->addWidget(title, 1);
    line->addWidget(more);
    return row;
}

// Brings the rows in line with the document's layers in three steps: rows of vanished layers are
// deleted, the column is emptied, and every layer's row is updated and added again in order. Rows
// are kept by id, so a layer that stays keeps its widget.
void CaptureEditorInspector::refreshEdits() {
    const QList<CaptureLayer>& layers = m_deps.document.layers();
    QSet<QUuid> present;
    for (const CaptureLayer& layer : layers)
        present.insert(layer.id);
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!present.contains(it.key())) {
            // Deleting the widget also takes it out of its layout, so the column is not left with
            // an item for it. erase() returns the next entry, which is why the iterator advances
            // only in the other branch.
            delete it.value();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    // The rows stay; only their order in the column is made again.
    while (QLayoutItem* item = m_editColumn->takeAt(0))
        delete item;
    // Runs backwards so that the last layer stands on top: layers A, B, C give rows C, B, A.
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        // For a new id the map inserts a null pointer, and the reference lets the new row be
        // stored in that place.
        QWidget*& row = m_rows[layer->id];
        if (!row)
            row = makeRow(layer->id);
        // A hidden edit stays in the list with a greyed title and eye, so it can be shown again.
        const QColor text = palette().color(layer->visible ? QPalette::WindowText : QPalette::PlaceholderText);
        auto* eye = row->findChild<QToolButton*>(QStringLiteral("layerVisibility"));
        eye->setIcon(QIcon(KitSymbols::pixmap(layer->visible ? u"eye" : u"eye.slash", 14, text, devicePixelRatioF())));
        eye->setToolTip(layer->visible ? QStringLiteral("Hide this edit") : QStringLiteral("Show this edit"));
        // The button has no text, so a screen reader is given the action together with the edit's
        // title.
        eye->setAccessibleName((layer->visible ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + layer->title);
        row->findChild<QLabel*>(QStringLiteral("layerIcon"))
            ->setPixmap(KitSymbols::pixmap(symbolFor(layer->title), 11, palette().color(QPalette::PlaceholderText),
                                           devicePixelRatioF()));
        auto* title = row->findChild<QLabel*>(QStringLiteral("layerTitle"));
        title->setText(layer->title);
        // The colour is changed in a copy of the label's own palette, so its other colours stay as
        // they are.
        QPalette shade = title->palette();
        shade.setColor(QPalette::WindowText, text);
        title->setPalette(shade);
        row->findChild<QToolButton*>(QStringLiteral("layerMenu"))->setAccessibleName(QStringLiteral("More for ") + layer->title);
        m_editColumn->addWidget(row);
    }
    m_empty->setVisible(layers.isEmpty());
}

// Read from the column and not from m_rows, because the column holds the order on screen, from top
// to bottom.
QList<QWidget*> CaptureEditorInspector::rows() const {
    QList<QWidget*> shown;
    for (int i = 0; i < m_editColumn->count(); ++i)
        shown.append(m_editColumn->itemAt(i)->widget());
    return shown;
}

void CaptureEditorInspector::refreshPicture() {
    // A missing callback counts as having no path. The folder line and both buttons are then
    // hidden.
    const auto path = m_deps.currentPath ? m_deps.currentPath() : std::nullopt;
    m_folder->setVisible(path.has_value());
    m_reveal->setVisible(path.has_value());
    // Copying text needs a path and a callback; Show in Files appears with a path alone.
    m_copyText->setVisible(path.has_value() && bool(m_deps.copyText));
    // Shows the name of the folder and not the whole path: /pictures/Shots/one.png gives
    // /pictures/Shots and then Shots. Without a path the old text stays, unseen because the label
    // is hidden.
    if (path)
        m_folder->setText(QFileInfo(QFileInfo(*path).absolutePath()).fileName());
}

// Enabling is separate from showing: refreshPicture decides whether the button is there and leaves
// this state untouched.
void CaptureEditorInspector::setCopyTextEnabled(bool enabled) { m_copyText->setEnabled(enabled); }

} // namespace talvorn
