/*
 * Shows a result text and waits until the clipboard is enabled and a first collection is known,
 * then opens ClipboardTextFavorite in its place. Controller signals lead to readinessChanged,
 * which picks the collection, and then to refresh, which either hands over or updates the waiting
 * widgets. The handover also needs the dialog to have been shown, so the first show event queues
 * one more refresh. When the editor finishes, this dialog ends with the same result.
 */
#include "TALVORN/clipboard/sheets/TextClipboardFavoriteView.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/sheets/ClipboardTextFavorite.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Shown when the clipboard is enabled and idle but the controller has no message of its own.
const QString fallback = QStringLiteral("Open Clipboard to review its saved collections before saving this result.");

} // namespace

TextClipboardFavoriteView::TextClipboardFavoriteView(ClipboardController& clipboard, QString text,
                                                     std::function<void()> enable, QWidget* parent)
    : QDialog(parent)
    , m_clipboard(clipboard)
    , m_text(std::move(text))
    , m_enableClipboard(std::move(enable)) {
    setObjectName(QStringLiteral("textClipboardFavorite"));
    setWindowTitle(QStringLiteral("Save to Clipboard Favorites"));
    setFixedWidth(530 + 48);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);
    auto* title = new QLabel(QStringLiteral("Save to Clipboard Favorites"));
    QFont heading = title->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    heading.setBold(true);
    title->setFont(heading);
    stack->addWidget(title);
    auto* preview = new QPlainTextEdit(m_text);
    preview->setReadOnly(true);
    preview->setFixedHeight(150);
    preview->setAccessibleName(QStringLiteral("Result to save"));
    stack->addWidget(preview);
    auto* note = new QLabel(QStringLiteral(
        "This saves a copy on this computer until you remove it. You can choose a collection and edit the copy "
        "before saving. Clipboard history will stay paused when you enable Clipboard here."));
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    stack->addWidget(note);
    m_loading = new QLabel;
    m_loading->setWordWrap(true);
    stack->addWidget(m_loading);
    m_retry = new QPushButton(QStringLiteral("Retry Loading"));
    // Only starts the loading; the controller's signals bring the outcome back through
    // readinessChanged.
    connect(m_retry, &QPushButton::clicked, this, [this] { m_clipboard.loadSavedClipboard(); });
    stack->addWidget(m_retry, 0, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    m_enable = new QPushButton(QStringLiteral("Enable Clipboard and Review"));
    m_enable->setDefault(true);
    connect(m_enable, &QPushButton::clicked, this, [this] {
        if (m_enableClipboard)
            m_enableClipboard();
    });
    buttons->addWidget(m_enable);
    stack->addLayout(buttons);

    for (auto signal : {&ClipboardController::isEnabledChanged, &ClipboardController::isBusyChanged,
                        &ClipboardController::needsRecoveryChanged, &ClipboardController::messageChanged})
        connect(&m_clipboard, signal, this, &TextClipboardFavoriteView::readinessChanged);
    // Starting from the opposite of the real state makes the call below see a change. If the
    // controller is already ready, m_wasReady is false here, so the first collection is picked at
    // once instead of waiting for a signal that may not come.
    m_wasReady = !m_clipboard.isReady();
    readinessChanged();
}

void TextClipboardFavoriteView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show counts; later ones must not queue another refresh.
    if (m_shown)
        return;
    m_shown = true;
    // After the show has finished: hiding from within it would be undone by it.
    QTimer::singleShot(0, this, &TextClipboardFavoriteView::refresh);
}

// Switching the clipboard off drops the chosen collection, so a new one is picked the next time it
// becomes ready. While it stays on, a choice once made is kept, even if readiness comes and goes.
void TextClipboardFavoriteView::readinessChanged() {
    if (!m_clipboard.isEnabled())
        m_initialCollection.reset();
    // A collection is chosen when readiness changes to true, never replaced once chosen.
    const bool ready = m_clipboard.isReady();
    if (ready != m_wasReady) {
        m_wasReady = ready;
        if (ready && !m_initialCollection && !m_clipboard.library().collections.isEmpty())
            m_initialCollection = m_clipboard.library().collections.first().id;
    }
    refresh();
}

void TextClipboardFavoriteView::refresh() {
    // Testing m_editor keeps later controller signals from opening a second editor.
    if (m_shown && m_clipboard.isEnabled() && m_initialCollection && !m_editor) {
        // The editor takes over; this sheet steps aside and closes with it.
        m_editor = new ClipboardTextFavorite(m_clipboard, *m_initialCollection, true, QString::fromLatin1(editorTitle),
                                             m_text, parentWidget());
        m_editor->setAttribute(Qt::WA_DeleteOnClose);
        // Passes the editor's accepted or rejected result on, so whoever listens to this dialog
        // learns how the saving ended.
        connect(m_editor, &QDialog::finished, this, [this](int result) { done(result); });
        hide();
        m_editor->open();
        return;
    }
    const bool enabled = m_clipboard.isEnabled();
    m_loading->setVisible(enabled);
    // Retrying is offered only while idle, so a load in progress cannot be started a second time
    // from here.
    m_retry->setVisible(enabled && !m_clipboard.isBusy());
    m_enable->setVisible(!enabled);
    if (enabled)
        m_loading->setText(m_clipboard.isBusy() ? QStringLiteral("Loading saved collections…")
                                                : m_clipboard.message().value_or(fallback));
}

} // namespace talvorn
