#pragma once
// The user's answers about the photo library (read-and-write level) and the camera. They
// belong to the platform, not to the application: kept in a file of the platform's own,
// they survive restarts and the application's settings being cleared, and only the
// platform's settings page changes them once given.
//
// A request while nothing was decided shows the platform's in-window prompt (allow / don't
// allow) and remembers the answer; otherwise it answers the status at once. Either way the
// answer comes on a worker thread, never on the caller's stack. Several requests during one
// prompt all get its answer.
// Tests install their own store (a temporary file) and either script the prompt's answer
// or press its buttons.

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

enum class AuthorizationStatus { NotDetermined, Restricted, Denied, Authorized, Limited };
enum class MediaKind { Photos, Camera };

QString authorizationStatusName(AuthorizationStatus s);

class MediaAuthorization {
 public:
  explicit MediaAuthorization(QString filePath);
  ~MediaAuthorization();
  MediaAuthorization(const MediaAuthorization&) = delete;
  MediaAuthorization& operator=(const MediaAuthorization&) = delete;

  // The store in force: the installed one, else the platform's own file.
  static MediaAuthorization& shared();
  // Installs `a` (not owned); nullptr restores the platform's own.
  static void setSharedForTesting(MediaAuthorization* a);
  static QString defaultFilePath();

  AuthorizationStatus status(MediaKind kind) const;
  // What the settings page (or a test) sets; written to the file at once.
  void setStatus(MediaKind kind, AuthorizationStatus status);
  void request(MediaKind kind, std::function<void(AuthorizationStatus)> handler);

  // Tests: answer prompts with allow (true) or don't allow (false) without showing them;
  // nullopt shows them again.
  void setScriptedAnswerForTesting(std::optional<bool> allow);
  // Prompts shown or answered by script so far.
  int promptCount() const;
  const QString& filePath() const;

 private:
  struct State;
  static void settle(const std::shared_ptr<State>& state, MediaKind kind, std::optional<bool> allow);
  static void showPrompt(const std::weak_ptr<State>& weak, MediaKind kind);
  std::shared_ptr<State> state_;
};

}  // namespace platform
