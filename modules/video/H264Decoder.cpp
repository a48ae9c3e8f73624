/*
 * Turns H.264 access units into I420 pictures inside a GStreamer element that wraps OpenH264. The
 * caps become a StreamForm, which says how NAL units are delimited and holds the parameter sets;
 * each access unit is start-coded if need be, decoded, and a finished picture copied into an
 * output buffer. A picture can come out later than its input, so the frame number travels through
 * the decoder as a timestamp and leads back to its frame. Start, a new format, a flush and a drain
 * each replace the decoder and feed it the stored parameter sets again.
 */
#include "modules/video/H264Decoder.h"

#include <gst/video/gstvideodecoder.h>
#include <gst/video/video.h>
#include <wels/codec_api.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform::videomodule {
namespace {

// ---- the stream as OpenH264 takes it ----------------------------------------------------

constexpr uint8_t kStartCode[] = {0, 0, 0, 1};

// What the stream's caps say of its form: NAL units prefixed with their length (MP4's "avc"
// and "avc3", parameter sets in codec_data or in band) or with start codes ("byte-stream").
struct StreamForm {
  int lengthSize = 0;               // 1, 2 or 4; 0: start codes already
  std::vector<uint8_t> parameters;  // the sequence and picture parameter sets, start-coded
};

// Each byte shifts the earlier ones up by eight bits: {0x01, 0x02} gives 0x0102, or 258. `size`
// must not exceed 4, or the top bytes are lost, and the caller checks that the bytes are there.
uint32_t readBigEndian(const uint8_t* p, int size) {
  uint32_t v = 0;
  for (int i = 0; i < size; ++i) v = (v << 8) | p[i];
  return v;
}

// An "avcC" record: version, profile, compatibility, level, length size, then the sequence
// parameter sets and the picture parameter sets, each with a 16-bit length. False when torn.
bool parseAvcC(const uint8_t* data, size_t size, StreamForm* form) {
  if (size < 7 || data[0] != 1) return false;
  // The low two bits hold the size minus one: 0xFF gives 4, 0xFC gives 1. A size of 3 is refused
  // on the next line.
  form->lengthSize = (data[4] & 0x03) + 1;
  if (form->lengthSize == 3) return false;
  size_t at = 5;
  for (int group = 0; group < 2; ++group) {
    if (at >= size) return false;
    // The sequence sets' count shares its byte with three other bits, so 0xE1 means one set; the
    // picture sets' count takes the whole byte. Bytes left after the second group are ignored.
    const int count = group == 0 ? (data[at] & 0x1f) : data[at];
    ++at;
    for (int i = 0; i < count; ++i) {
      if (at + 2 > size) return false;
      const size_t length = readBigEndian(data + at, 2);
      at += 2;
      // An empty set counts as torn too. On any false return `form` may already be partly filled,
      // so the caller must discard it.
      if (length == 0 || at + length > size) return false;
      form->parameters.insert(form->parameters.end(), std::begin(kStartCode), std::end(kStartCode));
      form->parameters.insert(form->parameters.end(), data + at, data + at + length);
      at += length;
    }
  }
  return true;
}

// Length-prefixed NAL units of one access unit, start-coded into `out`. False when a length
// runs past the end.
bool toStartCodes(const uint8_t* data, size_t size, int lengthSize, std::vector<uint8_t>* out) {
  out->clear();
  // With 4-byte lengths the output is exactly as long as the input, as each prefix gives way to a
  // start code of the same size. Shorter prefixes make it grow, by 2 bytes a unit for 2-byte
  // lengths; the 16 spare bytes cover eight such units before the vector has to reallocate.
  out->reserve(size + 16);
  size_t at = 0;
  while (at < size) {
    if (at + size_t(lengthSize) > size) return false;
    const size_t length = readBigEndian(data + at, lengthSize);
    at += size_t(lengthSize);
    // `at` is at most `size` here, so the subtraction cannot wrap. On failure `out` keeps the
    // units converted so far, and the caller must not decode them.
    if (length > size - at) return false;
    out->insert(out->end(), std::begin(kStartCode), std::end(kStartCode));
    out->insert(out->end(), data + at, data + at + length);
    at += length;
  }
  return true;
}

// Gives an initialised decoder, or null with nothing left allocated. The caller owns it and ends
// it with destroyDecoder.
ISVCDecoder* makeDecoder() {
  ISVCDecoder* decoder = nullptr;
  if (WelsCreateDecoder(&decoder) != 0 || !decoder) return nullptr;
  int quiet = WELS_LOG_QUIET;
  decoder->SetOption(DECODER_OPTION_TRACE_LEVEL, &quiet);
  SDecodingParam param{};
  param.uiTargetDqLayer = UCHAR_MAX;
  param.eEcActiveIdc = ERROR_CON_DISABLE;  // a damaged picture is dropped, not guessed at
  param.sVideoProperty.eVideoBsType = VIDEO_BITSTREAM_AVC;
  if (decoder->Initialize(&param) != cmResultSuccess) {
    WelsDestroyDecoder(decoder);
    return nullptr;
  }
  return decoder;
}

// Takes the pointer by reference and nulls it, so that onStop and onFinalize can both call this on
// the same element.
void destroyDecoder(ISVCDecoder*& decoder) {
  if (!decoder) return;
  decoder->Uninitialize();
  WelsDestroyDecoder(decoder);
  decoder = nullptr;
}

}  // namespace
}  // namespace platform::videomodule

