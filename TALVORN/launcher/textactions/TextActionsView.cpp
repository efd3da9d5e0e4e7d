/*
 * Shows the state of a TextActionsController and sends typing, clicks and keys back to it. Control
 * runs in a ring: a widget calls the controller, the controller signals, and refresh reads the
 * state again into the widgets, which the constructor has built beforehand. The service error has
 * its own path, because its strip is built anew for each error. Work outside the editor goes
 * through the dependencies, and an optional one that is absent leaves out its link or menu entry.
 */
#include "TALVORN/launcher/textactions/TextActionsView.h"

#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSFlow.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/LiteralTextEditor.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/launcher/textactions/TextActionServices.h"
#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "platform/appearance/Appearance.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Made once on first use and resolved at each paint, so after a change of appearance a repaint is
// enough.
const AdaptiveColor& fieldColor() {
    static const AdaptiveColor color = V3Palette::adaptive(0xF0F0F5, 0x3A3A40, 0xE4E4EA, 0x46464D);
    return color;
}

QFont titleFont() { return KitFont::make(13, QFont::DemiBold); }
QFont smallFont() { return KitFont::make(12, QFont::Normal); }
QFont captionFont() { return KitFont::make(11, QFont::Normal); }

// The field colour behind a text area, in a rounded rectangle of radius 12.
class FieldBackground final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(shape, fieldColor().resolve(KitEnvironment::appearance(this)));
    }
};

// Giving the owner to the layout installs it there, and Qt deletes it together with the widget.
QHBoxLayout* row(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A card that keeps its ideal height in a taller column.
V3Card* card() {
    auto* made = new V3Card(16);
    // Maximum makes the size hint the upper bound for the height; the stretch that ends the
    // constructor's column takes the spare room.
    made->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return made;
}

QString searchHelp(TextSearchSource source) {
    return QStringLiteral("Opens %1 in your browser with this text (up to 2 KB). Nothing is sent before you click.")
        .arg(rawValue(source));
}

} // namespace

// The controller is held by reference and must outlive the view, since the button handlers call it
// directly.
TextActionsView::TextActionsView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_controller(dependencies.controller)
    , m_dependencies(std::move(dependencies)) {
    // Without a callback from outside, a modal box asks. The callback receives what to do on
    // consent instead of returning an answer, so a replacement may call it later, or not at all to
    // cancel.
    if (!m_dependencies.confirmClear) {
        m_dependencies.confirmClear = [this](std::function<void()> confirmed) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Clear text and result?"),
                            QStringLiteral("The current input, result, and any waiting selection will be removed "
                                           "from this editor."),
                            QMessageBox::NoButton, this);
            QPushButton* clear = box.addButton(QStringLiteral("Clear Text"), QMessageBox::DestructiveRole);
            box.addButton(QMessageBox::Cancel);
            box.exec();
            // The box has a custom button, for which the return value of exec is no standard
            // button, so the clicked button itself is compared. Cancel and closing the box both do
            // nothing.
            if (box.clickedButton() == clear)
                confirmed();
        };
    }
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(16);

    // A fixed place at the top of the column: error strips come and go inside it without
    // disturbing the order of the rest.
    m_serviceSlot = new QWidget;
    auto* serviceLayout = new QVBoxLayout(m_serviceSlot);
    serviceLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_serviceSlot);

    m_offNotice = new V2Empty(QStringLiteral("textformat"),
                              QStringLiteral("Text Actions is off. Turn it on to change text sent from other tools "
                                             "and applications."));
    m_offNotice->setObjectName(QStringLiteral("textActionsOff"));
    m_stack->addWidget(m_offNotice);

    m_editor = new QWidget;
    auto* editor = new QVBoxLayout(m_editor);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->setSpacing(16);
    editor->addWidget(makeGuideCard());
    editor->addWidget(makePendingCard());
    editor->addWidget(makeInputCard());
    editor->addWidget(makeResultCard());
    m_status = new KitText(QString(), smallFont(), KitSystemColors::secondaryLabel());
    m_status->setObjectName(QStringLiteral("textActionsStatus"));
    editor->addWidget(m_status);
    m_stack->addWidget(m_editor);
    m_stack->addStretch();

    // Ctrl+F anywhere in the window asks the input for focus again, also after it lost it.
    auto* focus = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    focus->setContext(Qt::WindowShortcut);
    // Each press sends a number one higher than the last, so two presses in a row are distinct
    // requests.
    connect(focus, &QShortcut::activated, this, [this] { m_input->setFocusRequest(++m_inputFocus); });

    // One action can run refresh several times. A selection taken into a blank editor signals
    // input, transform, output and message, which makes four runs, the first three on a
    // half-updated state. So refresh has to cope with any mix of values, such as a new input
    // without a result.
    for (auto signal : {&TextActionsController::enabledChanged, &TextActionsController::inputChanged,
                        &TextActionsController::transformChanged, &TextActionsController::searchSourceChanged,
                        &TextActionsController::outputChanged, &TextActionsController::pendingSelectionChanged,
                        &TextActionsController::messageChanged})
        connect(&m_controller, signal, this, &TextActionsView::refresh);
    connect(&m_controller, &TextActionsController::serviceErrorChanged, this, &TextActionsView::refreshServiceError);
    // Signals tell only of later changes, so both methods run once here to show the present state.
    // They must come after the cards are built, because refresh uses their widgets without testing
    // most of them for null.
    refreshServiceError();
    refresh();
}

