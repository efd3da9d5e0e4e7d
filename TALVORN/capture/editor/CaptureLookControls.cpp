/*
 * Builds the panel of collapsible sections that edits a capture's look. Most controls write
 * through change(), which edits a copy of the look and gives it back to the document; the
 * document's lookChanged signal then runs refresh(). That compares a key of everything deciding
 * which controls exist: if it is unchanged, the stored refreshers update the controls in place,
 * otherwise rebuild() replaces them. Open sections and the saved style live in the defaults, so
 * they are read from there each time.
 */
#include "TALVORN/capture/editor/CaptureLookControls.h"

#include "TALVORN/capture/editor/CaptureBuiltInStyles.h"
#include "TALVORN/capture/editor/CaptureLookDocument.h"
#include "TALVORN/capture/editor/CapturePackedColor.h"
#include "TALVORN/capture/editor/CapturePositionPicker.h"
#include "TALVORN/capture/editor/CaptureValueSlider.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "platform/appearance/Appearance.h"
#include "platform/defaults/Defaults.h"

#include <QBuffer>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {
namespace {

// A small button showing a packed colour, which opens the colour dialog when clicked. A pick is
// only reported through the write function; the well shows the new colour once setPacked() is
// called or the panel is rebuilt.
class ColourWell final : public QAbstractButton {
public:
    ColourWell(const QString& title, quint32 packed, std::function<void(quint32)> write)
        : m_packed(packed), m_write(std::move(write)) {
        setFixedSize(44, 22);
        setAccessibleName(title);
        setToolTip(title);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] {
            const QColor picked = QColorDialog::getColor(CapturePackedColor::color(m_packed), this, accessibleName());
            // Cancelling the dialog gives an invalid colour, and then nothing is written.
            if (picked.isValid() && m_write)
                m_write(CapturePackedColor::packed(picked, m_packed));
        });
    }
    void setPacked(quint32 packed) {
        m_packed = packed;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
        painter.setBrush(CapturePackedColor::color(m_packed));
        // The half-pixel inset puts the one-pixel outline on pixel centres and inside the widget:
        // 44 by 22 becomes a path of 43 by 21.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    quint32 m_packed;
    std::function<void(quint32)> m_write;
};

// Skipping empty parts makes an empty setting an empty list instead of a list with one empty
// title. "Border,Shadow" gives two titles.
QStringList piecesOf(const QString& text) { return text.split(QLatin1Char(','), Qt::SkipEmptyParts); }

KitText* note(const QString& text) {
    auto* label = new KitText(text, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    label->setMaxLines(0);
    return label;
}

// The row has no parent on return; the layout it is added to takes it over, as it does the control
// here.
QWidget* labelled(const QString& title, QWidget* control) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new KitText(title, KitFont::make(12.5, QFont::Normal), KitSystemColors::label()));
    layout->addStretch(1);
    layout->addWidget(control);
    return row;
}

} // namespace

// rebuild() picks these titles by index, so their order has to match the sections there. They are
// also what the defaults store for open sections: a renamed title no longer matches its stored
// entry and starts closed, and a title containing a comma would be split apart when read back.
const QStringList& CaptureLookControls::sectionTitles() {
    static const QStringList titles{QStringLiteral("Colour & picture"), QStringLiteral("Border"),
                                    QStringLiteral("Shadow"),           QStringLiteral("Browser frame"),
                                    QStringLiteral("Watermark"),        QStringLiteral("Light"),
                                    QStringLiteral("Placement & tilt"), QStringLiteral("Styles")};
    return titles;
}

// Nine names, row by row from the top left, handed to the position picker in the watermark
// section.
const QStringList& CaptureLookControls::watermarkPositions() {
    static const QStringList names{QStringLiteral("Top left"),     QStringLiteral("Top center"),
                                   QStringLiteral("Top right"),    QStringLiteral("Center left"),
                                   QStringLiteral("Center"),       QStringLiteral("Center right"),
                                   QStringLiteral("Bottom left"),  QStringLiteral("Bottom center"),
                                   QStringLiteral("Bottom right")};
    return names;
}

