// GStreamer pipelines for the video player, built as a module the application loads when it
// first plays a clip or takes its poster (see platform/media/VideoModule.h).
//
// Each clip gets a pipeline of its own: the file, a decoding bin that plugs only what the
// picture needs (a stream of sound or text is left undecoded, unexposed), colour conversion
// to the layout of a QImage, the clip's own orientation applied, and a sink that hands every
// picture out as it is due. Decoders run on a fixed small number of threads instead of one per
// core: the clips are a few hundred pixels wide.
#include "platform/media/VideoModule.h"

#include <QFile>
#include <QFileInfo>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <malloc.h>

#include "modules/video/H264Decoder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform::videomodule {
namespace {

constexpr int kDecoderThreads = 1;
// How long opening a clip may take before it counts as failed (a torn file can leave the
// decoder waiting for data that never comes).
constexpr auto kOpenTimeout = std::chrono::seconds(10);
// A picture whose duration is not known is taken to last this long.
constexpr qint64 kDefaultFrameMs = 40;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* kPictureCaps = "video/x-raw,format=BGRx";  // QImage::Format_RGB32
#else
constexpr const char* kPictureCaps = "video/x-raw,format=xRGB";
#endif

bool initialise(QString* error) {
  static std::once_flag once;
  static bool ok = false;
  static QString why;
  std::call_once(once, [] {
    GError* err = nullptr;
    ok = gst_init_check(nullptr, nullptr, &err);
    if (!ok) why = QStringLiteral("GStreamer cannot start: %1").arg(QString::fromUtf8(err ? err->message : "unknown"));
    g_clear_error(&err);
    // Without it H.264 still plays, through the libav plugin and everything it loads.
    if (ok && !registerH264Decoder()) qWarning("platform: the H.264 decoder cannot be registered");
  });
  if (!ok && error) *error = why;
  return ok;
}

QString textOf(GError* err) { return err && err->message ? QString::fromUtf8(err->message) : QString(); }

// A picture of `sample`, with its place in the clip and how long it shows (-1: not known).
struct Picture {
  QImage image;
  qint64 positionMs = -1;
  qint64 durationMs = -1;
};

// The picture is the sample's own memory, mapped for as long as the QImage (or a copy of it)
// lives: no copy is made, and the buffer goes back to its pipeline's pool when the last
// QImage over it is gone, on whichever thread that is.
Picture pictureOf(GstSample* sample) {
  Picture out;
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstVideoInfo info;
  if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return out;
  const GstClockTime pts = GST_BUFFER_PTS(buffer);
  if (GST_CLOCK_TIME_IS_VALID(pts)) {
    GstClockTime at = pts;
    if (const GstSegment* segment = gst_sample_get_segment(sample)) {
      const GstClockTime streamTime = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, pts);
      if (GST_CLOCK_TIME_IS_VALID(streamTime)) at = streamTime;
    }
    out.positionMs = qint64(at / GST_MSECOND);
  }
  if (GST_BUFFER_DURATION_IS_VALID(buffer)) out.durationMs = qint64(GST_BUFFER_DURATION(buffer) / GST_MSECOND);
  auto* frame = new GstVideoFrame;
  if (!gst_video_frame_map(frame, &info, buffer, GST_MAP_READ)) {
    delete frame;
    return out;
  }
  out.image = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0)), GST_VIDEO_FRAME_WIDTH(frame),
                     GST_VIDEO_FRAME_HEIGHT(frame), GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0), QImage::Format_RGB32,
                     [](void* mapped) {
                       auto* f = static_cast<GstVideoFrame*>(mapped);
                       gst_video_frame_unmap(f);
                       delete f;
                     },
                     frame);
  if (out.image.isNull()) {
    gst_video_frame_unmap(frame);
    delete frame;
  }
  return out;
}

void setThreadCount(GstElement* element, const char* property, int count) {
  GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), property);
  if (!spec || !(spec->flags & G_PARAM_WRITABLE)) return;
  if (spec->value_type == G_TYPE_INT)
    g_object_set(element, property, gint(count), nullptr);
  else if (spec->value_type == G_TYPE_UINT)
    g_object_set(element, property, guint(count), nullptr);
}

// Every element the decoding bin plugs in, on whichever thread plugs it (before it starts).
void onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (!factory || !gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_DECODER)) return;
  // The libav decoders' own count, then the usual names of others'.
  setThreadCount(element, "max-threads", kDecoderThreads);
  setThreadCount(element, "threads", kDecoderThreads);
  setThreadCount(element, "n-threads", kDecoderThreads);
}

