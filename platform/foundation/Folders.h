#pragma once
// The application's folders. Each is created on first use.

#include <QString>

namespace platform::Folders {
// The caches folder (may be emptied by the system; here: the XDG cache home).
QString caches();
// The documents folder of the application (inside its own data folder, never the user's).
QString documents();
// The application's own data folder, kept until the application goes (here: its folder in
// the XDG data home). What the user made lives here, never in the caches.
QString data();
// Where the user defaults live.
QString settings();
// Points every folder under `root` (tests); an empty text restores the standard places.
void setRootForTesting(const QString& root);
}  // namespace platform::Folders
