#pragma once

#include "TALVORN/power/editor/KeepAwakeSessionDraft.h"

#include <QWidget>
#include <functional>

class QMimeData;

namespace talvorn {

class KitPicker;
class KitText;

// What a conditional session waits for: a running application, or a file that must keep changing
// (chosen in the open panel or dropped on its row), with the inactivity time and, for both, the
// longest the session may last. It writes the user's choices into the host's draft. Main thread only.
class KeepAwakeTargetOptions final : public QWidget {
    Q_OBJECT

public:
    static constexpr int inactivityChoices[] = {30, 60, 120, 300, 600};
    static constexpr int hourChoices[] = {1, 2, 4, 8, 12, 24};

    // `applications`: the running regular applications, sorted by name.
    KeepAwakeTargetOptions(KeepAwakeSessionDraft& draft, std::function<QList<AwakeApplication>()> applications,
                           QWidget* parent = nullptr);

    // Reads the running applications again and keeps the chosen one only while it still runs (taking
    // over its current name). The host calls it when applications are launched or quit.
    void refreshApplications();
    // Exactly one local file is accepted; anything else is refused silently.
    bool acceptDroppedFiles(const QMimeData& data);
    // The open panel's result: a location (none when the panel gave none), cancelled, or failed.
    enum class ImportResult { chosen, cancelled, failed };
    void finishFileImport(ImportResult result, const std::optional<QUrl>& file = {});
    void chooseFile();

    const QList<AwakeApplication>& applications() const { return m_applications; }
    const std::optional<QString>& fileError() const { return m_fileError; }
    // "1 Hour", "2 Hours" …
    static QString hoursTitle(int hours);

signals:
    void draftChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuild();

    KeepAwakeSessionDraft& m_draft;
    std::function<QList<AwakeApplication>()> m_readApplications;
    QList<AwakeApplication> m_applications;
    bool m_built = false;
    std::optional<QString> m_fileError;
};

} // namespace talvorn
