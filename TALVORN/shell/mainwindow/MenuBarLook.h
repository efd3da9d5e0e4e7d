#pragma once

#include "TALVORN/statistics/valueitems/MenuBarLook.h"
