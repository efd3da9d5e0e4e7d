#pragma once

#include <QWidget>

namespace talvorn {

// The About window's content: the mark, the name, the version this build carries and a Close button.
class AboutView final : public QWidget {
    Q_OBJECT

public:
    explicit AboutView(QWidget* parent = nullptr);

    // "Version 0.1.0", as the window shows it.
    static QString versionLine();
};

} // namespace talvorn
