/*
 * Draws the automatic rules as one card and turns clicks into calls on the controller. The card is
 * a single content widget that is thrown away and built again from the controller's current state,
 * so rows are not updated in place. Controller signals trigger this through the event loop, while
 * the view does it directly when it has a transfer message of its own to show. Deleting, importing
 * and resetting ask first: the question returns at once, and the action runs only after its button
 * is clicked. Export goes the other way round, encoding the rules before it asks for a path.
 */
#include "TALVORN/power/ruleviews/KeepAwakeRulesView.h"

#include "TALVORN/power/keepawake/GraphemeText.h"
#include "TALVORN/power/ruleviews/KeepAwakeRuleEditor.h"
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Sizes and weights are relative to the font the label starts with, so the card follows the user's
// font settings.
enum class Style { body, headline, callout, caption };

// Every style starts from the new label's own font: at 10 points a callout becomes 9.2 and a
// caption 8.5, while a headline keeps its size and turns bold. Secondary text takes its colour
// from a palette role rather than a fixed value, so it follows the colour scheme.
QLabel* label(const QString& text, QWidget* parent, Style style = Style::body, bool secondary = false) {
    auto* item = new QLabel(text, parent);
    item->setWordWrap(true);
    QFont font = item->font();
    switch (style) {
    case Style::headline:
        font.setBold(true);
        break;
    case Style::callout:
        font.setPointSizeF(font.pointSizeF() * 0.92);
        break;
    case Style::caption:
        font.setPointSizeF(font.pointSizeF() * 0.85);
        break;
    case Style::body:
        break;
    }
    item->setFont(font);
    if (secondary)
        item->setForegroundRole(QPalette::PlaceholderText);
    return item;
}

// A themed symbol before a text; the text alone where the theme has no such icon.
QHBoxLayout* symbolRow(const QString& icon, QLabel* text) {
    // The layout has no parent here; the caller has to add it to another layout, which then owns
    // it.
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    const QIcon symbol = QIcon::fromTheme(icon);
    if (!symbol.isNull()) {
        // The symbol joins the parent of the text, so the label must already have its parent when
        // it is passed in. Both are then deleted together with the content widget.
        auto* glyph = new QLabel(text->parentWidget());
        glyph->setPixmap(symbol.pixmap(16, 16));
        row->addWidget(glyph, 0, Qt::AlignTop);
    }
    row->addWidget(text, 1);
    return row;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

// The whole file up to one byte past the limit, decoded and tested; none on any failure.
std::optional<KeepAwakeRuleConfiguration> readRuleFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The extra byte tells a file at the limit from a larger one without loading all of it. A file
    // of 131072 bytes yields 131072 and passes; one of 131073 bytes or of several gigabytes yields
    // 131073 and is refused. A failed read gives an empty array and is refused with the empty
    // files.
    const QByteArray bytes = file.read(KeepAwakeRulesView::largestImport + 1);
    if (bytes.isEmpty() || bytes.size() > KeepAwakeRulesView::largestImport)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Well-formed JSON is not enough: a document whose root is an array is refused here, before
    // any rule is decoded.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    auto configuration = KeepAwakeRuleConfiguration::fromJson(document.object());
    // Decoding and validity are separate tests, and both have to pass before the user is asked to
    // replace anything.
    if (!configuration || !configuration->isValid())
        return std::nullopt;
    return *configuration;
}

} // namespace

KeepAwakeRulesView::KeepAwakeRulesView(KeepAwakeTriggerController& controller, KeepAwakeRuleSources sources,
                                       QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_sources(std::move(sources))
    , m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    // All of these signals lead to the same full redraw. The queued connection lets the code that
    // emitted one finish first; a check box that changes a rule is therefore not replaced in the
    // middle of its own click handler. The loop needs the signals to share one signature, since
    // the list holds a single pointer type.
    for (auto signal : {&KeepAwakeTriggerController::configurationChanged, &KeepAwakeTriggerController::messageChanged,
                        &KeepAwakeTriggerController::hasLoadFailureChanged,
                        &KeepAwakeTriggerController::monitoringErrorChanged, &KeepAwakeTriggerController::runsChanged,
                        &KeepAwakeTriggerController::changed})
        connect(&m_controller, signal, this, &KeepAwakeRulesView::rebuild, Qt::QueuedConnection);
    // The signals only report later changes, so the first drawing has to be started here.
    rebuild();
}