// ---- the element --------------------------------------------------------------------------

using platform::videomodule::StreamForm;

// GObject allocates this as zero-filled memory and runs no C++ constructor or destructor. The
// pointers therefore start out null, and the C++ members are held by pointer, created in
// pellora_h264_dec_init and deleted in onFinalize.
struct PelloraH264Dec {
  // Must stay the first member: the casts between the base type and this one rely on both having
  // the same address.
  GstVideoDecoder parent;
  ISVCDecoder* decoder;
  GstVideoCodecState* input;
  GstVideoCodecState* output;
  StreamForm* form;
  std::vector<uint8_t>* scratch;
};

struct PelloraH264DecClass {
  GstVideoDecoderClass parent;
};

// Defines pellora_h264_dec_get_type and pellora_h264_dec_parent_class, and expects the functions
// pellora_h264_dec_init and pellora_h264_dec_class_init further down under exactly these names.
G_DEFINE_TYPE(PelloraH264Dec, pellora_h264_dec, GST_TYPE_VIDEO_DECODER)

namespace {

namespace vm = platform::videomodule;

PelloraH264Dec* self(GstVideoDecoder* decoder) { return reinterpret_cast<PelloraH264Dec*>(decoder); }

// A fresh decoder that knows the stream's parameter sets (a seek or a drain starts over).
bool restart(PelloraH264Dec* dec) {
  vm::destroyDecoder(dec->decoder);
  dec->decoder = vm::makeDecoder();
  if (!dec->decoder) return false;
  // Without codec_data there is nothing to feed: the parameter sets then arrive in band. `planes`
  // and `info` are only there for the call, as parameter sets alone yield no picture.
  if (!dec->form->parameters.empty()) {
    unsigned char* planes[3] = {};
    SBufferInfo info{};
    dec->decoder->DecodeFrameNoDelay(dec->form->parameters.data(), int(dec->form->parameters.size()), planes, &info);
  }
  return true;
}

// Hands out the picture OpenH264 finished, as the frame it was decoded from.
GstFlowReturn output(GstVideoDecoder* decoder, unsigned char* planes[3], const SBufferInfo& info) {
  PelloraH264Dec* dec = self(decoder);
  const SSysMEMBuffer& picture = info.UsrData.sSystemBuffer;
  // The timestamp is the system_frame_number that onHandleFrame put in, so with reordering this
  // may be an earlier frame than the one being handled. The lookup returns a reference, which each
  // path below must give up through release_frame or finish_frame.
  GstVideoCodecFrame* frame = gst_video_decoder_get_frame(decoder, int(info.uiOutYuvTimeStamp));
  if (!frame) return GST_FLOW_OK;  // dropped when it came in
  const int width = picture.iWidth, height = picture.iHeight;
  if (width <= 0 || height <= 0 || !planes[0] || !planes[1] || !planes[2]) {
    gst_video_decoder_release_frame(decoder, frame);
    return GST_FLOW_OK;
  }
  // The size is taken from the decoded picture, not the caps. The first picture after a start gets
  // here with a null `output`, since onStop clears it; later ones only when the size changes.
  if (!dec->output || GST_VIDEO_INFO_WIDTH(&dec->output->info) != width ||
      GST_VIDEO_INFO_HEIGHT(&dec->output->info) != height) {
    if (dec->output) gst_video_codec_state_unref(dec->output);
    dec->output = gst_video_decoder_set_output_state(decoder, GST_VIDEO_FORMAT_I420, guint(width), guint(height), dec->input);
    if (!gst_video_decoder_negotiate(decoder)) {
      gst_video_decoder_release_frame(decoder, frame);
      return GST_FLOW_NOT_NEGOTIATED;
    }
  }
  const GstFlowReturn allocated = gst_video_decoder_allocate_output_frame(decoder, frame);
  if (allocated != GST_FLOW_OK) {
    gst_video_decoder_release_frame(decoder, frame);
    return allocated;
  }
  GstVideoFrame mapped;
  if (!gst_video_frame_map(&mapped, &dec->output->info, frame->output_buffer, GST_MAP_WRITE)) {
    gst_video_decoder_release_frame(decoder, frame);
    return GST_FLOW_ERROR;
  }
  for (guint plane = 0; plane < 3; ++plane) {
    // The chroma planes have half the size, rounded up: a picture 427 wide and 241 high has chroma
    // rows of 214 bytes, 121 of them.
    const int rows = plane == 0 ? height : (height + 1) / 2;
    const int bytes = plane == 0 ? width : (width + 1) / 2;
    // Both chroma planes share the decoder's second stride. Source and target strides may differ,
    // so rows are copied one by one, and only their visible bytes.
    const int from = picture.iStride[plane == 0 ? 0 : 1];
    const int to = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, plane);
    const uint8_t* source = planes[plane];
    auto* target = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, plane));
    for (int y = 0; y < rows; ++y) std::memcpy(target + y * to, source + y * from, size_t(bytes));
  }
  gst_video_frame_unmap(&mapped);
  return gst_video_decoder_finish_frame(decoder, frame);
}

