#pragma once
// The chat's pictures, drawn here in the theme's colours under the names the chat asks for
// ("chatBg", "closeCircular", "chatDelete", "send", "sendDisable", "sendMsgBg",
// "receiveMsgBg", "rightArrow") and the 60 frames of the typing animation
// ("对话加载_00000" to "对话加载_00059"). Each is drawn once, at the screen's scale, and kept
// while the chat holds it: releaseUnused lets go of what nothing else holds (the background
// alone is 3.6 MB at the phone's scale). Main thread only.

#include <QImage>
#include <QList>
#include <QString>

namespace ChatImages {

// The picture of that name; a null image for a name the chat does not have.
QImage named(const QString& name);
// The typing animation's frames, in order.
QList<QImage> typingFrames();
inline constexpr int kTypingFrameCount = 60;
// The frame name of index `i` ("对话加载_000%02d").
QString typingFrameName(int i);
// Lets go of the pictures only this cache holds; a later `named` draws them again.
void releaseUnused();

}  // namespace ChatImages
