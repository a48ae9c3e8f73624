/*
 * Draws and assembles the service's sample data from nothing but arguments, compiled-in tables and
 * bundled clips; no state is kept between calls. Template pictures start from an id used as a
 * seed, so covers, full templates and face-swap results agree on colours and on where the face
 * sits. Job results take the stored request record, decode its base64 photos, run one of three
 * picture effects and leave as JPEG bytes. Absent or undecodable photos become null images, and
 * each effect has its own substitute for them. The JSON builders return plain objects, and the
 * upload parser checks a text and hands back its parts only when the whole of it is well formed.
 */
#include "localservice/DemoContent.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace localservice::DemoContent {
namespace {

// A run of consecutive template ids: firstTemplate up to, but not including, firstTemplate +
// count. Both the catalogue and isTemplate() work from these ranges, so a template is added by
// raising count, and ranges must not overlap or one id would be listed twice.
struct Category {
  const char* id;
  const char* title;
  int firstTemplate;
  int count;
};
// Trending covers 101 to 106 and Portrait 201 to 205. Id 101 also serves as the fallback template
// in faceSwap() and resultPicture(), so it should stay in the table.
constexpr Category kCategories[] = {
    {"trending", "Trending", 101, 6},
    {"portrait", "Portrait", 201, 5},
    {"fantasy", "Fantasy", 301, 5},
    {"vintage", "Vintage", 401, 4},
};

// The buffer writes straight into the byte array, so nothing has to be copied out afterwards. A
// null image cannot be encoded and leaves the array empty.
QByteArray jpeg(const QImage& image, int quality = 85) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", quality);
  return bytes;
}

// Spreads neighbouring seeds round the colour wheel. Since 47 and 360 share no factor, 360
// consecutive seeds give 360 different hues; seed 101 gives 4747 % 360 = 67.
QColor hueColor(qint64 seed, int saturation = 170, int value = 230) {
  return QColor::fromHsv(int((seed * 47) % 360), saturation, value);
}

// A gradient background with a few soft circles; the same seed draws the same picture.
QImage backdrop(int w, int h, qint64 seed) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, hueColor(seed));
  // Three seeds further on is a hue shift of 141 degrees (3 * 47), so the two ends of the gradient
  // contrast for every seed.
  g.setColorAt(1, hueColor(seed + 3, 200, 150));
  p.fillRect(image.rect(), g);
  for (int i = 0; i < 5; ++i) {
    // Each circle gets a seed of its own, from which hue, radius and centre all follow. For
    // picture 101 and i = 0, s is 3131: radius 122 and centre (383, 559) on a 720 by 960 canvas.
    const qint64 s = seed * 31 + i * 17;
    QColor c = hueColor(s, 90, 255);
    c.setAlpha(70);
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    // The radius runs from 12 to 32 percent of the width. Stepping s by 17 moves s % 5 by 2, so
    // the five circles of one picture have five different radii.
    const int r = int(w * (0.12 + 0.05 * (s % 5)));
    p.drawEllipse(QPoint(int((s * 13) % w), int((s * 29) % h)), r, r);
  }
  return image;
}

// Where the face goes in a template picture.
QRectF faceArea(const QSizeF& size) {
  // Everything is proportional to the picture, so the same oval is found again at another size. At
  // 720 by 960 it is 302.4 wide and 393.12 high, with its top left corner at (208.8, 211.2).
  // templateImage() paints the oval here and faceSwap() pastes over it, so both must keep using
  // this function.
  const double fw = size.width() * 0.42;
  const double fh = fw * 1.3;
  return QRectF((size.width() - fw) / 2, size.height() * 0.22, fw, fh);
}

// Layers are painted back to front: backdrop, shoulders, then the face oval, which must come last
// to lie over the others.
QImage templateImage(qint64 id) {
  QImage image = backdrop(720, 960, id);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Shoulders and an empty face oval for the swap.
  p.setPen(Qt::NoPen);
  p.setBrush(hueColor(id + 7, 120, 90));
  // The ellipse reaches down to y = 1160 while the picture ends at 960, so only its upper part
  // shows, as a pair of shoulders.
  p.drawEllipse(QRectF(120, 640, 480, 520));
  p.setBrush(QColor(255, 224, 196));
  p.drawEllipse(faceArea(image.size()));
  return image;
}

// A missing key, a value that is not a string and bytes that are no image all end as a null
// QImage, which callers test with isNull(). Converting to RGB32 drops transparency and gives the
// effects one pixel layout to work on.
QImage decodePhoto(const QJsonObject& record, const char* key) {
  const QString b64 = record.value(QLatin1String(key)).toString();
  if (b64.isEmpty()) return {};
  return QImage::fromData(QByteArray::fromBase64(b64.toLatin1())).convertToFormat(QImage::Format_RGB32);
}

