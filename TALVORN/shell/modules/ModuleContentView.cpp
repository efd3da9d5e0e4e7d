/*
 * Finds the one tool view a module stands for in a table gathered from the tool registrations, and
 * builds it. hasContent() and the constructor read the same table, so a module reported as having
 * content also gets its view.
 */
#include "TALVORN/shell/modules/ModuleContentView.h"

#include "TALVORN/shell/tools/ToolRegistration.h"

#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace talvorn {

std::span<const ModuleContentView::Row> ModuleContentView::rows() {
    // Gathered on the first call and kept for the rest of the program, so the spans handed out
    // stay valid.
    static const std::vector<Row> table = [] {
        std::vector<Row> gathered = gatherToolRows(&ToolRegistration::moduleContents);
        // Stable, so rows of the same module keep the order they were gathered in; the constructor
        // takes the first.
        std::stable_sort(gathered.begin(), gathered.end(), [](const Row& a, const Row& b) {
            return static_cast<int>(a.module) < static_cast<int>(b.module);
        });
        return gathered;
    }();
    return table;
}

bool ModuleContentView::hasContent(TalvornModule module) {
    const auto table = rows();
    return std::any_of(table.begin(), table.end(), [module](const Row& row) { return row.module == module; });
}

ModuleContentView::ModuleContentView(AppModel& model, TalvornModule module, QWidget* parent)
    : QWidget(parent)
    , m_module(module) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto table = rows();
    const auto row = std::find_if(table.begin(), table.end(), [module](const Row& candidate) {
        return candidate.module == module;
    });
    if (row == table.end())
        return;
    m_content = row->make(model);
    layout->addWidget(m_content);
}

} // namespace talvorn