QWidget* TextActionsView::makeGuideCard() {
    auto* guide = card();
    guide->setObjectName(QStringLiteral("textActionsGuide"));
    guide->addContent(new KitText(QStringLiteral("Change text in any app"), KitFont::make(17, QFont::Bold),
                                  KitSystemColors::label()));
    // No desktop has a Services menu: the six services answer to keys the user gives them.
    auto* explanation = new KitText(
        QStringLiteral("Select text in any app and press the key you gave a service. The first four change the "
                       "text right where it is; Copy as Plain Text copies it without formatting; the last brings "
                       "it here."),
        smallFont(), KitSystemColors::secondaryLabel());
    explanation->setMaxLines(0);
    guide->addContent(explanation);
    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("textActionsServices"));
    auto* flow = new DSFlow(6, std::nullopt, chips);
    for (const TextServiceEntry& entry : textServiceEntries()) {
        auto* chip = new DSChip(QString::fromUtf8(entry.title), std::nullopt, false, chips);
        // The chips only name the services: they take no keyboard focus, and clicks pass through
        // them.
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        flow->addWidget(chip);
    }
    guide->addContent(chips);
    if (m_dependencies.openShortcuts) {
        auto* link = new KitLinkButton(QStringLiteral("Give Them Keyboard Shortcuts…"));
        link->setObjectName(QStringLiteral("textActionsGiveShortcuts"));
        link->setToolTip(QStringLiteral("Settings › Shortcuts › Text Actions"));
        connect(link, &QAbstractButton::clicked, this, [this] { m_dependencies.openShortcuts(this); });
        guide->addContent(link);
    }
    return guide;
}

QWidget* TextActionsView::makePendingCard() {
    m_pendingCard = card();
    m_pendingCard->setObjectName(QStringLiteral("pendingSelectionCard"));
    m_pendingCard->addContent(new KitText(QStringLiteral("New text arrived from another app"), titleFont(),
                                          KitSystemColors::label()));
    // Starts empty and is filled by refresh. The card shows a shortened text, but Use It takes the
    // whole one, because the controller keeps it uncut.
    m_pendingText = new KitText(QString(), smallFont(), KitSystemColors::secondaryLabel());
    m_pendingText->setMaxLines(3);
    m_pendingCard->addContent(m_pendingText);
    auto* actions = new QWidget;
    auto* layout = row(actions, 8);
    auto* use = KitBorderedButton::acting(QStringLiteral("Use It"), this, [this] { m_controller.usePendingSelection(); });
    use->setProminent(true);
    layout->addWidget(use);
    layout->addWidget(KitBorderedButton::acting(QStringLiteral("Keep What's Here"), this, [this] { m_controller.keepCurrentText(); }));
    layout->addStretch();
    m_pendingCard->addContent(actions);
    return m_pendingCard;
}