// Scales until the whole w by h area is covered, then keeps the top left part. A 1000 by 1500
// photo asked for at 720 by 720 becomes 720 by 1080, and its lowest 360 rows are cut off.
QImage scaledTo(const QImage& image, int w, int h) {
  return image.scaled(w, h, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
      .copy(QRect(0, 0, w, h).translated(0, 0));
}

// The face photo pasted into the template's oval, with a thin frame.
QImage faceSwap(const QImage& face, const QImage& target) {
  QImage out = target.isNull() ? templateImage(101) : target.convertToFormat(QImage::Format_RGB32);
  // Without a face the template goes out as it is, with neither photo nor frame.
  if (face.isNull()) return out;
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF area = faceArea(out.size());
  QPainterPath oval;
  oval.addEllipse(area);
  p.setClipPath(oval);
  // Fills the oval's bounding box without distortion, so one side may stick out; the clip hides
  // the surplus. A square photo becomes 393 by 393 for a box of 302.4 by 393.12.
  const QImage fitted = face.scaled(area.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  // Moves the photo back by half its surplus so that its centre meets the oval's. In the square
  // example that is 45.3 pixels to the left.
  p.drawImage(area.topLeft() - QPointF((fitted.width() - area.width()) / 2, (fitted.height() - area.height()) / 2),
              fitted);
  // The frame is centred on the oval's edge, so with the clip still on its outer half would be
  // lost.
  p.setClipping(false);
  // The line grows with the picture, 5.04 pixels for a 720 wide template, and never gets thinner
  // than 2.
  p.setPen(QPen(QColor(255, 255, 255, 200), std::max(2.0, area.width() / 60)));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(area);
  return out;
}

// Both parents' photos blended, softened and tinted by the chosen gender.
QImage babyFace(const QImage& mom, const QImage& dad, const QString& gender) {
  const int side = 720;
  QImage out(side, side, QImage::Format_RGB32);
  QColor tint = gender == QLatin1String("boy")    ? QColor(120, 180, 255)
                : gender == QLatin1String("girl") ? QColor(255, 150, 200)
                                                  : QColor(255, 220, 120);
  // This base colour stays visible only when neither parent's photo could be decoded; otherwise a
  // photo covers the whole square.
  out.fill(tint.lighter(130));
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!mom.isNull()) p.drawImage(0, 0, scaledTo(mom, side, side));
  if (!dad.isNull()) {
    // Drawing the second photo at half opacity over the first weighs both equally. With no first
    // photo it is drawn in full, or the base colour would show through.
    p.setOpacity(mom.isNull() ? 1.0 : 0.5);
    p.drawImage(0, 0, scaledTo(dad, side, side));
  }
  p.setOpacity(1.0);
  // Soften by scaling down and up again, then wash with the tint and round the corners.
  p.end();
  // Going from 720 down to 90 pixels and back up loses fine detail, which gives the blur. The
  // first painter has to be ended by now, because the image it painted on is replaced here; a
  // second painter then works on the new one.
  out = out.scaled(side / 8, side / 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
  QPainter q(&out);
  q.setRenderHint(QPainter::Antialiasing);
  tint.setAlpha(90);
  q.fillRect(out.rect(), tint);
  // The white edge starts at 0.6 of a 504 pixel radius, about 302 pixels from the centre. The
  // corners lie about 509 pixels out, beyond the last stop, so they get the full alpha of 230.
  QRadialGradient vignette(side / 2.0, side / 2.0, side * 0.7);
  vignette.setColorAt(0.6, QColor(255, 255, 255, 0));
  vignette.setColorAt(1.0, QColor(255, 255, 255, 230));
  q.fillRect(out.rect(), vignette);
  return out;
}

// Sepia with a strength that grows with the target age, and a dark vignette.
QImage aged(const QImage& photo, const QString& targetAge) {
  QImage out = photo.isNull() ? backdrop(720, 960, 9) : photo.convertToFormat(QImage::Format_RGB32);
  bool ok = false;
  // An empty or non-numeric age counts as 70. A JSON number in the record ends here too, because
  // resultPicture() reads the field as a string and gets an empty one.
  int age = targetAge.toInt(&ok);
  if (!ok) age = 70;
  // Age 30 gives 0.5, ages from 60 up give 1.0, and ages below 15 stay at 0.25 so that the effect
  // is still visible.
  const double strength = std::clamp(age / 60.0, 0.25, 1.0);
  for (int y = 0; y < out.height(); ++y) {
    // Reading the row as QRgb needs 32 bits per pixel, which both sources of the image guarantee
    // by being RGB32.
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb c = line[x];
      const double r = qRed(c), g = qGreen(c), b = qBlue(c);
      // The sepia weights for red and green add up to more than 1, so bright pixels have to be
      // capped at 255 before they are mixed in.
      const double sr = std::min(255.0, 0.393 * r + 0.769 * g + 0.189 * b);
      const double sg = std::min(255.0, 0.349 * r + 0.686 * g + 0.168 * b);
      const double sb = std::min(255.0, 0.272 * r + 0.534 * g + 0.131 * b);
      // Moves each channel from its old value towards the sepia one by the strength. A grey of 100
      // at strength 0.5 becomes (117, 110, 96).
      line[x] = qRgb(int(r + (sr - r) * strength), int(g + (sg - g) * strength), int(b + (sb - b) * strength));
    }
  }
  QPainter p(&out);
  QRadialGradient vignette(out.width() / 2.0, out.height() / 2.0, std::max(out.width(), out.height()) * 0.75);
  vignette.setColorAt(0.55, QColor(0, 0, 0, 0));
  vignette.setColorAt(1.0, QColor(0, 0, 0, int(160 * strength)));
  p.fillRect(out.rect(), vignette);
  return out;
}

}  // namespace