KeepAwakeRulesView::~KeepAwakeRulesView() = default;

void KeepAwakeRulesView::newRule() {
    KeepAwakeRule rule;
    rule.name.clear();
    editRule(rule);
}

void KeepAwakeRulesView::editRule(const KeepAwakeRule& rule) {
    // One sheet at a time: a request made while an editor exists is dropped. The sheet deletes
    // itself on closing, which clears the guarded pointer and lets the next request through.
    if (m_editor)
        return;
    m_editor = new KeepAwakeRuleEditor(m_controller, rule, m_sources, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->setWindowModality(Qt::WindowModal);
    m_editor->open();
}

KeepAwakeRule KeepAwakeRulesView::duplicateOf(const KeepAwakeRule& rule) {
    KeepAwakeRule copy = rule;
    // With the id of the source, the copy could not be told apart from it, because rows, switching
    // and deletion all address a rule by its id.
    copy.id = QUuid::createUuid();
    // Cutting before the suffix is added bounds the result: a name of 80 characters becomes 75
    // long, and "Work" becomes "Work Copy". Copying that 75-character copy gives the same name
    // again, since the cut removes the old suffix.
    copy.name = graphemetext::first(rule.name, 70) + QStringLiteral(" Copy");
    copy.isEnabled = false;
    return copy;
}

void KeepAwakeRulesView::duplicateRule(const KeepAwakeRule& rule) {
    m_controller.saveRule(duplicateOf(rule));
}

void KeepAwakeRulesView::requestDelete(const KeepAwakeRule& rule) {
    // The rule is kept by value until the question is answered, as the list it came from may
    // change in the meantime.
    m_ruleToDelete = rule;
    confirm(tr("Delete %1?").arg(rule.name),
            tr("This ends the rule’s active session. Other sessions are not affected."), tr("Delete Rule"), true,
            [this] {
                // The id is read when the button is clicked, not when the question is opened. The
                // closing handler below empties the member on every outcome, cancelling included.
                if (m_ruleToDelete)
                    m_controller.deleteRule(m_ruleToDelete->id);
            },
            [this] { m_ruleToDelete.reset(); });
}

void KeepAwakeRulesView::togglePaused() {
    m_controller.setPaused(!m_controller.configuration().isPaused);
}

bool KeepAwakeRulesView::prepareExport() {
    const QByteArray bytes = m_controller.configuration().exportJSON();
    // An empty result is the sign of failure. The bytes of an earlier export are then left as they
    // were.
    if (bytes.isEmpty()) {
        m_transferMessage = tr("Rules could not be encoded.");
        // The message belongs to the view, so no controller signal would bring it to the screen;
        // the redraw has to be started here.
        rebuild();
        return false;
    }
    m_document = bytes;
    return true;
}

// Writes the bytes encoded before the save panel opened, so rules changed while the panel was open
// are not in the file.
void KeepAwakeRulesView::writeExport(const QString& path) {
    QSaveFile file(path);
    // The data goes to a temporary file that takes the place of the target only on commit. If
    // opening, writing or committing fails, a file already at that path keeps its old contents. A
    // short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_document) != m_document.size() || !file.commit()) {
        m_transferMessage = tr("Rules could not be exported.");
        rebuild();
    }
}

void KeepAwakeRulesView::importFile(const QString& path) {
    std::optional<KeepAwakeRuleConfiguration> configuration = readRuleFile(path);
    if (!configuration) {
        m_transferMessage = tr("This is not a supported rule configuration. Nothing was changed.");
        rebuild();
        return;
    }
    // The configuration waits here, decoded and tested, and the controller sees it only after the
    // confirmation. The file is not read a second time, so later changes to it have no effect.
    m_pendingImport = std::move(configuration);
    confirm(tr("Replace automatic rules?"),
            tr("Existing automatic sessions will end. Imported rules start paused. Manual sessions and safety "
               "settings are unchanged."),
            tr("Replace and Pause Rules"), false,
            [this] {
                if (m_pendingImport)
                    m_controller.importConfiguration(*m_pendingImport);
            },
            [this] { m_pendingImport.reset(); });
}

