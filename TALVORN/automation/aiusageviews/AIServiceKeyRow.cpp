/*
 * Takes a service's key from the user and hands it to the controller to store or remove. What the
 * row shows hangs on m_saved, which setSaved() changes together with the placeholder and the
 * buttons. The row starts as unsaved, asks the controller at each show, and after a save or
 * removal changes state only when the callback reports success. The xAI row has a team field too,
 * whose text goes out with the key or by itself.
 */
#include "TALVORN/automation/aiusageviews/AIServiceKeyRow.h"

#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitTextField.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Two indices close in from both ends: for a space, a tab, "ab" and a space, start stops at 2 and
// end at 4, which leaves "ab". Text of blanks only makes them meet and gives an empty string.
QString trimmedSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString AIServiceKeyRow::placeholder(AIService service) {
    switch (service) {
    case AIService::openrouter:
        return QStringLiteral("sk-or-v1-\u2026");
    case AIService::openai:
        return QStringLiteral("sk-admin-\u2026");
    case AIService::deepseek:
    case AIService::moonshot:
    case AIService::kimi:
        return QStringLiteral("sk-\u2026");
    case AIService::xai:
        return QStringLiteral("Management key");
    case AIService::chutes:
        return QStringLiteral("cpk_\u2026");
    default:
        return QStringLiteral("API key");
    }
}

AIServiceKeyRow::AIServiceKeyRow(AIService service, AIUsageController& usage, std::function<void(const QUrl&)> openLink,
                                 QWidget* parent)
    : QWidget(parent), m_service(service), m_usage(usage), m_openLink(std::move(openLink)) {
    setObjectName(QStringLiteral("ai-service-key-") + aiservice::rawValue(service));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_key = new KitTextField(aiservice::title(service) + QStringLiteral(" API key"), placeholder(service));
    m_key->setEchoMode(QLineEdit::Password);
    connect(m_key, &QLineEdit::returnPressed, this, &AIServiceKeyRow::save);
    connect(m_key, &QLineEdit::textChanged, this, &AIServiceKeyRow::refreshButtons);
    row->addWidget(m_key, 1);
    m_save = KitBorderedButton::acting(QStringLiteral("Save"), this, [this] { save(); }, KitBorderedButton::Size::small);
    row->addWidget(m_save);
    m_remove = KitBorderedButton::acting(QStringLiteral("Remove"), this, [this] { remove(); }, KitBorderedButton::Size::small);
    row->addWidget(m_remove);
    // Without a key page there is no link and m_keyPage stays null, so users of keyPageButton()
    // must check it. The lambda copies the URL because page ends with this block.
    if (const std::optional<QUrl> page = aiservice::keyPage(service)) {
        auto* link = new KitLinkButton(QStringLiteral("Get a Key"));
        connect(link, &QAbstractButton::clicked, this, [this, url = *page] {
            if (m_openLink)
                m_openLink(url);
            else
                QDesktopServices::openUrl(url);
        });
        m_keyPage = link;
        row->addWidget(link);
    }
    column->addLayout(row);
    // For the other services m_team stays null, which is why later uses test it first.
    if (service == AIService::xai) {
        m_team = new KitTextField(QStringLiteral("Team ID"), QStringLiteral("Team ID"));
        m_team->setMaximumWidth(280);
        connect(m_team, &QLineEdit::returnPressed, this, &AIServiceKeyRow::saveTeamID);
        column->addWidget(m_team);
    }
    // Comes last because it touches the key field and both buttons, which must exist by then.
    setSaved(false);
}

QLineEdit* AIServiceKeyRow::keyField() const {
    return m_key;
}

QLineEdit* AIServiceKeyRow::teamField() const {
    return m_team;
}

void AIServiceKeyRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Asked at every show, since the stored key may have changed while the row was hidden.
    m_usage.hasServiceKey(m_service, this, [this](bool stored) { setSaved(stored); });
    if (m_team)
        m_team->setText(m_usage.preferences().serviceExtras.value(aiservice::rawValue(m_service)));
}

void AIServiceKeyRow::setSaved(bool saved) {
    m_saved = saved;
    m_key->setPlaceholderText(saved ? QString::fromLatin1(savedPlaceholder) : placeholder(m_service));
    refreshButtons();
}

void AIServiceKeyRow::refreshButtons() {
    // Save follows the typed text and Remove the stored state, so both can be available when a
    // stored key is being replaced.
    m_save->setEnabled(!trimmedSpacesAndTabs(m_key->text()).isEmpty());
    m_remove->setVisible(m_saved);
}

void AIServiceKeyRow::save() {
    const QString trimmed = m_key->text().trimmed();
    if (trimmed.isEmpty())
        return;
    // The team ID is handed over before the key, and stays so even if the key is then refused.
    if (m_team)
        m_usage.setServiceExtra(m_service, m_team->text());
    // Shown as saved only once the keyring took it; a refused key stays typed in the row, so it
    // need not be pasted again, and the card says why.
    QPointer<AIServiceKeyRow> row(this);
    m_usage.saveServiceKey(trimmed, m_service, [row, trimmed](bool stored) {
        if (!row || !stored)
            return;
        // Clears the field only if it still holds the key that was stored. If the user has begun
        // typing another one before the answer came, that text stays.
        if (row->m_key->text().trimmed() == trimmed)
            row->m_key->clear();
        row->setSaved(true);
    });
}

void AIServiceKeyRow::remove() {
    QPointer<AIServiceKeyRow> row(this);
    // An empty key stands for removal. If it fails, the row still counts as saved and Remove stays
    // visible.
    m_usage.saveServiceKey(QString(), m_service, [row](bool removed) {
        if (row && removed)
            row->setSaved(false);
    });
}

void AIServiceKeyRow::saveTeamID() {
    if (!m_team)
        return;
    m_usage.setServiceExtra(m_service, m_team->text());
    // The refresh waits for the next turn of the event loop. It is tied to the controller and
    // captures no row, so it still runs if the row is destroyed first.
    QTimer::singleShot(0, &m_usage, [usage = &m_usage] { usage->refresh(true); });
}

} // namespace talvorn