// Everything the decoder still holds back for reordering, handed out; then it starts over.
GstFlowReturn drainAll(GstVideoDecoder* decoder) {
  PelloraH264Dec* dec = self(decoder);
  if (!dec->decoder) return GST_FLOW_OK;
  int end = 1;
  dec->decoder->SetOption(DECODER_OPTION_END_OF_STREAM, &end);
  GstFlowReturn result = GST_FLOW_OK;
  for (int i = 0; i < 64 && result == GST_FLOW_OK; ++i) {
    unsigned char* planes[3] = {};
    SBufferInfo info{};
    dec->decoder->FlushFrame(planes, &info);
    // No picture came back, so the decoder is empty.
    if (info.iBufferStatus != 1) break;
    result = output(decoder, planes, info);
  }
  // Runs even when handing out a picture failed, because this decoder has been told that the
  // stream ended. A failed restart outweighs the earlier result.
  if (!restart(dec)) return GST_FLOW_ERROR;
  return result;
}

gboolean onStart(GstVideoDecoder* decoder) {
  PelloraH264Dec* dec = self(decoder);
  dec->form->lengthSize = 0;
  dec->form->parameters.clear();
  return restart(dec) ? TRUE : FALSE;
}

gboolean onStop(GstVideoDecoder* decoder) {
  PelloraH264Dec* dec = self(decoder);
  vm::destroyDecoder(dec->decoder);
  g_clear_pointer(&dec->input, gst_video_codec_state_unref);
  g_clear_pointer(&dec->output, gst_video_codec_state_unref);
  dec->scratch->clear();
  dec->scratch->shrink_to_fit();
  return TRUE;
}

