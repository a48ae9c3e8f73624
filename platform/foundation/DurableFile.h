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

// A new file written piece by piece, as a download is: every write and the close checked as
// replace() checks them. The file is removed on the first failure, and when the stream goes
// without finish() having succeeded, so a transfer that ends any other way leaves nothing.
// One thread at a time.
class Stream {
 public:
  Stream() = default;
  ~Stream() { discard(); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Opens `path` for writing from its start (made when missing); from then on the file is
  // the stream's, removed on a failure. False, with the reason in `error`, when it cannot be
  // opened.
  bool open(const QString& path, QString* error = nullptr);
  bool isOpen() const { return fd_ >= 0; }
  // Appends `bytes`; a failure removes the file.
  bool write(const QByteArray& bytes, QString* error = nullptr);
  // Closes the file, which then stays; a failed close removes it.
  bool finish(QString* error = nullptr);
  // Closes and removes the file, unless finished.
  void discard();

 private:
  bool failWith(Step step, int code, QString* error);

  QString path_;
  int fd_ = -1;
};

}  // namespace platform::DurableFile
