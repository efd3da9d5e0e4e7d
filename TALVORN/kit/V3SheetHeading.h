#pragma once

#include <QString>

class QWidget;

namespace talvorn {

class KitText;

// A sub-heading inside sheet content: the title in 15-point bold rounded type, read as a heading; no
// padding or colour of its own.
class V3SheetHeading final {
public:
    V3SheetHeading() = delete;

    static KitText* make(const QString& title, QWidget* parent = nullptr);
};

} // namespace talvorn
