/*
 * Shows the script library beside an editor and the playback settings, and passes what the user
 * does to the controller. The controller holds the scripts, preferences, phase and message; its
 * signals bring the page back to the refresh methods, which redraw from it. Those methods block
 * the signals of the widgets they fill, since a redraw would otherwise return as a user's change.
 * The page itself keeps which script is selected, whose text the editor holds and which deletion
 * awaits an answer. Imports are read on a worker thread, and their results are added to the
 * library back on the main thread.
 */
#include "TALVORN/launcher/teleprompter/TeleprompterPage.h"

#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/DSFlow.h"
#include "TALVORN/kit/DSIconBadge.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/launcher/teleprompter/TeleprompterController.h"
#include "TALVORN/launcher/teleprompter/TeleprompterWords.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <cmath>

namespace talvorn {

namespace {

using Kind = TeleprompterController::PhaseKind;
// Each row carries its script's id under this role. The selection and menu handlers read the id
// and not the row number, because rows are reused for other scripts.
constexpr int idRole = Qt::UserRole + 1;

QLabel* label(const QString& text, qreal pixels, QFont::Weight weight, bool secondary, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(KitFont::make(pixels, weight));
    // Without a fixed format QLabel guesses, and text that looks like markup, such as a file name
    // with tags in it, would be rendered instead of shown as it is.
    l->setTextFormat(Qt::PlainText);
    if (secondary)
        l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

QToolButton* iconButton(const QString& symbol, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(QIcon(KitSymbols::pixmap(symbol, 16, parent->palette().text().color(), 2.0)));
    b->setToolTip(tip);
    // The button has an icon and no text, so the tip is also the name a screen reader gets.
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    return b;
}

// What the worker hands back for one file: plain values and no widgets, so it can cross threads.
// The name is kept because a failure's sentence quotes it.
struct ImportResult {
    QString name;
    std::expected<QString, TeleprompterImport::Failure> text;
};

} // namespace

// The words divided by the speed, in seconds. An empty script gives 0 and so reads "under a
// minute"; exactly 60 seconds is already "about 1 min".
QString TeleprompterPage::readingTime(qsizetype words, qint64 wordsPerMinute) {
    // The speed is raised to at least 1, so a zero or negative one cannot divide by zero or give a
    // negative time.
    const double seconds = double(words) / double(std::max<qint64>(wordsPerMinute, 1)) * 60.0;
    if (seconds < 60)
        return QStringLiteral("under a minute");
    // Rounded up, so the estimate is not short: 300 words at 140 a minute take about 128.6
    // seconds, or 2.14 minutes, and show as "about 3 min".
    return QStringLiteral("about %1 min").arg(qint64(std::ceil(seconds / 60.0)));
}

QString TeleprompterPage::rowDetail(qsizetype words, qint64 wordsPerMinute) {
    return QStringLiteral("%1 words · %2").arg(words).arg(readingTime(words, wordsPerMinute));
}

// Builds the widgets first, connects them next and fills them last. Setting ranges and defaults
// before the connections exist keeps them from reaching the controller as the user's choices.
TeleprompterPage::TeleprompterPage(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies)) {
    setObjectName(QStringLiteral("teleprompterPage"));
    // Set on the page itself, so a drop ends in dropEvent from anywhere that a child widget does
    // not take it first.
    setAcceptDrops(true);
    TeleprompterController& c = m_deps.controller;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The script column; the whole of it takes dropped files.
    auto* column = new QWidget(this);
    // This width, the 16 pixel margins, the badge's 44, the header's spacing of 6 and the buttons'
    // 24 are repeated as numbers in `room` below; change them together or the title is fitted to
    // the wrong space.
    column->setFixedWidth(280);
    auto* left = new QVBoxLayout(column);
    left->setContentsMargins(16, 16, 16, 16);
    left->setSpacing(12);
    auto* header = new QHBoxLayout;
    // Tighter than the column's 12 so the title fits at no less than 0.7 of its size.
    header->setSpacing(6);
    header->addWidget(new DSIconBadge(QStringLiteral("text.aligncenter"), DSCategory::work, true, 44, column));
    auto* title = label(QStringLiteral("Teleprompter"), 26, QFont::Bold, false, column);
    // One line, shrinking to no less than 0.7 of its design size on screen to fit beside the badge and the
    // two buttons: under a desktop's larger text the column keeps its width, so the title gives way.
    const qreal room = 280 - 2 * 16 - 44 - 3 * 6 - 2 * 24;
    // The room comes to 280 - 32 - 44 - 18 - 48 = 138 pixels. The floor is a design size, so the
    // text scale is divided out: at a scale of 1.25 it is 18.2 / 1.25 = 14.56.
    const qreal smallest = 26 * 0.7 / KitFont::textScale();
    qreal size = 26;
    title->setFont(KitFont::make(size, QFont::Bold, KitFont::Design::rounded));
    // Steps down by half a pixel until the title fits or the floor is reached. The clamp makes the
    // last step land exactly on the floor, where the strict comparison ends the loop even if the
    // title is still too wide.
    while (size > smallest && QFontMetricsF(title->font()).horizontalAdvance(title->text()) > room) {
        size = std::max(smallest, size - 0.5);
        title->setFont(KitFont::make(size, QFont::Bold, KitFont::Design::rounded));
    }
    title->setMinimumWidth(0);
    // Ignored keeps the title's own width hint out of the layout, so a title too wide even at the
    // floor is cut off instead of pushing the buttons out of the fixed column.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setAccessibleName(QStringLiteral("Teleprompter"));
    header->addWidget(title, 1);
    auto* import = iconButton(QStringLiteral("square.and.arrow.down"), QStringLiteral("Import a Script…"), column);
    auto* add = iconButton(QStringLiteral("square.and.pencil"), QStringLiteral("New Script"), column);
    for (QToolButton* button : {import, add}) {
        button->setFixedSize(24, 24);
        header->addWidget(button);
    }
    left->addLayout(header);
    m_list = new QListWidget(column);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list emits customContextMenuRequested only under this policy; the menu is built in that
    // signal's handler below.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setAccessibleName(QStringLiteral("Scripts"));
    left->addWidget(m_list, 1);
    auto* hint = label(QStringLiteral("Import text, Markdown, Word, RTF or PDF, or drop a file on the list."), 11,
                       QFont::Normal, true, column);
    hint->setWordWrap(true);
    left->addWidget(hint);
    row->addWidget(column);
    auto* vertical = new QFrame(this);
    vertical->setFrameShape(QFrame::VLine);
    vertical->setFrameShadow(QFrame::Plain);
    vertical->setForegroundRole(QPalette::Mid);
    row->addWidget(vertical);

    // The detail column: the editor or the empty state, then the settings.
    auto* detail = new QWidget(this);
    auto* right = new QVBoxLayout(detail);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    // Holds two pages, the editor and the empty state. refreshDetail picks between them by whether
    // the selected script exists.
    m_detail = new QStackedWidget(detail);
    m_editorArea = new QWidget(m_detail);
    auto* editorColumn = new QVBoxLayout(m_editorArea);
    editorColumn->setContentsMargins(16, 16, 16, 16);
    editorColumn->setSpacing(8);
    auto* editorHeader = new QHBoxLayout;
    m_editorLine = label(QString(), 11, QFont::Normal, true, m_editorArea);
    editorHeader->addWidget(m_editorLine);
    editorHeader->addStretch(1);
    auto* trash = iconButton(QStringLiteral("trash"), QStringLiteral("Delete"), m_editorArea);
    editorHeader->addWidget(trash);
    editorColumn->addLayout(editorHeader);
    m_editor = new QPlainTextEdit(m_editorArea);
    m_editor->setAccessibleName(QStringLiteral("Script"));
    editorColumn->addWidget(m_editor, 1);
    m_detail->addWidget(m_editorArea);

    m_empty = new QWidget(m_detail);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setSpacing(12);
    emptyColumn->addStretch(1);
    auto* symbol = new QLabel(m_empty);
    symbol->setPixmap(KitSymbols::pixmap(QStringLiteral("text.aligncenter"), 34, QColor(0x73, 0x57, 0xE8), 2.0));
    symbol->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(symbol);
    auto* emptyTitle = label(QStringLiteral("Read while you look at the camera"), 17, QFont::DemiBold, false, m_empty);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle);
    // The strip cannot be hidden from other programs' screen capture on this desktop: the page says
    // only what holds.
    auto* emptyText = label(QStringLiteral("Your script scrolls in a strip at the top of the screen, right under the camera."),
                            12, QFont::Normal, true, m_empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    // A fixed width, and the height of the lines wrapped in it.
    emptyText->setFixedWidth(360);
    emptyText->setMinimumHeight(emptyText->heightForWidth(360));
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    auto* emptyButtons = new QHBoxLayout;
    emptyButtons->addStretch(1);
    auto* emptyNew = new QPushButton(QStringLiteral("New Script"), m_empty);
    emptyNew->setDefault(true);
    auto* emptyImport = new QPushButton(QStringLiteral("Import…"), m_empty);
    emptyButtons->addWidget(emptyNew);
    emptyButtons->addWidget(emptyImport);
    emptyButtons->addStretch(1);
    emptyColumn->addLayout(emptyButtons);
    emptyColumn->addStretch(1);
    m_detail->addWidget(m_empty);
    right->addWidget(m_detail, 1);
    right->addWidget(new KitDivider(detail));

    auto* settings = new QWidget(detail);
    auto* settingsColumn = new QVBoxLayout(settings);
    settingsColumn->setContentsMargins(16, 16, 16, 16);
    settingsColumn->setSpacing(12);
    m_message = label(QString(), 12, QFont::Normal, true, settings);
    m_message->setWordWrap(true);
    settingsColumn->addWidget(m_message);
    auto* playback = new QHBoxLayout;
    playback->setSpacing(16);
    m_start = new QPushButton(settings);
    m_start->setMinimumWidth(70);
    m_start->setDefault(true);
    m_start->setToolTip(QStringLiteral("Ctrl+Return"));
    playback->addWidget(m_start);
    auto* speedBox = new QVBoxLayout;
    speedBox->setSpacing(2);
    m_speedLabel = label(QString(), 12, QFont::DemiBold, false, settings);
    m_speed = new QSlider(Qt::Horizontal, settings);
    // Must come before valueChanged is connected: a new slider stands at 0, so this range moves it
    // to 60, and a connected handler would store that as the user's speed.
    m_speed->setRange(60, 260);
    m_speed->setSingleStep(10);
    m_speed->setPageStep(10);
    m_speed->setAccessibleName(QStringLiteral("Speed"));
    speedBox->addWidget(m_speedLabel);
    speedBox->addWidget(m_speed);
    playback->addLayout(speedBox, 1);
    auto* sizeBox = new QVBoxLayout;
    sizeBox->setSpacing(2);
    m_sizeLabel = label(QString(), 12, QFont::DemiBold, false, settings);
    m_size = new QSlider(Qt::Horizontal, settings);
    // Like the speed's range, set before the connection, because it moves the slider from 0 to 16.
    m_size->setRange(16, 56);
    m_size->setSingleStep(2);
    m_size->setPageStep(2);
    m_size->setMaximumWidth(200);
    m_size->setAccessibleName(QStringLiteral("Text size"));
    sizeBox->addWidget(m_sizeLabel);
    sizeBox->addWidget(m_size);
    playback->addLayout(sizeBox);
    settingsColumn->addLayout(playback);
    // One row where there is room; a narrow window wraps the checkboxes onto a second line.
    auto* checks = new DSFlow(16, 6);
    // The order must match `values` in refreshSettings, which sets the boxes by index: a flag
    // added or moved here alone would show another flag's state or read past that array. The
    // titles are also what checkbox() searches by.
    const struct {
        const char* title;
        const char* tip;
        TeleprompterController::Flag flag;
    } flags[] = {
        {"Follow my voice",
         "Scrolls along with what you say, using Dictation's language. The microphone is used only while the "
         "strip is open; nothing is kept.",
         TeleprompterController::Flag::followsVoice},
        {"Count down 3 s", "", TeleprompterController::Flag::countsDown},
        {"Mirror", "For a mirror glass in front of a camera.", TeleprompterController::Flag::mirrored},
        {"Show when sharing the screen",
         "Off: TALVORN's own screenshots and recordings leave the strip out. Other programs that share the "
         "screen can still see it.",
         TeleprompterController::Flag::visibleWhenSharing},
    };
    for (const auto& f : flags) {
        auto* box = new QCheckBox(QString::fromUtf8(f.title), settings);
        box->setFont(KitFont::make(12, QFont::Normal));
        if (*f.tip)
            box->setToolTip(QString::fromUtf8(f.tip));
        // Copied out, because the handler lives on long after the `flags` array has gone.
        const TeleprompterController::Flag flag = f.flag;
        connect(box, &QCheckBox::toggled, this, [this, flag](bool on) { m_deps.controller.setFlag(flag, on); });
        checks->addWidget(box);
        m_checks.append(box);
    }
    settingsColumn->addLayout(checks);
    auto* help = label(QStringLiteral("On the strip: Space pauses, ↑ ↓ change the speed, scroll to move, drag to place "
                                      "it, Esc closes. Click it once first so it takes the keys."),
                       11, QFont::Normal, true, settings);
    help->setWordWrap(true);
    settingsColumn->addWidget(help);
    right->addWidget(settings);
    row->addWidget(detail, 1);

    connect(import, &QToolButton::clicked, this, &TeleprompterPage::chooseFiles);
    connect(emptyImport, &QPushButton::clicked, this, &TeleprompterPage::chooseFiles);
    connect(add, &QToolButton::clicked, this, &TeleprompterPage::newScript);
    connect(emptyNew, &QPushButton::clicked, this, &TeleprompterPage::newScript);
    connect(trash, &QToolButton::clicked, this, [this] {
        if (m_selection)
            askToDelete(*m_selection);
    });
    connect(m_start, &QPushButton::clicked, this, &TeleprompterPage::startOrStop);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(shortcut, &QShortcut::activated, this, [this] {
        // The shortcut does not pass through the button, so the button's disabled state has to be
        // checked here.
        if (m_start->isEnabled())
            startOrStop();
    });
    connect(m_speed, &QSlider::valueChanged, this, [this](int v) {
        // Dragging can stop at any number, so integer division brings it down to a whole ten: 147
        // is stored as 140. A position equal to the stored speed is not sent at all.
        if (v != m_deps.controller.preferences().wordsPerMinute)
            m_deps.controller.setWordsPerMinute(double(v / 10 * 10));
    });
    connect(m_size, &QSlider::valueChanged, this, [this](int v) {
        // The same for the size, in steps of two: 33 is stored as 32.
        if (v != m_deps.controller.preferences().fontSize)
            m_deps.controller.setFontSize(double(v / 2 * 2));
    });
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // There is no item when the list loses its current row; the selection is then left alone.
        // refreshList blocks this signal, so the rows it moves do not come back here as choices.
        if (item)
            select(item->data(idRole).toUuid());
    });
    connect(m_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QListWidgetItem* item = m_list->itemAt(at);
        if (!item)
            return;
        // The id is taken now and the item is not kept: while the menu is open a refresh may
        // delete the row or give it to another script.
        const QUuid id = item->data(idRole).toUuid();
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("Start"), this, [this, id] { m_deps.controller.start(id); });
        menu->addSeparator();
        menu->addAction(QStringLiteral("Delete…"), this, [this, id] { askToDelete(id); });
        // popup returns at once, so the menu cannot live on the stack; it deletes itself when it
        // closes.
        menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // m_editorFor, and not m_selection, says whose text the editor holds. select() changes the
        // selection before the editor is refilled, and text written under the new id in between
        // would overwrite the wrong script.
        if (m_editorFor)
            m_deps.controller.updateScript(*m_editorFor, m_editor->toPlainText());
    });

    connect(&c, &TeleprompterController::scriptsChanged, this, [this] {
        refreshList();
        refreshDetail();
    });
    connect(&c, &TeleprompterController::preferencesChanged, this, [this] {
        refreshSettings();
        // The rows and the line above the editor show a reading time, so a change of speed alters
        // them too.
        refreshList();
        refreshDetail();
    });
    connect(&c, &TeleprompterController::phaseChanged, this, &TeleprompterPage::refreshSettings);
    connect(&c, &TeleprompterController::messageChanged, this, &TeleprompterPage::refreshMessage);
    // The signals report later changes only, so the first state is drawn by hand. Nothing is
    // selected yet, which leaves the empty state showing until showEvent picks a script.
    refreshList();
    refreshDetail();
    refreshSettings();
    refreshMessage();
}

