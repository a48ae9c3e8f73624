/*
 * Translates between the advertising enums or indexes and their texts. Formats go through one
 * table, searched in both directions, while event kinds use a switch. Platform names are found by
 * array position, and the list of serving networks is built from that same lookup, so the two
 * cannot disagree.
 */
#include "QN/MediationTypes.h"

#include <iterator>

namespace {

struct FormatText {
  AD_FORMAT format;
  const char* raw;
  const char* caseName;
};
// UNKNOWN has a row of its own, so the text "unknown" parses to a format, whereas "Banner" matches
// no row and gives nullopt.
constexpr FormatText kFormats[] = {{AD_FORMAT::SPLASH, "splash", "SPLASH"},
                                   {AD_FORMAT::BANNER, "banner", "BANNER"},
                                   {AD_FORMAT::NATIVE, "native", "NATIVE"},
                                   {AD_FORMAT::INTERSTITIAL, "interstitial", "INTERSTITIAL"},
                                   {AD_FORMAT::REWARDED_VIDEO, "rewarded_video", "REWARDED_VIDEO"},
                                   {AD_FORMAT::UNKNOWN, "unknown", "UNKNOWN"}};

// Our simulated mediation platform (0), the networks it serves (1 to 13; 3 is its own
// exchange), and the name for none of them (14).
constexpr const char* kPlatformNames[] = {"meridian", "alder", "birch", "meridianads", "cedar",
                                          "dogwood",  "elm",   "fir",   "ginkgo",      "hazel",
                                          "juniper",  "larch", "maple", "oak",         "unknown"};

}  // namespace

std::optional<AD_FORMAT> adFormat(const QString& raw) {
  for (const FormatText& f : kFormats)
    if (raw == QLatin1String(f.raw)) return f.format;
  return std::nullopt;
}

QString adFormatText(AD_FORMAT format) {
  for (const FormatText& f : kFormats)
    if (f.format == format) return QString::fromLatin1(f.raw);
  // Reached only by a value outside the enumerators, since each of them has a row in the table.
  return QStringLiteral("unknown");
}

QString adFormatCaseName(AD_FORMAT format) {
  for (const FormatText& f : kFormats)
    if (f.format == format) return QString::fromLatin1(f.caseName);
  return QStringLiteral("UNKNOWN");
}

QString adEventKindText(MediationEvent kind) {
  // There is no default case; a value outside the enumerators falls through to the empty text
  // below.
  switch (kind) {
    case MediationEvent::request: return QStringLiteral("request");
    case MediationEvent::loaded: return QStringLiteral("loaded");
    case MediationEvent::load_failed: return QStringLiteral("load_failed");
    case MediationEvent::show_failed: return QStringLiteral("show_failed");
    case MediationEvent::impression: return QStringLiteral("impression");
    case MediationEvent::clicked: return QStringLiteral("clicked");
    case MediationEvent::rewarded: return QStringLiteral("rewarded");
    case MediationEvent::paid: return QStringLiteral("paid");
    case MediationEvent::close: return QStringLiteral("close");
  }
  return {};
}

QString mediationPlatformName(quint8 index) {
  // The position in the array is the index, so reordering the names changes their meaning. Index
  // 14 gives "unknown", but 15 or 200 is past the end and gives "alder".
  if (index < std::size(kPlatformNames)) return QString::fromLatin1(kPlatformNames[index]);
  return QString::fromLatin1(kPlatformNames[1]);
}

const QStringList& platformList() {
  // Built once, on the first call; later calls return a reference to the same list.
  static const QStringList list = [] {
    QStringList l;
    // The bounds leave out "meridian" at 0 and "unknown" at 14. The list itself counts from zero,
    // so platform index 1, "alder", is its entry 0.
    for (quint8 i = 1; i <= 13; ++i) l << mediationPlatformName(i);
    return l;
  }();
  return list;
}
