#pragma once

#include "TALVORN/maintenance/update/DiagnosticReport.h"
#include "TALVORN/maintenance/update/DiagnosticSources.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QAbstractButton;
class QVBoxLayout;

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

class KitText;

// The Diagnostics window's page: it assembles a fresh report each time it is shown (the executable's
// digest off the main thread), shows what the report holds, and saves it where the user chooses.
// Nothing is sent anywhere. Main thread only.
class DiagnosticsView final : public QWidget {
    Q_OBJECT

public:
    enum class State { preparing, failed, ready };

    struct Dependencies {
        // The module states now, read on the main thread at each assembly.
        std::function<QList<ModuleState>()> modules;
        // Where the hang history lives.
        std::shared_ptr<platform::Defaults> defaults;
        // The executable whose digest identifies the build; empty when it cannot be found.
        QString executable;
        DiagnosticMetadata metadata;
        std::function<std::optional<DiagnosticProcessUsage>()> processUsage;
        // The file the user chose for "TALVORN-Diagnostics.json"; empty when they cancelled.
        std::function<QString(QWidget* parent, const QString& suggestedName)> chooseSaveFile;
        // Tells the user the report could not be saved; a window-modal alert when absent.
        std::function<void(QWidget* parent)> showSaveError = {};
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    explicit DiagnosticsView(Dependencies dependencies, QWidget* parent = nullptr);
    ~DiagnosticsView() override;

    State state() const { return m_state; }
    const std::optional<DiagnosticReport>& report() const { return m_report; }
    const QByteArray& document() const { return m_document; }
    QAbstractButton* saveButton() const { return m_save; }
    QAbstractButton* tryAgainButton() const { return m_tryAgain; }
    // The titles of the sections shown now, in order.
    QStringList sectionTitles() const;
    // A row's value text by its label in the sections shown; empty when absent.
    QString rowValue(const QString& label) const;

    // Assembles anew, cancelling an assembly in progress.
    void prepare();
    // Writes the report to a file the user chooses.
    void save();

    // "12 s · had to quit · while starting"
    static QString hangDetail(const HangRecord& hang);
    static QString supportLabel(const QString& value);
    static QString permissionLabel(const QString& value);
    // "1h 2m 3s", zero units left out; "0s" for nothing.
    static QString durationText(qint64 seconds);
    // Memory style (1,024) or file style (1,000), zero spelled out.
    static QString byteText(quint64 bytes, bool memoryStyle);

signals:
    void stateChanged();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void finish(const std::expected<QString, DiagnosticSources::DigestFailure>& digest);
    void showReport();
    void setState(State state);

    Dependencies m_dependencies;
    State m_state = State::preparing;
    std::optional<DiagnosticReport> m_report;
    QByteArray m_document;
    std::stop_source m_stop;
    QPointer<QFutureWatcher<std::expected<QString, DiagnosticSources::DigestFailure>>> m_watcher;
    QVBoxLayout* m_sections;
    QWidget* m_preparing;
    QWidget* m_failed;
    QAbstractButton* m_tryAgain;
    QAbstractButton* m_save;
    QList<QPointer<QWidget>> m_reportSections;
};

} // namespace talvorn