gboolean onSetFormat(GstVideoDecoder* decoder, GstVideoCodecState* state) {
  PelloraH264Dec* dec = self(decoder);
  const GstStructure* caps = gst_caps_get_structure(state->caps, 0);
  const gchar* format = gst_structure_get_string(caps, "stream-format");
  StreamForm form;
  if (format && g_str_has_prefix(format, "avc")) {
    // Stands for "avc3" without codec_data; parseAvcC replaces it when there is a record.
    // "byte-stream" skips this branch and keeps 0, so its buffers go to the decoder as they are.
    form.lengthSize = 4;
    const GValue* value = gst_structure_get_value(caps, "codec_data");
    GstBuffer* codecData = value && G_VALUE_HOLDS(value, GST_TYPE_BUFFER) ? gst_value_get_buffer(value) : nullptr;
    if (codecData) {
      GstMapInfo map;
      if (!gst_buffer_map(codecData, &map, GST_MAP_READ)) return FALSE;
      // Parsed into a local form, so a torn record leaves the element's current form untouched.
      const bool parsed = vm::parseAvcC(map.data, map.size, &form);
      gst_buffer_unmap(codecData, &map);
      if (!parsed) {
        GST_ELEMENT_ERROR(decoder, STREAM, DECODE, ("The H.264 stream's parameters are torn."), (nullptr));
        return FALSE;
      }
    } else if (g_strcmp0(format, "avc") == 0) {
      GST_ELEMENT_ERROR(decoder, STREAM, DECODE, ("The H.264 stream has no parameters."), (nullptr));
      return FALSE;
    }
  }
  *dec->form = std::move(form);
  if (dec->input) gst_video_codec_state_unref(dec->input);
  dec->input = gst_video_codec_state_ref(state);
  return restart(dec) ? TRUE : FALSE;
}

GstFlowReturn onHandleFrame(GstVideoDecoder* decoder, GstVideoCodecFrame* frame) {
  PelloraH264Dec* dec = self(decoder);
  if (!dec->decoder) {
    gst_video_decoder_drop_frame(decoder, frame);
    return GST_FLOW_ERROR;
  }
  GstMapInfo map;
  if (!gst_buffer_map(frame->input_buffer, &map, GST_MAP_READ)) {
    gst_video_decoder_drop_frame(decoder, frame);
    return GST_FLOW_ERROR;
  }
  const uint8_t* data = map.data;
  size_t size = map.size;
  bool whole = true;
  if (dec->form->lengthSize > 0) {
    // `scratch` is reused from picture to picture, which spares an allocation each time; its
    // contents last until the next call.
    whole = vm::toStartCodes(map.data, map.size, dec->form->lengthSize, dec->scratch);
    data = dec->scratch->data();
    size = dec->scratch->size();
  }
  unsigned char* planes[3] = {};
  SBufferInfo info{};
  info.uiInBsTimeStamp = frame->system_frame_number;
  const DECODING_STATE state =
      whole && size > 0 ? dec->decoder->DecodeFrameNoDelay(data, int(size), planes, &info) : dsBitstreamError;
  // Only now may the buffer be unmapped: for a start-coded stream `data` points straight into it.
  gst_buffer_unmap(frame->input_buffer, &map);
  GstFlowReturn result = GST_FLOW_OK;
  // A picture that did come out is still shown, even if the decoder reports an error along with
  // it. No error and no picture means that the frame stays pending.
  if (state != dsErrorFree && info.iBufferStatus != 1) {
    // A picture that cannot be decoded is left out; a stream of them ends playback.
    gst_video_decoder_drop_frame(decoder, frame);
    // Adds 1 to the base's error count and sets `result`, which becomes an error only once the
    // base's limit is passed.
    GST_VIDEO_DECODER_ERROR(decoder, 1, STREAM, DECODE, ("A picture of the H.264 stream cannot be decoded."),
                            ("OpenH264 state 0x%x", unsigned(state)), result);
    return result;
  }
  if (info.iBufferStatus == 1) result = output(decoder, planes, info);
  gst_video_codec_frame_unref(frame);  // still pending in the base until it comes out
  return result;
}

