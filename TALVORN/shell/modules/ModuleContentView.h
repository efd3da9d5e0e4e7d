#pragma once

#include "TALVORN/vocabulary/TalvornModule.h"

#include <QWidget>
#include <functional>
#include <span>

namespace talvorn {

class AppModel;

// The working area of one module: the one tool view the module stands for, handed the controllers it
// works on from the application model. No frame, margins, scrolling or title: the host adds them. The
// module's on/off, support, permission and run state play no part in the choice; each tool view shows
// those itself.
//
// A module's row joins the table together with its tool view; until then the module has no content
// and the hosts that would show it (the stand-alone module windows, the file tools' sheets) do not
// offer it, so no empty or placeholder page is ever shown.
class ModuleContentView final : public QWidget {
public:
    struct Row {
        TalvornModule module;
        // Builds the tool view with its controllers, taken from the model; never null.
        std::function<QWidget*(AppModel& model)> make;
    };

    // The rows in module order.
    static std::span<const Row> rows();
    static bool hasContent(TalvornModule module);

    // Builds the module's tool view, when the module has one.
    ModuleContentView(AppModel& model, TalvornModule module, QWidget* parent = nullptr);

    TalvornModule module() const { return m_module; }
    // The module's tool view; null for a module without a row.
    QWidget* content() const { return m_content; }

private:
    TalvornModule m_module;
    QWidget* m_content = nullptr;
};

} // namespace talvorn
