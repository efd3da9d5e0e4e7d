#pragma once

#include <QWidget>
#include <functional>

class QAbstractButton;
class QVBoxLayout;

namespace talvorn {

class CleanPasteController;
class KitBorderedButton;

// The body of the "Apps Left Alone" sheet: the applications whose copies clean paste leaves as they
// are, each with a button that cleans its copies again, and the buttons that add one. Drawn again from
// the controller's options whenever they change.
class CleanPasteAppsList final : public QWidget {
    Q_OBJECT

public:
    // `appName` names an application by its desktop-file id; `addApp` opens the application chooser.
    CleanPasteAppsList(CleanPasteController& cleaner, std::function<QString(const QString&)> appName,
                       std::function<void()> addApp, QWidget* parent = nullptr);

    // The rows' application ids, in list order.
    QStringList shownApps() const { return m_shown; }
    // Null while both spreadsheets are listed.
    KitBorderedButton* spreadsheetButton() const { return m_spreadsheets; }
    KitBorderedButton* addButton() const { return m_add; }
    // The remove button of the row of `id`; null when there is none.
    QAbstractButton* removeButton(const QString& id) const;

private:
    void rebuild();

    CleanPasteController& m_cleaner;
    std::function<QString(const QString&)> m_appName;
    std::function<void()> m_addApp;
    QVBoxLayout* m_rows;
    QStringList m_shown;
    KitBorderedButton* m_add = nullptr;
    KitBorderedButton* m_spreadsheets = nullptr;
};

} // namespace talvorn
