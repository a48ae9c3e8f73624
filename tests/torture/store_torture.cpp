// Kills a process that keeps changing a store, again and again, and checks after every kill
// that the store loads as it was after the last change the process reported done, or the
// change after it: nothing lost, nothing torn, nothing kept aside.
//
//   store_torture --store history|favorites|chat [--move] [--kills N] [--seed S] [--records N] [--dir DIR]
//
// The parent fills a folder with --records records (2,000 by default), then repeatedly forks a
// child on that folder (a fork, not a new program: starting a Qt program again for each of
// hundreds of kills would cost more than the kills). The child loads the store and runs numbered
// changes, printing "b N" before change N and "N" once its save has returned. After a seeded
// random delay (0 to a few changes' time) the parent sends SIGKILL, loads the store afresh and
// compares it, field by field, with its own model of the store after change N and N+1. The
// changes are a pure function of their number, so parent and child agree on every field.
//
// With --move the child instead moves the filled store from a caches folder to a data folder,
// as an earlier version's store is moved at the first start, and is killed during the copy.
#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>

#include "Common/Utils/FavoritesManager.h"
#include "Common/Utils/ImageHistoryManager.h"
#include "Common/Utils/StoreFile.h"
#include "Common/Utils/StoreFolder.h"
#include "Core/DebugLog.h"
#include "Core/QNLog.h"
#include "Module/ChatBot/ViewModel/ChatBotViewModel.h"
#include "Module/ChatBot/ViewModel/ChatMessageStore.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/PathMonitor.h"

namespace {

enum class Kind { history, favorites, chat };

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::history:
      return "history";
    case Kind::favorites:
      return "favorites";
    case Kind::chat:
      return "chat";
  }
  return "";
}

// ---- The changes, as a function of their number ------------------------------------

double dateOf(qint64 n) { return 700'000'000.0 + double(n) * 0.1; }

QString nameOf(qint64 n, int which) {
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::number(n) + '/' + QByteArray::number(which), QCryptographicHash::Md5);
  return QUuid::fromRfc4122(digest).toString(QUuid::WithoutBraces).toUpper();
}

QImage pictureOf(qint64 n, int which) {
  QImage image(16, 12, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(int(n * 37 % 256), which * 120, int(n % 256)));
  return image;
}

// History: every seventh change removes the oldest record; the others add one, every third
// with a template picture.
bool historyRemoves(qint64 n) { return n % 7 == 0; }

ImageHistory historyRecord(qint64 n) {
  const auto text = [n](const char* prefix, int every) -> std::optional<QString> {
    if (n % every != 0) return std::nullopt;
    return QString::fromLatin1(prefix) + QString::number(n);
  };
  return ImageHistory(dateOf(n), nameOf(n, 0), n % 4 == 1 ? std::nullopt : std::optional<qint64>(n * 1000 + 7),
                      n % 3 == 0 ? std::optional<QString>(nameOf(n, 1)) : std::nullopt,
                      n % 5 == 4 ? std::nullopt : sizeTypeFromRawValue(n % 4), text("https://c/", 2),
                      text("https://i/", 3), false, text("cat-", 4),
                      n % 6 == 5 ? std::nullopt : std::optional<ResultType>(ResultType(n % 3)), text("file:///g/", 5));
}

// Favourites: every fifth change removes the template of the oldest favourite (with every
// other favourite of that template); the others add one. Templates repeat now and then.
bool favoritesRemoves(qint64 n) { return n % 5 == 0; }
qint64 templateOf(qint64 n) { return n * 7919 % 3001; }

Favorites favoriteRecord(qint64 n) {
  return Favorites(dateOf(n), templateOf(n), n % 2 ? std::optional<QString>("https://c/" + QString::number(n)) : std::nullopt,
                   n % 3 ? std::optional<QString>("https://i/" + QString::number(n)) : std::nullopt,
                   n % 4 ? std::optional<QString>("cat-" + QString::number(n % 9)) : std::nullopt);
}