void KeepAwakeRulesView::requestReset() {
    confirm(tr("Reset Saved Rules?"),
            tr("Removes the unreadable rule configuration and keeps a recovery copy. Manual sessions and other "
               "settings are not affected."),
            tr("Reset Rules"), true, [this] { m_controller.resetRules(); }, {});
}

void KeepAwakeRulesView::retryMonitoring() {
    m_controller.refreshMonitoring(true, {});
}

// Shows a question and returns without waiting for the answer. On the confirming button the first
// handler runs and then the second; on Cancel, Escape or closing the window only the second does.
// Callers must therefore keep what the action needs in members or captures, not in references to
// their locals.
void KeepAwakeRulesView::confirm(const QString& title, const QString& text, const QString& action,
                                 bool destructive, std::function<void()> accepted, std::function<void()> closed) {
    if (m_confirmation)
        m_confirmation->close();
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
    box->setInformativeText(text);
    QPushButton* confirmButton = box->addButton(action, destructive ? QMessageBox::DestructiveRole
                                                                    : QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    // Pressing Enter straight away picks Cancel, so the action needs a deliberate choice.
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this,
            [box, confirmButton, accepted = std::move(accepted), closed = std::move(closed)] {
                // The button itself is compared because the result code of a message box has no
                // documented meaning for a custom button. The box is still alive here, since its
                // deletion on closing is deferred to the event loop.
                if (box->clickedButton() == confirmButton && accepted)
                    accepted();
                // This has to come last: the callers clear in it the very value that the accepting
                // handler reads.
                if (closed)
                    closed();
            });
    m_confirmation = box;
    box->open();
}

void KeepAwakeRulesView::chooseExportPath() {
    // Encoding comes first so that no save panel opens for rules that cannot be written.
    if (!prepareExport())
        return;
    const QString path = QFileDialog::getSaveFileName(this, tr("Export Rules…"), QStringLiteral("TALVORN-awake-rules.json"),
                                                      tr("JSON (*.json)"));
    // A cancelled panel returns an empty path, and nothing is written or reported.
    if (!path.isEmpty())
        writeExport(path);
}

void KeepAwakeRulesView::chooseImportFile() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Import Rules…"), {}, tr("JSON (*.json)"));
    if (!path.isEmpty())
        importFile(path);
}

