// H.264 clips (what the service sends) are decoded inside the video module: picture for
// picture what GStreamer's libav decoder gives, across a seek, without loading the libav
// libraries; a damaged stream ends in an error or its end, never a crash or a hang.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "platform/media/VideoModule.h"

#ifdef PELLORA_HAVE_LOCALSERVICE
#include "localservice/DemoContent.h"

using namespace platform;

namespace {

constexpr const char* kDecoder = "pellorah264dec";
constexpr GstClockTime kGuard = 60 * GST_SECOND;

QString writeDemo(const QTemporaryDir& dir, const QString& id) {
  const QString path = dir.filePath(id + QStringLiteral(".mp4"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(localservice::DemoContent::demoVideo(id));
  return path;
}

// The module, started: GStreamer initialised and its decoders registered in this process.
const videomodule::Module* startedModule(const QString& clip) {
  QString why;
  const videomodule::Module* module = videomodule::load(&why);
  if (!module) return nullptr;
  module->firstFrame(clip, &why);
  return module;
}

struct Decoded {
  GstClockTime pts;
  QByteArray pixels;  // I420, rows packed
};

QByteArray packed(GstSample* sample) {
  GstVideoInfo info;
  GstVideoFrame frame;
  if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) ||
      !gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ))
    return {};
  QByteArray out;
  for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&frame); ++plane) {
    const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, plane);
    const int bytes = GST_VIDEO_FRAME_COMP_WIDTH(&frame, plane) * GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, plane);
    const auto* data = static_cast<const char*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
    for (int y = 0; y < rows; ++y) out.append(data + y * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane), bytes);
  }
  gst_video_frame_unmap(&frame);
  return out;
}

// Every picture of `clip` through `decoder`, from the start or, after a first picture, from
// an accurate seek to `seekMs`.
std::vector<Decoded> decodeAll(const QString& clip, const char* decoder, qint64 seekMs = -1) {
  const QString description =
      QStringLiteral("filesrc location=\"%1\" ! qtdemux ! %2 ! video/x-raw,format=I420 ! appsink name=sink sync=false")
          .arg(clip, QString::fromLatin1(decoder));
  GError* err = nullptr;
  GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &err);
  g_clear_error(&err);
  std::vector<Decoded> out;
  if (!pipeline) return out;
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  gst_element_set_state(pipeline, GST_STATE_PAUSED);
  gst_element_get_state(pipeline, nullptr, nullptr, kGuard);
  if (seekMs >= 0)
    gst_element_seek_simple(pipeline, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            seekMs * GST_MSECOND);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), kGuard)) {
    out.push_back({GST_BUFFER_PTS(gst_sample_get_buffer(sample)), packed(sample)});
    gst_sample_unref(sample);
  }
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(sink);
  gst_object_unref(pipeline);
  return out;
}

// The mean absolute difference of two pictures' bytes; the largest there is when their sizes
// differ.
double meanDifference(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size() || a.isEmpty()) return 255;
  qint64 sum = 0;
  for (qsizetype i = 0; i < a.size(); ++i) sum += std::abs(int(uchar(a[i])) - int(uchar(b[i])));
  return double(sum) / double(a.size());
}

bool mapped(const char* library) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

}  // namespace

// Every picture, its time and its order (the clips reorder their pictures), as GStreamer's own
// decoder gives them; after a seek too, where the decoder starts over. The two decoders round
// a few pixels differently (a mean difference of a few hundredths of a level); a picture
// handed out as another's, or laid out wrong, differs by whole levels.
TEST(H264Decoding, PicturesMatchTheReferenceDecoderFrameForFrameAcrossASeek) {
  QTemporaryDir dir;
  const QString first = writeDemo(dir, QStringLiteral("ai_cartoon"));
  ASSERT_NE(startedModule(first), nullptr);
  GstElementFactory* ours = gst_element_factory_find(kDecoder);
  ASSERT_NE(ours, nullptr) << "the module registers its H.264 decoder";
  gst_object_unref(ours);
  GstElementFactory* reference = gst_element_factory_find("avdec_h264");
  if (!reference) GTEST_SKIP() << "no libav H.264 decoder to compare with (run scripts/setup)";
  gst_object_unref(reference);

  for (const char* id : {"ai_cartoon", "baby_face_generator", "ai_hairstyle"}) {
    SCOPED_TRACE(id);
    const QString clip = writeDemo(dir, QString::fromLatin1(id));
    for (const qint64 seekMs : {qint64(-1), qint64(1000)}) {
      SCOPED_TRACE(seekMs);
      const std::vector<Decoded> expected = decodeAll(clip, "avdec_h264", seekMs);
      const std::vector<Decoded> got = decodeAll(clip, kDecoder, seekMs);
      ASSERT_GE(expected.size(), seekMs < 0 ? 60u : 25u);
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].pts, expected[i].pts) << "picture " << i;
        EXPECT_LT(meanDifference(got[i].pixels, expected[i].pixels), 0.25) << "picture " << i;
        if (i > 0) EXPECT_GT(meanDifference(expected[i].pixels, expected[i - 1].pixels), 0.5) << "the clip moves";
      }
    }
  }
}

