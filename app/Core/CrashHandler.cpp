#include "Core/CrashHandler.h"

// Minimal body until crash capture lands.
void CrashHandler::install() {}
