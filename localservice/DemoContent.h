#pragma once
// What the local service answers with: a demo configuration, catalogue and tool list, a
// chat answer, pictures it draws itself, and job results derived from the uploaded photos.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace localservice::DemoContent {

// The configuration reply: A/B record, application settings, advertising placements,
// attribution flag, country and server time.
QJsonObject configuration(qint64 nowMs, int appBuildNumber);
// The template catalogue and the tool list; addresses are built on `base` ("http://host:port").
// The tools are the two the application runs, one it knows but does not run yet, and two
// it does not know.
QJsonObject catalogue(const QString& base);
QJsonObject tools(const QString& base);
// Whether a template id belongs to the catalogue.
bool isTemplate(qint64 id);

// The answer to a chat question, in the pieces it is streamed in.
QStringList chatAnswer(const QString& question);

// JPEG pictures drawn on demand (same picture for the same id).
QByteArray coverPicture(qint64 templateId);
QByteArray templatePicture(qint64 templateId);
// The finished picture of a job created with `record` (the job request as sent).
QByteArray resultPicture(const QJsonObject& record);

// A tool's demonstration video: a two-second H.264 clip in MP4, drawn with the build, one
// per tool of the tool list; empty for any other id.
QByteArray demoVideo(const QString& id);

// The upload text of the log and crash servers: {"device": {...}}, "--&--", then records
// each followed by "--*--". False when the text does not have that form.
bool parseUpload(const QString& text, QJsonObject* head = nullptr, QList<QJsonObject>* records = nullptr);

}  // namespace localservice::DemoContent