TeleprompterPage::~TeleprompterPage() = default;

// Compares the whole visible title, so renaming a box in the constructor's table changes what
// finds it. Gives null when no box matches.
QCheckBox* TeleprompterPage::checkbox(const QString& title) const {
    for (QCheckBox* box : m_checks) {
        if (box->text() == title)
            return box;
    }
    return nullptr;
}

bool TeleprompterPage::showsEmptyState() const {
    return m_detail->currentWidget() == m_empty;
}

// Changes the selection and redraws what depends on it: the highlighted row, the editor, and the
// start button, which needs a selection when idle. No id leads to the empty state. Choosing the
// same script again does nothing.
void TeleprompterPage::select(const std::optional<QUuid>& id) {
    if (m_selection == id)
        return;
    m_selection = id;
    refreshList();
    refreshDetail();
    refreshSettings();
}

void TeleprompterPage::refreshList() {
    const QList<TeleprompterScript>& scripts = m_deps.controller.scripts();
    const qint64 wpm = m_deps.controller.preferences().wordsPerMinute;
    // setCurrentItem below would emit currentItemChanged and call select() in the middle of the
    // refresh.
    const QSignalBlocker blocker(m_list);
    // Rows are kept by id, so an edit changes one row's text and the scroll stays where it was.
    while (m_list->count() > scripts.size())
        delete m_list->takeItem(m_list->count() - 1);
    for (qsizetype i = 0; i < scripts.size(); ++i) {
        const TeleprompterScript& s = scripts.at(i);
        const QString text = s.title() + QLatin1Char('\n') + rowDetail(TeleprompterWords::split(s.text).size(), wpm);
        // Rows are matched by position and rewritten in place. With scripts A, B and C, deleting A
        // removes the last row, and the two left take the text and id of B and C.
        QListWidgetItem* item = i < m_list->count() ? m_list->item(int(i)) : nullptr;
        if (!item) {
            item = new QListWidgetItem;
            m_list->addItem(item);
        }
        if (item->text() != text)
            item->setText(text);
        // Set on reused rows as well, since the row may have stood for another script before; a
        // stale id would make a click select the wrong one.
        item->setData(idRole, s.id);
        if (m_selection == s.id)
            m_list->setCurrentItem(item);
    }
    // The selected id can briefly name a script that is gone: deleteConfirmed removes the script
    // first and moves the selection afterwards.
    if (!m_selection || !m_deps.controller.script(*m_selection))
        m_list->clearSelection();
}

