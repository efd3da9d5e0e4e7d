#pragma once

#include "TALVORN/files/rename/RenamePlanning.h"

#include <QGroupBox>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

namespace talvorn::files {

// Every rename option on one form. It keeps no copy: each edit is written at once through `write`,
// and `refresh` shows what `read` gives. It judges nothing: values the options check refuses are
// written as typed, and the page decides what they allow.
class RenameOptionsView final : public QGroupBox {
public:
    RenameOptionsView(std::function<RenameOptions()> read, std::function<void(const RenameOptions&)> write,
                      QWidget* parent = nullptr);

    void refresh();

    QLineEdit* findField() const { return m_find; }
    QLineEdit* replacementField() const { return m_replacement; }
    QLineEdit* prefixField() const { return m_prefix; }
    QLineEdit* suffixField() const { return m_suffix; }
    QCheckBox* preserveExtension() const { return m_preserve; }
    QComboBox* numbering() const { return m_numbering; }
    QLineEdit* startField() const { return m_start; }
    QSpinBox* digits() const { return m_digits; }
    QCheckBox* addDate() const { return m_addDate; }
    QDateEdit* date() const { return m_date; }

private:
    void edit(const std::function<void(RenameOptions&)>& change);

    std::function<RenameOptions()> m_read;
    std::function<void(const RenameOptions&)> m_write;
    QLineEdit* m_find = nullptr;
    QLineEdit* m_replacement = nullptr;
    QLineEdit* m_prefix = nullptr;
    QLineEdit* m_suffix = nullptr;
    QCheckBox* m_preserve = nullptr;
    QComboBox* m_numbering = nullptr;
    QWidget* m_startGroup = nullptr;
    QLineEdit* m_start = nullptr;
    QSpinBox* m_digits = nullptr;
    QCheckBox* m_addDate = nullptr;
    QDateEdit* m_date = nullptr;
};

} // namespace talvorn::files