// Chat: every change appends one message and saves the whole conversation. Texts vary in
// length and hold characters of every width; a message may be loading in memory, which is
// never stored.
ChatBotMessageModel chatRecord(qint64 n) {
  ChatBotMessageModel m;
  m._id = nameOf(n, 0);
  m.type = MessageType(n % 3);
  m.message = QStringLiteral("message %1 é — 😀 \"q\"\n").arg(n) + QString(int(n * 31 % 200), QChar(char16_t('a' + n % 26)));
  m.date = dateOf(n);
  m.isLoading = n % 4 == 1;
  return m;
}

// ---- The model the parent keeps ---------------------------------------------------------

// The records are never changed once made, so copies of a model share them.
struct Model {
  Kind kind;
  QList<std::shared_ptr<ImageHistory>> history;
  QList<std::shared_ptr<Favorites>> favorites;
  QList<std::shared_ptr<ChatBotMessageModel>> chat;

  void apply(qint64 n) {
    if (kind == Kind::chat) {
      auto m = std::make_shared<ChatBotMessageModel>(chatRecord(n));
      m->isLoading = false;  // as a save leaves it
      chat.append(std::move(m));
      return;
    }
    if (kind == Kind::history) {
      if (historyRemoves(n)) {
        if (!history.isEmpty()) history.removeFirst();
      } else {
        history.append(std::make_shared<ImageHistory>(historyRecord(n)));
      }
      return;
    }
    if (favoritesRemoves(n)) {
      if (!favorites.isEmpty()) {
        const qint64 id = favorites.first()->templateID;
        favorites.removeIf([id](const std::shared_ptr<Favorites>& f) { return f->templateID == id; });
      }
    } else {
      favorites.append(std::make_shared<Favorites>(favoriteRecord(n)));
    }
  }
};

template <typename Record>
QString describe(const Record& r) {
  platform::JSONWriter writer;
  r.write(writer);
  return QString::fromUtf8(writer.take());
}

bool same(const ImageHistory& a, const ImageHistory& b) {
  return a.date == b.date && a.imageName == b.imageName && a.templateID == b.templateID &&
         a.templateImageName == b.templateImageName && a.size == b.size && a.cover_url == b.cover_url &&
         a.image_url == b.image_url && a.isSelected.value_or(false) == b.isSelected.value_or(false) &&
         a.categoryID == b.categoryID && a.type == b.type && a.gif_url == b.gif_url;
}
bool same(const ChatBotMessageModel& a, const ChatBotMessageModel& b) {
  return a._id == b._id && a.type == b.type && a.message == b.message && a.date == b.date &&
         a.isLoading == b.isLoading;
}
bool same(const Favorites& a, const Favorites& b) {
  return a.date == b.date && a.templateID == b.templateID && a.cover_url == b.cover_url &&
         a.image_url == b.image_url && a.categoryID == b.categoryID;
}

// Empty when `loaded` equals `model`, else where they first differ.
template <typename Record>
QString difference(const QList<std::shared_ptr<Record>>& loaded, const QList<std::shared_ptr<Record>>& model) {
  for (qsizetype i = 0; i < qMin(loaded.size(), model.size()); ++i)
    if (!same(*loaded[i], *model[i]))
      return QStringLiteral("record %1: loaded %2, expected %3").arg(i).arg(describe(*loaded[i]), describe(*model[i]));
  if (loaded.size() != model.size())
    return QStringLiteral("%1 records loaded, %2 expected").arg(loaded.size()).arg(model.size());
  return {};
}

// ---- Child ---------------------------------------------------------------------------------

int g_out = STDOUT_FILENO;

void say(const QByteArray& line) {
  const QByteArray out = line + '\n';
  qsizetype done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(g_out, out.constData() + done, size_t(out.size() - done));
    if (n <= 0) return;
    done += n;
  }
}

