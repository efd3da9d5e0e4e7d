#pragma once

#include "TALVORN/files/rules/FileRuleController.h"
#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/V3Page.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace talvorn {
namespace platform {
class Defaults;
}
class KitBorderedButton;
class V2Hero;
class V3Idea;
} // namespace talvorn

namespace talvorn::files {

class FileRulesView;

// The automation page of File Rules: the saved rules with their state, the watched rule, six ideas
// that open the editor filled in, what rules do, and the File Rules editor in a sheet. Every rule
// state and operation is the controller's; the page only reads and calls it.
class RulesPageV2 final : public QWidget {
public:
    struct Dependencies {
        FileRuleController& controller;
        platform::Defaults& defaults;
        std::function<bool(const QString&)> copyText = {};
    };

    struct Idea {
        QString symbol;
        QString title;
        QString text;
        FileRule rule;
    };
    static const QList<Idea>& ideas();
    static const QList<V3SectionItem>& sections();
    static const PageSheet& editorSheet();
    static const AdaptiveColor& accent();
    // "From <folder> · <action>", or "Choose a folder · <action>".
    static QString summaryLine(const FileRule& rule);

    RulesPageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent = nullptr);

    V3Page& page() const { return *m_page; }
    FileRulesView* rulesView() const { return m_view; }

    void newRule();
    void openRule(const QUuid& id);
    void useIdea(int index);

private:
    void refresh();
    void openEditor();
    // As the editor's own controls are: a new draft or another rule only when the controller takes
    // it. While the tool is off, they still open the editor, where it is turned on.
    bool offersNewRule() const;
    bool offersRule(const QUuid& id) const;

    Dependencies m_dependencies;
    FileRuleController& m_controller;
    V3Page* m_page = nullptr;
    QVBoxLayout* m_heroSlot = nullptr;
    QVBoxLayout* m_listSlot = nullptr;
    QWidget* m_hero = nullptr;
    QWidget* m_list = nullptr;
    KitBorderedButton* m_newButton = nullptr;
    QList<V3Idea*> m_ideaCards;
    QPointer<FileRulesView> m_view;
};

} // namespace talvorn::files
