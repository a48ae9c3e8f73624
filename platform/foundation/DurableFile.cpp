#include "platform/foundation/DurableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

namespace platform::DurableFile {
namespace {

std::mutex g_mutex;
std::shared_ptr<const std::function<void()>> g_diskFull;
std::shared_ptr<const FaultHook> g_hook;

const char* stepName(Step step) {
  switch (step) {
    case Step::Open:
      return "open";
    case Step::Write:
      return "write";
    case Step::Sync:
      return "sync";
    case Step::Link:
      return "link";
    case Step::Close:
      return "close";
    case Step::Rename:
      return "rename";
  }
  return "write";
}

// The errno a test wants `step` to fail with (0: none); may shorten a write's `count`.
int injected(Step step, qint64& count) {
  std::shared_ptr<const FaultHook> hook;
  {
    std::lock_guard lock(g_mutex);
    hook = g_hook;
  }
  return hook && *hook ? (*hook)(step, count) : 0;
}

int injected(Step step) {
  qint64 unused = 0;
  return injected(step, unused);
}

// One failed step: its reason for the caller, and the observer told when it was for room.
struct Failure {
  Step step;
  int code;
};

bool fail(const QString& path, Failure failure, QString* error) {
  if (error)
    *error = QStringLiteral("cannot write \"%1\" (%2): %3")
                 .arg(path, QLatin1String(stepName(failure.step)), qt_error_string(failure.code));
  if (failure.code == ENOSPC || failure.code == EDQUOT) {
    std::shared_ptr<const std::function<void()>> observer;
    {
      std::lock_guard lock(g_mutex);
      observer = g_diskFull;
    }
    if (observer && *observer) (*observer)();
  }
  return false;
}

// Writes all of `bytes` at the descriptor's position, carrying on after short writes.
int writeAll(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  qint64 left = bytes.size();
  while (left > 0) {
    qint64 count = left;
    if (const int code = injected(Step::Write, count)) return code;
    count = qBound<qint64>(0, count, left);
    const ssize_t n = count > 0 ? ::write(fd, data, size_t(count)) : 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // no progress: a device that takes nothing more
    data += n;
    left -= n;
  }
  return 0;
}

int syncData(int fd) {
  if (const int code = injected(Step::Sync)) return code;
  if (::fdatasync(fd) == 0) return 0;
  // A file system that cannot sync has still taken the bytes.
  return errno == EINVAL || errno == ENOTSUP ? 0 : errno;
}

int closeFile(int fd) {
  const int code = injected(Step::Close);
  // The descriptor is released whatever close() reports, so it is never closed twice.
  if (::close(fd) != 0 && code == 0) return errno;
  return code;
}

int renameFile(const QByteArray& from, const QByteArray& to) {
  if (const int code = injected(Step::Rename)) return code;
  return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// "<file>.XXXXXX" beside the file: the shape of every temporary of a write cut short.
QByteArray temporaryName(const QByteArray& path) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray name = path + '.';
  for (int i = 0; i < 6; ++i) name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
  return name;
}

// The temporary of one replace(): unnamed while it is written where the file system allows
// (a kill then leaves nothing behind), named just before it is renamed over the file.
class Temporary {
 public:
  explicit Temporary(QByteArray target) : target_(std::move(target)) {}
  ~Temporary() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.isEmpty()) ::unlink(name_.constData());
  }

  int open() {
    if (const int code = injected(Step::Open)) return code;
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target_)).absolutePath());
    // Created as any new file is (the umask applies), then given the old file's permissions.
    fd_ = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        name_ = temporaryName(target_);
        fd_ = ::open(name_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0) name_.clear();
        if (fd_ < 0 && errno != EEXIST) break;
      }
      if (fd_ < 0) return errno;
    }
    struct stat old {};
    if (::stat(target_.constData(), &old) == 0) ::fchmod(fd_, old.st_mode & 07777);
    return 0;
  }
  int fd() const { return fd_; }

  // Gives an unnamed temporary its name beside the file.
  int link() {
    if (!name_.isEmpty()) return 0;
    if (const int code = injected(Step::Link)) return code;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const QByteArray name = temporaryName(target_);
      if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = name;
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  int close() {
    const int fd = fd_;
    fd_ = -1;
    return closeFile(fd);
  }

  int renameOverTarget() {
    const int code = renameFile(name_, target_);
    if (code == 0) name_.clear();  // it is the file now: nothing to remove
    return code;
  }

 private:
  QByteArray target_;
  QByteArray name_;  // the temporary's name once it has one
  int fd_ = -1;
};

}  // namespace

bool replace(const QString& path, const QByteArray& bytes, QString* error) {
  Temporary temporary(QFile::encodeName(path));
  if (const int code = temporary.open()) return fail(path, {Step::Open, code}, error);
  if (const int code = writeAll(temporary.fd(), bytes)) return fail(path, {Step::Write, code}, error);
  if (const int code = syncData(temporary.fd())) return fail(path, {Step::Sync, code}, error);
  if (const int code = temporary.link()) return fail(path, {Step::Link, code}, error);
  if (const int code = temporary.close()) return fail(path, {Step::Close, code}, error);
  if (const int code = temporary.renameOverTarget()) return fail(path, {Step::Rename, code}, error);
  return true;
}

bool append(const QString& path, const QByteArray& bytes, QString* error) {
  const QByteArray name = QFile::encodeName(path);
  if (const int code = injected(Step::Open)) return fail(path, {Step::Open, code}, error);
  const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return replace(path, bytes, error);
    return fail(path, {Step::Open, errno}, error);
  }
  struct stat before {};
  if (::fstat(fd, &before) != 0) {
    const int code = errno;
    ::close(fd);
    return fail(path, {Step::Open, code}, error);
  }
  // Cuts the file back to what it held before this append.
  const auto restore = [&](int descriptor) {
    if (descriptor >= 0)
      (void)::ftruncate(descriptor, before.st_size);
    else
      (void)::truncate(name.constData(), before.st_size);
  };
  if (const int code = writeAll(fd, bytes)) {
    restore(fd);
    ::close(fd);
    return fail(path, {Step::Write, code}, error);
  }
  if (const int code = closeFile(fd)) {
    restore(-1);
    return fail(path, {Step::Close, code}, error);
  }
  return true;
}

void setDiskFullObserver(std::function<void()> observer) {
  std::lock_guard lock(g_mutex);
  g_diskFull = observer ? std::make_shared<const std::function<void()>>(std::move(observer)) : nullptr;
}

void setFaultHookForTesting(FaultHook hook) {
  std::lock_guard lock(g_mutex);
  g_hook = hook ? std::make_shared<const FaultHook>(std::move(hook)) : nullptr;
}

}  // namespace platform::DurableFile
