/*
 * Looks up interface texts in .strings tables, with English behind the chosen language and the key
 * itself behind both. Constructing a Localization matches the requested language against the
 * .lproj folders under the root, then parses at most two tables; lookups afterwards only read
 * them. A table is taken whole or not at all, so one syntax error sends all texts of that language
 * to the fallback.
 */
#include "Core/Localized.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include "Core/DebugLog.h"

namespace {

const QString kTableFile = QStringLiteral("Localizable.strings");
const QString kEnglish = QStringLiteral("en");

// The reading steps return false after setError, and run turns that into one message with the line
// number. Move pos_ only through advance, which keeps line_ in step.
class Parser {
 public:
  explicit Parser(const QString& text) : s_(text) {}

  // Reads entries of the form "key" = "value"; and accepts the end of the text only between
  // entries. A repeated key keeps its last value.
  bool run(QHash<QString, QString>& out, QString* error) {
    while (true) {
      if (!skipBlanksAndComments()) return fail(error);
      if (pos_ >= s_.size()) return true;
      QString key, value;
      if (!readQuoted(key)) return fail(error);
      if (!skipBlanksAndComments()) return fail(error);
      if (!expect(QLatin1Char('='))) return fail(error);
      if (!skipBlanksAndComments()) return fail(error);
      if (!readQuoted(value)) return fail(error);
      if (!skipBlanksAndComments()) return fail(error);
      if (!expect(QLatin1Char(';'))) return fail(error);
      out.insert(key, value);
    }
  }

 private:
  bool fail(QString* error) const {
    if (error) *error = QStringLiteral("line %1: %2").arg(line_).arg(message_);
    return false;
  }
  bool setError(const QString& m) {
    message_ = m;
    return false;
  }
  // Gives a null QChar past the end, so callers can look ahead without checking the length.
  QChar peek(qsizetype ahead = 0) const {
    return pos_ + ahead < s_.size() ? s_.at(pos_ + ahead) : QChar();
  }
  void advance() {
    if (s_.at(pos_) == QLatin1Char('\n')) ++line_;
    ++pos_;
  }
  bool skipBlanksAndComments() {
    while (pos_ < s_.size()) {
      const QChar c = peek();
      if (c.isSpace() || c == QChar(0xFEFF)) {
        advance();
      } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('*')) {
        advance();
        advance();
        while (pos_ < s_.size() && !(peek() == QLatin1Char('*') && peek(1) == QLatin1Char('/'))) advance();
        if (pos_ >= s_.size()) return setError(QStringLiteral("unterminated comment"));
        advance();
        advance();
      } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('/')) {
        while (pos_ < s_.size() && peek() != QLatin1Char('\n')) advance();
      } else {
        break;
      }
    }
    return true;
  }
  bool expect(QChar c) {
    if (peek() != c) return setError(QStringLiteral("expected '%1'").arg(c));
    advance();
    return true;
  }
  bool readQuoted(QString& out) {
    if (peek() != QLatin1Char('"')) return setError(QStringLiteral("expected '\"'"));
    advance();
    while (pos_ < s_.size()) {
      const QChar c = peek();
      if (c == QLatin1Char('"')) {
        advance();
        return true;
      }
      if (c != QLatin1Char('\\')) {
        out.append(c);
        advance();
        continue;
      }
      advance();
      const QChar e = peek();
      // A backslash was the last character: the string is reported as unterminated.
      if (e.isNull()) break;
      advance();
      switch (e.unicode()) {
        case '"': out.append(QLatin1Char('"')); break;
        case '\\': out.append(QLatin1Char('\\')); break;
        case 'n': out.append(QLatin1Char('\n')); break;
        case 't': out.append(QLatin1Char('\t')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        case 'u':
        case 'U': {
          bool ok = false;
          const uint code = s_.mid(pos_, 4).toUInt(&ok, 16);
          if (!ok || s_.mid(pos_, 4).size() != 4) return setError(QStringLiteral("bad \\u escape"));
          out.append(QChar(char16_t(code)));
          for (int i = 0; i < 4; ++i) advance();
          break;
        }
        default: return setError(QStringLiteral("unknown escape \\%1").arg(e));
      }
    }
    return setError(QStringLiteral("unterminated string"));
  }

  // A reference, not a copy: the text must outlive the parser, as the local in parse does.
  const QString& s_;
  qsizetype pos_ = 0;
  int line_ = 1;
  QString message_;
};

}  // namespace