QWidget* TextActionsView::makeInputCard() {
    auto* input = card();
    auto* header = new QWidget;
    auto* headerRow = row(header, 8);
    headerRow->addWidget(new KitText(QStringLiteral("Text"), titleFont(), KitSystemColors::label()));
    headerRow->addStretch();
    m_bytes = new KitText(QString(), captionFont(), KitSystemColors::secondaryLabel());
    m_bytes->setObjectName(QStringLiteral("textActionsBytes"));
    m_bytes->setMaxLines(1);
    headerRow->addWidget(m_bytes);
    // Goes through requestClear and so through the confirmation, not straight to the controller.
    m_clear = KitBorderedButton::acting(QStringLiteral("Clear…"), this, [this] { requestClear(); }, KitBorderedButton::Size::small);
    headerRow->addWidget(m_clear);
    input->addContent(header);

    auto* field = new FieldBackground;
    auto* fieldLayout = new QVBoxLayout(field);
    fieldLayout->setContentsMargins(6, 6, 6, 6);
    m_input = new LiteralTextEditor(m_controller.input(), m_inputFocus, QStringLiteral("Input text"));
    m_input->setFixedHeight(150);
    // The edit comes back as inputChanged and runs refresh, where a comparison ends the loop.
    connect(m_input, &LiteralTextEditor::textEdited, this, [this](const QString& text) { m_controller.setInput(text); });
    fieldLayout->addWidget(m_input);
    input->addContent(field);

    auto* change = new QWidget;
    auto* changeRow = row(change, 12);
    QStringList titles;
    // The position in this list is the picker's index, and refresh selects by the enum's numeric
    // value. Both must agree: the transform with value 2 has to be the third title, or the picker
    // would show another choice than the one in use.
    for (TextTransform transform : allTextTransforms())
        titles.append(title(transform));
    m_transform = new KitPicker(titles);
    m_transform->setAccessibleName(QStringLiteral("Change"));
    m_transform->setMaximumWidth(300);
    connect(m_transform, &KitPicker::activated, this, [this](int index) {
        const auto transforms = allTextTransforms();
        // The range is tested before the cast, because an index of -1 would turn into a huge
        // std::size_t.
        if (index >= 0 && index < static_cast<int>(transforms.size()))
            m_controller.setTransform(transforms[static_cast<std::size_t>(index)]);
    });
    changeRow->addWidget(m_transform);
    m_transformDescription = new KitText(QString(), captionFont(), KitSystemColors::secondaryLabel());
    m_transformDescription->setMaxLines(2);
    changeRow->addWidget(m_transformDescription, 1);
    m_showResult = KitBorderedButton::acting(QStringLiteral("Show Result"), this, [this] {
        // Tests the button's state itself, so preview runs only for an input that refresh found
        // neither empty nor too large.
        if (m_showResult->isEnabled())
            m_controller.preview();
    });
    m_showResult->setProminent(true);
    m_showResult->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    changeRow->addWidget(m_showResult);
    input->addContent(change);
    return input;
}