// The document is held by reference and has to outlive the panel, whose handlers read it whenever
// they run. The first rebuild() fills the column and stores the key that later refreshes compare
// against.
CaptureLookControls::CaptureLookControls(CaptureLookDocument& document, platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent), m_document(document), m_defaults(defaults), m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("captureLookControls"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    connect(&m_document, &CaptureLookDocument::lookChanged, this, &CaptureLookControls::refresh);
    rebuild();
}

bool CaptureLookControls::isOpen(const QString& title) const {
    return piecesOf(m_defaults.value(openLooksKey).value_or(QVariant()).toString()).contains(title);
}

// Opens or closes a section by adding or removing its title in the stored list. With
// "Border,Shadow" stored, toggling Border leaves "Shadow", and toggling it again gives
// "Shadow,Border"; the order has no effect on the panel. The look does not change here, so no
// signal from the document redraws the panel and rebuild() is called directly.
void CaptureLookControls::toggle(const QString& title) {
    QStringList pieces = piecesOf(m_defaults.value(openLooksKey).value_or(QVariant()).toString());
    if (pieces.contains(title))
        pieces.removeAll(title);
    else
        pieces.append(title);
    m_defaults.setValue(openLooksKey, pieces.join(QLatin1Char(',')));
    rebuild();
}

// Edits a copy and hands the whole look over in one call, so an edit of several fields reaches the
// document as one new look. Controls are not touched here; they follow when the document announces
// the change.
void CaptureLookControls::change(const std::function<void(ScreenshotFrame&)>& edit) {
    ScreenshotFrame look = m_document.look();
    edit(look);
    m_document.setLook(look);
}

// Loads a picture file as background or logo after checking its byte size, its dimensions and that
// it decodes. On failure the look stays as it was and only the issue text changes; on success the
// issue is cleared and the original file bytes go into the look.
void CaptureLookControls::choosePicture(Picture kind, const QString& path) {
    const qint64 limit = kind == Picture::background ? backgroundLimit : logoLimit;
    QFile file(path);
    QByteArray bytes;
    // The size is tested before reading so that an oversized file is never loaded into memory.
    bool ok = file.open(QIODevice::ReadOnly) && file.size() <= limit;
    if (ok) {
        // Asking for one byte more than the limit exposes a file that grew after the size test:
        // limit + 1 bytes then arrive and the next line refuses them.
        bytes = file.read(limit + 1);
        ok = bytes.size() <= limit;
    }
    if (ok) {
        // Measured, then decoded once, only to know it is a picture; the bytes are kept as read.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        // The dimensions are tested before read() because decoding needs memory for every pixel,
        // however small the file is. A picture of 6000 by 4000 is exactly 24000000 pixels and
        // passes; 6001 by 4000 is refused, as is a strip 24001 pixels wide.
        ok = size.isValid() && size.width() <= 24000 && size.height() <= 24000 &&
             qint64(size.width()) * size.height() <= 24000000 && !reader.read().isNull();
    }
    if (!ok) {
        // The same text covers every failure, including a file that cannot be opened or decoded.
        // The megabyte figures are written out here, apart from the limits used above, so the two
        // have to be changed together.
        m_issue = QStringLiteral("Use a picture smaller than ") +
                  (kind == Picture::background ? QStringLiteral("12") : QStringLiteral("4")) + QStringLiteral(" MB.");
        rebuild();
        return;
    }
    // Cleared before the change so that a refresh set off by it already sees no issue.
    m_issue.reset();
    change([&](ScreenshotFrame& f) {
        if (kind == Picture::background) {
            f.backgroundImage = bytes;
            // Choosing a background also selects the picture fill, so the picture is used without
            // a second step. Padding is raised to 15 only from 0; a look with padding 8 keeps 8.
            f.fill = CaptureBackgroundFill::image;
            if (f.padding == 0)
                f.padding = 15;
        } else {
            f.watermarkImage = bytes;
        }
    });
    // The look has been handed over by now, so this rebuild drops an old issue line and names the
    // button for a picture that is present.
    rebuild();
}