// Entries read before an error are dropped with the table. Invalid UTF-8 is no error: fromUtf8
// puts replacement characters in its place.
std::optional<LocalizableTable> LocalizableTable::parse(const QByteArray& utf8, QString* error) {
  const QString text = QString::fromUtf8(utf8);
  LocalizableTable table;
  Parser parser(text);
  if (!parser.run(table.entries_, error)) return std::nullopt;
  return table;
}

std::optional<LocalizableTable> LocalizableTable::load(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
    return std::nullopt;
  }
  QString parseError;
  auto table = parse(f.readAll(), &parseError);
  if (!table && error) *error = path + QStringLiteral(": ") + parseError;
  return table;
}

std::optional<QString> LocalizableTable::value(const QString& key) const {
  auto it = entries_.constFind(key);
  if (it == entries_.constEnd()) return std::nullopt;
  return *it;
}

Localization::Localization(const QString& root, const QString& language) {
  const QString requested = language.isEmpty() ? requestedLanguage() : language;
  language_ = matchLanguage(requested, availableLanguages(root));
  english_ = loadTable(root, kEnglish);
  // For English, current_ stays empty and english_ alone answers, so the same file isn't parsed
  // twice.
  if (language_ != kEnglish) current_ = loadTable(root, language_);
}

std::optional<LocalizableTable> Localization::loadTable(const QString& root, const QString& language) {
  const QString path = QDir(root).filePath(language + QStringLiteral(".lproj/") + kTableFile);
  // A missing table is normal and stays silent; only one that exists but can't be read or parsed
  // is logged.
  if (!QFile::exists(path)) return std::nullopt;
  QString error;
  auto table = LocalizableTable::load(path, &error);
  // A broken table must not take the screens down: its texts fall back to English.
  if (!table) debugLog(QStringLiteral("Localizable table ignored: ") + error);
  return table;
}

// The language is settled at the first call; a later change of the environment or system locale
// has no effect.
Localization& Localization::shared() {
  static Localization instance(QStringLiteral(":/"), QString());
  return instance;
}

QString Localization::localized(const QString& key) const {
  if (current_) {
    const std::optional<QString> v = current_->value(key);
    // A value equal to its key counts as untranslated, so English gets its turn.
    if (v && *v != key) return *v;
  }
  if (english_) {
    if (const std::optional<QString> v = english_->value(key)) return *v;
  }
  return key;
}

QString Localization::requestedLanguage() {
  const QString env = qEnvironmentVariable("PELLORA_LANGUAGE");
  if (!env.isEmpty()) return env;
  return QLocale::system().name();
}

QStringList Localization::availableLanguages(const QString& root) {
  QStringList out;
  const QStringList dirs = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& d : dirs) {
    // A folder without a table is not offered, so matching can go on to a less specific language.
    // Chopping six characters turns "zh-Hans.lproj" into "zh-Hans".
    if (d.endsWith(QStringLiteral(".lproj")) && QFile::exists(QDir(root).filePath(d + QLatin1Char('/') + kTableFile)))
      out << d.chopped(6);
  }
  return out;
}

// With "en" and "zh-Hans" available, "zh_CN" is tried as zh-CN and zh without a hit; the expanded
// zh-Hans-CN then loses its region and matches zh-Hans.
QString Localization::matchLanguage(const QString& requested, const QStringList& available) {
  const QString name = requested.trimmed();
  if (name.isEmpty() || name == QStringLiteral("C") || name == QStringLiteral("POSIX") ||
      name.startsWith(QStringLiteral("C.")))
    return kEnglish;
  // Try the name as written, then what the locale expands to ("zh_CN" is also
  // "zh-Hans-CN"), each from the most to the least specific.
  QStringList tags{QString(name).replace(QLatin1Char('_'), QLatin1Char('-'))};
  const QLocale locale(name);
  if (locale.language() != QLocale::C) tags += locale.uiLanguages();
  for (QString tag : tags) {
    // Drops encoding and modifier: "de-DE.UTF-8@euro" becomes "de-DE".
    tag = tag.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    while (!tag.isEmpty()) {
      // Case is ignored in comparing, but the folder's own spelling is returned, since loadTable
      // builds the path from it.
      for (const QString& a : available)
        if (a.compare(tag, Qt::CaseInsensitive) == 0) return a;
      const qsizetype cut = tag.lastIndexOf(QLatin1Char('-'));
      tag = cut < 0 ? QString() : tag.left(cut);
    }
  }
  return kEnglish;
}

QString localized(const QString& key) { return Localization::shared().localized(key); }
