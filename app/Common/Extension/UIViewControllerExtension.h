#pragma once
// What every screen does the same way: open a web page, share the application or a
// picture, report the job limit, answer the photo-library permission, and build its title
// button. Each takes the screen that presents; all run on the main thread. (The shared
// background is in UIViewController+Background.h; the photo picker and the profile
// questionnaire, screens of their own, are presented by Module/SelectPhoto's
// UIViewController+SelectPhoto.h.)

#include <QImage>
#include <QString>

#include <functional>

#include "platform/media/MediaAuthorization.h"

namespace platform {
class Button;
class ViewController;
}  // namespace platform

// Opens the page in the browser when the text is an absolute http(s) address with a host;
// anything else opens nothing.
void openInSafari(platform::ViewController* vc, const QString& url);

// The share sheet with the store page, one of the two share texts at random and, when
// given, the picture; a light haptic first.
void shareImage(platform::ViewController* vc, const QImage& image = QImage());
// The share sheet with the store page and the application's share text.
void shareApp(platform::ViewController* vc);

// The answer to a photo-library request, from whatever thread it came on: on the main
// queue, full access runs `continuation`; any other status (limited access included)
// shows the photo-access alert. Nothing happens once `vc` is gone.
void onPhotoAuthStatus(platform::ViewController* vc, platform::AuthorizationStatus status,
                       std::function<void()> continuation = {});

// The alert of the job limit: its text and one "ok" that only closes it.
void showSwapLimitAlert(platform::ViewController* vc);

// The title-bar button: `title` in "Roboto-Black" 28, white, after the "back" picture.
// The picture is always "back", whatever `imageName` says. The caller owns the button.
platform::Button* makeTitleButton(const QString& title, const QString& imageName = QStringLiteral("back"));
// Places the title button as every screen does: at the status bar's height, 20 from the
// leading edge, ending at most 20 before the trailing edge, 44 high.
void layoutTitleButton(platform::Button* button, const QWidget* view);
// The title button's action: pops the screen off its navigation stack, animated.
void onBack(platform::ViewController* vc);