QJsonObject configuration(qint64 nowMs, int appBuildNumber) {
  // Builds one placement. Only key, format and the two scene lists differ between placements; the
  // single advertisement inside is fixed, with price 0 and an id made from the key, such as
  // "local-page_ad_splash".
  const auto placement = [](const char* key, const char* format, QStringList requestScenes, QStringList showScenes) {
    return QJsonObject{
        {"type", "full"},
        {"key", key},
        {"request_scene", QJsonArray::fromStringList(requestScenes)},
        {"show_scene", QJsonArray::fromStringList(showScenes)},
        {"mediation",
         QJsonObject{{"mediation_ad", QJsonObject{{"platform_type", "mediation"},
                                                  {"price", 0},
                                                  {"price_precision", "estimated"},
                                                  {"format", format},
                                                  {"platform", "local"},
                                                  {"id", QStringLiteral("local-") + key},
                                                  {"banner_size", ""}}}}},
    };
  };
  const QStringList interRequest{"application", "splash",     "impression",   "main_create", "main_click",
                                 "all_click",   "chat_click", "ai_success",   "select_click", "size_click"};
  // The interstitial is requested in more scenes than it is shown in: each scene here also stands
  // in the request list, so an advertisement can have been asked for by the time it is due.
  const QStringList interShow{"main_click", "all_click", "chat_click", "ai_success", "select_click", "size_click"};
  // The time is passed in instead of being read here, so the reply depends on the arguments alone.
  return QJsonObject{
      {"ab_test", QJsonObject{{"app_version", appBuildNumber}, {"key", "local"}, {"index", 0}}},
      {"config", QJsonObject{{"config", QJsonObject{{"splash_control", 3000},
                                                    {"splash_timeout", 8000},
                                                    {"main_score_plan", true},
                                                    {"first_splash", false}}}}},
      {"mediation",
       QJsonObject{{"mediation", QJsonArray{placement("page_ad_splash", "splash", {"application", "splash"},
                                                      {"splash_complete"}),
                                            placement("page_ad_new", "interstitial", {"application", "splash"},
                                                      {"main"}),
                                            placement("page_ad_inter", "interstitial", interRequest, interShow),
                                            placement("page_ad_reward", "rewarded_video", {"splash"}, {})}}}},
      {"conversion", QJsonObject{{"conversion_complete", false}}},
      {"country", QJsonObject{{"ip_country", "US"}}},
      {"server_time", nowMs},
  };
}

// The upper bound is exclusive: 205 is a template, 206 is not. The picture route asks this before
// it draws a cover or template.
bool isTemplate(qint64 id) {
  for (const Category& c : kCategories)
    if (id >= c.firstTemplate && id < c.firstTemplate + c.count) return true;
  return false;
}

// The paths begin with a slash, so base must not end with one. Cover and template addresses carry
// the same id and differ only in the directory, which is how the picture route tells them apart.
QJsonObject catalogue(const QString& base) {
  QJsonArray lists;
  for (const Category& c : kCategories) {
    QJsonArray items;
    for (int i = 0; i < c.count; ++i) {
      const int id = c.firstTemplate + i;
      items.append(QJsonObject{{"id", id},
                               {"cover_url", base + QStringLiteral("/pictures/cover/%1.jpg").arg(id)},
                               {"image_url", base + QStringLiteral("/pictures/template/%1.jpg").arg(id)},
                               {"categoryID", c.id}});
    }
    lists.append(QJsonObject{{"id", c.id}, {"title", c.title}, {"items", items}});
  }
  return QJsonObject{{"lists", lists}};
}

