#pragma once

#include "TALVORN/devices/radial/RadialItem.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace talvorn {

class KitText;
class RadialSymbolPicker;

// The pane beside the editing ring in which the selected slice is edited: its name and icon, moving it
// one place back or on, removing it, and the ordered steps it runs, each with an editor of its own
// kind; a slice that opens a smaller ring offers to edit that ring instead. It keeps no copy of the
// settings: every edit hands the whole changed slice to `changed`, and the page passes the stored slice
// back through setItem. Main thread.
class RadialItemEditor final : public QWidget {
    Q_OBJECT

public:
    // The most characters (as the user sees them) a slice's name keeps.
    static constexpr qsizetype maximumTitleLength = 40;

    explicit RadialItemEditor(RadialItem item, QWidget* parent = nullptr);

    const RadialItem& item() const { return m_item; }
    // Redraws from the stored slice; the fields being typed in keep their text and cursor.
    void setItem(RadialItem item);

    // The first 40 user-perceived characters of `text`.
    static QString cutTitle(const QString& text);
    // The slice with step `index` replaced or removed; none for a position outside its steps.
    static std::optional<RadialItem> replaceStep(const RadialItem& item, qsizetype index, RadialAction step);
    static std::optional<RadialItem> removeStep(const RadialItem& item, qsizetype index);
    // The "Add Step" menu's plain entries in order (the built-in commands follow in a submenu): title and
    // the step each appends.
    struct StepChoice {
        QString title;
        RadialAction step;
    };
    static QList<StepChoice> stepChoices();

    QLineEdit& nameField() const { return *m_name; }
    // Null while the slice shows its application's icon.
    RadialSymbolPicker* symbolPicker() const { return m_picker; }
    QAbstractButton& moveBackButton() const { return *m_back; }
    QAbstractButton& moveOnButton() const { return *m_on; }
    QAbstractButton& removeButton() const { return *m_remove; }
    // Null for a slice that opens a smaller ring.
    QToolButton* addStepButton() const { return m_addStep; }
    QMenu* addStepMenu() const;
    // The editing widget of step `index` (a text field, recorder or stepper), the remove button of each step.
    QWidget* stepEditor(qsizetype index) const;
    QAbstractButton* removeStepButton(qsizetype index) const;
    // "Opens a smaller ring with …", or "Nothing yet."; null when not shown.
    KitText* note() const { return m_note; }
    QAbstractButton* editSlicesButton() const { return m_editSlices; }

Q_SIGNALS:
    void changed(const RadialItem& item);
    void removeRequested();
    void moveRequested(int offset);
    void openRequested();
    // A "Press Keys" recorder started (true) or stopped (false) recording.
    void recording(bool recording);

private:
    // What decides the pane's rows: rebuilt only when it changes, so typing keeps its field.
    QString shapeOf(const RadialItem& item) const;
    void rebuildBody();
    void refreshHeader();
    void refreshSteps();
    QWidget* stepRow(qsizetype index, const RadialAction& step);
    void commit(RadialItem edited);

    RadialItem m_item;
    QString m_shape;
    QLineEdit* m_name;
    QWidget* m_iconHolder;
    QWidget* m_icon = nullptr;
    RadialSymbolPicker* m_picker = nullptr;
    QAbstractButton* m_back;
    QAbstractButton* m_on;
    QAbstractButton* m_remove;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout;
    QToolButton* m_addStep = nullptr;
    KitText* m_note = nullptr;
    QAbstractButton* m_editSlices = nullptr;
    QList<QWidget*> m_stepEditors;
    QList<QAbstractButton*> m_stepRemovers;
};

} // namespace talvorn
