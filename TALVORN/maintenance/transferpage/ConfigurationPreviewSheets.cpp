#include "TALVORN/maintenance/transferpage/ConfigurationPreviewSheets.h"
#include "TALVORN/maintenance/transferpage/ConfigurationLook.h"

#include "TALVORN/maintenance/transferpage/ConfigurationJSONView.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace talvorn {

namespace {

QLabel* heading(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    label->setFont(font);
    label->setAccessibleDescription(QStringLiteral("heading"));
    return label;
}

QLabel* secondary(const QString& text) {
    return configurationlook::secondaryLine(text);
}

void frame(QDialog& sheet, QVBoxLayout& layout) {
    layout.setContentsMargins(24, 24, 24, 24);
    layout.setSpacing(16);
    sheet.setMinimumSize(660, 520);
    sheet.resize(820, 620);
}

} // namespace

QByteArray settingsDocumentData(const QJsonObject& record) {
    // QJsonObject keeps its keys sorted, so the indented form is the sorted one.
    return QJsonDocument(record).toJson(QJsonDocument::Indented);
}

ConfigurationExportPreview::ConfigurationExportPreview(ConfigurationExportPreviewValue value,
                                                       ChooseSaveFile chooseSaveFile, QWidget* parent)
    : QDialog(parent)
    , m_value(std::move(value))
    , m_chooseSaveFile(std::move(chooseSaveFile))
    , m_json(new ConfigurationJSONView)
    , m_message(new QLabel)
    , m_save(new QPushButton(tr("Save Export…")))
    , m_close(new QPushButton(tr("Close"))) {
    setObjectName(QStringLiteral("configuration-export-preview"));
    setWindowTitle(tr("Review Shared Export"));
    auto* layout = new QVBoxLayout(this);
    frame(*this, *layout);
    layout->addWidget(heading(tr("Review Shared Export")));
    layout->addWidget(
        secondary(tr("This is the complete file. Custom names and private references have been removed. "
                     "Review the remaining application, display and Fan sensor identities before "
                     "sharing it.")));
    m_json->setText(m_value.text);
    layout->addWidget(m_json, 1);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->hide();
    layout->addWidget(m_message);
    auto* row = new QHBoxLayout;
    row->addWidget(m_close);
    row->addStretch(1);
    row->addWidget(m_save);
    layout->addLayout(row);
    // Escape rejects the dialog; Return presses the default button.
    m_close->setAutoDefault(false);
    m_save->setDefault(true);
    // Not the find field: Return there looks for the next match instead of saving.
    m_save->setFocus();
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &ConfigurationExportPreview::save);
}

std::optional<QString> ConfigurationExportPreview::message() const {
    return m_message->isHidden() ? std::nullopt : std::optional<QString>(m_message->text());
}

void ConfigurationExportPreview::save() {
    if (!m_chooseSaveFile)
        return;
    const std::optional<QString> path = m_chooseSaveFile(this, suggestedName);
    if (!path || path->isEmpty())
        return;
    QSaveFile file(*path);
    QString failure;
    if (!file.open(QIODevice::WriteOnly))
        failure = file.errorString();
    else if (file.write(m_value.document) != m_value.document.size())
        failure = file.errorString();
    else if (!file.commit())
        failure = file.errorString();
    m_message->setText(failure.isEmpty() ? tr("Shared configuration exported.")
                                         : tr("Export failed. ") + failure);
    m_message->show();
}

ConfigurationSettingsPreview::ConfigurationSettingsPreview(ConfigurationSettingsPreviewValue value,
                                                           QWidget* parent)
    : QDialog(parent)
    , m_value(std::move(value))
    , m_json(new ConfigurationJSONView) {
    setObjectName(QStringLiteral("configuration-settings-preview"));
    setWindowTitle(tr("Review Selected Settings"));
    auto* layout = new QVBoxLayout(this);
    frame(*this, *layout);
    layout->addWidget(heading(tr("Review Selected Settings")));
    m_explanation = secondary(m_value.isMigration ? tr("These are the resulting window settings: selected "
                                                       "shortcuts merged with your existing assignments, "
                                                       "plus unchanged window preferences. This local "
                                                       "preview can contain your custom region names.")
                                                  : tr("These are the selected source values. Shared "
                                                       "references still require local mapping; imported "
                                                       "rules stay disabled and paused. A null recovery "
                                                       "value removes the stored override and restores "
                                                       "the app default."));
    layout->addWidget(m_explanation);
    m_json->setText(m_value.text);
    layout->addWidget(m_json, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* close = new QPushButton(tr("Close"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    layout->addLayout(row);
}

QString ConfigurationSettingsPreview::explanation() const {
    return m_explanation->text();
}

} // namespace talvorn