// Unlike drainAll, this throws away the pictures held back: after a seek they belong to the old
// position.
gboolean onFlush(GstVideoDecoder* decoder) { return restart(self(decoder)) ? TRUE : FALSE; }

GstFlowReturn onDrain(GstVideoDecoder* decoder) { return drainAll(decoder); }

void onFinalize(GObject* object) {
  auto* dec = reinterpret_cast<PelloraH264Dec*>(object);
  vm::destroyDecoder(dec->decoder);
  delete dec->form;
  delete dec->scratch;
  // Must come last, as the parent's finalize ends the instance that `dec` points to.
  G_OBJECT_CLASS(pellora_h264_dec_parent_class)->finalize(object);
}

}  // namespace

static void pellora_h264_dec_class_init(PelloraH264DecClass* klass) {
  // "au" alignment promises one whole access unit per buffer, which onHandleFrame relies on.
  static GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE(
      "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
      GST_STATIC_CAPS("video/x-h264, stream-format = (string) { avc, avc3, byte-stream }, alignment = (string) au, "
                      "profile = (string) { constrained-baseline, baseline, main, high, constrained-high, "
                      "progressive-high }"));
  static GstStaticPadTemplate srcTemplate = GST_STATIC_PAD_TEMPLATE(
      "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE("I420")));
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_add_static_pad_template(element, &sinkTemplate);
  gst_element_class_add_static_pad_template(element, &srcTemplate);
  gst_element_class_set_static_metadata(element, "H.264 decoder", "Codec/Decoder/Video",
                                        "Decodes progressive 8-bit 4:2:0 H.264 with OpenH264, on one thread",
                                        "Pellora");
  G_OBJECT_CLASS(klass)->finalize = onFinalize;
  GstVideoDecoderClass* base = GST_VIDEO_DECODER_CLASS(klass);
  base->start = onStart;
  base->stop = onStop;
  base->set_format = onSetFormat;
  base->handle_frame = onHandleFrame;
  base->flush = onFlush;
  base->drain = onDrain;
  // The end of the stream needs the same as a drain: the pictures held back must come out.
  base->finish = onDrain;
}

static void pellora_h264_dec_init(PelloraH264Dec* dec) {
  dec->form = new StreamForm;
  dec->scratch = new std::vector<uint8_t>;
  // Packetized input goes to handle_frame buffer by buffer, with no parse step, so the class sets
  // none.
  gst_video_decoder_set_packetized(GST_VIDEO_DECODER(dec), TRUE);
  // Makes the base refuse data that comes before caps, so the form is known before the first
  // picture.
  gst_video_decoder_set_needs_format(GST_VIDEO_DECODER(dec), TRUE);
}

namespace platform::videomodule {
namespace {

gboolean initPlugin(GstPlugin* plugin) {
  // Autoplugging tries higher ranks first, so this goes ahead of decoders registered at PRIMARY.
  return gst_element_register(plugin, kH264DecoderName, GST_RANK_PRIMARY + 1, pellora_h264_dec_get_type());
}

}  // namespace

bool registerH264Decoder() {
  static std::once_flag once;
  static bool registered = false;
  // Callers on other threads wait here until the first one is done, so none reads `registered` too
  // early.
  std::call_once(once, [] {
    registered = gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "pellorah264",
                                            "H.264 decoding with OpenH264", initPlugin, "1.0", "Proprietary",
                                            "pellora", "Pellora", "");
  });
  return registered;
}

}  // namespace platform::videomodule
