#include "TALVORN/shell/shortcutspage/ShortcutRowView.h"

#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr int rowPadding = 8;
constexpr int stackSpacing = 4;
constexpr int lineSpacing = 12;
constexpr int minimumGap = 12;

// Showing a widget lays it out at once, even while its window is not on screen yet, and a widget that
// is not hidden shows with its parent anyway: a page of eighty rows spent most of its build laying
// out rows it had only told to show. So a widget is shown or hidden only when that changes.
void setShown(QWidget& widget, bool shown) {
    if (widget.isHidden() == shown)
        widget.setVisible(shown);
}

} // namespace

ShortcutRowView::ShortcutRowView(const ShortcutPageRow& row, QWidget* parent)
    : QWidget(parent)
    , m_row(row)
    , m_divider(new KitDivider(this))
    , m_title(new KitText(row.entry.title, KitFont::make(14, QFont::Normal), KitSystemColors::label(), this))
    , m_note(new KitText(QString(), V3Palette::caption(), KitSystemColors::secondaryLabel(), this))
    , m_recorder(new ShortcutRecorderButton(row.entry.title, this))
    , m_reset(new V3IconButton(QStringLiteral("arrow.counterclockwise"), row.resetHelp,
                               KitSystemColors::secondaryLabel(), this))
    , m_messageLine(new QWidget(this))
    , m_messageMark(new SymbolTile(QStringLiteral("exclamationmark.triangle"),
                                   V3Palette::caption().pixelSize(), V3Palette::orange(), QSizeF(),
                                   m_messageLine))
    , m_message(
          new KitText(QString(), V3Palette::caption(), KitSystemColors::secondaryLabel(), m_messageLine))
    , m_shiftHint(new KitText(QString(), V3Palette::caption(), KitSystemColors::secondaryLabel(), this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_divider);

    auto* stack = new QVBoxLayout;
    stack->setContentsMargins(0, rowPadding, 0, rowPadding);
    stack->setSpacing(stackSpacing);
    outer->addLayout(stack);

    auto* line = new QHBoxLayout;
    line->setSpacing(lineSpacing);
    // The title and its note stay centred on the recorder however many lines they take.
    auto* texts = new QWidget(this);
    auto* textStack = new QVBoxLayout(texts);
    textStack->setContentsMargins(0, 0, 0, 0);
    textStack->setSpacing(1);
    m_title->setParent(texts);
    m_note->setParent(texts);
    textStack->addWidget(m_title);
    textStack->addWidget(m_note);
    QSizePolicy textPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    textPolicy.setHeightForWidth(true);
    texts->setSizePolicy(textPolicy);
    line->addWidget(texts, 1, Qt::AlignVCenter);
    line->addSpacing(minimumGap);
    line->addWidget(m_recorder, 0, Qt::AlignVCenter);
    line->addWidget(m_reset, 0, Qt::AlignVCenter);
    stack->addLayout(line);

    auto* message = new QHBoxLayout(m_messageLine);
    message->setContentsMargins(0, 0, 0, 0);
    message->setSpacing(4);
    message->addWidget(m_messageMark, 0, Qt::AlignTop);
    message->addWidget(m_message, 1);
    stack->addWidget(m_messageLine);
    stack->addWidget(m_shiftHint);

    // An entry at its default keeps the button's place so the recorders of all rows stay aligned.
    QSizePolicy keepPlace = m_reset->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_reset->setSizePolicy(keepPlace);

    connect(m_recorder, &ShortcutRecorderButton::changeRequested, this,
            [this](const std::optional<KeyboardShortcut>& shortcut) {
                emit changeRequested(m_row.entry.id, shortcut);
            });
    connect(m_recorder, &ShortcutRecorderButton::recordingChanged, this,
            [this](bool recording) { emit recordingChanged(m_row.entry.id, recording); });
    connect(m_reset, &V3IconButton::clicked, this, [this] { emit restoreDefaultRequested(m_row.entry.id); });

    display(row);
}

ShortcutRowView::~ShortcutRowView() {
    // A recorder that is recording reports its end from its destructor, and that report names this
    // row's action: it must run while the row is still whole, not among the children Qt deletes after
    // the row's members are gone.
    delete m_recorder;
}

void ShortcutRowView::display(const ShortcutPageRow& row) {
    m_row = row;
    const ShortcutCatalogEntry& entry = row.entry;
    setShown(*this, row.isVisible);
    setShown(*m_divider, row.showsDivider);

    m_title->setText(entry.title);
    m_note->setText(row.statusNote.value_or(QString()));
    setShown(*m_note, row.statusNote.has_value());

    m_recorder->setActionTitle(entry.title);
    m_recorder->setShortcut(entry.shortcut);
    m_recorder->setRegistrationState(entry.registration);

    m_reset->setToolTip(row.resetHelp);
    m_reset->setAccessibleName(row.resetAccessibleName);
    setShown(*m_reset, !row.isAtDefault);
    m_reset->setEnabled(!row.isAtDefault && !entry.recording);

    const bool collision = row.messageKind == ShortcutPageRow::MessageKind::collision;
    setShown(*m_messageLine, row.messageKind != ShortcutPageRow::MessageKind::none);
    setShown(*m_messageMark, collision);
    m_message->setText(row.message);
    m_message->setColor(collision ? V3Palette::orange() : KitSystemColors::secondaryLabel());

    m_shiftHint->setText(row.shiftHint.value_or(QString()));
    setShown(*m_shiftHint, row.shiftHint.has_value());
}

} // namespace talvorn