// Loads the selected script into the editor, or empties it when there is none. setPlainText also
// clears the undo history, so undo cannot bring the previous script's text into this one.
void TeleprompterPage::buildEditor() {
    const std::optional<TeleprompterScript> script = m_selection ? m_deps.controller.script(*m_selection) : std::nullopt;
    // The editor takes its text once, when a script is chosen; from then on the library follows it.
    m_editorFor.reset();
    {
        // setPlainText emits textChanged, which would send the loaded text back to the controller
        // as an edit.
        const QSignalBlocker blocker(m_editor);
        m_editor->setPlainText(script ? script->text : QString());
    }
    // Set last: from here on, typing is stored under this id.
    m_editorFor = script ? std::optional<QUuid>(script->id) : std::nullopt;
}

void TeleprompterPage::refreshDetail() {
    const std::optional<TeleprompterScript> script = m_selection ? m_deps.controller.script(*m_selection) : std::nullopt;
    if (!script) {
        // Forgetting the id cuts the editor off from the library and makes the next script shown
        // load afresh.
        m_editorFor.reset();
        m_detail->setCurrentWidget(m_empty);
        return;
    }
    // Every edit may come back as a refresh, so the editor is refilled only for a different
    // script; refilling it while the user types would lose the cursor and the undo history.
    if (m_editorFor != script->id)
        buildEditor();
    const qint64 wpm = m_deps.controller.preferences().wordsPerMinute;
    const qsizetype words = TeleprompterWords::split(script->text).size();
    m_editorLine->setText(QStringLiteral("%1 words · %2 at %3 words a minute").arg(words).arg(readingTime(words, wpm)).arg(wpm));
    m_detail->setCurrentWidget(m_editorArea);
}

