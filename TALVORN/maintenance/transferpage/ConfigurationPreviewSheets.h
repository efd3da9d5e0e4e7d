#pragma once

#include <QByteArray>
#include <QDialog>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace talvorn {

class ConfigurationJSONView;

// A settings record as the bytes of a file document: JSON, pretty-printed, keys sorted.
QByteArray settingsDocumentData(const QJsonObject& record);

// What "Save Export…" writes and what its sheet shows: the same portable file.
struct ConfigurationExportPreviewValue {
    QUuid id = QUuid::createUuid();
    QByteArray document;
    QString text;
};

struct ConfigurationSettingsPreviewValue {
    QUuid id = QUuid::createUuid();
    QString text;
    bool isMigration = false;
};

// The shared export before it is saved. Saving leaves the sheet open with its outcome below the JSON.
class ConfigurationExportPreview final : public QDialog {
    Q_OBJECT

public:
    // The place the user chose to save at, or nothing when they cancelled.
    using ChooseSaveFile =
        std::function<std::optional<QString>(QWidget* parent, const QString& suggestedName)>;

    ConfigurationExportPreview(ConfigurationExportPreviewValue value, ChooseSaveFile chooseSaveFile,
                               QWidget* parent = nullptr);

    const ConfigurationExportPreviewValue& value() const { return m_value; }
    ConfigurationJSONView* jsonView() const { return m_json; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* closeButton() const { return m_close; }
    // The outcome of the last save; nothing before the first.
    std::optional<QString> message() const;
    void save();

    static inline const QString suggestedName = QStringLiteral("TALVORN-shared-configuration.json");

private:
    ConfigurationExportPreviewValue m_value;
    ChooseSaveFile m_chooseSaveFile;
    ConfigurationJSONView* m_json;
    QLabel* m_message;
    QPushButton* m_save;
    QPushButton* m_close;
};

// What the review under way would change, shown before preparing; nothing can be saved from it.
class ConfigurationSettingsPreview final : public QDialog {
    Q_OBJECT

public:
    explicit ConfigurationSettingsPreview(ConfigurationSettingsPreviewValue value, QWidget* parent = nullptr);

    const ConfigurationSettingsPreviewValue& value() const { return m_value; }
    ConfigurationJSONView* jsonView() const { return m_json; }
    QString explanation() const;

private:
    ConfigurationSettingsPreviewValue m_value;
    ConfigurationJSONView* m_json;
    QLabel* m_explanation;
};

} // namespace talvorn