QWidget* TextActionsView::makeResultCard() {
    m_resultCard = card();
    m_resultCard->setObjectName(QStringLiteral("resultCard"));
    auto* header = new QWidget;
    auto* headerRow = row(header, 8);
    headerRow->addWidget(new KitText(QStringLiteral("Result"), titleFont(), KitSystemColors::label()));
    headerRow->addStretch();
    m_characters = new KitText(QString(), captionFont(), KitSystemColors::secondaryLabel());
    m_characters->setMaxLines(1);
    headerRow->addWidget(m_characters);
    m_resultCard->addContent(header);

    auto* field = new FieldBackground;
    auto* fieldLayout = new QVBoxLayout(field);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    m_resultArea = new QScrollArea;
    m_resultArea->setFrameShape(QFrame::NoFrame);
    // The label follows the width of the viewport, so word wrap breaks lines there and long
    // results scroll downwards.
    m_resultArea->setWidgetResizable(true);
    m_resultArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_resultArea->setAccessibleName(QStringLiteral("Result text"));
    m_resultArea->viewport()->setAutoFillBackground(false);
    m_resultText = new QLabel;
    m_resultText->setObjectName(QStringLiteral("resultText"));
    // By default a label guesses whether its text is markup; as plain text, a result such as
    // "<b>x</b>" shows its tags instead of bold type.
    m_resultText->setTextFormat(Qt::PlainText);
    m_resultText->setWordWrap(true);
    m_resultText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_resultText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_resultText->setContentsMargins(10, 10, 10, 10);
    m_resultText->setAutoFillBackground(false);
    m_resultArea->setWidget(m_resultText);
    fieldLayout->addWidget(m_resultArea);
    field->setFixedHeight(130);
    m_resultCard->addContent(field);

    auto* actions = new QWidget;
    auto* actionRow = row(actions, 8);
    m_copy = KitBorderedButton::acting(QStringLiteral("Copy Result"), this, [this] { m_controller.copyResult(m_dependencies.pasteboard); });
    m_copy->setProminent(true);
    // Ctrl+C stays free for copying just a selected part of a text.
    m_copy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    actionRow->addWidget(m_copy);
    m_again = KitBorderedButton::acting(QStringLiteral("Change It Again"), this, [this] { m_controller.useResultAsInput(); });
    actionRow->addWidget(m_again);
    // The button appears only if there is at least one place to keep a text. Entries are made one
    // by one, and refresh tests each pointer before using it.
    if (m_dependencies.savedTexts || m_dependencies.shelfText || m_dependencies.openClipboardFavorite) {
        m_keep = new QToolButton;
        m_keep->setText(QStringLiteral("Keep It"));
        m_keep->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(m_keep);
        if (const auto& saved = m_dependencies.savedTexts) {
            m_asSavedText = menu->addAction(QStringLiteral("As a Saved Text…"));
            connect(m_asSavedText, &QAction::triggered, this, [this] {
                // The result is read when the entry is chosen, not when the menu is built, since
                // it changes many times during the life of the menu.
                const auto& output = m_controller.output();
                if (output && m_asSavedText->isEnabled())
                    m_dependencies.savedTexts->open(snippetTitle(*output), *output, window());
            });
            // No controller signal tells of a change in availability, which refresh asks for, so
            // refresh is handed to watch as well.
            if (saved->watch)
                saved->watch(this, [this] { refresh(); });
        }
        if (const auto& shelf = m_dependencies.shelfText) {
            m_onShelf = menu->addAction(QStringLiteral("On the Shelf…"));
            connect(m_onShelf, &QAction::triggered, this, [this] {
                const auto& output = m_controller.output();
                if (output && m_onShelf->isEnabled())
                    m_dependencies.shelfText->open(*output, window());
            });
            if (shelf->watch)
                shelf->watch(this, [this] { refresh(); });
        }
        if (m_dependencies.openClipboardFavorite) {
            m_asFavorite = menu->addAction(QStringLiteral("In Clipboard Favorites…"));
            connect(m_asFavorite, &QAction::triggered, this, [this] {
                const auto& output = m_controller.output();
                if (output && m_asFavorite->isEnabled())
                    m_dependencies.openClipboardFavorite(*output, window());
            });
        }
        m_keep->setMenu(menu);
        actionRow->addWidget(m_keep);
    }
    actionRow->addStretch();
    QStringList sources;
    // As with the transforms, the order here must match the enum's numeric values, by which
    // refresh selects.
    for (TextSearchSource source : allTextSearchSources())
        sources.append(rawValue(source));
    m_source = new KitPicker(sources);
    m_source->setAccessibleName(QStringLiteral("Search with"));
    connect(m_source, &KitPicker::activated, this, [this](int index) {
        const auto all = allTextSearchSources();
        if (index >= 0 && index < static_cast<int>(all.size()))
            m_controller.setSearchSource(all[static_cast<std::size_t>(index)]);
    });
    actionRow->addWidget(m_source);
    m_search = KitBorderedButton::acting(QStringLiteral("Search the Web"), this, [this] { m_controller.searchWeb(); });
    actionRow->addWidget(m_search);
    m_resultCard->addContent(actions);
    return m_resultCard;
}

void TextActionsView::refreshServiceError() {
    // Dismiss is a child of the strip and still in its click when this runs: the strip goes later.
    if (m_serviceStrip) {
        // Hiding and unparenting take the old strip out of the layout at once, while the object
        // lives on until control is back in the event loop. Deleting it here would destroy the
        // Dismiss button during its own click.
        m_serviceStrip->hide();
        m_serviceStrip->setParent(nullptr);
        m_serviceStrip->deleteLater();
        m_serviceStrip = nullptr;
    }
    if (const auto& error = m_controller.serviceError()) {
        auto* dismiss = KitBorderedButton::acting(QStringLiteral("Dismiss"), this, [this] { m_controller.setServiceError(std::nullopt); },
                               KitBorderedButton::Size::small);
        m_serviceStrip = new DSStatusStrip(DSStatusStrip::Tone::warning, *error, dismiss);
        m_serviceStrip->setObjectName(QStringLiteral("serviceErrorStrip"));
        m_serviceSlot->layout()->addWidget(m_serviceStrip);
    }
    // A visible but empty slot would still cost the column its spacing of 16, so it is hidden when
    // there is no strip.
    m_serviceSlot->setVisible(m_serviceStrip != nullptr);
}