void TeleprompterPage::refreshSettings() {
    const TeleprompterController& c = m_deps.controller;
    const TeleprompterPreferences& p = c.preferences();
    const bool idle = c.phase().kind == Kind::idle;
    m_start->setText(idle ? QStringLiteral("Start") : QStringLiteral("Stop"));
    m_start->setIcon(QIcon(KitSymbols::pixmap(idle ? QStringLiteral("play.fill") : QStringLiteral("stop.fill"), 14,
                                              palette().buttonText().color(), 2.0)));
    // Stopping is possible even with nothing selected, so a running strip can be ended after its
    // script has gone; starting needs a script.
    m_start->setEnabled(!idle || m_selection.has_value());
    m_speedLabel->setText(p.followsVoice ? QStringLiteral("Speed: follows your voice")
                                         : QStringLiteral("Speed: %1 words a minute").arg(p.wordsPerMinute));
    {
        // The sliders clamp to their range, so a stored speed of 300 would show as 260. With the
        // signals blocked, the clamped value is not written over the stored one.
        const QSignalBlocker a(m_speed);
        const QSignalBlocker b(m_size);
        m_speed->setValue(int(p.wordsPerMinute));
        m_size->setValue(int(p.fontSize));
    }
    m_speed->setEnabled(!p.followsVoice);
    m_sizeLabel->setText(QStringLiteral("Text size: %1").arg(p.fontSize));
    // In the order of the constructor's `flags` table, because the boxes are matched by index.
    const bool values[] = {p.followsVoice, p.countsDown, p.mirrored, p.visibleWhenSharing};
    for (int i = 0; i < m_checks.size(); ++i) {
        // setChecked emits toggled, which would set the same flag on the controller again.
        const QSignalBlocker blocker(m_checks.at(i));
        m_checks.at(i)->setChecked(values[i]);
    }
}

