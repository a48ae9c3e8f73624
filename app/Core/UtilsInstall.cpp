#include "Core/UtilsInstall.h"

// Minimal body until install state lands.
void UtilsInstall::check() {}
