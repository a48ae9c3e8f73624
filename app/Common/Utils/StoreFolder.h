#pragma once
// Where the user's stores live: history, favourites and chat, each in a folder of its own
// in the application's data folder. Earlier versions kept them in the caches folder, which
// desktop cleaners and users empty freely; the first start that finds a store there moves
// it, once, and loses nothing whenever the move is cut short:
//
// - on one file system the folder is renamed, which is atomic;
// - across file systems it is copied into "<name>.moving" beside its new place, a mark is
//   left in the old folder, the copy is renamed into place and the old folder removed. A
//   start that finds the copy half done makes it again; one that finds the store in both
//   places with the mark removes the old one. A store found in both places without the
//   mark is left alone in the old place, and the new one is used.
//
// When the move cannot be made (no room for the copy), the store stays in the old place
// for this run, and the next start tries again.

#include <QString>

namespace StoreFolder {

// The folder of the store `name` (the bundle identifier followed by ".imageHistory",
// ".Favorites" or ".chatHistory"), moved first when an earlier version left it in the
// caches folder. Main thread, before the store is read.
QString path(const QString& name);

// The move from `oldParent`/`name` to `newParent`/`name`, as above: the folder the store
// is to use. `byCopy` copies even where a rename would do (tests of the cut-short copy).
QString move(const QString& oldParent, const QString& newParent, const QString& name, bool byCopy = false);

}  // namespace StoreFolder