void TeleprompterPage::refreshMessage() {
    KitAnnouncement::showMessage(*m_message, m_deps.controller.message());
}

void TeleprompterPage::newScript() {
    // No id means the controller took no script; the selection and the focus then stay where they
    // were.
    if (const std::optional<QUuid> id = m_deps.controller.addScript(QString())) {
        select(*id);
        // A new script is for writing: the editor takes the keys.
        m_editor->setFocus();
    }
}

void TeleprompterPage::chooseFiles() {
    // The answer may come after the page has been destroyed, so the callback holds a guarded
    // pointer and does nothing then, or when no file was chosen.
    auto chosen = [guard = QPointer(this)](QList<QUrl> urls) {
        if (guard && !urls.isEmpty())
            guard->importFiles(urls);
    };
    // A chooser given in the dependencies replaces the dialog and gets the same callback, so both
    // ways end in importFiles.
    if (m_deps.chooseFiles) {
        m_deps.chooseFiles(this, chosen);
        return;
    }
    auto* dialog = new QFileDialog(this, QStringLiteral("Choose a script: text, Markdown, Word, RTF or PDF."));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilters({QStringLiteral("Scripts (*.txt *.text *.md *.markdown *.rtf *.rtfd *.pdf *.html *.htm "
                                           "*.docx *.doc *.odt)"),
                            QStringLiteral("All files (*)")});
    // filesSelected, because the widget dialog never emits urlsSelected; the native one emits both.
    connect(dialog, &QFileDialog::filesSelected, this, [chosen](const QStringList& files) {
        QList<QUrl> urls;
        for (const QString& file : files)
            urls.append(QUrl::fromLocalFile(file));
        chosen(urls);
    });
    // open returns at once; the files arrive later through filesSelected, and the dialog deletes
    // itself on closing.
    dialog->open();
}