// Runs until it is killed.
[[noreturn]] void runChild(Kind kind, const QString& folder, qint64 from) {
  qint64 current = from;
  const auto clock = [&current] { return dateOf(current); };
  int which = 0;
  const auto names = [&current, &which] { return nameOf(current, which++); };

  if (kind == Kind::history) {
    ImageHistoryManager history(folder, clock, names);
    say("ready");
    for (;; ++current) {
      say("b " + QByteArray::number(current));
      if (historyRemoves(current)) {
        if (!history.list.isEmpty()) {
          const std::shared_ptr<ImageHistory> oldest = history.list.takeFirst();
          history.saveStore();
          history.deleteFiles(oldest);
        }
      } else {
        const ImageHistory r = historyRecord(current);
        which = 0;
        history.addHistory(pictureOf(current, 0), r.templateID,
                           r.templateImageName ? std::optional<QImage>(pictureOf(current, 1)) : std::nullopt,
                           r.cover_url, r.image_url, r.size, r.categoryID, r.type, r.gif_url);
      }
      say(QByteArray::number(current));
    }
  }
  if (kind == Kind::chat) {
    ChatBotViewModel chat(folder);
    say("ready");
    for (;; ++current) {
      say("b " + QByteArray::number(current));
      chat.messageList.append(std::make_shared<ChatBotMessageModel>(chatRecord(current)));
      chat.saveStore();
      say(QByteArray::number(current));
    }
  }
  FavoritesManager favorites(folder, clock);
  say("ready");
  for (;; ++current) {
    say("b " + QByteArray::number(current));
    if (favoritesRemoves(current)) {
      if (!favorites.list.isEmpty()) favorites.remove(favorites.list.first()->templateID);
    } else {
      const Favorites r = favoriteRecord(current);
      favorites.add(r.templateID, r.cover_url, r.image_url, r.categoryID);
    }
    say(QByteArray::number(current));
  }
}

// ---- Parent ------------------------------------------------------------------------------

struct Options {
  Kind kind = Kind::history;
  int kills = 300;
  quint32 seed = 1;
  int records = 2000;
  QString dir;
  bool move = false;  // kill the move of the store out of the caches folder instead
};

bool prefill(const Options& o, const QString& folder, Model& model) {
  for (qint64 n = 1; n <= o.records; ++n) {
    if (o.kind == Kind::history) {
      ImageHistory r = historyRecord(n);
      QString error;
      for (int which = 0; which < (r.templateImageName ? 2 : 1); ++which) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        pictureOf(n, which).save(&buffer, "PNG");
        if (!StoreFile::writeAtomically(folder + '/' + nameOf(n, which) + ".png", png, &error)) {
          std::fprintf(stderr, "cannot write a picture: %s\n", qPrintable(error));
          return false;
        }
      }
      model.history.append(std::make_shared<ImageHistory>(std::move(r)));
    } else if (o.kind == Kind::favorites) {
      model.favorites.append(std::make_shared<Favorites>(favoriteRecord(n)));
    } else {
      model.apply(n);
    }
  }
  QString error;
  const StoreFile file(folder + "/db.json");
  const bool written = o.kind == Kind::history     ? file.writeList(model.history, &error)
                       : o.kind == Kind::favorites ? file.writeList(model.favorites, &error)
                                                   : ChatMessageStore{model.chat}.write(folder + "/db.json", &error);
  if (!written) {
    std::fprintf(stderr, "cannot write the store: %s\n", qPrintable(error));
    return false;
  }
  return true;
}

// The store as a fresh start loads it.
Model loadFresh(Kind kind, const QString& folder) {
  Model loaded{kind, {}, {}, {}};
  if (kind == Kind::history)
    loaded.history = ImageHistoryManager(folder).list;
  else if (kind == Kind::favorites)
    loaded.favorites = FavoritesManager(folder).list;
  else
    loaded.chat = ChatBotViewModel(folder).messageList;
  return loaded;
}

// Empty when `loaded` equals `model`, else where they first differ.
QString difference(const Model& loaded, const Model& model) {
  switch (loaded.kind) {
    case Kind::history:
      return difference(loaded.history, model.history);
    case Kind::favorites:
      return difference(loaded.favorites, model.favorites);
    case Kind::chat:
      return difference(loaded.chat, model.chat);
  }
  return {};
}

