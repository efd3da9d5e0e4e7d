#pragma once

#include "TALVORN/island/views/IslandButton.h"

namespace talvorn {

// A round button to the right of the notch in the open island's header: its symbol in a 24-point
// circle that lights up under the pointer; `help` is its tooltip and accessible name.
class IslandHeaderButton final : public IslandButton {
public:
    IslandHeaderButton(const QString& symbol, const QString& help, QWidget* parent = nullptr);
};

} // namespace talvorn
