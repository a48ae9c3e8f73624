#pragma once
// An H.264 decoder for the video module's pipelines: OpenH264 behind GStreamer's video decoder
// base, on one thread. The decoder GStreamer would otherwise plug for H.264 comes from its
// libav plugin, which loads libavcodec, libavformat, libavfilter and the hundred-odd libraries
// behind them (some 35 MB resident, for the rest of the run) to play a few small clips.
//
// Registered in the process only; ranked above the libav decoder, so a decoding bin plugs it
// for every H.264 stream it can take (progressive 8-bit 4:2:0: the clips a service sends).

#include <gst/gst.h>

namespace platform::videomodule {

// The element's factory name.
inline constexpr const char* kH264DecoderName = "pellorah264dec";

// Registers the element with GStreamer (after gst_init); false when it cannot be. Once per
// process; later calls answer as the first did.
bool registerH264Decoder();

}  // namespace platform::videomodule
