#pragma once
// The variables with which the environment changes what the program does. The test
// process clears them at start (a developer's shell, or scripts/run, may have set any of
// them); a test that needs one sets it for its own span with ScopedEnvironment, and a
// program a test starts gets an environment without them, plus what the test adds.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>

#include <initializer_list>
#include <optional>

inline constexpr std::initializer_list<const char*> kProgramVariables = {
    "PELLORA_SERVICE_URL",   "PELLORA_AD_CLOSE_AFTER_MS", "PELLORA_CONSENT_FORM",       "PELLORA_LANGUAGE",
    "PELLORA_PHOTO_LIBRARY", "PELLORA_DEVICE_SIZE",       "PELLORA_DEVICE_SCALE",       "PELLORA_REPORT_FIRST_PAINT",
};

inline void clearProgramVariables() {
  for (const char* name : kProgramVariables) qunsetenv(name);
}

// This process's environment without the program's variables, for a program a test starts.
inline QProcessEnvironment programEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : kProgramVariables) env.remove(QString::fromLatin1(name));
  return env;
}

// Sets (or, with no value, clears) a variable for the guard's lifetime, then puts back
// what was there.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<QByteArray> value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) before_ = qgetenv(name);
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }
  ~ScopedEnvironment() {
    if (before_)
      qputenv(name_, *before_);
    else
      qunsetenv(name_);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<QByteArray> before_;
};
