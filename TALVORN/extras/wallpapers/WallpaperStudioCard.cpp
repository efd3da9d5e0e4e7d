/*
 * Lets the user compose a generated wallpaper from a style, a palette, a seed and a line of words,
 * previews it and saves it at full size. Style and palette live in the stored defaults and are
 * read back on each use; seed and text live in the card. Every change ends in recipeChanged, which
 * restarts a short delay, after which a worker thread renders the preview. A generation number
 * discards previews that were overtaken meanwhile. Saving runs on a worker too, one at a time, and
 * its result is handled back on the card's thread.
 */
#include "TALVORN/extras/wallpapers/WallpaperStudioCard.h"

#include "TALVORN/extras/wallpapers/StudioOutput.h"
#include "TALVORN/extras/wallpapers/StudioRenderer.h"
#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "TALVORN/extras/wallpapers/WallpaperPageLook.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSFlow.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"
#include "platform/defaults/Defaults.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

// Closes the quotation mark that the note in make() opens before the file name, so the two pieces
// have to be changed together.
const QString savedIn = QStringLiteral("” in Pictures › TALVORN Wallpapers.");

// The fill of the chosen style chip: the page's selection colour, which white reads on.
const AdaptiveColor& styleFill() {
    return wallpapersSelection();
}

QFont semibold(qreal pixels) {
    return KitFont::make(pixels, QFont::DemiBold);
}

KitText* heading(const QString& title, QWidget* parent) {
    auto* text = new KitText(title, semibold(13), KitSystemColors::label(), parent);
    text->setHeading(true);
    return text;
}

// Components are held to 0…1 before Qt sees them, so a computed 1.2 is shown as full strength. The
// result has no transparency.
QColor opaque(const StudioColor& color) {
    return QColor::fromRgbF(float(std::clamp(color.r, 0.0, 1.0)), float(std::clamp(color.g, 0.0, 1.0)),
                            float(std::clamp(color.b, 0.0, 1.0)));
}

// The first `limit` characters as the user sees them: a letter with its marks, or an emoji, is one.
QString firstCharacters(const QString& text, int limit) {
    // The search starts at position 0, so the first boundary it finds is the end of the first
    // character. An "e" followed by a combining accent counts once, though it takes two QString
    // units; a text shorter than the limit comes back whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == limit)
            return text.left(finder.position());
    }
    return text;
}