// Made once, before the first fork: every child inherits them.
// A child forked to change a store, killed at a moment of the parent's choosing. It says
// what it did, a line at a time, through a pipe the parent reads.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Forks and runs `body` in the child, which never comes back from it. False, with the
  // reason on standard error, when there is no child.
  bool start(const std::function<void()>& body) {
    // Only the forking thread lives on in the child: any other could hold a lock for ever.
    if (QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() != 1) {
      std::fprintf(stderr, "the parent must have one thread when it forks\n");
      return false;
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
      std::perror("pipe");
      return false;
    }
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) {
      std::perror("fork");
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
      return false;
    }
    if (pid_ == 0) {
      ::close(pipeFds[0]);
      g_out = pipeFds[1];
      body();
      ::_exit(3);
    }
    ::close(pipeFds[1]);
    fd_ = pipeFds[0];
    return true;
  }

  // Waits for the child's "ready" line. False when `timeoutMs` passed or the child ended
  // first; it is then killed and gone.
  bool waitReady(qint64 timeoutMs) {
    QElapsedTimer wait;
    wait.start();
    while (!out.contains("ready\n")) {
      readSome(1000);
      if (wait.elapsed() > timeoutMs || ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        return false;
      }
    }
    return true;
  }

  // Kills the child and reads the rest of what it said; its wait status.
  int kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    while (readSome(0)) {
    }
    ::close(fd_);
    fd_ = -1;
    return status;
  }

  QByteArray out;  // what the child said

 private:
  bool readSome(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    out.append(buffer, n);
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
};

void prepareServices() {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  setDebugSinkForTesting([](const QString&) {});
  // The favourites' events go to a log in the private folders, written at once on the
  // calling thread: the log's own queue threads are stopped, so the parent forks alone.
  platform::Keychain::setSharedForTesting(new platform::InMemoryKeychain);
  platform::PathSource::setSharedForTesting(new platform::ScriptedPathSource);
  QNLog::shared().shutdown();
}

