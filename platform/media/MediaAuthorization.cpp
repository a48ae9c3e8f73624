/*
 * Keeps one access status per media kind, stored in a JSON file, and asks the user only while a
 * kind is undecided. The first request for such a kind raises the prompt, or uses a scripted
 * answer, and later ones join its waiting list. Settling records the answer and releases the whole
 * list, each handler on a worker. State is shared so that a prompt can outlast the store, and one
 * mutex guards everything but the path, which is fixed at construction.
 */
#include "platform/media/MediaAuthorization.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStandardPaths>

#include <atomic>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DurableFile.h"
#include "platform/ui/SystemPrompt.h"

namespace platform {
namespace {

// These keys are written to the file, so changing one would lose the answers stored under it.
const char* kindKey(MediaKind kind) { return kind == MediaKind::Photos ? "photos" : "camera"; }

// Reverses authorizationStatusName by trying each status, so the two cannot drift apart; an
// unknown or empty name gives nullopt.
std::optional<AuthorizationStatus> statusFromName(const QString& name) {
  for (auto s : {AuthorizationStatus::NotDetermined, AuthorizationStatus::Restricted, AuthorizationStatus::Denied,
                 AuthorizationStatus::Authorized, AuthorizationStatus::Limited})
    if (authorizationStatusName(s) == name) return s;
  return std::nullopt;
}

// Not owned: the installed store must outlive its use.
std::atomic<MediaAuthorization*> g_override{nullptr};

}  // namespace

QString authorizationStatusName(AuthorizationStatus s) {
  switch (s) {
    case AuthorizationStatus::NotDetermined: return QStringLiteral("notDetermined");
    case AuthorizationStatus::Restricted: return QStringLiteral("restricted");
    case AuthorizationStatus::Denied: return QStringLiteral("denied");
    case AuthorizationStatus::Authorized: return QStringLiteral("authorized");
    case AuthorizationStatus::Limited: return QStringLiteral("limited");
  }
  return {};
}

struct MediaAuthorization::State {
  QString path;
  mutable QMutex mutex;
  QHash<MediaKind, AuthorizationStatus> statuses;
  // Handlers held back by an open prompt. A non-empty list is also the sign that a prompt for that
  // kind is under way.
  QHash<MediaKind, QList<std::function<void(AuthorizationStatus)>>> waiting;
  std::optional<bool> scripted;
  int prompts = 0;