// Only the picture is decoded: sound, text and subtitles stop where they are and, matching
// nothing the bin is asked for, are never exposed.
gboolean onAutoplugContinue(GstElement*, GstPad*, GstCaps* caps, gpointer) {
  if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps)) return TRUE;
  const gchar* name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
  return !(g_str_has_prefix(name, "audio/") || g_str_has_prefix(name, "text/") ||
           g_str_has_prefix(name, "subpicture/") || g_str_has_prefix(name, "subtitle/"));
}

// The elements a decoded stream is linked to, and the box its pictures are scaled to cover.
struct Graph {
  GstElement* pipeline = nullptr;
  GstElement* convert = nullptr;  // owned by the pipeline, as the others
  GstElement* sink = nullptr;
  QSize box;
};

// The size that just covers `box` with a picture of `size`, keeping its shape.
QSize coverSize(const QSize& size, const QSize& box) {
  if (size.isEmpty() || box.isEmpty()) return size;
  const QSize covering = size.scaled(box, Qt::KeepAspectRatioByExpanding);
  return covering.expandedTo(box);
}

void onPadAdded(GstElement*, GstPad* pad, gpointer data) {
  auto* graph = static_cast<Graph*>(data);
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  const GstStructure* stream = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
  if (!stream || !g_str_has_prefix(gst_structure_get_name(stream), "video/")) {
    if (caps) gst_caps_unref(caps);
    return;
  }
  // Scaled here, on the streaming thread, to the size the view draws: the main thread then
  // paints each picture as it is.
  int width = 0, height = 0;
  if (!graph->box.isEmpty() && gst_structure_get_int(stream, "width", &width) &&
      gst_structure_get_int(stream, "height", &height)) {
    const QSize target = coverSize(QSize(width, height), graph->box);
    if (target != QSize(width, height)) {
      GstCaps* scaled = gst_caps_from_string(kPictureCaps);
      gst_caps_set_simple(scaled, "width", G_TYPE_INT, target.width(), "height", G_TYPE_INT, target.height(), nullptr);
      g_object_set(graph->sink, "caps", scaled, nullptr);
      gst_caps_unref(scaled);
    }
  }
  gst_caps_unref(caps);
  GstPad* sinkPad = gst_element_get_static_pad(graph->convert, "sink");
  if (!gst_pad_is_linked(sinkPad)) gst_pad_link(pad, sinkPad);
  gst_object_unref(sinkPad);
}

// A clip without a picture would leave the sink waiting for one forever: say so instead.
void onNoMorePads(GstElement* decoder, gpointer data) {
  auto* graph = static_cast<Graph*>(data);
  GstPad* sinkPad = gst_element_get_static_pad(graph->convert, "sink");
  const bool linked = gst_pad_is_linked(sinkPad);
  gst_object_unref(sinkPad);
  if (linked) return;
  GError* err = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_WRONG_TYPE, "the clip has no picture");
  gst_element_post_message(decoder, gst_message_new_error(GST_OBJECT(decoder), err, nullptr));
  g_error_free(err);
}

