/*
 * Defines the abstract scene's destructor; the drawing is left to subclasses.
 */
#include "TALVORN/maintenance/onboarding/TourScene.h"

namespace talvorn {

TourScene::~TourScene() = default;

} // namespace talvorn