// A background that goes also takes the fill back to the palette, so the look is not left on a
// picture fill without a picture. Removing the logo leaves the watermark text and its settings
// alone.
void CaptureLookControls::removePicture(Picture kind) {
    if (kind == Picture::background) {
        change([](ScreenshotFrame& f) { f.backgroundImage.reset(); });
        change([](ScreenshotFrame& f) { f.fill = CaptureBackgroundFill::palette; });
    } else {
        change([](ScreenshotFrame& f) { f.watermarkImage.reset(); });
    }
}

// Returns to full size, the middle of the two 0 to 100 position ranges, and no rotation. All six
// fields go in one change, so the document receives one new look, not six.
void CaptureLookControls::straighten() {
    change([](ScreenshotFrame& f) {
        f.imageScale = 100;
        f.positionX = 50;
        f.positionY = 50;
        f.rotationX = 0;
        f.rotationY = 0;
        f.rotationZ = 0;
    });
}

// Replaces the entire look, including fields that the style itself may leave at their defaults.
void CaptureLookControls::applyStyle(const ScreenshotFrame& style) { m_document.setLook(style); }

// Stores the current look without its pictures, working on a copy so that the document keeps them.
void CaptureLookControls::saveMyStyle() {
    ScreenshotFrame copy = m_document.look();
    copy.backgroundImage.reset();
    copy.watermarkImage.reset();
    // With the picture dropped, a picture fill would have nothing to show, so the saved copy falls
    // back to the palette.
    if (copy.fill == CaptureBackgroundFill::image)
        copy.fill = CaptureBackgroundFill::palette;
    m_defaults.setValue(savedStyleKey, copy.toJson());
    // The look has not changed, so the panel is rebuilt by hand; this is what enables the "Use My
    // Style" button after the first save.
    rebuild();
}

// Tests only that something is stored. Whether it can be used is decided in useMyStyle(), which
// decodes it.
bool CaptureLookControls::hasMyStyle() const {
    return !m_defaults.value(savedStyleKey).value_or(QVariant()).toByteArray().isEmpty();
}

void CaptureLookControls::useMyStyle() {
    const auto decoded = ScreenshotFrame::fromJson(m_defaults.value(savedStyleKey).value_or(QVariant()).toByteArray());
    // Stored bytes may be absent, undecodable or decode to values out of range; in each case the
    // current look stays.
    if (!decoded || !decoded->isValid())
        return;
    m_document.setLook(*decoded);
}

// Titles of the controls in the open sections as last built, in the order they were added. Titles
// such as "Strength" can occur more than once.
QStringList CaptureLookControls::shownControls() const { return m_shown; }

// Joins into one string each state that decides which controls are present or how they are
// labelled. A condition added to rebuild() needs its state here too, or refresh() will not notice
// when it flips. Border width counts only as below 1 or not: going from 0 to 1 changes the key and
// adds the colour well, while going from 1 to 2 leaves it the same.
QString CaptureLookControls::structure() const {
    const ScreenshotFrame& f = m_document.look();
    QStringList key{m_defaults.value(openLooksKey).value_or(QVariant()).toString(), QString::number(int(f.fill)),
                    QString::number(f.backgroundImage.has_value()), QString::number(f.borderWidth >= 1),
                    QString::number(f.shadow), QString::number(f.browser != CaptureBrowserFrame::none),
                    QString::number(!f.watermark.isEmpty() || f.watermarkImage.has_value()),
                    QString::number(f.watermarkImage.has_value()), QString::number(f.sceneShadow != CaptureSceneShadow::none),
                    QString::number(hasMyStyle()), m_issue.value_or(QString())};
    return key.join(QLatin1Char('|'));
}

// Prefers updating in place, which keeps a control alive while it is being used, such as a slider
// in the middle of a drag. Controls are replaced only when the key shows that a different set is
// needed.
void CaptureLookControls::refresh() {
    if (structure() != m_structure) {
        rebuild();
        return;
    }
    for (const auto& update : m_refreshers)
        update();
}