// Builds the whole card anew from the controller's state, from top to bottom. Whatever must
// survive a redraw has to live in a member of the view, because every widget below the content
// widget is replaced.
void KeepAwakeRulesView::rebuild() {
    if (m_content) {
        m_column->removeWidget(m_content);
        // The old content is hidden now, as it would otherwise stay visible beside the new one
        // until the event loop deletes it. Deleting it at once would be wrong: a failed export
        // redraws from inside a click on the transfer menu, and that menu belongs to the old
        // content.
        m_content->hide();
        m_content->deleteLater();
    }
    // The member has to be set before any row is built, because ruleRow() uses it as the parent.
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // This reference is used only while drawing. Handlers that run later ask the controller again
    // or hold their own copies.
    const KeepAwakeRuleConfiguration& configuration = m_controller.configuration();
    const bool loadFailure = m_controller.hasLoadFailure();
    const bool canAdd = m_controller.canAddRule();

    // The status line, such as "3 of 5 rules enabled", and the introduction for an empty list are
    // left out after a load failure. The list then says nothing about what was saved.
    if (!loadFailure) {
        const QString status = configuration.isPaused ? tr("Automatic rules are paused")
                                                      : tr("%1 of %2 rules enabled")
                                                            .arg(m_controller.enabledRuleCount())
                                                            .arg(configuration.rules.size());
        column->addLayout(symbolRow(configuration.isPaused ? QStringLiteral("media-playback-pause")
                                                           : QStringLiteral("appointment-soon"),
                                    label(status, m_content, Style::callout, true)));
    }

    auto* toolbar = new QHBoxLayout;
    auto* newButton = new QPushButton(QIcon::fromTheme(QStringLiteral("list-add")), tr("New Rule…"), m_content);
    newButton->setEnabled(canAdd);
    connect(newButton, &QPushButton::clicked, this, &KeepAwakeRulesView::newRule);
    toolbar->addWidget(newButton);
    auto* transfer = new QToolButton(m_content);
    transfer->setText(tr("Transfer Rules"));
    transfer->setIcon(QIcon::fromTheme(QStringLiteral("document-send")));
    transfer->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    transfer->setPopupMode(QToolButton::InstantPopup);
    auto* transferMenu = new QMenu(transfer);
    connect(transferMenu->addAction(tr("Export Rules…")), &QAction::triggered, this,
            &KeepAwakeRulesView::chooseExportPath);
    connect(transferMenu->addAction(tr("Import Rules…")), &QAction::triggered, this,
            &KeepAwakeRulesView::chooseImportFile);
    transfer->setMenu(transferMenu);
    // Export and import are both closed off while the saved rules could not be loaded; the reset
    // button further down is offered instead.
    transfer->setEnabled(!loadFailure);
    toolbar->addWidget(transfer);
    toolbar->addStretch();
    // Without rules there is nothing to pause, so the button is left out. Its text and symbol are
    // fixed when it is built, whereas the click reverses the state the controller has at that
    // moment.
    if (!configuration.rules.isEmpty()) {
        auto* pause = configuration.isPaused
                          ? new QPushButton(QIcon::fromTheme(QStringLiteral("media-playback-start")),
                                            tr("Resume Rules"), m_content)
                          : new QPushButton(QIcon::fromTheme(QStringLiteral("media-playback-pause")),
                                            tr("Pause Rules"), m_content);
        connect(pause, &QPushButton::clicked, this, &KeepAwakeRulesView::togglePaused);
        toolbar->addWidget(pause);
    }
    column->addLayout(toolbar);

    if (configuration.rules.isEmpty() && !loadFailure)
        column->addLayout(symbolRow(QStringLiteral("appointment-soon"),
                                    label(tr("Keep your computer awake for an app, a weekly schedule, or a "
                                             "combination of system conditions."),
                                          m_content, Style::body, true)));

    for (const KeepAwakeRule& rule : configuration.rules) {
        column->addWidget(divider(m_content));
        column->addWidget(ruleRow(rule));
    }

    if (const auto& message = m_controller.message())
        column->addLayout(symbolRow(QStringLiteral("dialog-information"), label(*message, m_content)));
    if (m_transferMessage)
        column->addWidget(label(*m_transferMessage, m_content, Style::caption, true));
    // The load failure takes precedence, so the hint about the limit never appears next to the
    // reset button.
    if (loadFailure) {
        auto* reset = new QPushButton(tr("Reset Saved Rules…"), m_content);
        connect(reset, &QPushButton::clicked, this, &KeepAwakeRulesView::requestReset);
        column->addWidget(reset, 0, Qt::AlignLeft);
    } else if (!canAdd) {
        column->addWidget(label(tr("Up to 32 rules can be saved. Delete a rule to add another."), m_content,
                                Style::caption, true));
    }
    if (const auto& error = m_controller.monitoringError()) {
        column->addLayout(symbolRow(QStringLiteral("dialog-warning"), label(*error, m_content)));
        auto* retry = new QPushButton(tr("Try Again"), m_content);
        connect(retry, &QPushButton::clicked, this, &KeepAwakeRulesView::retryMonitoring);
        column->addWidget(retry, 0, Qt::AlignLeft);
    }
    column->addWidget(label(tr("Ending a session keeps its rule from restarting it until the next occurrence. After "
                               "restarting TALVORN or resuming rules, already-matching conditions wait for the next "
                               "occurrence too."),
                            m_content, Style::caption, true));
    column->addWidget(label(tr("Pausing rules ends their automatic sessions. Manual sessions stay active."), m_content,
                            Style::caption, true));
    m_column->addWidget(m_content);
}

