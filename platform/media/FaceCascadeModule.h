#pragma once
// The face cascade's loadable module: OpenCV and the libraries it pulls in (about twenty, a
// third of the application's start-up) are loaded on the first face check, not at launch.
// The module speaks plain pixels and standard types only, so neither side needs the other's
// headers; both are built by this project with one compiler.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform::facecascade {

// Where each pixel's bytes lie.
enum class Layout { Bgra, Rgba, Rgb, Bgr, Grey };

struct Pixels {
  const unsigned char* bits = nullptr;
  int width = 0;
  int height = 0;
  std::size_t bytesPerLine = 0;
  Layout layout = Layout::Grey;
};

struct Settings {
  int maxSide = 800;
  double scaleStep = 1.1;
  int minNeighbours = 3;
  int minFaceSide = 24;
};

// A grey picture, rows packed.
struct Grey {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};

class Cascade {
 public:
  virtual ~Cascade() = default;
  // The number of faces found, or -1 with `error` set.
  virtual int detect(const Pixels& pixels, const Settings& settings, std::string* error) = 0;
};

struct Module {
  // The cascade of `file`, or null with `error` set.
  std::unique_ptr<Cascade> (*open)(const std::string& file, std::string* error);
  // The working copy the cascade runs on: grey, the longer side at most `maxSide`, reduced
  // with an area filter, equalised. False with `error` set when it cannot be made.
  bool (*workingCopy)(const Pixels& pixels, int maxSide, Grey* out, std::string* error);
};

// The one symbol the module exports.
inline constexpr const char* kEntryPoint = "pellora_face_cascade_module";
using EntryPoint = const Module* (*)();

}  // namespace platform::facecascade
