/*
 * Each function starts from the defaults in the struct and sets the answers of its own flow, so a
 * default changed in the header reaches the flows that leave that field alone. JobPoller reads the
 * result as its policy and passes it on to the screen.
 */
#include "Common/Utils/JobPolicy.h"

JobPolicy JobPolicy::ageChange() {
  JobPolicy p;
  p.kind = API::TaskCreateType::ageChanger;
  p.resultType = ResultType::ageChanger;
  p.animatedPictureFromDownload = true;
  p.stopsWithScreen = false;
  p.creationFunction = "upload(_:image:templateId:templateImage:gender:targetAge:)";
  return p;
}

JobPolicy JobPolicy::babyFace() {
  JobPolicy p;
  p.kind = API::TaskCreateType::aiBaby;
  p.download = Download::Cached;
  p.resultType = ResultType::aiBaby;
  return p;
}

JobPolicy JobPolicy::templateSwap(SizeType size, std::optional<ArtItemBean> bean) {
  JobPolicy p;
  p.kind = API::TaskCreateType::faceSwap;
  // The first status query waits 4 s; later ones keep JobPoller's 3 s spacing.
  p.firstQueryDelayMs = 4000;
  p.sendsApiType = false;
  p.creationErrorText = CreationErrorText::RequestTimedOut;
  p.download = Download::Cached;
  p.resultScreen = ResultScreen::AtCreation;
  p.resultType = ResultType::faceSwap;
  p.size = size;
  p.bean = std::move(bean);
  p.creationFunction = "onUpload(_:)";
  return p;
}

JobPolicy JobPolicy::customSwap() {
  JobPolicy p;
  p.kind = API::TaskCreateType::faceSwap;
  p.sendsApiType = false;
  p.download = Download::Cached;
  p.resultScreen = ResultScreen::AtCreation;
  p.resultType = ResultType::faceSwap;
  return p;
}