// Makes a header and, if the section is open, its indented contents. The body runs at once and
// only for an open section, so closed ones create no controls, refreshers or shown titles. That it
// runs before this method returns is also what lets callers pass bodies that capture local
// variables by reference.
QWidget* CaptureLookControls::section(const QString& title, const QString& symbol,
                                      const std::function<void(QVBoxLayout&)>& body) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const bool open = isOpen(title);
    auto* header = new QPushButton;
    header->setFlat(true);
    header->setCursor(Qt::PointingHandCursor);
    header->setAccessibleName(title);
    // The state is otherwise told only by colour and arrow direction, so it is put into words for
    // screen readers.
    header->setAccessibleDescription(open ? QStringLiteral("Open") : QStringLiteral("Closed"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 5, 0, 5);
    const auto appearance = KitEnvironment::appearance(this);
    auto* icon = new QLabel;
    icon->setFixedWidth(16);
    icon->setPixmap(KitSymbols::pixmap(symbol, 13, KitSystemColors::secondaryLabel().resolve(appearance), 2));
    headerLayout->addWidget(icon);
    headerLayout->addWidget(new KitText(title, KitFont::make(12.5, QFont::DemiBold),
                                        open ? KitSystemColors::label() : KitSystemColors::secondaryLabel()));
    headerLayout->addStretch(1);
    auto* chevron = new QLabel;
    QPixmap arrow = KitSymbols::pixmap(QStringLiteral("chevron.right"), 9, KitSystemColors::secondaryLabel().resolve(appearance), 2);
    // The symbol points right; a quarter turn makes it point down for an open section.
    if (open)
        arrow = arrow.transformed(QTransform().rotate(90));
    chevron->setPixmap(arrow);
    headerLayout->addWidget(chevron);
    header->setMinimumHeight(26);
    // The title is captured by value because the handler runs long after this call.
    connect(header, &QPushButton::clicked, this, [this, title] { toggle(title); });
    column->addWidget(header);
    if (open) {
        auto* inner = new QWidget;
        auto* innerLayout = new QVBoxLayout(inner);
        innerLayout->setContentsMargins(22, 0, 0, 6);
        innerLayout->setSpacing(8);
        body(*innerLayout);
        column->addWidget(inner);
    }
    return box;
}

