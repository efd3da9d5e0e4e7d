/*
 * Lets the user edit the look of one menu-bar value, with a live preview of each style it offers.
 * The look itself is not kept here: each change reads it through the look dependency, alters a
 * copy, hands that to store and then refreshes the controls from what look returns. A repeating
 * timer runs the same refresh, so previews follow the current content and changes made elsewhere
 * show up. The look, content and store callbacks are called without a check and must be set.
 */
#include "TALVORN/statistics/menubar/MenuBarLookEditor.h"

#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shortcuts/TextLength.h"
#include "TALVORN/statistics/menubar/MenuBarLookEditing.h"
#include "TALVORN/statistics/valueitems/MenuBarItemGlyph.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

MenuBarStyleChoice::MenuBarStyleChoice(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    // Selection is not the button's own state: it comes from the stored look through present(), so
    // a click alone does not mark the choice.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(86);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Takes everything paintEvent needs and asks for a repaint. The selection is also put in the
// accessible description, since on screen it shows only as a border and a checkmark.
void MenuBarStyleChoice::present(const MenuBarItemContent& content, const MenuBarLook& look, bool dark, bool selected) {
    m_content = content;
    m_look = look;
    m_dark = dark;
    m_selected = selected;
    setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
    update();
}

void MenuBarStyleChoice::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pulled in by one pixel so that the two-pixel border of a selected card, drawn centred on
    // this edge, is not clipped by the widget.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor ink = KitSystemColors::label().resolve(appearance);
    QColor surface = appearance.colorScheme == platform::ColorScheme::dark ? QColor(44, 44, 48) : QColor(255, 255, 255);
    painter.fillPath(KitShapes::continuousRoundedRect(card, 12), surface);
    QColor border = m_selected ? KitSystemColors::accent().resolve(appearance) : ink;
    if (!m_selected)
        border.setAlphaF(0.06);
    painter.setPen(QPen(border, m_selected ? 2 : 1));
    painter.drawPath(KitShapes::continuousRoundedRect(card, 12));

    const QRectF preview(10, 10, width() - 20, 40);
    // The strip behind the glyph follows m_dark, while the card around it follows the widget's own
    // appearance, so the two can differ. The grey level is 35 when dark and 237 when light.
    const int grey = m_dark ? int(0.14 * 255) : int(0.93 * 255);
    painter.fillPath(KitShapes::continuousRoundedRect(preview, 8), QColor(grey, grey, grey));
    // Drawn at the screen's pixel ratio, then placed by its device-independent size: an image 80
    // pixels wide at ratio 2 takes 40 units. Without an image the strip stays empty.
    if (const std::optional<QImage> glyph = MenuBarItemGlyph::image(m_content, m_look, m_dark, devicePixelRatioF())) {
        const QSizeF size = glyph->deviceIndependentSize();
        const QRectF target(preview.center().x() - size.width() / 2, preview.center().y() - size.height() / 2, size.width(),
                            size.height());
        painter.drawImage(target, *glyph);
    }
    painter.setPen(ink);
    painter.setFont(KitFont::make(12.5, QFont::Medium));
    // Ten units are left free on each side, and a title too long for the rest is cut with an
    // ellipsis.
    painter.drawText(QRectF(10, 58, width() - 20, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(painter.font()).elidedText(text(), Qt::ElideRight, width() - 20));
    if (m_selected) {
        const qreal side = KitSymbols::sideForFont(14);
        KitSymbols::paint(painter, QRectF(width() - 6 - side, 6, side, side), u"checkmark.circle.fill", side,
                          KitSystemColors::accent().resolve(appearance));
    }
}

MenuBarLookEditor::MenuBarLookEditor(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_dependencies(std::move(dependencies)) {
    const MenuBarValueKind kind = m_dependencies.kind;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (m_dependencies.notice) {
        auto* turnOn = new KitBorderedButton(QStringLiteral("Turn On"));
        turnOn->setProminent(true);
        // turnOn may be empty, and the click then does nothing.
        connect(turnOn, &QAbstractButton::clicked, this, [this] {
            if (m_dependencies.turnOn)
                m_dependencies.turnOn();
        });
        column->addWidget(new DSStatusStrip(DSStatusStrip::Tone::info, *m_dependencies.notice, turnOn));
    }

    auto* styleBlock = new QVBoxLayout;
    styleBlock->setSpacing(8);
    styleBlock->addWidget(new KitText(QStringLiteral("Style"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
    auto* gridHost = new QWidget;
    auto* grid = new EqualGrid(130, 12, 5, gridHost);
    // m_styles and m_choices run in parallel: the choice at an index shows the style at the same
    // index, which refresh depends on.
    m_styles = menubarlook::styleChoices(kind);
    for (const MenuBarLook::Style style : std::as_const(m_styles)) {
        auto* choice = new MenuBarStyleChoice(menubarlook::styleTitle(style));
        // Changes the style alone, so colours, label and the other settings carry over to the new
        // style.
        connect(choice, &QAbstractButton::clicked, this, [this, style] {
            edit([style](MenuBarLook& look) { look.style = style; });
        });
        grid->addWidget(choice);
        m_choices.append(choice);
    }
    styleBlock->addWidget(gridHost);
    column->addLayout(styleBlock);

    auto* card = new V3Card(16);
    // The switch starts off only as a placeholder; the refresh at the end of the constructor sets
    // the stored value.
    m_colours = V3OptionRow::withSwitch(QStringLiteral("Colours"),
                                        QStringLiteral("Coloured icons, bars and charts. Red when something needs attention."),
                                        false);
    connect(m_colours, &V3OptionRow::toggled, this, [this](bool on) { edit([on](MenuBarLook& look) { look.colored = on; }); });
    card->addContent(m_colours);
    // The divider and the label row share one widget, so hiding it leaves no stray line in the
    // card.
    m_labelRow = new QWidget;
    auto* labelColumn = new QVBoxLayout(m_labelRow);
    labelColumn->setContentsMargins(0, 0, 0, 0);
    labelColumn->addWidget(new KitDivider);
    auto* field = new KitTextField(QStringLiteral("Label"), shortLabel(kind));
    field->setFixedWidth(120);
    m_label = field;
    // textEdited comes only from the user's typing, not from setText, so the text written by
    // refresh does not start another edit.
    connect(field, &QLineEdit::textEdited, this, &MenuBarLookEditor::labelTyped);
    labelColumn->addWidget(new V3OptionRow(QStringLiteral("Label"),
                                           QStringLiteral("Your own short word instead of “") + shortLabel(kind) +
                                               QStringLiteral("”. Up to 8 letters."),
                                           field));
    card->addContent(m_labelRow);
    // For the other kinds the row is not made and m_onlyWhile stays null, which refresh checks.
    if (const std::optional<QString> onlyWhile = menubarlook::onlyWhileText(kind)) {
        card->addContent(new KitDivider);
        m_onlyWhile = V3OptionRow::withSwitch(*onlyWhile, QStringLiteral("Otherwise it stays in the tray all the time."), false);
        connect(m_onlyWhile, &V3OptionRow::toggled, this,
                [this](bool on) { edit([on](MenuBarLook& look) { look.onlyWhenActive = on; }); });
        card->addContent(m_onlyWhile);
    }
    column->addWidget(card);

    auto* footer = new QHBoxLayout;
    auto* standard = new KitBorderedButton(QStringLiteral("Back to the Standard Look"));
    connect(standard, &QAbstractButton::clicked, this, [this] {
        // Replaces the whole look, label included, rather than resetting single fields.
        edit([kind = m_dependencies.kind](MenuBarLook& look) { look = MenuBarLook::standard(kind); });
    });
    m_standard = standard;
    footer->addWidget(standard);
    footer->addStretch(1);
    column->addLayout(footer);

    m_timer.setInterval(redraw);
    connect(&m_timer, &QTimer::timeout, this, &MenuBarLookEditor::refresh);
    m_timer.start();
    // Fills the controls now instead of leaving them blank until the first timer tick.
    refresh();
}

// Uses isHidden rather than isVisible, so the field is still returned when the row is shown but
// the editor itself is not on screen yet.
QLineEdit* MenuBarLookEditor::labelField() const {
    return m_labelRow->isHidden() ? nullptr : m_label;
}

// Redraws the previews and controls from the current look. It runs on each timer tick as well as
// after an edit, so it must not trigger edits itself.
void MenuBarLookEditor::refresh() {
    const MenuBarLook look = m_dependencies.look();
    const MenuBarItemContent content = m_dependencies.content(QDateTime::currentDateTime());
    for (qsizetype index = 0; index < m_choices.size(); ++index) {
        // Each preview keeps the user's colours and label and differs in style only, so it shows
        // what choosing it would give.
        MenuBarLook styled = look;
        styled.style = m_styles[index];
        m_choices[index]->present(content, styled, m_dependencies.dark, look.style == m_styles[index]);
    }
    {
        // setChecked would otherwise emit toggled and store the look again from within the
        // refresh.
        const QSignalBlocker blocker(m_colours);
        m_colours->setChecked(look.colored);
    }
    m_labelRow->setVisible(menubarlook::showsLabelRow(look.style));
    const QString label = look.label.value_or(QString());
    // Setting the text moves the cursor to the end, so the field is left alone when it already
    // matches; otherwise the timer would disturb someone typing in the middle.
    if (m_label->text() != label)
        m_label->setText(label);
    if (m_onlyWhile) {
        const QSignalBlocker blocker(m_onlyWhile);
        m_onlyWhile->setChecked(look.onlyWhenActive);
    }
    // There is nothing to go back to when the look already equals the standard one.
    m_standard->setEnabled(look != MenuBarLook::standard(m_dependencies.kind));
}

// The common path for each control. The change works on a fresh copy of the stored look, so it
// builds on the latest state and not on what the widgets show.
void MenuBarLookEditor::edit(const std::function<void(MenuBarLook&)>& change) {
    MenuBarLook look = m_dependencies.look();
    change(look);
    // The label counts what a reader sees: an emoji with its modifiers is one character.
    if (look.label && userPerceivedLength(*look.label) > menubarlook::longestLabel) {
        // Nothing is stored here; the controls return to the stored look.
        refresh();
        return;
    }
    m_dependencies.store(look);
    refresh();
}

// Cuts the typed text first, so the look given to edit holds at most eight characters and passes
// its length check. Clearing the field removes the label.
void MenuBarLookEditor::labelTyped(const QString& text) {
    const MenuBarLook next = menubarlook::withLabel(m_dependencies.look(), text);
    edit([&next](MenuBarLook& look) { look = next; });
    // A ninth character goes at once; the field keeps the first eight.
    const QString kept = next.label.value_or(QString());
    // Covers a field that still differs after the refresh; comparing first keeps the cursor in
    // place when nothing was cut.
    if (m_label->text() != kept)
        m_label->setText(kept);
}

} // namespace talvorn
