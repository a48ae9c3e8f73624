#pragma once
// Text helpers: the version text, the JSON-object splitter of the chat stream, the SHA-256
// name of cached files and the one-line text width.

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

// "v" followed by the bundle's short version; empty when the information file has no such
// text (the key is missing, or holds something other than text). Also writes the version
// to the console.
QString appVersionText();

// The complete top-level JSON objects in `text`, in order. Text between objects, objects
// that do not parse and an unfinished last object are dropped; braces inside strings do
// not count, and a "}" with no object open is ignored. Any thread.
QStringList splitJSONObjects(const QString& text);

// SHA-256 of the text's UTF-8 bytes, 64 lower-case hex digits. Any thread.
QString sha256Hex(const QString& text);

// Width of `text` on one line in `font`, rounded up to a whole point.
qreal textWidth(const QFont& font, const QString& text);

// The box `text` needs in `font`, centred and wrapped at word boundaries within
// `maxWidth` points: as wide as its widest line, as high as its lines.
QSize wrappedTextSize(const QFont& font, const QString& text, int maxWidth);
