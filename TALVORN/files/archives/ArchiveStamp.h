#pragma once

// The stamp belongs to the output layer, which the capture tools link alone; the clipboard store and
// the archives tool keep reaching it here.
#include "TALVORN/files/output/ArchiveStamp.h"
