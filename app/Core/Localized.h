#pragma once
// Localised texts: the table "Localizable" of the current language, falling back to the
// English table, falling back to the key itself.
//
// Tables live in the application's resources as ":/<language>.lproj/Localizable.strings",
// one line per entry in the platform's strings format:
//     /* a comment */   // another comment
//     "key" = "value";
// with the escapes \" \\ \n \t \r and \uXXXX. The language is PELLORA_LANGUAGE when set
// (e.g. "de", "zh-Hans", "zh_CN"), else the system locale; "C"/"POSIX" mean English. The
// first of the locale's languages that has a table wins (a "zh-Hans-CN" locale matches a
// "zh-Hans" table), else English.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class LocalizableTable {
 public:
  LocalizableTable() = default;

  // Parses the strings format. On a syntax error returns nothing and, when `error` is
  // given, says where ("line 3: expected '='").
  static std::optional<LocalizableTable> parse(const QByteArray& utf8, QString* error = nullptr);
  // Reads and parses a file; a missing or unreadable file is an error too.
  static std::optional<LocalizableTable> load(const QString& path, QString* error = nullptr);

  std::optional<QString> value(const QString& key) const;
  QStringList keys() const { return entries_.keys(); }
  qsizetype size() const { return entries_.size(); }

 private:
  QHash<QString, QString> entries_;
};

class Localization {
 public:
  // `root` holds the "<language>.lproj" folders; `language` is a locale name as for
  // PELLORA_LANGUAGE (empty: the system's).
  Localization(const QString& root, const QString& language);

  // The application's tables (":/"), in the language of this run; made on first use.
  static Localization& shared();

  QString localized(const QString& key) const;
  // The language folder in use ("en", "zh-Hans", ...); "en" when none matched.
  QString language() const { return language_; }

  // The language asked for by this run: PELLORA_LANGUAGE, else the system locale's name.
  static QString requestedLanguage();
  // Folder names ("en", "de", ...) of the tables under `root`.
  static QStringList availableLanguages(const QString& root);
  // The folder chosen for `requested` among `available`; "en" when none matches.
  static QString matchLanguage(const QString& requested, const QStringList& available);

 private:
  static std::optional<LocalizableTable> loadTable(const QString& root, const QString& language);
  QString language_;
  std::optional<LocalizableTable> current_;
  std::optional<LocalizableTable> english_;
};

// The text of `key` in the application's tables (see above). Any thread.
QString localized(const QString& key);
