// The face cascade on OpenCV, built as a module the application loads on its first face
// check (see platform/media/FaceCascadeModule.h).
#include "platform/media/FaceCascadeModule.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>

namespace platform::facecascade {
namespace {

// The returned Mat borrows the caller's pixels without copying them, so it must not outlive `p`.
// Passing bytesPerLine as the step lets rows with padding be read correctly.
cv::Mat wrap(const Pixels& p) {
  const int type = p.layout == Layout::Grey ? CV_8UC1 : (p.layout == Layout::Rgb || p.layout == Layout::Bgr) ? CV_8UC3 : CV_8UC4;
  return cv::Mat(p.height, p.width, type, const_cast<unsigned char*>(p.bits), p.bytesPerLine);
}

// Grey has no conversion and gives -1, which greyWorkingCopy can tell apart because OpenCV's
// conversion codes are never negative.
int toGrey(Layout layout) {
  switch (layout) {
    case Layout::Bgra: return cv::COLOR_BGRA2GRAY;
    case Layout::Rgba: return cv::COLOR_RGBA2GRAY;
    case Layout::Rgb: return cv::COLOR_RGB2GRAY;
    case Layout::Bgr: return cv::COLOR_BGR2GRAY;
    case Layout::Grey: break;
  }
  return -1;
}

cv::Mat greyWorkingCopy(const Pixels& p, int maxSide) {
  const cv::Mat view = wrap(p);
  const int longer = std::max(p.width, p.height);
  cv::Mat small;
  if (longer > maxSide) {
    const double f = double(maxSide) / longer;
    // With maxSide 1000, a 4000 by 3000 picture has f = 0.25 and becomes 1000 by 750. Adding 0.5
    // rounds to nearest, and the floor of 1 keeps a very thin picture from getting an empty side,
    // which resize rejects.
    const cv::Size size(std::max(1, int(p.width * f + 0.5)), std::max(1, int(p.height * f + 0.5)));
    cv::resize(view, small, size, 0, 0, cv::INTER_AREA);
  } else {
    small = view;
  }
  cv::Mat grey;
  if (const int code = toGrey(p.layout); code >= 0)
    cv::cvtColor(small, grey, code);
  else
    grey = small.clone();
  // This writes in place, which is why a grey picture is cloned above: unscaled, it would still
  // share the caller's pixels and overwrite them.
  cv::equalizeHist(grey, grey);
  return grey;
}

class OpenCvCascade : public Cascade {
 public:
  bool load(const std::string& file) { return classifier_.load(file) && !classifier_.empty(); }

  // Returns the number of faces, 0 when there are none, or -1 with `error` set when OpenCV throws.
  int detect(const Pixels& pixels, const Settings& s, std::string* error) override {
    try {
      const cv::Mat grey = greyWorkingCopy(pixels, s.maxSide);
      std::vector<cv::Rect> faces;
      // The smallest face is measured in the working copy: after a shrink from 4000 to 1000, a
      // minFaceSide of 40 means 160 pixels of the original.
      classifier_.detectMultiScale(grey, faces, s.scaleStep, s.minNeighbours, 0, cv::Size(s.minFaceSide, s.minFaceSide));
      return int(faces.size());
    } catch (const cv::Exception& e) {
      *error = e.what();
      return -1;
    }
  }

 private:
  cv::CascadeClassifier classifier_;
};

std::unique_ptr<Cascade> open(const std::string& file, std::string* error) {
  try {
    auto cascade = std::make_unique<OpenCvCascade>();
    if (cascade->load(file)) return cascade;
    *error = "cannot be loaded: " + file;
  } catch (const cv::Exception& e) {
    *error = std::string("cannot be loaded: ") + e.what();
  }
  return nullptr;
}

bool workingCopy(const Pixels& pixels, int maxSide, Grey* out, std::string* error) {
  try {
    const cv::Mat grey = greyWorkingCopy(pixels, maxSide);
    out->width = grey.cols;
    out->height = grey.rows;
    out->pixels.resize(std::size_t(grey.cols) * std::size_t(grey.rows));
    // Rows are copied one by one because a Mat may pad them, while `out` is packed: row y starts
    // at y * width.
    for (int y = 0; y < grey.rows; ++y) std::copy_n(grey.ptr(y), grey.cols, out->pixels.data() + std::size_t(y) * grey.cols);
    return true;
  } catch (const cv::Exception& e) {
    *error = e.what();
    return false;
  }
}

const Module kModule{&open, &workingCopy};

}  // namespace
}  // namespace platform::facecascade

extern "C" __attribute__((visibility("default"))) const platform::facecascade::Module* pellora_face_cascade_module() {
  return &platform::facecascade::kModule;
}