// Builds one row whose handlers keep the rule's id or a copy of the rule. The reference passed in
// points into the controller's list and may no longer be valid when a button is clicked.
QWidget* KeepAwakeRulesView::ruleRow(const KeepAwakeRule& rule) {
    auto* row = new QWidget(m_content);
    // The name comes from the id, not from the position, so a row can be found again after a
    // redraw or a reordering.
    row->setObjectName(QStringLiteral("rule-") + rule.id.toString(QUuid::WithoutBraces));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* toggle = new QCheckBox(row);
    toggle->setAccessibleName(rule.name);
    toggle->setToolTip(tr("Enable or disable %1").arg(rule.name));
    const QList<KeepAwakeRule>& stored = m_controller.configuration().rules;
    const auto current = std::ranges::find(stored, rule.id, &KeepAwakeRule::id);
    // The state is looked up by id in the stored list; a rule that is not in it shows as switched
    // off.
    toggle->setChecked(current != stored.end() && current->isEnabled);
    const QUuid id = rule.id;
    // The clicked signal fires for the user's clicks but not for setChecked(), so drawing a row
    // never writes to the controller. Only the id is captured, which leaves the other fields of
    // the stored rule out of the change.
    connect(toggle, &QCheckBox::clicked, this, [this, id](bool on) { m_controller.setRuleEnabled(id, on); });
    layout->addWidget(toggle, 0, Qt::AlignTop);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto* name = label(rule.name, row, Style::headline);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lines->addWidget(name);
    lines->addWidget(label(rule.trigger.detailText(), row, Style::body, true));
    lines->addWidget(label(tr("Up to %1 min · %2")
                               .arg(rule.maximumMinutes)
                               .arg(rule.keepDisplayAwake ? tr("Computer and display awake")
                                                          : tr("Display sleep allowed")),
                           row, Style::caption, true));
    lines->addWidget(label(m_controller.statusText(rule), row, Style::callout));
    layout->addLayout(lines, 1);
    layout->addSpacing(8);

    auto* edit = new QPushButton(tr("Edit…"), row);
    edit->setAccessibleName(tr("Edit %1").arg(rule.name));
    // The editor receives the rule as it was when this row was drawn.
    connect(edit, &QPushButton::clicked, this, [this, rule] { editRule(rule); });
    layout->addWidget(edit, 0, Qt::AlignTop);

    auto* actions = new QToolButton(row);
    actions->setIcon(QIcon::fromTheme(QStringLiteral("view-more-symbolic")));
    actions->setText(QStringLiteral("…"));
    actions->setToolTip(tr("Rule Actions"));
    actions->setAccessibleName(tr("Actions for %1").arg(rule.name));
    actions->setAutoRaise(true);
    actions->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(actions);
    fillRuleMenu(*menu, rule);
    actions->setMenu(menu);
    layout->addWidget(actions, 0, Qt::AlignTop);

    row->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives relative to the row and has to be mapped to the screen. This menu is
    // filled when it opens and lives only until it closes, unlike the one behind the button, which
    // lives as long as the row.
    connect(row, &QWidget::customContextMenuRequested, this, [this, row, rule](const QPoint& point) {
        QMenu context;
        fillRuleMenu(context, rule);
        context.exec(row->mapToGlobal(point));
    });
    return row;
}

// Fills both the button's menu and the context menu, so the two offer the same actions. The menu
// owns the actions, and their connections end with it.
void KeepAwakeRulesView::fillRuleMenu(QMenu& menu, const KeepAwakeRule& rule) {
    connect(menu.addAction(tr("Edit Rule…")), &QAction::triggered, this, [this, rule] { editRule(rule); });
    QAction* duplicate = menu.addAction(tr("Duplicate Rule"));
    // Evaluated while the menu is being filled: on each redraw for the button's menu, and on each
    // opening for the context menu.
    duplicate->setEnabled(m_controller.canAddRule());
    connect(duplicate, &QAction::triggered, this, [this, rule] { duplicateRule(rule); });
    connect(menu.addAction(QIcon::fromTheme(QStringLiteral("edit-delete")), tr("Delete Rule…")), &QAction::triggered,
            this, [this, rule] { requestDelete(rule); });
}

} // namespace talvorn