// Reads everything from the controller and remembers nothing between runs, so running it again
// without a change gives the same picture.
void TextActionsView::refresh() {
    const bool on = m_controller.isEnabled();
    m_offNotice->setVisible(!on);
    m_editor->setVisible(on);

    const auto& pending = m_controller.pendingSelection();
    m_pendingCard->setVisible(pending.has_value());
    m_pendingText->setText(pending ? leadingCharacters(*pending, pendingPreviewCharacters) : QString());

    const QString& input = m_controller.input();
    // Written only when it differs. After typing both sides are equal already, and setting the
    // text again would replace it in the middle of the user's edit.
    if (m_input->text() != input)
        m_input->setText(input);
    const qsizetype bytes = TextActionLimits::utf8Bytes(input);
    m_bytes->setText(byteCount(bytes));
    // A waiting text alone is enough, because the user may have emptied the input while it waited,
    // and clearing removes both.
    m_clear->setEnabled(!input.isEmpty() || pending.has_value());
    // The limit itself is still allowed; one byte more turns the button off.
    m_showResult->setEnabled(!input.isEmpty() && bytes <= TextActionLimits::input);
    m_transform->setCurrentIndex(static_cast<int>(m_controller.transform()));
    m_transformDescription->setText(description(m_controller.transform()));

    const auto& output = m_controller.output();
    m_resultCard->setVisible(output.has_value());
    if (output) {
        m_characters->setText(characterCount(*output));
        // An empty result is still a result, so the card stays and says so. The other font and
        // colour set this note apart from a result that happens to read "Empty result". The label
        // is reused, so both branches set all three properties.
        if (output->isEmpty()) {
            m_resultText->setText(QStringLiteral("Empty result"));
            m_resultText->setFont(QFont());
            m_resultText->setForegroundRole(QPalette::PlaceholderText);
        } else {
            m_resultText->setText(*output);
            m_resultText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            m_resultText->setForegroundRole(QPalette::WindowText);
        }
    }
    if (m_asSavedText) {
        const auto& saved = m_dependencies.savedTexts;
        // A result of spaces only is accepted here, while the two entries below trim first and
        // refuse it. isAvailable is tested before the call, because it may be an empty function.
        m_asSavedText->setEnabled(output && !output->isEmpty() &&
                                  TextActionLimits::utf8Bytes(*output) <= savedTextLimit && saved->isAvailable &&
                                  saved->isAvailable());
    }
    if (m_onShelf) {
        const auto& shelf = m_dependencies.shelfText;
        m_onShelf->setEnabled(output && !output->trimmed().isEmpty() &&
                              TextActionLimits::utf8Bytes(*output) <= savedTextLimit && shelf->isAvailable &&
                              shelf->isAvailable());
    }
    if (m_asFavorite)
        m_asFavorite->setEnabled(output && !output->trimmed().isEmpty() &&
                                 TextActionLimits::utf8Bytes(*output) <= savedTextLimit);
    m_source->setCurrentIndex(static_cast<int>(m_controller.searchSource()));
    // canSearch builds the same address as searchWeb, so the button is off when no result exists
    // or no address can be made from it.
    m_search->setEnabled(m_controller.canSearch());
    m_search->setToolTip(searchHelp(m_controller.searchSource()));

    const auto& message = m_controller.message();
    m_status->setVisible(message.has_value());
    m_status->setText(message.value_or(QString()));
}

void TextActionsView::requestClear() {
    // Checks the state again, so no question is asked when there is nothing to clear. The
    // constructor has made sure that confirmClear can be called.
    if (!m_clear->isEnabled())
        return;
    m_dependencies.confirmClear([this] { m_controller.clear(); });
}

QString TextActionsView::byteCount(qsizetype bytes) {
    const QLocale locale;
    // Both numbers are grouped as the user's locale does: in US English 1234 bytes begin the text
    // with "1,234 / ".
    return QStringLiteral("%1 / %2 bytes").arg(locale.toString(bytes), locale.toString(TextActionLimits::input));
}

QString TextActionsView::characterCount(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Counts what a reader sees as characters, not UTF-16 units. For "e" with a combining accent
    // the finder returns 2 and then -1, so the count is 1. An empty text gives -1 at once and
    // counts 0.
    while (graphemes.toNextBoundary() > 0)
        ++count;
    return QStringLiteral("%1 characters").arg(QLocale().toString(count));
}

QString TextActionsView::snippetTitle(const QString& result) {
    // The first line with any content becomes the title: "\r\n\nHello\nworld" gives "Hello", since
    // empty parts are skipped. A line of spaces counts as content. The loop body returns in its
    // first pass, so the fallback title is reached only when the text has no such line.
    static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|[\\n\\x{000B}\\x{000C}\\r\\x{0085}\\x{2028}\\x{2029}]"));
    for (const QString& line : result.split(lineBreaks, Qt::SkipEmptyParts))
        return leadingCharacters(line, 80);
    return QStringLiteral("Selected Text");
}

QString TextActionsView::leadingCharacters(const QString& text, int count) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // Cuts only between whole characters. With "e", a combining accent, "b" and "c", a count of 2
    // finds the boundaries 2 and 3 and returns the first three units, "é" and "b". When the text
    // runs out first, the finder returns -1 and the whole text is returned. No mark shows that
    // something was cut.
    for (int i = 0; i < count; ++i) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

} // namespace talvorn