// file ! decodebin ! videoconvertscale ! videoflip ! appsink into `graph` (which must outlive
// the pipeline), or false with `error`. Colours are converted and the picture scaled in one
// pass.
bool buildPipeline(const QString& file, Graph* graph, QString* error) {
  GstElement* pipeline = gst_pipeline_new(nullptr);
  GstElement* source = gst_element_factory_make("filesrc", nullptr);
  GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
  GstElement* convert = gst_element_factory_make("videoconvertscale", nullptr);
  GstElement* flip = gst_element_factory_make("videoflip", nullptr);
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  if (!pipeline || !source || !decoder || !convert || !flip || !sink) {
    for (GstElement* e : {pipeline, source, decoder, convert, flip, sink})
      if (e) gst_object_unref(e);
    *error = QStringLiteral("the video elements are missing (GStreamer's base and good plugins)");
    return false;
  }
  g_object_set(source, "location", QFile::encodeName(file).constData(), nullptr);
  GstCaps* videoOnly = gst_caps_from_string("video/x-raw(ANY)");
  g_object_set(decoder, "caps", videoOnly, "expose-all-streams", FALSE, nullptr);
  gst_caps_unref(videoOnly);
  g_object_set(convert, "add-borders", FALSE, nullptr);
  gst_util_set_object_arg(G_OBJECT(flip), "video-direction", "auto");
  GstCaps* pictureCaps = gst_caps_from_string(kPictureCaps);
  // The sink keeps no picture of its own: each is handed out and let go.
  g_object_set(sink, "caps", pictureCaps, "sync", TRUE, "enable-last-sample", FALSE, "max-buffers", 2u, nullptr);
  gst_caps_unref(pictureCaps);
  gst_bin_add_many(GST_BIN(pipeline), source, decoder, convert, flip, sink, nullptr);
  if (!gst_element_link(source, decoder) || !gst_element_link_many(convert, flip, sink, nullptr)) {
    gst_object_unref(pipeline);
    *error = QStringLiteral("the video pipeline cannot be put together");
    return false;
  }
  graph->pipeline = pipeline;
  graph->convert = convert;
  graph->sink = sink;
  g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(onElementAdded), nullptr);
  g_signal_connect(decoder, "autoplug-continue", G_CALLBACK(onAutoplugContinue), nullptr);
  g_signal_connect(decoder, "pad-added", G_CALLBACK(onPadAdded), graph);
  g_signal_connect(decoder, "no-more-pads", G_CALLBACK(onNoMorePads), graph);
  return true;
}

QString missingClip(const QString& file) { return QStringLiteral("no clip at %1").arg(file); }

class ClipPipeline final : public Pipeline {
 public:
  explicit ClipPipeline(PipelineEvents events) : events_(std::move(events)) {}

  ~ClipPipeline() override {
    GstElement* pipeline = graph_.pipeline;
    if (!pipeline) return;
    // Joins the streaming threads: no callback runs after this.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
  }

  bool open(const QString& file, qint64 startMs, const QSize& box, QString* error) override {
    if (!initialise(error)) return false;
    if (!QFileInfo(file).isFile()) {
      *error = missingClip(file);
      return false;
    }
    graph_.box = box;
    if (!buildPipeline(file, &graph_, error)) return false;
    GstElement* pipeline = graph_.pipeline;
    GstElement* sink = graph_.sink;
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = [](GstAppSink* appSink, gpointer self) {
      return static_cast<ClipPipeline*>(self)->take(gst_app_sink_pull_preroll(appSink));
    };
    callbacks.new_sample = [](GstAppSink* appSink, gpointer self) {
      return static_cast<ClipPipeline*>(self)->take(gst_app_sink_pull_sample(appSink));
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(
        bus, [](GstBus*, GstMessage* message, gpointer self) {
          static_cast<ClipPipeline*>(self)->onMessage(message);
          // Nobody pops this bus: every message is dealt with here and dropped. A handler
          // that drops a message owns it: each one left unreleased holds its source element,
          // and so the whole pipeline, its decoder and its pictures, for good.
          gst_message_unref(message);
          return GST_BUS_DROP;
        },
        this, nullptr);
    gst_object_unref(bus);

    // Pictures before the place asked for are decoded on the way there, not shown.
    skipBeforeMs_ = startMs;
    if (!settle([&] { return gst_element_set_state(pipeline, GST_STATE_PAUSED); }, error)) return false;
    if (startMs > 0)
      settle([&] {
        const bool sought = gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                                    GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                                    startMs * GST_MSECOND);
        return sought ? GST_STATE_CHANGE_ASYNC : GST_STATE_CHANGE_SUCCESS;
      }, error);
    std::lock_guard lock(mutex_);
    opening_ = false;
    if (!error_.isEmpty()) {
      *error = error_;
      return false;
    }
    return true;
  }

  void setPlaying(bool playing) override {
    if (graph_.pipeline) gst_element_set_state(graph_.pipeline, playing ? GST_STATE_PLAYING : GST_STATE_PAUSED);
  }

  void seek(qint64 positionMs) override {
    if (!graph_.pipeline) return;
    skipBeforeMs_ = 0;
    gst_element_seek_simple(graph_.pipeline, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            qMax<qint64>(0, positionMs) * GST_MSECOND);
  }