// The service's clip plays and has its poster taken through the module, and none of the libav
// libraries (tens of megabytes resident for the rest of the run) is loaded for it.
TEST(H264Decoding, AServiceClipPlaysWithoutTheLibavLibraries) {
  QTemporaryDir dir;
  const QString clip = writeDemo(dir, QStringLiteral("ai_age_changer"));
  QString why;
  const videomodule::Module* module = videomodule::load(&why);
  ASSERT_NE(module, nullptr) << why.toStdString();
  const QImage poster = module->firstFrame(clip, &why);
  EXPECT_EQ(poster.size(), QSize(360, 304)) << why.toStdString();

  std::atomic<int> frames{0};
  std::atomic<bool> failed{false};
  videomodule::PipelineEvents events;
  events.frame = [&](const QImage& picture, qint64) {
    if (!picture.isNull()) ++frames;
  };
  events.error = [&](const QString&) { failed = true; };
  std::unique_ptr<videomodule::Pipeline> pipeline = module->makePipeline(std::move(events));
  ASSERT_TRUE(pipeline->open(clip, 0, QSize(180, 152), &why)) << why.toStdString();
  pipeline->setPlaying(true);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (frames < 20 && !failed && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(failed);
  EXPECT_GE(frames, 20);
  pipeline.reset();

  for (const char* library : {"libavcodec", "libavformat", "libavfilter", "libgstlibav"})
    EXPECT_FALSE(mapped(library)) << library << " is loaded";
}

// Damaged streams: each ends in an error or its end, within the guard, with no crash (the
// sanitizer build checks what the decoder reads).
TEST(H264Decoding, DamagedStreamsEndInAnErrorNeverACrashOrAHang) {
  QTemporaryDir dir;
  const QString clip = writeDemo(dir, QStringLiteral("ai_cartoon"));
  ASSERT_NE(startedModule(clip), nullptr);

  // The clip's own stream as the demuxer hands it over: its caps and access units.
  GstCaps* caps = nullptr;
  std::vector<QByteArray> units;
  {
    GError* err = nullptr;
    GstElement* demux = gst_parse_launch(
        QStringLiteral("filesrc location=\"%1\" ! qtdemux ! appsink name=sink sync=false").arg(clip).toUtf8().constData(),
        &err);
    g_clear_error(&err);
    ASSERT_NE(demux, nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(demux), "sink");
    gst_element_set_state(demux, GST_STATE_PLAYING);
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), kGuard)) {
      if (!caps) caps = gst_caps_copy(gst_sample_get_caps(sample));
      GstMapInfo map;
      GstBuffer* buffer = gst_sample_get_buffer(sample);
      if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        units.emplace_back(reinterpret_cast<const char*>(map.data), int(map.size));
        gst_buffer_unmap(buffer, &map);
      }
      gst_sample_unref(sample);
    }
    gst_element_set_state(demux, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(demux);
  }
  ASSERT_NE(caps, nullptr);
  ASSERT_EQ(units.size(), 60u);

  const auto withCodecData = [&](const QByteArray& bytes) {
    GstCaps* changed = gst_caps_copy(caps);
    if (bytes.isNull()) {
      gst_structure_remove_field(gst_caps_get_structure(changed, 0), "codec_data");
    } else {
      GstBuffer* data = gst_buffer_new_memdup(bytes.constData(), gsize(bytes.size()));
      gst_caps_set_simple(changed, "codec_data", GST_TYPE_BUFFER, data, nullptr);
      gst_buffer_unref(data);
    }
    return changed;
  };
  std::mt19937 random(14);
  const auto noisy = [&](QByteArray unit) {
    for (int i = 4; i < unit.size(); ++i)
      if (random() % 3 == 0) unit[i] = char(random());
    return unit;
  };

  struct Case {
    const char* name;
    GstCaps* caps;
    std::vector<QByteArray> units;
  };
  std::vector<Case> cases;
  cases.push_back({"parameters cut short", withCodecData(QByteArray("\x01\x4d\x40\x1e\xff\xe1\x00\x20\x67", 9)), units});
  cases.push_back({"no parameters", withCodecData(QByteArray()), units});
  {
    std::vector<QByteArray> overrun;
    for (const QByteArray& unit : units) overrun.push_back(QByteArray("\x00\x00\x10\x00", 4) + unit.left(12));
    cases.push_back({"lengths running past the end", gst_caps_copy(caps), overrun});
  }
  {
    std::vector<QByteArray> damaged;
    for (const QByteArray& unit : units) damaged.push_back(noisy(unit));
    cases.push_back({"noise in every picture", gst_caps_copy(caps), damaged});
  }
  {
    std::vector<QByteArray> empty(units.size());
    cases.push_back({"empty pictures", gst_caps_copy(caps), empty});
  }
  gst_caps_unref(caps);

  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    GError* err = nullptr;
    GstElement* pipeline = gst_parse_launch(
        QStringLiteral("appsrc name=src format=time ! %1 ! fakesink sync=false").arg(QString::fromLatin1(kDecoder)).toUtf8().constData(),
        &err);
    g_clear_error(&err);
    ASSERT_NE(pipeline, nullptr);
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    g_object_set(src, "caps", c.caps, nullptr);
    gst_caps_unref(c.caps);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstClockTime at = 0;
    for (const QByteArray& unit : c.units) {
      GstBuffer* buffer = unit.isEmpty() ? gst_buffer_new() : gst_buffer_new_memdup(unit.constData(), gsize(unit.size()));
      GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer) = at;
      GST_BUFFER_DURATION(buffer) = GST_SECOND / 30;
      at += GST_SECOND / 30;
      if (gst_app_src_push_buffer(GST_APP_SRC(src), buffer) != GST_FLOW_OK) break;
    }
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* ended =
        gst_bus_timed_pop_filtered(bus, kGuard, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
    EXPECT_NE(ended, nullptr) << "neither an error nor the end came";
    if (ended) gst_message_unref(ended);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(src);
    gst_object_unref(pipeline);
  }
}

#endif  // PELLORA_HAVE_LOCALSERVICE