// The preview: the picture scaled to fill the area in the main display's proportions and cut to its
// rounded edge, fading in when it changes; a small progress bar while there is none yet.
class StudioPreview final : public QWidget {
public:
    // The ratio is a function rather than a number, so each height calculation uses the display's
    // proportions as they are at that moment.
    StudioPreview(std::function<double()> ratio, QWidget* parent) : QWidget(parent), m_ratio(std::move(ratio)) {
        // The design's narrowest preview gives way to the controls beside it as the desktop's text grows:
        // at its full width their words no longer fitted beside it.
        setMinimumWidth(narrowest());
        setMaximumWidth(440);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        m_waiting = new QProgressBar(this);
        // An empty range makes the bar run without a percentage, as the render reports no
        // progress.
        m_waiting->setRange(0, 0);
        m_waiting->setTextVisible(false);
        m_waiting->setFixedSize(64, 6);
        m_fade.setDuration(200);
        m_fade.setEasingCurve(QEasingCurve::OutCubic);
        m_fade.setStartValue(0.0);
        m_fade.setEndValue(1.0);
        QObject::connect(&m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    // Keeps the picture shown until now as the one to fade from. For the first picture there is no
    // former one, so it fades in over the plain ground.
    void setImage(const QImage& image) {
        m_former = m_image;
        m_image = image;
        m_waiting->setVisible(m_image.isNull());
        // Starting an animation that is already running does nothing, so it is stopped first;
        // otherwise a picture arriving in mid-fade would take over the rest of the former fade.
        m_fade.stop();
        m_fade.start();
        update();
    }
    // A text scale of 1 gives 280 pixels, one of 1.25 gives 224.
    static int narrowest() { return int(std::lround(280 / KitFont::textScale())); }
    bool hasHeightForWidth() const override { return true; }
    // At a ratio of 1.6 a width of 440 gives a height of 275. The ratio has to be above zero,
    // which previewRatio() ensures.
    int heightForWidth(int width) const override { return int(std::lround(width / m_ratio())); }
    QSize sizeHint() const override { return {440, heightForWidth(440)}; }
    QSize minimumSizeHint() const override { return {narrowest(), heightForWidth(narrowest())}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        m_waiting->move((width() - m_waiting->width()) / 2, (height() - m_waiting->height()) / 2);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF area = QRectF(rect());
        // Outside a running fade the picture is drawn at full opacity, whatever value the
        // animation last held.
        const double fade = m_fade.state() == QAbstractAnimation::Running ? m_fade.currentValue().toDouble() : 1.0;
        // The former picture stays at full opacity underneath while the new one gains strength
        // above it, so the ground doesn't flash through between them.
        if (fade < 1 && !m_former.isNull())
            paintWallpaperPreview(painter, area, 12, m_former, QString(), 0, this);
        else
            paintWallpaperPreview(painter, area, 12, QImage(), QString(), 0, this);
        if (!m_image.isNull()) {
            // The preview painter saves and restores its own state, so this opacity applies inside
            // it. It is set back afterwards to keep the border below at its own strength.
            painter.setOpacity(fade);
            paintWallpaperPreview(painter, area, 12, m_image, QString(), 0, this);
            painter.setOpacity(1);
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.strokePath(KitShapes::strokeWithin(area, 12, 1),
                           QPen(KitSystemColors::label().withOpacity(0.12).resolve(KitEnvironment::appearance(this)), 1));
    }

private:
    std::function<double()> m_ratio;
    QImage m_image;
    QImage m_former;
    QProgressBar* m_waiting;
    QVariantAnimation m_fade;
};

// "Another One": the dice and the title in white on a dark capsule over the preview's corner.
class OverlayButton final : public QAbstractButton {
public:
    explicit OverlayButton(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("Another One"));
        setToolTip(QStringLiteral("Same style and colours, a new picture"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    // The parts are a margin of 10, the symbol, a gap of 5, the text and another 10. The text
    // rectangle in paintEvent subtracts the same 25, so both have to change together or the title
    // is cut.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font11());
        const qreal side = KitSymbols::sideForFont(11.5);
        return {int(std::ceil(10 + side + 5 + metrics.horizontalAdvance(text()) + 10)),
                int(std::ceil(std::max(side, metrics.height()) + 10))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Dark enough that white reads at 4.5:1 even over a white picture.
        painter.fillPath(KitShapes::capsule(QRectF(rect())), QColor(0, 0, 0, int(0.6 * 255)));
        const qreal side = KitSymbols::sideForFont(11.5);
        KitSymbols::paint(painter, QRectF(10, (height() - side) / 2, side, side), u"dice.fill", side, Qt::white);
        painter.setFont(font11());
        painter.setPen(Qt::white);
        painter.drawText(QRectF(10 + side + 5, 0, width() - side - 25, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    static QFont font11() { return semibold(11.5); }
};

// A palette: its first colours, at most four, as stripes side by side, ringed in the tint when chosen.
class PaletteChip final : public QAbstractButton {
public:
    PaletteChip(const StudioPalette& palette, QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setFixedSize(48, 30);
        setCursor(Qt::PointingHandCursor);
        setPalette(palette);
    }
    // Hides QWidget's function of the same name, which takes a QPalette. It has to be called
    // through a PaletteChip pointer, as refreshControls does after its cast.
    void setPalette(const StudioPalette& palette) {
        m_palette = palette;
        setToolTip(palette.name);
        setAccessibleName(palette.name);
        update();
    }
    const StudioPalette& studioPalette() const { return m_palette; }

protected:
    // A checkable button would toggle itself on a click, and a second click on the chosen palette
    // would clear its ring. With this left empty, only setChecked from refreshControls decides
    // what is marked.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(2, 2, 44, 26);
        const QPainterPath shape = KitShapes::continuousRoundedRect(area, 8);
        painter.save();
        painter.setClipPath(shape);
        // A palette without colours gives zero stripes, and the loop with its divisions is never
        // entered.
        const qsizetype stripes = std::min<qsizetype>(m_palette.colors.size(), 4);
        for (qsizetype i = 0; i < stripes; ++i) {
            // Both edges are computed from the index, so neighbours share the same edge and
            // rounding can't build up. Four colours over 44 pixels starting at 2 give edges at 2,
            // 13, 24, 35 and 46.
            const qreal left = area.left() + area.width() * qreal(i) / qreal(stripes);
            const qreal right = area.left() + area.width() * qreal(i + 1) / qreal(stripes);
            painter.fillRect(QRectF(left, area.top(), right - left, area.height()), opaque(m_palette.colors[i]));
        }
        painter.restore();
        const auto look = KitEnvironment::appearance(this);
        const qreal ring = isChecked() ? 2.5 : 1;
        painter.strokePath(KitShapes::strokeWithin(area, 8, ring),
                           QPen(isChecked() ? wallpapersTint().resolve(look) : KitSystemColors::label().withOpacity(0.12).resolve(look), ring));
    }

private:
    StudioPalette m_palette;
};

// A button of the standard look that shows only a symbol.
class SymbolButton final : public QAbstractButton {
public:
    SymbolButton(const QString& symbol, const QString& name, QWidget* parent) : QAbstractButton(parent), m_symbol(symbol) {
        setFixedSize(28, 24);
        setAccessibleName(name);
        setToolTip(name);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto look = KitEnvironment::appearance(this);
        painter.fillPath(KitShapes::continuousRoundedRect(QRectF(rect()), 6),
                         (isDown() ? V3Palette::hover() : V3Palette::track()).resolve(look));
        const qreal side = KitSymbols::sideForFont(13);
        KitSymbols::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_symbol, side,
                          KitSystemColors::label().resolve(look));
    }

private:
    QString m_symbol;
};

// Returns the new widget and hands its layout back through the last argument. The margins are
// zero, so the distance between columns is set by the layouts around them alone.
QWidget* column(int spacing, QWidget* parent, QVBoxLayout** layout) {
    auto* widget = new QWidget(parent);
    *layout = new QVBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return widget;
}

} // namespace

// The constructor draws its first line with a fixed 12, the length of this list. If entries are
// added, that number has to follow or the new ones never come first; if entries are removed, it
// could index past the end.
const QStringList& WallpaperStudioCard::lines() {
    static const QStringList builtIn{
        QStringLiteral("Make today count."),
        QStringLiteral("One thing at a time."),
        QStringLiteral("Progress, not perfection."),
        QStringLiteral("Small steps. Every day."),
        QStringLiteral("Discipline beats motivation."),
        QStringLiteral("Start where you are."),
        QStringLiteral("Focus on what you can control."),
        QStringLiteral("Do the hard thing first."),
        QStringLiteral("Stay curious."),
        QStringLiteral("Rest is part of the work."),
        QStringLiteral("Be the energy you want to attract."),
        QStringLiteral("Quiet focus. Loud results."),
    };
    return builtIn;
}

WallpaperStudioCard::WallpaperStudioCard(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_dependencies(std::move(dependencies)) {
    setObjectName(QStringLiteral("WallpaperStudioCard"));
    // The rounded face is looked up here, on the main thread, before any render asks for it.
    KitFont::roundedFamily();
    // The seed is drawn before the line, so an injected generator has to supply its numbers in
    // that order.
    m_seed = drawSeed();
    m_text = lines()[qsizetype(m_dependencies.random ? m_dependencies.random() % 12 : QRandomGenerator::system()->bounded(12))];

    m_delay = new QTimer(this);
    // Each further change restarts this timer, so a burst of typing leads to one render after the
    // last key instead of one for each letter.
    m_delay->setSingleShot(true);
    m_delay->setInterval(previewDelayMs);
    connect(m_delay, &QTimer::timeout, this, &WallpaperStudioCard::startPreview);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16, this);
    outer->addWidget(card);

    auto* row = new QWidget(card);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(16);
    rowLayout->setAlignment(Qt::AlignTop);

    // The preview column.
    auto* preview = new StudioPreview([this] { return previewRatio(); }, row);
    m_previewView = preview;
    m_previewView->setAccessibleName(QStringLiteral("Preview of the %1 wallpaper").arg(studioStyleTitle(style())));
    auto* another = new OverlayButton(preview);
    m_anotherOne = another;
    connect(another, &QAbstractButton::clicked, this, &WallpaperStudioCard::anotherOne);
    // Keeps the button 8 pixels from the lower right corner. It isn't in a layout, so it has to be
    // moved by hand whenever the preview changes size.
    auto placeAnother = [preview, another] {
        another->resize(another->sizeHint());
        another->move(preview->width() - another->width() - 8, preview->height() - another->height() - 8);
    };
    struct Placer : QObject {
        std::function<void()> place;
        // Returning false lets the resize event go on to the preview, which needs it to centre its
        // progress bar.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Resize)
                place();
            return false;
        }
    };
    auto* placer = new Placer;
    // The preview owns the filter, so the two widgets captured by the placing function go away
    // together with it.
    placer->setParent(preview);
    placer->place = placeAnother;
    preview->installEventFilter(placer);
    rowLayout->addWidget(preview, 2, Qt::AlignTop);

    // The controls column.
    QVBoxLayout* controls = nullptr;
    QWidget* controlsColumn = column(12, row, &controls);

    QVBoxLayout* styleLayout = nullptr;
    QWidget* styleColumn = column(6, controlsColumn, &styleLayout);
    styleLayout->addWidget(heading(QStringLiteral("Style"), styleColumn));
    auto* styleChips = new QWidget(styleColumn);
    auto* styleFlow = new DSFlow(6, std::nullopt, styleChips);
    // The chips are appended in the order of studioStyles, and refreshControls finds the style of
    // a chip by that index.
    for (StudioStyle each : studioStyles) {
        auto* chip = new DSChip(studioStyleTitle(each), studioStyleSymbol(each), false, styleChips);
        chip->setTint(styleFill());
        chip->setToolTip(studioStyleSummary(each));
        connect(chip, &QAbstractButton::clicked, this, [this, each] { chooseStyle(each); });
        styleFlow->addWidget(chip);
        m_styleChips.append(chip);
    }
    styleLayout->addWidget(styleChips);
    m_styleSummary = new KitText(QString(), V3Palette::caption(), KitSystemColors::secondaryLabel(), styleColumn);
    styleLayout->addWidget(m_styleSummary);
    controls->addWidget(styleColumn);

    QVBoxLayout* colourLayout = nullptr;
    QWidget* colourColumn = column(6, controlsColumn, &colourLayout);
    colourLayout->addWidget(heading(QStringLiteral("Colours"), colourColumn));
    auto* paletteChips = new QWidget(colourColumn);
    auto* paletteFlow = new DSFlow(8, std::nullopt, paletteChips);
    QList<StudioPalette> offered = StudioPalette::builtIn();
    // The custom palette comes last and starts with the stored colours. It is recognised later by
    // its id, not by its place in the row.
    offered.append({StudioPalette::customID, customName, customColors()});
    for (const StudioPalette& palette : offered) {
        auto* chip = new PaletteChip(palette, paletteChips);
        connect(chip, &QAbstractButton::clicked, this, [this, id = palette.id] { choosePalette(id); });
        paletteFlow->addWidget(chip);
        m_paletteChips.append(chip);
    }
    colourLayout->addWidget(paletteChips);
    controls->addWidget(colourColumn);

    m_customRow = new QWidget(controlsColumn);
    m_customRow->setToolTip(QStringLiteral("Your team's, your car's or your room's colours. The first is the ground"));
    auto* customLayout = new QHBoxLayout(m_customRow);
    customLayout->setContentsMargins(0, 0, 0, 0);
    customLayout->setSpacing(12);
    // These positions are also the order of the colours in the stored text: 0 is the ground, 1 the
    // main colour and 2 the accent.
    const QString roles[] = {QStringLiteral("Ground"), QStringLiteral("Main"), QStringLiteral("Accent")};
    for (int position = 0; position < 3; ++position) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(6);
        auto* label = new KitText(roles[position], KitFont::make(11, QFont::Normal), KitSystemColors::label(), m_customRow);
        auto* well = new WallpaperColorWell(roles[position], m_customRow);
        pair->addWidget(well);
        pair->addWidget(label);
        customLayout->addLayout(pair);
        m_wells.append(well);
        connect(well, &QAbstractButton::clicked, this, [this, well, position] {
            // The dialog is opened without waiting and deletes itself on closing. It starts from
            // the well's colour at the time of the click, and colorSelected comes only when the
            // user accepts, so cancelling changes nothing.
            auto* dialog = new QColorDialog(well->color(), window());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            connect(dialog, &QColorDialog::colorSelected, this,
                    [this, position](const QColor& color) { setCustomColor(position, color); });
            dialog->open();
        });
    }
    customLayout->addStretch();
    controls->addWidget(m_customRow);

    QVBoxLayout* wordsLayout = nullptr;
    m_wordsColumn = column(6, controlsColumn, &wordsLayout);
    wordsLayout->addWidget(heading(QStringLiteral("Words"), m_wordsColumn));
    auto* lineRow = new QHBoxLayout;
    lineRow->setSpacing(6);
    m_lineField = new QLineEdit(m_wordsColumn);
    m_lineField->setPlaceholderText(QStringLiteral("Your line"));
    m_lineField->setText(m_text);
    // Only edits by the user raise textEdited. When setText() writes a shortened text into the
    // field, it therefore isn't called again.
    connect(m_lineField, &QLineEdit::textEdited, this, [this](const QString& text) { setText(text); });
    lineRow->addWidget(m_lineField, 1);
    auto* anotherLineButton = new SymbolButton(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Another line"), m_wordsColumn);
    connect(anotherLineButton, &QAbstractButton::clicked, this, &WallpaperStudioCard::anotherLine);
    lineRow->addWidget(anotherLineButton);
    wordsLayout->addLayout(lineRow);
    controls->addWidget(m_wordsColumn);

    controls->addStretch(1);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_busy = new QProgressBar(controlsColumn);
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(48, 6);
    actions->addWidget(m_busy);
    actions->addStretch(1);
    m_saveOnly = KitBorderedButton::acting(QStringLiteral("Save Only"), this, [this] { make(false); });
    m_saveOnly->setToolTip(QStringLiteral("Keep it in Pictures › TALVORN Wallpapers without changing the desktop"));
    m_set = KitBorderedButton::acting(QStringLiteral("Set as Wallpaper"), this, [this] { make(true); });
    m_set->setProminent(true);
    actions->addWidget(m_saveOnly);
    actions->addWidget(m_set);
    controls->addLayout(actions);
    rowLayout->addWidget(controlsColumn, 3);
    card->addContent(row);

    m_noteLabel = new QLabel(card);
    m_noteLabel->setFont(KitFont::make(11, QFont::Normal));
    m_noteLabel->setWordWrap(true);
    m_noteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card->addContent(m_noteLabel);

    // This has to stay last, because it touches the chips, wells, buttons and labels created
    // above.
    refreshControls();
}

WallpaperStudioCard::~WallpaperStudioCard() = default;

// Accepts exactly three pieces, with empty ones ignored, so a trailing comma does no harm. Any
// other number falls back to the default text by a second call, which is why defaultCustom must
// itself hold three colours: otherwise the calls would never end.
QList<StudioColor> WallpaperStudioCard::customColors(const QString& stored) {
    QList<StudioColor> colors;
    for (const QString& piece : stored.split(QLatin1Char(','), Qt::SkipEmptyParts))
        colors.append(StudioColor::fromHex(piece));
    if (colors.size() == 3)
        return colors;
    return customColors(defaultCustom);
}

// A missing setting and an unknown style name both lead to glass.
StudioStyle WallpaperStudioCard::style() const {
    return studioStyleNamed(m_dependencies.defaults.string(styleKey).value_or(QString())).value_or(StudioStyle::glass);
}

QString WallpaperStudioCard::paletteID() const {
    return m_dependencies.defaults.string(paletteKey).value_or(QStringLiteral("sunset"));
}

QList<StudioColor> WallpaperStudioCard::customColors() const {
    return customColors(m_dependencies.defaults.string(customKey).value_or(defaultCustom));
}

// The custom palette is put together from the stored colours on each call, so a colour changed in
// a well takes effect with the next recipe.
StudioPalette WallpaperStudioCard::currentPalette() const {
    const QString id = paletteID();
    if (id == StudioPalette::customID)
        return {StudioPalette::customID, customName, customColors()};
    return StudioPalette::named(id);
}

// A snapshot by value: later changes to the settings, the seed or the text don't reach a render
// that has already taken it.
StudioRecipe WallpaperStudioCard::currentRecipe() const {
    return {style(), currentPalette(), m_seed, m_text};
}

double WallpaperStudioCard::previewRatio() const {
    std::optional<QSizeF> display;
    if (m_dependencies.mainDisplay)
        display = m_dependencies.mainDisplay();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        display = screen->size().toSizeF();
    // A display source that is set but returns nothing also ends here; the primary screen is asked
    // only when there is no source at all. Written as a negated comparison, the test also catches
    // a width that is not a number.
    if (!display || !(display->width() > 0))
        return 1.6;
    // A height below 1 counts as 1, which rules out a division by zero. 2560×1440 gives about
    // 1.78.
    return display->width() / std::max(display->height(), 1.0);
}

QSize WallpaperStudioCard::previewSize() const {
    // For an extremely wide display the truncated height could be 0, and an image needs at least
    // one row.
    return {previewWidth, std::max(1, int(std::trunc(previewWidth / previewRatio())))};
}

QAbstractButton* WallpaperStudioCard::saveOnlyButton() const {
    return m_saveOnly;
}

QAbstractButton* WallpaperStudioCard::setButton() const {
    return m_set;
}

// The choice is stored first, because both calls after it read the style back from the defaults
// and would otherwise see the former one.
void WallpaperStudioCard::chooseStyle(StudioStyle chosen) {
    m_dependencies.defaults.setValue(styleKey, studioStyleName(chosen));
    refreshControls();
    recipeChanged();
}

// Follows the same order as chooseStyle: store, bring the controls in step, then ask for a
// preview.
void WallpaperStudioCard::choosePalette(const QString& id) {
    m_dependencies.defaults.setValue(paletteKey, id);
    refreshControls();
    recipeChanged();
}

// Reads all three colours, replaces one and writes them back as a single comma-separated text. A
// position outside 0 to 2 is ignored, and an invalid colour is stored as black.
void WallpaperStudioCard::setCustomColor(int position, const QColor& color) {
    if (position < 0 || position > 2)
        return;
    QList<StudioColor> colors = customColors();
    const QColor rgb = color.isValid() ? color.toRgb() : QColor(Qt::black);
    colors[position] = {rgb.redF(), rgb.greenF(), rgb.blueF()};
    QStringList texts;
    for (const StudioColor& each : colors)
        texts.append(each.hexString());
    m_dependencies.defaults.setValue(customKey, texts.join(QLatin1Char(',')));
    refreshControls();
    recipeChanged();
}

void WallpaperStudioCard::setText(const QString& text) {
    const QString kept = firstCharacters(text, lineLimit);
    // Both comparisons are needed. When one more letter is typed into a full line, the shortened
    // text equals m_text, but the field still shows the extra letter and has to be corrected
    // below.
    if (kept == m_text && kept == m_lineField->text())
        return;
    m_text = kept;
    if (m_lineField->text() != kept) {
        // Writing the text moves the cursor to the end, so its place is noted first and limited to
        // the new length. Someone typing in the middle of the line stays there.
        const int cursor = std::min<int>(m_lineField->cursorPosition(), int(kept.size()));
        m_lineField->setText(kept);
        m_lineField->setCursorPosition(cursor);
    }
    recipeChanged();
}

// The present line is left out of the draw, so a press brings a different one. With a built-in
// line showing, 11 remain and a draw of 25 picks index 3; with the user's own words, all 12 can
// come up.
void WallpaperStudioCard::anotherLine() {
    QStringList others;
    for (const QString& line : lines())
        if (line != m_text)
            others.append(line);
    if (others.isEmpty())
        return;
    const quint64 draw = m_dependencies.random ? m_dependencies.random() : QRandomGenerator::system()->generate64();
    setText(others[qsizetype(draw % quint64(others.size()))]);
}

// Only the seed changes, so the next picture keeps its style, colours and words.
void WallpaperStudioCard::anotherOne() {
    m_seed = drawSeed();
    recipeChanged();
}

quint64 WallpaperStudioCard::drawSeed() {
    // A number below 2^64 − 1, plus one: never 0.
    for (;;) {
        const quint64 draw = m_dependencies.random ? m_dependencies.random() : QRandomGenerator::system()->generate64();
        // Adding one to the largest value would wrap round to 0, the one seed that must not occur.
        if (draw != std::numeric_limits<quint64>::max())
            return draw + 1;
        // An injected generator may return the same number forever, so it isn't asked again. The
        // system generator is simply drawn from once more.
        if (m_dependencies.random)
            return 1;
    }
}

QString WallpaperStudioCard::studioFolder() const {
    return m_dependencies.folder.isEmpty() ? StudioOutput::folder() : m_dependencies.folder;
}

// Brings the widgets in step with the stored choices and with m_working and m_note, so those have
// to be set before the call. It starts no preview; callers that change the recipe go on to
// recipeChanged.
void WallpaperStudioCard::refreshControls() {
    const StudioStyle chosen = style();
    for (int index = 0; index < m_styleChips.size(); ++index)
        m_styleChips[index]->setSelected(studioStyles[size_t(index)] == chosen);
    m_styleSummary->setText(studioStyleSummary(chosen));
    const QString id = paletteID();
    const QList<StudioColor> custom = customColors();
    for (QAbstractButton* button : m_paletteChips) {
        // The cast relies on the constructor, which puts nothing but PaletteChip objects into this
        // list.
        auto* chip = static_cast<PaletteChip*>(button);
        if (chip->studioPalette().id == StudioPalette::customID)
            chip->setPalette({StudioPalette::customID, customName, custom});
        chip->setChecked(chip->studioPalette().id == id);
    }
    // There are three wells, and customColors() returns three colours even for a damaged setting,
    // so the index stays in range.
    for (int position = 0; position < m_wells.size(); ++position)
        static_cast<WallpaperColorWell*>(m_wells[position])->setColor(opaque(custom[position]));
    m_customRow->setVisible(id == StudioPalette::customID);
    m_wordsColumn->setVisible(chosen == StudioStyle::words);
    m_previewView->setAccessibleName(QStringLiteral("Preview of the %1 wallpaper").arg(studioStyleTitle(chosen)));
    m_busy->setVisible(m_working);
    m_saveOnly->setEnabled(!m_working);
    m_set->setEnabled(!m_working);
    QPalette notePalette = m_noteLabel->palette();
    // The label takes a plain colour, not an adaptive one, so it is resolved afresh on each
    // refresh.
    notePalette.setColor(QPalette::WindowText, KitSystemColors::secondaryLabel().resolve(KitEnvironment::appearance(this)));
    m_noteLabel->setPalette(notePalette);
    m_noteLabel->setText(m_note.value_or(QString()));
    m_noteLabel->setVisible(m_note.has_value());
}

// Asks for a preview if the recipe differs from the last one requested. A hidden card does nothing
// and leaves m_previewed alone; showEvent makes up for it.
void WallpaperStudioCard::recipeChanged() {
    if (m_previewed && *m_previewed == currentRecipe())
        return;
    if (!isVisible())
        return;
    m_previewed = currentRecipe();
    // Raised at once and not when the delay ends, so that a render still running for the former
    // recipe is already out of date.
    ++m_previewGeneration;
    m_delay->start();
}

void WallpaperStudioCard::startPreview() {
    if (!m_previewed)
        return;
    // Captured now and compared when the render is done. If generation 5 is being rendered and a
    // change raises the number to 6, the result of 5 is dropped on arrival.
    const quint64 generation = m_previewGeneration;
    const StudioRecipe recipe = *m_previewed;
    const QSize size = previewSize();
    // The watcher is a child of the card. If the card is destroyed first, the handler goes with it
    // and never touches a dead object.
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    connect(watcher, &QFutureWatcher<std::optional<QImage>>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        const std::optional<QImage> picture = watcher->result();
        // A render that fails leaves the picture already shown in place.
        if (generation != m_previewGeneration || !picture)
            return;
        m_preview = *picture;
        static_cast<StudioPreview*>(m_previewView)->setImage(m_preview);
        emit previewChanged();
    });
    // The worker gets copies of the recipe and the size and never reaches into the card. The
    // future is set after the handler is connected, so that even a very quick render is noticed.
    watcher->setFuture(QtConcurrent::run([recipe, size] { return StudioRenderer::render(recipe, size.width(), size.height()); }));
}

// Renders and saves the present recipe, then sets it as wallpaper if asked. Recipe, size and
// folder are fixed before the worker starts, so the controls can be used meanwhile without
// affecting the file being made.
void WallpaperStudioCard::make(bool setAsWallpaper) {
    if (m_working)
        return;
    const StudioRecipe recipe = currentRecipe();
    const QSize size = m_dependencies.outputSize ? m_dependencies.outputSize() : StudioOutput::outputSize();
    const QString folder = studioFolder();
    // Set before the refresh, which reads it to disable both buttons and show the progress bar.
    // Clearing the note in the same step removes the message of the last attempt.
    m_working = true;
    m_note.reset();
    refreshControls();
    emit workingChanged();
    using Outcome = std::expected<QString, QString>;
    // The outcome holds the saved file's path, or a text describing the failure. The note shows
    // the fixed failedNote in place of that text.
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, setAsWallpaper, folder] {
        watcher->deleteLater();
        const Outcome outcome = watcher->result();
        // Cleared for success and failure alike, before the refresh below; otherwise the buttons
        // would stay disabled after a failed attempt.
        m_working = false;
        if (!outcome) {
            m_note = failedNote;
        } else {
            if (setAsWallpaper)
                m_dependencies.wallpapers.apply(*outcome);
            // Runs for both buttons and after each success, so the controller is handed the same
            // folder again with every picture saved.
            m_dependencies.wallpapers.addFolder(folder);
            if (m_dependencies.madeOne)
                m_dependencies.madeOne(*outcome);
            m_note = (setAsWallpaper ? QStringLiteral("Set. Saved as “") : QStringLiteral("Saved as “"))
                     + QFileInfo(*outcome).fileName() + savedIn;
        }
        refreshControls();
        emit workingChanged();
    });
    // Rendering and writing both happen on the worker, so a large picture doesn't hold up the
    // interface. A failed render returns before anything is saved.
    watcher->setFuture(QtConcurrent::run([recipe, size, folder]() -> Outcome {
        const std::optional<QImage> picture = StudioRenderer::render(recipe, size.width(), size.height());
        if (!picture)
            return std::unexpected(QStringLiteral("The picture couldn't be made."));
        // Style title and palette name joined by a space; the custom palette contributes
        // customName. The note reads the final name from the returned path instead of assuming
        // this one.
        const QString baseName = studioStyleTitle(recipe.style) + QLatin1Char(' ') + recipe.palette.name;
        return StudioOutput::save(*picture, baseName, {folder, {}});
    }));
}

void WallpaperStudioCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the card comes on screen it makes its preview again.
    m_previewed.reset();
    // With m_previewed empty the comparison can't match, and Qt already counts the widget as
    // visible here, so the delay starts. This also picks up settings that changed while the card
    // was hidden.
    recipeChanged();
}

void WallpaperStudioCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Discards a render that is still running, while stopping the timer cancels one that hasn't
    // begun. A save in progress carries on, as it doesn't depend on this number.
    ++m_previewGeneration;
    m_delay->stop();
}

} // namespace talvorn