 private:
  // Starts a change with `change` and waits until the pipeline has settled (its first picture
  // is in the sink) or failed.
  template <typename Change>
  bool settle(Change change, QString* error) {
    {
      std::lock_guard lock(mutex_);
      settled_ = false;
    }
    const GstStateChangeReturn started = change();
    std::unique_lock lock(mutex_);
    if (started == GST_STATE_CHANGE_FAILURE && error_.isEmpty()) error_ = QStringLiteral("the clip cannot be played");
    if (started != GST_STATE_CHANGE_ASYNC) settled_ = true;
    if (!cv_.wait_for(lock, kOpenTimeout, [this] { return settled_ || !error_.isEmpty(); }))
      error_ = QStringLiteral("the clip did not open in time");
    if (error_.isEmpty()) return true;
    *error = error_;
    return false;
  }

  // On streaming threads (and the opening one).
  void onMessage(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_ASYNC_DONE: {
        std::lock_guard lock(mutex_);
        settled_ = true;
        cv_.notify_all();
        break;
      }
      case GST_MESSAGE_EOS:
        if (events_.ended) events_.ended();
        break;
      case GST_MESSAGE_ERROR: {
        GError* err = nullptr;
        gst_message_parse_error(message, &err, nullptr);
        QString text = textOf(err);
        g_clear_error(&err);
        if (text.isEmpty()) text = QStringLiteral("the clip cannot be played");
        bool report = false;
        {
          std::lock_guard lock(mutex_);
          if (error_.isEmpty()) {
            error_ = text;
            report = !opening_;  // an error while opening is open()'s answer
          }
          cv_.notify_all();
        }
        if (report && events_.error) events_.error(text);
        break;
      }
      default:
        break;
    }
  }

  GstFlowReturn take(GstSample* sample) {
    if (!sample) return GST_FLOW_OK;
    Picture picture = pictureOf(sample);
    gst_sample_unref(sample);
    if (picture.image.isNull()) return GST_FLOW_OK;
    if (const qint64 from = skipBeforeMs_.load(); from > 0) {
      const qint64 lasts = picture.durationMs > 0 ? picture.durationMs : kDefaultFrameMs;
      if (picture.positionMs >= 0 && picture.positionMs + lasts <= from) return GST_FLOW_OK;
      skipBeforeMs_ = 0;
    }
    if (events_.frame) events_.frame(picture.image, picture.positionMs);
    return GST_FLOW_OK;
  }

  PipelineEvents events_;
  Graph graph_;
  std::atomic<qint64> skipBeforeMs_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool settled_ = false;
  bool opening_ = true;
  QString error_;
};

std::unique_ptr<Pipeline> makePipeline(PipelineEvents events) { return std::make_unique<ClipPipeline>(std::move(events)); }

QImage firstFrame(const QString& file, QString* error) {
  if (!initialise(error)) return {};
  if (!QFileInfo(file).isFile()) {
    *error = missingClip(file);
    return {};
  }
  Graph graph;
  if (!buildPipeline(file, &graph, error)) return {};
  GstElement* pipeline = graph.pipeline;
  GstElement* sink = graph.sink;
  QImage image;
  GstBus* bus = gst_element_get_bus(pipeline);
  if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    *error = QStringLiteral("the clip cannot be played");
  }
  if (GstMessage* message = gst_bus_timed_pop_filtered(
          bus, std::chrono::duration_cast<std::chrono::nanoseconds>(kOpenTimeout).count(),
          GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR | GST_MESSAGE_EOS))) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      GError* err = nullptr;
      gst_message_parse_error(message, &err, nullptr);
      *error = textOf(err);
      g_clear_error(&err);
    } else if (GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), 0)) {
      // A copy of its own: the pipeline's memory goes with it.
      image = pictureOf(sample).image.copy();
      gst_sample_unref(sample);
    }
    gst_message_unref(message);
  } else {
    *error = QStringLiteral("the clip did not open in time");
  }
  if (image.isNull() && error->isEmpty()) *error = QStringLiteral("the clip has no picture");
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(bus);
  gst_object_unref(pipeline);
  return image;
}

void trim() {
  // Streaming threads go back to GLib's pool when a pipeline stops and wait there for work;
  // the pipelines that come later start their own.
  g_thread_pool_stop_unused_threads();
  malloc_trim(0);
}

const Module kModule{&makePipeline, &firstFrame, &trim, kDecoderThreads};

}  // namespace
}  // namespace platform::videomodule

extern "C" __attribute__((visibility("default"))) const platform::videomodule::Module* pellora_video_module() {
  return &platform::videomodule::kModule;
}
