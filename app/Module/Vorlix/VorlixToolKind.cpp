/*
 * Translates between tool kinds and their string ids, with `rawValue` as the single table that
 * both directions use.
 */
#include "Module/Vorlix/VorlixToolKind.h"

QString rawValue(VorlixToolKind kind) {
  switch (kind) {
    case VorlixToolKind::baby_face_generator: return QStringLiteral("baby_face_generator");
    case VorlixToolKind::ai_age_changer: return QStringLiteral("ai_age_changer");
    case VorlixToolKind::ai_gender_swap: return QStringLiteral("ai_gender_swap");
    case VorlixToolKind::ai_swap_face_video: return QStringLiteral("ai_swap_face_video");
    case VorlixToolKind::ai_photo_dance: return QStringLiteral("ai_photo_dance");
    case VorlixToolKind::ai_cartoon_generator: return QStringLiteral("ai_cartoon_generator");
  }
  // Reached only by a value cast from outside the enumerators.
  return {};
}

std::optional<VorlixToolKind> vorlixToolKind(const QString& id) {
  // Searching through `rawValue` keeps the two directions in step, but a new kind must also join
  // `kAllVorlixToolKinds` to be found. The comparison is exact, case included.
  for (VorlixToolKind kind : kAllVorlixToolKinds)
    if (rawValue(kind) == id) return kind;
  return std::nullopt;
}

bool isSupported(VorlixToolKind kind) {
  return kind == VorlixToolKind::baby_face_generator || kind == VorlixToolKind::ai_age_changer;
}