QJsonObject tools(const QString& base) {
  struct Tool {
    const char* id;
    const char* name;
  };
  // An id is also the name of its clip, so it must consist of lower-case letters, digits and
  // underscores, or demoVideo() turns it down.
  constexpr Tool kTools[] = {
      {"baby_face_generator", "AI Baby Generator"},
      {"ai_age_changer", "AI Age Changer"},
      {"ai_gender_swap", "AI Gender Swap"},
      {"ai_hairstyle", "AI Hairstyle"},
      {"ai_cartoon", "AI Cartoon"},
  };
  QJsonArray lists;
  for (const Tool& t : kTools)
    lists.append(QJsonObject{{"id", t.id}, {"name", t.name}, {"demo", base + QStringLiteral("/videos/%1.mp4").arg(t.id)}});
  return QJsonObject{{"lists", lists}};
}

// The pieces are joined by the receiver without anything in between, so the trailing spaces belong
// to the text. The question is trimmed and then cut to 80 characters, which keeps the echo short.
QStringList chatAnswer(const QString& question) {
  const QString q = question.trimmed().left(80);
  return {QStringLiteral("Hello! "),
          QStringLiteral("You asked: \"%1\". ").arg(q),
          QStringLiteral("I am the local stand-in of the assistant, "),
          QStringLiteral("so my answers are short. "),
          QStringLiteral("Try a face swap or the baby generator!")};
}

// 720 by 960 and 300 by 400 are both 3:4, so ignoring the aspect ratio distorts nothing.
QByteArray coverPicture(qint64 templateId) {
  QImage image = templateImage(templateId).scaled(300, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return jpeg(image);
}

QByteArray templatePicture(qint64 templateId) { return jpeg(templateImage(templateId)); }

QByteArray demoVideo(const QString& id) {
  // Only the clips drawn with the build; an id is never used as a path of its own.
  static const QRegularExpression kId(QStringLiteral("^[a-z0-9_]+$"));
  // The pattern wants at least one character and allows neither dots nor slashes, so an empty id
  // or one with a directory in it yields an empty array.
  if (!kId.match(id).hasMatch()) return {};
  QFile clip(QStringLiteral(":/demo-videos/%1.mp4").arg(id));
  return clip.open(QIODevice::ReadOnly) ? clip.readAll() : QByteArray();
}

// Picks the effect by "api_type". Any type other than the two named ones is treated as a face
// swap, and absent photos are passed on as null images for the effect to deal with.
QByteArray resultPicture(const QJsonObject& record) {
  const QString type = record.value(QLatin1String("api_type")).toString();
  QImage out;
  if (type == QLatin1String("ai-baby")) {
    out = babyFace(decodePhoto(record, "mom_image"), decodePhoto(record, "dad_image"),
                   record.value(QLatin1String("gender")).toString());
  } else if (type == QLatin1String("ai-ageify")) {
    out = aged(decodePhoto(record, "photo_image"), record.value(QLatin1String("target_age")).toString());
  } else {
    QImage target = decodePhoto(record, "template_image");
    // An uploaded template comes first. Otherwise the picture is drawn from "template_id", and
    // from 101 when that is absent or not an integer.
    if (target.isNull()) target = templateImage(record.value(QLatin1String("template_id")).toInteger(101));
    out = faceSwap(decodePhoto(record, "swap_image"), target);
  }
  return jpeg(out, 90);
}

// Splits the text at the first device separator, then walks through the records one by one. Both
// outputs may be null, and they are written only after the last record has parsed, so a false
// result leaves them untouched.
bool parseUpload(const QString& text, QJsonObject* head, QList<QJsonObject>* records) {
  static const QString kDevice = QStringLiteral("--&--");
  static const QString kRecord = QStringLiteral("--*--");
  const qsizetype cut = text.indexOf(kDevice);
  if (cut < 0) return false;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text.left(cut).toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject() || !doc.object().value("device").isObject())
    return false;
  const QString rest = text.mid(cut + kDevice.size());
  // At least one record is needed, and the last one must be closed by its separator too.
  if (rest.isEmpty() || !rest.endsWith(kRecord)) return false;
  // A separator may also stand inside a record's strings: a record ends at the first
  // separator before which the text parses.
  QList<QJsonObject> parsed;
  qsizetype start = 0;
  while (start < rest.size()) {
    qsizetype at = rest.indexOf(kRecord, start);
    bool found = false;
    while (at >= 0) {
      // For {"a":"x--*--y"}--*-- the first try is {"a":"x, which does not parse; the second
      // separator gives the whole record.
      const QJsonDocument r = QJsonDocument::fromJson(rest.mid(start, at - start).toUtf8(), &error);
      if (error.error == QJsonParseError::NoError && r.isObject()) {
        parsed.append(r.object());
        start = at + kRecord.size();
        found = true;
        break;
      }
      // Moves on by one character, not by a whole separator, because two can overlap, as in
      // --*--*--.
      at = rest.indexOf(kRecord, at + 1);
    }
    if (!found) return false;
  }
  if (head) *head = doc.object();
  if (records) *records = parsed;
  return true;
}

}  // namespace localservice::DemoContent
