/*
 * Fills a plain container widget with the tool view of one module, chosen from a static table that
 * pairs modules with factory functions. The constructor and hasContent search the same table, so
 * one new row serves both.
 */
#include "TALVORN/app/modules/ModuleContentView.h"

#include "TALVORN/app/model/AppModel.h"
#include "TALVORN/clipboard/snippets/SnippetsView.h"
#include "platform/Platform.h"

#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace talvorn {

std::span<const ModuleContentView::Row> ModuleContentView::rows() {
    // One row per module whose tool view exists, in module order.
    static const std::vector<Row> table{
        {TalvornModule::snippets,
         [](AppModel& model) -> QWidget* {
             return new SnippetsView(model.snippetLibrary(), *model.platform().pasteboard,
                                     *model.settingsStore().defaults());
         }},
    };
    // The span points into the function-local static, so it stays valid after the return.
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
    // A module without a row leaves the container with an empty layout.
    if (row == table.end())
        return;
    // The factory gives the view no parent; adding it to the installed layout makes this widget
    // its owner.
    m_content = row->make(model);
    layout->addWidget(m_content);
}

} // namespace talvorn
