#pragma once
// Files written so that a failed write never costs the file that was there.
//
// Every file the application keeps (stores, settings, the event log, caches) is written
// through here. A buffered writer can report success on a full disk: the bytes wait in its
// buffer, the flush at close fails unseen, and an empty file is renamed over a good one.
// These calls write unbuffered and check every system call: each write (a short one is
// carried on), the sync to disk, the close and the rename. On any failure (ENOSPC, EDQUOT,
// EIO...) the old file is left exactly as it was and no temporary stays behind; the caller
// keeps what it meant to write and writes again at its next change.
//
// Any thread. Two writers of one path must not run at once (each store has one writer).

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform::DurableFile {

// Replaces `path` with `bytes`: a reader sees the old file or the whole new one, never a
// part of it, also after a kill or a crash. The new file keeps the old one's permissions.
// False, with the reason in `error`, when the file was left as it was.
bool replace(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Appends `bytes` to `path`; a missing file is made whole with replace(). A failed append
// cuts the file back to its old length, so it never ends in a torn piece.
bool append(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Called on the writing thread after every write that failed for want of room (ENOSPC,
// EDQUOT). One observer for the process; an empty function removes it.
void setDiskFullObserver(std::function<void()> observer);

// The system calls of a write, as a fault hook sees them. Link names the temporary, which
// is written unnamed where the file system allows.
enum class Step { Open, Write, Sync, Link, Close, Rename };

// Tests: asked before each system call of every write. A non-zero answer fails the call
// with that errno; for Step::Write, lowering `count` makes the call write only that many
// bytes (a short write). An empty function removes the hook.
using FaultHook = std::function<int(Step step, qint64& count)>;
void setFaultHookForTesting(FaultHook hook);

}  // namespace platform::DurableFile
