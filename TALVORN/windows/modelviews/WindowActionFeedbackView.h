#pragma once

#include "TALVORN/vocabulary/TalvornModule.h"

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace talvorn {

class WindowManagementModel;
class KitText;

// The outcome of the last window action on a window module's page: the last arrangement on the
// window-management page, the last activation on the switcher's, as the model published it. Shows
// nothing for any other module or while the model holds no outcome. Main thread only.
class WindowActionFeedbackView final : public QWidget {
    Q_OBJECT

public:
    // What the view shows: the symbol, the sentence, and what assistive technologies read.
    struct Content {
        QString symbol;
        QString message;
        QString accessibleText;
        friend bool operator==(const Content&, const Content&) = default;
    };

    // `model` must outlive the view.
    WindowActionFeedbackView(WindowManagementModel& model, TalvornModule module, QWidget* parent = nullptr);

    // None when the module has no feedback to show now.
    static std::optional<Content> content(const WindowManagementModel& model, TalvornModule module);
    const std::optional<Content>& shown() const { return m_shown; }

private:
    void refresh();

    WindowManagementModel& m_model;
    TalvornModule m_module;
    std::optional<Content> m_shown;
    QLabel* m_symbol;
    KitText* m_message;
};

} // namespace talvorn
