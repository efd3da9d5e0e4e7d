#pragma once

#include "TALVORN/vocabulary/SavedFolder.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace talvorn {

class FolderFavoritesController;

// The sheet that renames a saved folder or changes its kind; the folder on disk is untouched.
class FolderFavoriteEditor final : public QDialog {
public:
    FolderFavoriteEditor(const SavedFolder& original, FolderFavoritesController& controller, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QComboBox* kindPicker() const { return m_kind; }
    QPushButton* saveButton() const { return m_save; }
    QLabel* errorLabel() const { return m_error; }

private:
    SavedFolder draft() const;
    void refreshSave();
    void save();

    SavedFolder m_original;
    FolderFavoritesController& m_controller;
    QLineEdit* m_name = nullptr;
    QComboBox* m_kind = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace talvorn