  // A missing file, broken JSON or an unknown status name leaves the kind absent, which
  // statusLocked reads as undecided. Runs from the constructor, before other threads can see the
  // state, and so takes no lock.
  void load() {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    for (MediaKind k : {MediaKind::Photos, MediaKind::Camera})
      if (auto s = statusFromName(o.value(kindKey(k)).toString())) statuses[k] = *s;
  }
  // Called with the mutex held.
  void save() const {
    QJsonObject o;
    for (auto it = statuses.begin(); it != statuses.end(); ++it)
      o.insert(kindKey(it.key()), authorizationStatusName(it.value()));
    // The folder may not exist on the first save. A failed write is only logged, and the new
    // status stays in force in memory.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!DurableFile::replace(path, QJsonDocument(o).toJson(QJsonDocument::Compact), &error))
      qWarning("platform: %s", qPrintable(error));
  }
  AuthorizationStatus statusLocked(MediaKind k) const {
    return statuses.value(k, AuthorizationStatus::NotDetermined);
  }
};

namespace {
// Handlers run in a task of their own, outside the mutex, so they may call back into the store.
void answerOnWorker(std::function<void(AuthorizationStatus)> handler, AuthorizationStatus s) {
  if (!handler) return;
  Dispatch::global([handler = std::move(handler), s] { handler(s); });
}
}  // namespace

// Records the prompt's answer (when one was given) and answers everyone who waited for it.
void MediaAuthorization::settle(const std::shared_ptr<State>& state, MediaKind kind, std::optional<bool> allow) {
  QList<std::function<void(AuthorizationStatus)>> handlers;
  AuthorizationStatus s;
  {
    QMutexLocker lock(&state->mutex);
    // The status is checked again because setStatus may have decided while the prompt was up; that
    // decision then stands and the prompt's answer is ignored.
    if (allow && state->statusLocked(kind) == AuthorizationStatus::NotDetermined) {
      state->statuses[kind] = *allow ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
      state->save();
    }
    s = state->statusLocked(kind);
    // Taking the list in the same locked step as the status means a request arriving afterwards
    // either sees the decision or starts a new prompt, and is not left on a list already answered.
    handlers = state->waiting.take(kind);
  }
  for (auto& h : handlers) answerOnWorker(std::move(h), s);
}

void MediaAuthorization::showPrompt(const std::weak_ptr<State>& weak, MediaKind kind) {
  const QString name = Bundle::main().displayName();
  const QString app = name.isEmpty() ? QStringLiteral("This app") : name;
  const QString title = kind == MediaKind::Photos
                            ? QStringLiteral("\u201C%1\u201D Would Like to Access Your Photos").arg(app)
                            : QStringLiteral("\u201C%1\u201D Would Like to Access the Camera").arg(app);
  const QString usageKey = kind == MediaKind::Photos ? QStringLiteral("NSPhotoLibraryUsageDescription")
                                                     : QStringLiteral("NSCameraUsageDescription");
  const QString message = Bundle::main().infoValue(usageKey).toString();
  SystemPrompt::show(title, message,
                     {{QStringLiteral("Don\u2019t Allow"), AlertActionStyle::Default},
                      {QStringLiteral("Allow"), AlertActionStyle::Default}},
                     [weak, kind](int index) {
                       if (auto state = weak.lock())
                         settle(state, kind, index < 0 ? std::nullopt : std::optional<bool>(index == 1));
                     });
}

MediaAuthorization::MediaAuthorization(QString filePath) : state_(std::make_shared<State>()) {
  state_->path = std::move(filePath);
  state_->load();
}

MediaAuthorization::~MediaAuthorization() = default;

QString MediaAuthorization::defaultFilePath() {
  QString id = Bundle::main().bundleIdentifier();
  // An application without an identifier still needs a folder name of its own, so the path does
  // not lose a level.
  if (id.isEmpty()) id = QStringLiteral("default");
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/pellora-platform/" + id +
         "/privacy.json";
}

MediaAuthorization& MediaAuthorization::shared() {
  if (MediaAuthorization* a = g_override.load()) return *a;
  static MediaAuthorization system(defaultFilePath());
  return system;
}

void MediaAuthorization::setSharedForTesting(MediaAuthorization* a) { g_override.store(a); }

AuthorizationStatus MediaAuthorization::status(MediaKind kind) const {
  QMutexLocker lock(&state_->mutex);
  return state_->statusLocked(kind);
}

// Does not release waiting handlers itself; they get this status when the open prompt is settled.
void MediaAuthorization::setStatus(MediaKind kind, AuthorizationStatus status) {
  QMutexLocker lock(&state_->mutex);
  state_->statuses[kind] = status;
  state_->save();
}

void MediaAuthorization::request(MediaKind kind, std::function<void(AuthorizationStatus)> handler) {
  std::optional<bool> scripted;
  {
    QMutexLocker lock(&state_->mutex);
    const AuthorizationStatus s = state_->statusLocked(kind);
    if (s != AuthorizationStatus::NotDetermined) {
      lock.unlock();
      answerOnWorker(std::move(handler), s);
      return;
    }
    auto& waiting = state_->waiting[kind];
    waiting.append(std::move(handler));
    // Relies on the handler having been appended first: a size of one means this request must
    // raise the prompt. With three requests in a row, the sizes are 1, 2 and 3, and only the first
    // goes on.
    if (waiting.size() > 1) return;  // the prompt is already up
    ++state_->prompts;
    // Copied out so that settle can be called after the lock is released; it takes the same
    // non-recursive mutex and would otherwise deadlock.
    scripted = state_->scripted;
  }
  if (scripted) {
    settle(state_, kind, scripted);
    return;
  }
  // A weak reference lets the store go away while the prompt is pending or open; its answer is
  // then dropped.
  std::weak_ptr<State> weak = state_;
  Dispatch::main([weak, kind] { showPrompt(weak, kind); });
}

// Read when a request starts its prompt, so it does not answer one that is already up.
void MediaAuthorization::setScriptedAnswerForTesting(std::optional<bool> allow) {
  QMutexLocker lock(&state_->mutex);
  state_->scripted = allow;
}

int MediaAuthorization::promptCount() const {
  QMutexLocker lock(&state_->mutex);
  return state_->prompts;
}

const QString& MediaAuthorization::filePath() const { return state_->path; }

}  // namespace platform
