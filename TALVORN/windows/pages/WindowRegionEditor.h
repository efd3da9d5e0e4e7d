#pragma once

#include "TALVORN/vocabulary/SavedWindowRegion.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace talvorn {

// The sheet that edits one custom region on a copy: its name and its rectangle in percent of the
// display. Save hands the copy to `save` and closes; it is enabled only while the copy may be saved.
// The region's shortcut is not edited here.
class WindowRegionEditor final : public QDialog {
    Q_OBJECT

public:
    using Save = std::function<void(const SavedWindowRegion& region)>;

    WindowRegionEditor(SavedWindowRegion region, Save save, QWidget* parent = nullptr);

    const SavedWindowRegion& region() const { return m_region; }
    void save();

    QLineEdit* nameField() const { return m_name; }
    // "Left", "Top", "Width", "Height".
    QLineEdit* percentField(int index) const { return m_fields.value(index); }
    QPushButton* saveButton() const { return m_save; }

private:
    void read();

    SavedWindowRegion m_region;
    Save m_onSave;
    QLineEdit* m_name;
    QList<QLineEdit*> m_fields;
    QPushButton* m_save;
};

} // namespace talvorn