// Replaces the panel's contents with controls for the current look and open sections. The local
// helpers below each create a control, connect it, place it and record its title; sliders, wells
// and the position grid also register a refresher. The sections then use them in the order of
// sectionTitles().
void CaptureLookControls::rebuild() {
    // Rebuilding often starts from a control's own signal: the old controls go once it has returned.
    if (m_content) {
        // The old contents leave the layout and the parent right away, so the new ones take their
        // place while the deletion waits for the event loop.
        m_content->hide();
        m_column->removeWidget(m_content);
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    // The refreshers hold plain pointers to the old controls, so they have to go before a later
    // refresh could call them.
    m_refreshers.clear();
    m_shown.clear();
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // A snapshot that decides what to build. Handlers that run later must read m_document instead,
    // because this local is gone by then.
    const ScreenshotFrame f = m_document.look();

    // The member pointer lets one helper serve any whole-number field: the same pointer reads the
    // starting value, writes the edit and reads again on refresh. It is captured by value, so it
    // stays usable after rebuild() returns.
    const auto slider = [this](QVBoxLayout& layout, const QString& title, qint64 ScreenshotFrame::*field, qint64 lower,
                               qint64 upper, const QString& unit) {
        auto* control = new CaptureValueSlider(title, m_document.look().*field, {lower, upper}, unit, [this, field](qint64 v) {
            change([field, v](ScreenshotFrame& look) { look.*field = v; });
        });
        m_refreshers.append([this, control, field] { control->setValue(m_document.look().*field); });
        layout.addWidget(control);
        m_shown.append(title);
    };
    const auto well = [this](QVBoxLayout& layout, const QString& title, quint32 ScreenshotFrame::*field) {
        auto* control = new ColourWell(title, m_document.look().*field, [this, field](quint32 v) {
            change([field, v](ScreenshotFrame& look) { look.*field = v; });
        });
        m_refreshers.append([this, control, field] { control->setPacked(m_document.look().*field); });
        layout.addWidget(labelled(title, control));
        m_shown.append(title);
    };
    const auto toggleRow = [this](QVBoxLayout& layout, const QString& title, bool ScreenshotFrame::*field) {
        auto* control = new KitSwitch(KitSwitch::Size::small);
        control->setChecked(m_document.look().*field);
        control->setAccessibleName(title);
        // clicked comes from the user's action and not from setChecked(), so setting the starting
        // state writes nothing to the document.
        connect(control, &QAbstractButton::clicked, this,
                [this, field](bool on) { change([field, on](ScreenshotFrame& look) { look.*field = on; }); });
        layout.addWidget(labelled(title, control));
        m_shown.append(title);
    };
    const auto text = [this](QVBoxLayout& layout, const QString& title, QString ScreenshotFrame::*field) {
        auto* control = new KitTextField(title, title);
        control->setText(m_document.look().*field);
        // textEdited is not sent for setText(), so filling in the stored text does not come back
        // as an edit.
        connect(control, &QLineEdit::textEdited, this,
                [this, field](const QString& v) { change([field, v](ScreenshotFrame& look) { look.*field = v; }); });
        layout.addWidget(control);
        m_shown.append(title);
    };
    const auto button = [this](QLayout& layout, const QString& title, std::function<void()> action, bool enabled = true) {
        auto* control = new KitBorderedButton(title, KitBorderedButton::Size::small);
        control->setEnabled(enabled);
        connect(control, &QAbstractButton::clicked, this, std::move(action));
        layout.addWidget(control);
        m_shown.append(title);
    };
    const auto picker = [this](QVBoxLayout& layout, const QString& title, const QStringList& labels, int current,
                               std::function<void(int)> choose) {
        auto* control = new KitSegmentedControl(labels);
        control->setAccessibleName(title);
        control->setCurrentIndex(current);
        // Connected after the starting index is set, so that setting it cannot write to the
        // document.
        connect(control, &KitSegmentedControl::currentIndexChanged, this, std::move(choose));
        layout.addWidget(control);
        m_shown.append(title);
    };
    const auto pick = [this](Picture kind) {
        const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                          QStringLiteral("Pictures (*.png *.jpg *.jpeg *.heic *.tiff *.tif)"));
        // A cancelled dialog returns an empty path, which leaves the look and any issue line as
        // they are.
        if (!path.isEmpty())
            choosePicture(kind, path);
    };

    column->addWidget(section(sectionTitles()[0], QStringLiteral("paintpalette"), [&](QVBoxLayout& l) {
        // The segment index and the fill value are cast into each other, so the labels must stand
        // in the order of the enum. The browser and light pickers below rely on the same rule.
        picker(l, QStringLiteral("Behind the picture"),
               {QStringLiteral("Presets"), QStringLiteral("Color"), QStringLiteral("Gradient"), QStringLiteral("Image")},
               int(f.fill), [this](int i) { change([i](ScreenshotFrame& look) { look.fill = CaptureBackgroundFill(i); }); });
        if (f.fill == CaptureBackgroundFill::palette) {
            l.addWidget(note(QStringLiteral("Pick one of the colours above.")));
            m_shown.append(QStringLiteral("Pick one of the colours above."));
        }
        // Solid and gradient share the field color: the single colour is also the gradient's
        // start, so switching between the two keeps it.
        if (f.fill == CaptureBackgroundFill::solid)
            well(l, QStringLiteral("Colour"), &ScreenshotFrame::color);
        if (f.fill == CaptureBackgroundFill::gradient) {
            well(l, QStringLiteral("From"), &ScreenshotFrame::color);
            well(l, QStringLiteral("To"), &ScreenshotFrame::secondColor);
        }
        if (f.fill == CaptureBackgroundFill::image) {
            auto* row = new QHBoxLayout;
            // pick is captured by value because the button outlives this local helper.
            button(*row, f.backgroundImage ? QStringLiteral("Replace…") : QStringLiteral("Choose Picture…"),
                   [pick] { pick(Picture::background); });
            if (f.backgroundImage)
                button(*row, QStringLiteral("Remove"), [this] { removePicture(Picture::background); });
            row->addStretch(1);
            l.addLayout(row);
            // Blur acts on the background picture, so it is offered only once there is one.
            if (f.backgroundImage)
                slider(l, QStringLiteral("Blur"), &ScreenshotFrame::backgroundBlur, 0, 40, QStringLiteral("px"));
        }
        slider(l, QStringLiteral("Grain"), &ScreenshotFrame::noise, 0, 30, QStringLiteral("%"));
    }));
    column->addWidget(section(sectionTitles()[1], QStringLiteral("square.dashed"), [&](QVBoxLayout& l) {
        slider(l, QStringLiteral("Width"), &ScreenshotFrame::borderWidth, 0, 30, QStringLiteral("px"));
        // The same threshold as in structure(); both have to change together, or the well would
        // not appear when the width reaches it.
        if (f.borderWidth >= 1)
            well(l, QStringLiteral("Colour"), &ScreenshotFrame::borderColor);
    }));
    column->addWidget(section(sectionTitles()[2], QStringLiteral("shadow"), [&](QVBoxLayout& l) {
        toggleRow(l, QStringLiteral("Shadow"), &ScreenshotFrame::shadow);
        // Turning the shadow off hides its sliders but keeps their values in the look for when it
        // is turned on again.
        if (f.shadow) {
            slider(l, QStringLiteral("Strength"), &ScreenshotFrame::shadowOpacity, 0, 100, QStringLiteral("%"));
            slider(l, QStringLiteral("Softness"), &ScreenshotFrame::shadowBlur, 0, 100, QStringLiteral("%"));
            slider(l, QStringLiteral("Sideways"), &ScreenshotFrame::shadowX, -100, 100, QStringLiteral("%"));
            slider(l, QStringLiteral("Down"), &ScreenshotFrame::shadowY, -100, 100, QStringLiteral("%"));
        }
    }));
    column->addWidget(section(sectionTitles()[3], QStringLiteral("safari"), [&](QVBoxLayout& l) {
        picker(l, QStringLiteral("Browser frame"),
               {QStringLiteral("None"), QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("Minimal")},
               int(f.browser), [this](int i) {
                   change([i](ScreenshotFrame& look) {
                       look.browser = CaptureBrowserFrame(i);
                       // Never two frames at once: a browser frame turns the window bar off.
                       if (look.browser != CaptureBrowserFrame::none)
                           look.window = false;
                   });
               });
        if (f.browser != CaptureBrowserFrame::none) {
            text(l, QStringLiteral("Address"), &ScreenshotFrame::browserURL);
            text(l, QStringLiteral("Tab title"), &ScreenshotFrame::browserTitle);
        }
    }));
    column->addWidget(section(sectionTitles()[4], QStringLiteral("signature"), [&](QVBoxLayout& l) {
        text(l, QStringLiteral("Your name or brand"), &ScreenshotFrame::watermark);
        auto* row = new QHBoxLayout;
        button(*row, f.watermarkImage ? QStringLiteral("Replace Logo…") : QStringLiteral("Add Logo…"),
               [pick] { pick(Picture::logo); });
        if (f.watermarkImage)
            button(*row, QStringLiteral("Remove"), [this] { removePicture(Picture::logo); });
        row->addStretch(1);
        l.addLayout(row);
        // Size, strength and position serve the text and the logo alike, so either one is enough
        // to show them. Typing the first letter of a name therefore changes the key and rebuilds
        // the panel.
        if (!f.watermark.isEmpty() || f.watermarkImage) {
            slider(l, QStringLiteral("Size"), &ScreenshotFrame::watermarkSize, 3, 40, QStringLiteral("%"));
            slider(l, QStringLiteral("Strength"), &ScreenshotFrame::watermarkOpacity, 0, 100, QStringLiteral("%"));
            auto* grid = new CapturePositionPicker(f.watermarkPosition, watermarkPositions(), [this](qint64 v) {
                change([v](ScreenshotFrame& look) { look.watermarkPosition = v; });
            });
            m_refreshers.append([this, grid] { grid->setSelection(m_document.look().watermarkPosition); });
            l.addWidget(grid, 0, Qt::AlignLeft);
            m_shown.append(QStringLiteral("Position"));
        }
    }));
    column->addWidget(section(sectionTitles()[5], QStringLiteral("sun.max"), [&](QVBoxLayout& l) {
        picker(l, QStringLiteral("Light"), {QStringLiteral("None"), QStringLiteral("Window light"), QStringLiteral("Leaves")},
               int(f.sceneShadow),
               [this](int i) { change([i](ScreenshotFrame& look) { look.sceneShadow = CaptureSceneShadow(i); }); });
        if (f.sceneShadow != CaptureSceneShadow::none) {
            slider(l, QStringLiteral("Strength"), &ScreenshotFrame::sceneOpacity, 0, 80, QStringLiteral("%"));
            toggleRow(l, QStringLiteral("Over the picture too"), &ScreenshotFrame::sceneOverlay);
        }
    }));
    column->addWidget(section(sectionTitles()[6], QStringLiteral("perspective"), [&](QVBoxLayout& l) {
        // The lower bound of 30 keeps the picture from being shrunk to nothing.
        slider(l, QStringLiteral("Size"), &ScreenshotFrame::imageScale, 30, 100, QStringLiteral("%"));
        slider(l, QStringLiteral("Left – right"), &ScreenshotFrame::positionX, 0, 100, QStringLiteral("%"));
        slider(l, QStringLiteral("Up – down"), &ScreenshotFrame::positionY, 0, 100, QStringLiteral("%"));
        // Tilt and turn stop at 35 degrees either way, while rotation in the plane covers a full
        // circle from -180 to 180.
        slider(l, QStringLiteral("Tilt back"), &ScreenshotFrame::rotationX, -35, 35, QStringLiteral("°"));
        slider(l, QStringLiteral("Turn"), &ScreenshotFrame::rotationY, -35, 35, QStringLiteral("°"));
        slider(l, QStringLiteral("Rotate"), &ScreenshotFrame::rotationZ, -180, 180, QStringLiteral("°"));
        auto* row = new QHBoxLayout;
        button(*row, QStringLiteral("Straighten"), [this] { straighten(); });
        row->addStretch(1);
        l.addLayout(row);
    }));
    column->addWidget(section(sectionTitles()[7], QStringLiteral("sparkles"), [&](QVBoxLayout& l) {
        auto* styles = new QHBoxLayout;
        styles->setSpacing(6);
        // Each button keeps its own copy of the style's frame, so its handler does not depend on
        // the loop variable.
        for (const CaptureBuiltInStyle& style : captureBuiltInStyles())
            button(*styles, style.name, [this, frame = style.frame] { applyStyle(frame); });
        styles->addStretch(1);
        l.addLayout(styles);
        auto* mine = new QHBoxLayout;
        mine->setSpacing(6);
        button(*mine, QStringLiteral("Save as My Style"), [this] { saveMyStyle(); });
        // Disabled until something is stored; structure() includes the same test.
        button(*mine, QStringLiteral("Use My Style"), [this] { useMyStyle(); }, hasMyStyle());
        mine->addStretch(1);
        l.addLayout(mine);
    }));
    // Stays below the sections through rebuilds until a picture is accepted.
    if (m_issue) {
        auto* line = new KitText(*m_issue, KitFont::make(11, QFont::Normal), KitSystemColors::orange());
        line->setMaxLines(0);
        column->addWidget(line);
    }
    m_column->addWidget(m_content);
    // Stored last, so the key describes the controls just built. With an outdated key the next
    // refresh would rebuild the panel instead of updating it in place.
    m_structure = structure();
}

} // namespace talvorn
