#pragma once
// The install check: new install, update or ordinary run.

namespace UtilsInstall {
void check();
}  // namespace UtilsInstall