void TeleprompterPage::importFiles(const QList<QUrl>& urls, std::function<void(bool)> done) {
    // The limit is applied before remote addresses are dropped, so one of those among the first
    // importLimit uses up a place. dropEvent cuts the list the same way.
    const QList<QUrl> taken = urls.mid(0, importLimit);
    QStringList paths;
    for (const QUrl& url : taken) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    // With no local file there is nothing to read, so both `done` and importFinished answer false
    // before this call returns. Otherwise they come later, once the files are read.
    if (paths.isEmpty()) {
        if (done)
            done(false);
        emit importFinished(false);
        return;
    }
    m_importing = true;
    // Files are read off the main thread: a large document or a slow disk never stops the page.
    auto* watcher = new QFutureWatcher<QList<ImportResult>>(this);
    connect(watcher, &QFutureWatcher<QList<ImportResult>>::finished, this, [this, watcher, done] {
        // Deferred, because this runs inside the watcher's own signal and its result is still read
        // below.
        watcher->deleteLater();
        m_importing = false;
        // The last script added is the one selected. Of three files where the second cannot be
        // read, the first and third are added, the third is selected, the message names the
        // second, and the answer is true.
        std::optional<QUuid> last;
        QStringList failures;
        for (const ImportResult& result : watcher->result()) {
            if (!result.text) {
                failures.append(QStringLiteral("“%1”: %2").arg(result.name, TeleprompterImport::description(result.text.error())));
                continue;
            }
            if (const std::optional<QUuid> id = m_deps.controller.addScript(*result.text))
                last = id;
        }
        // A file that failed stays reported after a later one was added (an addition clears the
        // message); a full library's sentence follows the files' own.
        if (!failures.isEmpty()) {
            if (const std::optional<QString>& full = m_deps.controller.message())
                failures.append(*full);
            m_deps.controller.setMessage(failures.join(QLatin1Char('\n')));
        }
        if (last)
            select(last);
        if (done)
            done(last.has_value());
        emit importFinished(last.has_value());
    });
    // Set after the connection, so that even a future finishing at once is reported. The worker
    // takes only a copy of the paths and touches neither the page nor the controller, which belong
    // to the main thread.
    watcher->setFuture(QtConcurrent::run([paths] {
        QList<ImportResult> results;
        for (const QString& path : paths)
            results.append(ImportResult{QFileInfo(path).fileName(), TeleprompterImport::read(path)});
        return results;
    }));
}

