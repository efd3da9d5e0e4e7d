#pragma once

class QWidget;

namespace talvorn {

class KitText;
class StudioChips;

// What a studio page keeps of one of its steps to change it after building it: the step itself, the
// hint under its title and its chips, each null where the step has none.
struct StudioStepParts {
    QWidget* step = nullptr;
    KitText* hint = nullptr;
    StudioChips* chips = nullptr;
};

} // namespace talvorn
