#pragma once
// How one generation flow follows its jobs: the four flows run the same poll engine
// (JobPoller) and differ only in these answers.

#include <QString>

#include <optional>

#include "API/API.h"
#include "API/ArtItemBean.h"
#include "Common/Utils/ResultType.h"
#include "Common/Utils/SizeType.h"

struct JobPolicy {
  // What the user reads after a creation error other than the swap limit.
  enum class CreationErrorText { ErrorsOwn, RequestTimedOut };
  // How the finished picture is fetched: always from the network, or through the memory
  // and disk caches first.
  enum class Download { Plain, Cached };
  // When the result screen is pushed: once the picture has arrived, or as soon as the job
  // exists, showing a stand-by picture until the result replaces it.
  enum class ResultScreen { OnArrival, AtCreation };

  API::TaskCreateType kind = API::TaskCreateType::ageChanger;
  qint64 firstQueryDelayMs = 0;  // after creation; 0: at once
  bool sendsApiType = true;      // the status query names the job kind
  CreationErrorText creationErrorText = CreationErrorText::ErrorsOwn;
  Download download = Download::Plain;
  ResultScreen resultScreen = ResultScreen::OnArrival;
  ResultType resultType = ResultType::ageChanger;
  std::optional<SizeType> size;
  std::optional<ArtItemBean> bean;
  // The downloaded file is handed to the result screen as the animated-picture address.
  bool animatedPictureFromDownload = false;
  // The flow's screen owns the job: once it is gone the job stops at its next step. The
  // shared runner follows a job to its end without its screen.
  bool stopsWithScreen = true;
  // The name under which a creation failure is written to the debug console.
  const char* creationFunction = "upload()";

  // The shared runner's age change.
  static JobPolicy ageChange();
  // The baby-face screen's own loop.
  static JobPolicy babyFace();
  // The template face-swap screen: the chosen size and template travel to the result.
  static JobPolicy templateSwap(SizeType size, std::optional<ArtItemBean> bean);
  // The custom face-swap screen.
  static JobPolicy customSwap();
};