int runParent(const Options& o) {
  prepareServices();
  // A kill -9 leaves the kernel's copy of every file as it was, so the test does not need a
  // disk: on a memory file system the waits for the disk do not stretch every change.
  const QString memory = QStringLiteral("/dev/shm");
  const bool inMemory = QFileInfo(memory).isDir() && QFileInfo(memory).isWritable();
  QTemporaryDir temp((inMemory ? memory : QDir::tempPath()) + "/store-torture-XXXXXX");
  const QString root = o.dir.isEmpty() ? temp.path() : o.dir;
  const QString folder = root + "/store";
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  Model model{o.kind, {}, {}, {}};
  if (!prefill(o, folder, model)) return 2;
  qint64 verified = o.records;  // the model is the store after this change

  static const QRegularExpression kTemporary(QStringLiteral("\\.[A-Za-z0-9]{6}$"));
  QRandomGenerator random(o.seed);
  QSet<QString> decoded;  // pictures already seen whole; their files are never rewritten
  double changeMs = 5.0;  // running estimate of one change's time
  int reachedDisk = 0, temporaries = 0, changes = 0;
  QElapsedTimer total;
  total.start();

  for (int kill = 1; kill <= o.kills; ++kill) {
    Child child;
    if (!child.start([&] { runChild(o.kind, folder, verified + 1); })) return 2;
    if (!child.waitReady(120'000)) {
      std::fprintf(stderr, "kill %d: the child never became ready\n", kill);
      return 1;
    }
    // Somewhere between no change at all and a few of them.
    const qint64 delayUs = qint64(random.bounded(3.0 * changeMs * 1000.0));
    QElapsedTimer ran;
    ran.start();
    QThread::usleep(quint64(delayUs));
    const int status = child.kill();
    const double ranMs = double(ran.nsecsElapsed()) / 1e6;
    const QByteArray& out = child.out;
    if (!WIFSIGNALED(status)) {
      std::fprintf(stderr, "kill %d: the child ended by itself (status %d)\n", kill, status);
      return 1;
    }

    qint64 lastDone = verified, lastBegun = verified;
    for (const QByteArray& line : out.split('\n')) {
      if (line.startsWith("b ")) lastBegun = line.mid(2).toLongLong();
      else if (!line.isEmpty() && line != "ready") lastDone = line.toLongLong();
    }
    const qint64 done = lastDone - verified;
    changes += int(done);
    // Keep the delays around a few changes' time, whatever the machine's load.
    if (done > 0)
      changeMs = 0.8 * changeMs + 0.2 * (ranMs / double(done));
    else if (lastBegun > lastDone && double(delayUs) >= changeMs * 1000.0)
      changeMs = qMin(2000.0, 1.5 * changeMs);  // a whole change's time went by without one

    for (qint64 n = verified + 1; n <= lastDone; ++n) model.apply(n);
    Model next = model;
    next.apply(lastDone + 1);

    QSet<QString> files;  // one pass over the folder, unsorted and without a look at each file
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
      std::perror("opendir");
      return 2;
    }
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      const QString name = QFile::decodeName(entry->d_name);
      if (name.endsWith(".corrupt")) {
        std::fprintf(stderr, "kill %d: the store kept \"%s\" aside\n", kill, qPrintable(name));
        ::closedir(dir);
        return 1;
      }
      if (name != "db.json" && !name.endsWith(".png") && kTemporary.match(name).hasMatch()) {
        ++temporaries;  // killed between the link of a finished file and its rename
        QFile::remove(folder + '/' + name);
        continue;
      }
      files.insert(name);
    }
    ::closedir(dir);

    const Model loaded = loadFresh(o.kind, folder);
    const QString differsFromDone = difference(loaded, model);
    if (differsFromDone.isEmpty()) {
      verified = lastDone;
    } else {
      const QString differsFromNext = difference(loaded, next);
      if (!differsFromNext.isEmpty()) {
        std::fprintf(stderr,
                     "kill %d: the store is neither the state after change %lld nor after %lld\n"
                     "  against %lld: %s\n  against %lld: %s\n",
                     kill, lastDone, lastDone + 1, lastDone, qPrintable(differsFromDone), lastDone + 1,
                     qPrintable(differsFromNext));
        return 1;
      }
      model = std::move(next);
      verified = lastDone + 1;
      ++reachedDisk;
    }

    if (o.kind == Kind::history) {
      for (const auto& r : model.history) {
        for (const QString& name : {r->imageName, r->templateImageName.value_or(QString())}) {
          if (name.isEmpty()) continue;
          const QString file = name + ".png";
          if (decoded.contains(name) ? files.contains(file) : !QImage(folder + '/' + file).isNull()) {
            decoded.insert(name);
            continue;
          }
          std::fprintf(stderr, "kill %d: the picture \"%s.png\" of a listed record does not decode\n", kill,
                       qPrintable(name));
          return 1;
        }
      }
    }
  }
  std::printf(
      "%s: %d kills, %d changes reported done in %.1f s; %d kills found the next change already saved; %d kills "
      "left a temporary file (killed between writing a file and renaming it); %lld records at the end\n",
      kindName(o.kind), o.kills, changes, double(total.elapsed()) / 1000.0, reachedDisk, temporaries,
      qint64(o.kind == Kind::history     ? model.history.size()
             : o.kind == Kind::favorites ? model.favorites.size()
                                         : model.chat.size()));
  return 0;
}

