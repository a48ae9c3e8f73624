#pragma once
// The tools of the service's tool list that this application knows by id. Only the baby
// face and the age change run here; the others are shown as coming soon, as is any id
// the application does not know.

#include <QList>
#include <QString>

#include <optional>

enum class VorlixToolKind {
  baby_face_generator,
  ai_age_changer,
  ai_gender_swap,
  ai_swap_face_video,
  ai_photo_dance,
  ai_cartoon_generator,
};

// Every kind, in the order above.
inline const QList<VorlixToolKind> kAllVorlixToolKinds{
    VorlixToolKind::baby_face_generator, VorlixToolKind::ai_age_changer,  VorlixToolKind::ai_gender_swap,
    VorlixToolKind::ai_swap_face_video,  VorlixToolKind::ai_photo_dance, VorlixToolKind::ai_cartoon_generator};

// The tool id of a kind, as the service sends it.
QString rawValue(VorlixToolKind kind);
// The kind of a tool id; none for an id outside the six.
std::optional<VorlixToolKind> vorlixToolKind(const QString& id);
// Whether the application runs the tool (opens a screen of its own for it).
bool isSupported(VorlixToolKind kind);
