#pragma once

#include <QWidget>

#include <optional>

class QProgressBar;
class QPushButton;

namespace talvorn {

class KitBorderedButton;
class KitText;
class KitTextField;
class V2Button;

// The bottom bar of a studio page: where the output goes with a button to choose the folder, the
// output-name field with its error under it (unless the name is hidden), the save button, while busy
// a progress indicator with "Stop", and a status line. It holds no state of the job: the page sets
// every value from its model and listens to the four requests.
class StudioSaveBar final : public QWidget {
    Q_OBJECT

public:
    explicit StudioSaveBar(QWidget* parent = nullptr);

    void setFolder(const std::optional<QString>& folder);
    // Leaves the field alone while it already holds the text, so typing keeps its cursor.
    void setName(const QString& name);
    void setNameLabel(const QString& label);
    void setNameError(const std::optional<QString>& error);
    void setSaveTitle(const QString& title);
    void setCanSave(bool canSave);
    void setBusy(bool busy, bool cancelable);
    void setStatus(const std::optional<QString>& status);
    // Hides the name field with its error, for pages whose output name is not the user's to choose.
    void setHidesName(bool hides);
    bool hidesName() const { return m_hidesName; }

    KitTextField* nameField() const { return m_name; }
    V2Button* saveButton() const { return m_save; }
    KitBorderedButton* stopButton() const { return m_stop; }
    KitBorderedButton* folderButton() const { return m_chooseFolder; }
    QString statusText() const;
    QString folderText() const;
    QString nameErrorText() const;

Q_SIGNALS:
    void nameEdited(const QString& name);
    void chooseFolderRequested();
    void saveRequested();
    void cancelRequested();

private:
    KitText* m_folder = nullptr;
    KitBorderedButton* m_chooseFolder = nullptr;
    QWidget* m_nameRow = nullptr;
    KitText* m_nameLabel = nullptr;
    KitTextField* m_name = nullptr;
    KitText* m_nameError = nullptr;
    V2Button* m_save = nullptr;
    QProgressBar* m_busy = nullptr;
    KitBorderedButton* m_stop = nullptr;
    KitText* m_status = nullptr;
    bool m_hidesName = false;
};

} // namespace talvorn