// The move of a store from the caches folder to the data folder, copied as across file
// systems and killed at a random moment of it, again and again: after every kill the next
// start (the parent, moving afresh) finds the store in its new place with every record
// exactly once, every picture whole, and nothing left in the old place or beside the new.
int runMoveParent(const Options& o) {
  prepareServices();
  const QString memory = QStringLiteral("/dev/shm");
  const bool inMemory = QFileInfo(memory).isDir() && QFileInfo(memory).isWritable();
  QTemporaryDir temp((inMemory ? memory : QDir::tempPath()) + "/store-move-torture-XXXXXX");
  const QString root = o.dir.isEmpty() ? temp.path() : o.dir;
  const QString oldParent = root + "/Caches", newParent = root + "/Data", name = QStringLiteral("store");
  const QString oldPlace = oldParent + '/' + name, newPlace = newParent + '/' + name;
  QDir(root).removeRecursively();
  QDir().mkpath(oldPlace);
  Model model{o.kind, {}, {}, {}};
  if (!prefill(o, oldPlace, model)) return 2;

  QRandomGenerator random(o.seed);
  double moveMs = 20.0;  // running estimate of one move's time
  int cut = 0;           // kills that came before the move had finished
  QElapsedTimer total;
  total.start();
  for (int kill = 1; kill <= o.kills; ++kill) {
    Child child;
    const bool started = child.start([&] {
      say("ready");
      QElapsedTimer took;
      took.start();
      StoreFolder::move(oldParent, newParent, name, true);
      say("moved " + QByteArray::number(took.nsecsElapsed() / 1000));
      for (;;) ::pause();
    });
    if (!started) return 2;
    if (!child.waitReady(60'000)) {
      std::fprintf(stderr, "kill %d: the child never became ready\n", kill);
      return 1;
    }
    const double delayMs = random.bounded(1.2 * moveMs);
    QThread::usleep(quint64(delayMs * 1000.0));
    child.kill();
    const QByteArray& out = child.out;
    if (const qsizetype at = out.indexOf("moved "); at >= 0) {
      moveMs = 0.8 * moveMs + 0.2 * double(out.mid(at + 6).split('\n').first().toLongLong()) / 1000.0;
    } else {
      ++cut;
      if (delayMs > 0.8 * moveMs) moveMs = qMin(5000.0, 1.3 * moveMs);  // a whole move's time went by without one
    }

    // The next start.
    const QString folder = StoreFolder::move(oldParent, newParent, name, true);
    if (folder != newPlace) {
      std::fprintf(stderr, "kill %d: the next start uses \"%s\"\n", kill, qPrintable(folder));
      return 1;
    }
    const QStringList left = QDir(oldParent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) +
                             QDir(newParent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (left != QStringList{name}) {
      std::fprintf(stderr, "kill %d: the folders hold %s\n", kill, qPrintable(left.join(", ")));
      return 1;
    }
    for (const QString& file : QDir(newPlace).entryList(QDir::Files | QDir::Hidden)) {
      if (file.endsWith(".corrupt")) {
        std::fprintf(stderr, "kill %d: the store kept \"%s\" aside\n", kill, qPrintable(file));
        return 1;
      }
    }
    if (const QString differs = difference(loadFresh(o.kind, newPlace), model); !differs.isEmpty()) {
      std::fprintf(stderr, "kill %d: the moved store differs: %s\n", kill, qPrintable(differs));
      return 1;
    }
    for (const auto& r : model.history) {
      for (const QString& picture : {r->imageName, r->templateImageName.value_or(QString())}) {
        if (!picture.isEmpty() && QImage(newPlace + '/' + picture + ".png").isNull()) {
          std::fprintf(stderr, "kill %d: the picture \"%s.png\" does not decode\n", kill, qPrintable(picture));
          return 1;
        }
      }
    }
    // Back to the old place for the next round.
    if (!QDir().rename(newPlace, oldPlace)) {
      std::fprintf(stderr, "cannot put the store back\n");
      return 2;
    }
  }
  std::printf("%s move: %d kills in %.1f s, %d of them before the move had finished (a move takes %.1f ms); "
              "every record exactly once after each\n",
              kindName(o.kind), o.kills, double(total.elapsed()) / 1000.0, cut, moveMs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const auto value = [&](const QString& name) -> QString {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
  };
  Options o;
  const QString store = value("--store");
  if (store == "favorites") o.kind = Kind::favorites;
  else if (store == "chat") o.kind = Kind::chat;
  else if (store != "history") {
    std::fprintf(stderr,
                 "usage: store_torture --store history|favorites|chat [--move] [--kills N] [--seed S] [--records N]\n");
    return 2;
  }

  if (!value("--kills").isEmpty()) o.kills = value("--kills").toInt();
  if (!value("--seed").isEmpty()) o.seed = value("--seed").toUInt();
  if (!value("--records").isEmpty()) o.records = value("--records").toInt();
  o.dir = value("--dir");
  o.move = args.contains("--move");
  // The child's event log and settings stay inside the test's own folders.
  QTemporaryDir home;
  for (const char* var : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
    qputenv(var, (home.path() + '/' + var).toUtf8());
  qputenv("HOME", home.path().toUtf8());
  return o.move ? runMoveParent(o) : runParent(o);
}
