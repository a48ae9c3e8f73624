#pragma once
// What every screen does the same way: open a web page, share the application or a
// picture, ask the profile questionnaire once before the first job, report the job limit,
// answer the photo-library permission, and build its title button. Each takes the screen
// that presents; all run on the main thread. (The shared background is in
// UIViewController+Background.h.)

#include <QImage>
#include <QString>

#include <functional>

#include "platform/media/MediaAuthorization.h"

namespace platform {
class Button;
class ViewController;
}  // namespace platform

// The user-defaults flag: the questionnaire has been presented once.
inline const QString kHasShowUserProfilePopup = QStringLiteral("hasShowUserProfilePopup");

// Opens the page in the browser when the text is an absolute http(s) address with a host;
// anything else opens nothing.
void openInSafari(platform::ViewController* vc, const QString& url);

// The share sheet with the store page, one of the two share texts at random and, when
// given, the picture; a light haptic first.
void shareImage(platform::ViewController* vc, const QImage& image = QImage());
// The share sheet with the store page and the application's share text.
void shareApp(platform::ViewController* vc);

// Before a job: the profile questionnaire the first time in the application's life, with
// `continuation` run once it has been dismissed; every later time the continuation at once.
// The flag is stored as the sheet is presented, so quitting with the sheet open does not
// ask again. While a questionnaire is on screen a further call does nothing: a double
// click gives one sheet and one continuation. When the screen cannot present it (it
// presents something else), the continuation runs at once and the flag stays unset.
void showUserProfilePopupIfNeeded(platform::ViewController* vc, std::function<void()> continuation = {});

// The answer to a photo-library request, from whatever thread it came on: on the main
// queue, full access runs `continuation`; any other status (limited access included)
// shows the photo-access alert. Nothing happens once `vc` is gone.
void onPhotoAuthStatus(platform::ViewController* vc, platform::AuthorizationStatus status,
                       std::function<void()> continuation = {});

// The photo picker for a screen whose user was asked for photo access elsewhere: on the
// main queue, full access runs `block` first, then presents the picker inside a navigation
// stack that slides up as the picker's sheet, with `didSelectedImage` as its hand-over;
// any other status shows the photo-access alert. Nothing happens once `vc` is gone.
void onPhotoAuthStatusOpenPicker(platform::ViewController* vc, platform::AuthorizationStatus status,
                                 std::function<void()> block, std::function<void(const QImage&)> didSelectedImage);

// What a tap on a photo slot does: with full photo access the picker at once; not asked
// yet, the question first (a yes opens the picker, a no shows the alert); refused,
// restricted or limited, the photo-access alert. The picked photo (always one with a face)
// reaches `didSelectedImage` on the main thread, unless `vc` is gone.
void pickPhoto(platform::ViewController* vc, std::function<void(const QImage&)> didSelectedImage);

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