// One deletion awaits an answer at a time: asking again replaces both the id and the box. Nothing
// is deleted here; the box's answer decides.
void TeleprompterPage::askToDelete(const QUuid& id) {
    m_confirmingDelete = id;
    if (m_confirmation)
        m_confirmation->deleteLater();
    m_confirmation = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete this script?"),
                                     QStringLiteral("Delete this script?"), QMessageBox::NoButton, this);
    m_confirmation->setInformativeText(QStringLiteral("It can't be put back."));
    QPushButton* remove = m_confirmation->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    m_confirmation->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    // One answer, read at the end: the box finishes before the button's own clicked reaches us, so a
    // dismissal handled apart would forget the script before the deletion.
    connect(m_confirmation, &QMessageBox::finished, this, [this, box = m_confirmation.data(), remove] {
        // Only the Delete button leads to the deletion; any other way of closing the box drops the
        // pending id.
        if (box->clickedButton() == remove)
            deleteConfirmed();
        else
            m_confirmingDelete.reset();
    });
    m_confirmation->open();
}

void TeleprompterPage::deleteConfirmed() {
    if (!m_confirmingDelete)
        return;
    // Copied and cleared before the deletion, so whatever the deletion sets off, or a second call,
    // finds nothing pending.
    const QUuid id = *m_confirmingDelete;
    m_confirmingDelete.reset();
    m_deps.controller.deleteScript(id);
    // The selection moves only if its own script was deleted. With A, B and C and B selected,
    // deleting B selects A; deleting the last script left selects nothing and shows the empty
    // state.
    if (m_selection == id) {
        const QList<TeleprompterScript>& scripts = m_deps.controller.scripts();
        select(scripts.isEmpty() ? std::nullopt : std::optional<QUuid>(scripts.first().id));
    }
    if (m_confirmation)
        m_confirmation->close();
}

void TeleprompterPage::startOrStop() {
    TeleprompterController& c = m_deps.controller;
    // Every phase but idle counts as running, so with a strip open this stops it, whichever script
    // is selected; starting another takes a second press.
    if (c.phase().kind != Kind::idle)
        c.stop();
    else if (m_selection)
        c.start(*m_selection);
}

void TeleprompterPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Picks the first script whenever the page appears without a selection, which also covers
    // scripts added while it was hidden. A selection already made is kept.
    if (!m_selection && !m_deps.controller.scripts().isEmpty())
        select(m_deps.controller.scripts().first().id);
}

void TeleprompterPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Typing reaches the controller through updateScript without asking for a save; leaving the
    // page is where this code asks for one.
    m_deps.controller.flushSave();
}

void TeleprompterPage::dragEnterEvent(QDragEnterEvent* event) {
    // Any address is let in at this point; whether one of them is a local file is settled at the
    // drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TeleprompterPage::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    bool anyFile = false;
    // Looks at the same first importLimit entries as importFiles, so a drop accepted here has at
    // least one path to read there.
    for (const QUrl& url : urls.mid(0, importLimit))
        anyFile = anyFile || url.isLocalFile();
    // The drop is answered at once; whether a script came of it shows when the files have been read.
    if (!anyFile) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    importFiles(urls);
}

} // namespace talvorn
