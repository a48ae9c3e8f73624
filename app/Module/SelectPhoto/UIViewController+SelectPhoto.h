#pragma once
// The screens of this folder as any flow presents them: the photo picker behind the
// photo-library permission, and the profile questionnaire asked once before the first job.
// Each takes the screen that presents; all run on the main thread.

#include <QImage>
#include <QString>

#include <functional>

#include "platform/media/MediaAuthorization.h"

namespace platform {
class ViewController;
}

// The user-defaults flag: the questionnaire has been presented once.
inline const QString kHasShowUserProfilePopup = QStringLiteral("hasShowUserProfilePopup");

// Before a job: the profile questionnaire the first time in the application's life, with
// `continuation` run once it has been dismissed; every later time the continuation at once.
// The flag is stored as the sheet is presented, so quitting with the sheet open does not
// ask again. While a questionnaire is on screen a further call does nothing: a double
// click gives one sheet and one continuation. When the screen cannot present it (it
// presents something else), the continuation runs at once and the flag stays unset. The
// continuation belongs to `vc`: it is dropped once `vc` is gone.
void showUserProfilePopupIfNeeded(platform::ViewController* vc, std::function<void()> continuation = {});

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
