#pragma once

#include "TALVORN/power/pages/PowerPageDependencies.h"
#include <QPointer>
#include <QWidget>

namespace talvorn {

class Navigation;

class V3Page;

// The System page: the computer's load in one sentence and one line of figures while System sampling
// is on, and the offer to turn it on while it is off. Main thread only.
class SystemPageV2 final : public QWidget {
    Q_OBJECT

public:
    explicit SystemPageV2(const PowerPageDependencies& dependencies, QWidget* parent = nullptr);

    V3Page* page() const { return m_page; }
    void showSection();

private:
    void fillContent();
    bool isEnabled() const;

    const PowerPageDependencies m_dependencies;
    Navigation& m_router;
    V3Page* m_page = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace talvorn
