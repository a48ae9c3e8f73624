#pragma once
// The install check: whether this start is a new install, the first start after an
// update or an ordinary run. Run once per launch, early, on the main thread.

namespace UtilsInstall {
void check();
}  // namespace UtilsInstall

// The result of this launch's install check: 0 new install, 1 update, 2 ordinary run;
// -1 until the check has run. Any thread.
int installState();
