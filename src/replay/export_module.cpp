// The video of a replay as a module (basurix-export.so): the pictures and
// the speaker encoded with FFmpeg's libraries, which a run loads only when it
// exports. The program plays the replay and hands over each frame and each
// change of the speaker; the sound is made here, by the speaker's own
// synthesis, each change at the sample of its frame.
//
//   .mp4   H.264 and AAC, at the game's 70.086 frames a second: the file's
//          time base is the frame's own, 1796/125875 s (800 x 449 pixel
//          clocks of 25.175 MHz).
//   .webm  VP9 and Opus, at the same rate; the format keeps time in whole
//          milliseconds, so each frame is stamped within half of one.
//   .gif   no sound; 50 frames a second (its delays are hundredths, and
//          players stretch a delay under two of them): each of its frames
//          shows the game's frame that was on the screen at its time.
// Pictures are the display magnified `scale` times by whole pixels; the
// video files say their pixels are 5:6, so that players show the 4:3
// picture the game was drawn for.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/modules.h"
#include "pc/pc.h"
#include "pc/synth.h"
#include "pc/words.h"

namespace {

// The game's frame: 25.175 MHz / (800 x 449), as a fraction.
constexpr AVRational kFrame = {1796, 125875};
constexpr int kAudioRate = 48000;
constexpr int kGifRate = 50;

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  return true;
}

// The first sample of video frame `frame`.
int64_t SampleOf(uint64_t frame) {
  return static_cast<int64_t>((frame * uint64_t{kAudioRate} * kFrame.num + kFrame.den / 2) /
                              kFrame.den);
}

class Video {
 public:
  ~Video() {
    avcodec_free_context(&venc_);
    avcodec_free_context(&aenc_);
    av_frame_free(&vframe_);
    av_frame_free(&aframe_);
    av_packet_free(&packet_);
    sws_freeContext(sws_);
    swr_free(&swr_);
    if (fmt_) {
      if (fmt_->pb) avio_closep(&fmt_->pb);
      avformat_free_context(fmt_);
    }
    if (!part_.empty()) std::remove(part_.c_str());
  }

  bool Open(const std::string& path, int scale, std::string* error);
  bool Frame(const uint32_t* px, int w, int h, const uint8_t* index, const uint32_t* colours,
             std::string* error);
  void Speaker(uint64_t frame, double hz) {
    if (timeline_) timeline_->At(SampleOf(frame), hz);
  }
  bool Close(std::string* error);

 private:
  bool AddVideo(const char* name, std::string* error);
  bool AddAudio(const char* name, std::string* error);
  bool Encode(AVCodecContext* enc, AVStream* st, AVFrame* frame, std::string* error);
  bool Sound(int64_t until, bool last, std::string* error);
  bool Picture(const uint32_t* px, int w, int h, const uint8_t* index, const uint32_t* colours,
               std::string* error);
  bool Fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
  }

  std::string path_, part_;  // the file, and the name it is written under until done
  int scale_ = 3;
  bool gif_ = false;
  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* venc_ = nullptr;
  AVCodecContext* aenc_ = nullptr;
  AVStream* vst_ = nullptr;
  AVStream* ast_ = nullptr;
  AVFrame* vframe_ = nullptr;
  AVFrame* aframe_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* sws_ = nullptr;
  SwrContext* swr_ = nullptr;
  int sws_w_ = 0, sws_h_ = 0;
  // The GIF's palette: each entry's colour (0 while free) and the entry of each colour.
  uint32_t colour_[256] = {};
  std::unordered_map<uint32_t, uint8_t> entry_;
  std::vector<uint8_t> index_;  // a GIF's picture as the entries of its palette
  std::vector<uint8_t> yuv_;    // the display's colours as brightness and colour, one plane each
  std::unique_ptr<pc::SpeakerTimeline> timeline_;
  std::vector<float> pcm_;   // rendered, not yet encoded
  int64_t rendered_ = 0;     // samples rendered
  int64_t audio_pts_ = 0;    // samples handed to the encoder
  // Where the sound's first sample is stamped: a WebM's reader takes the
  // encoder's priming (Opus's 6.5 ms) off its first block's time as well as
  // off its samples, so the sound is stamped that much later to start with
  // the first picture. An MP4's edit list says it once.
  int64_t audio_delay_ = 0;
  uint64_t frames_ = 0;      // the game's frames received
  int64_t gif_frames_ = 0;   // the GIF's frames written
};

bool Video::Open(const std::string& path, int scale, std::string* error) {
  path_ = path;
  scale_ = scale;
  const char* video = nullptr;
  const char* audio = nullptr;
  if (EndsWith(path, ".mp4")) {
    video = "libx264", audio = "aac";
  } else if (EndsWith(path, ".webm")) {
    video = "libvpx-vp9", audio = "libopus";
  } else if (EndsWith(path, ".gif")) {
    video = "gif", gif_ = true;
  } else {
    return Fail(error, "cannot tell the kind of video " + base::Echo(path) +
                           ": name it .mp4, .webm or .gif");
  }
  av_log_set_level(AV_LOG_ERROR);
  const int made = avformat_alloc_output_context2(&fmt_, nullptr, nullptr, path.c_str());
  if (made < 0 || !fmt_) return Fail(error, "cannot write video " + path + ": " + AvError(made));
  packet_ = av_packet_alloc();
  if (!packet_ || !AddVideo(video, error)) return false;
  if (audio && !AddAudio(audio, error)) return false;
  part_ = path + ".part";
  // Written under that name (the index put first reopens it by its name).
  av_free(fmt_->url);
  fmt_->url = av_strdup(part_.c_str());
  const int opened = avio_open(&fmt_->pb, part_.c_str(), AVIO_FLAG_WRITE);
  if (opened < 0) {
    part_.clear();
    return Fail(error, "cannot write video " + path + ": " + AvError(opened));
  }
  AVDictionary* options = nullptr;
  // The index first: a player on the web starts before the whole file is in.
  if (EndsWith(path, ".mp4")) av_dict_set(&options, "movflags", "+faststart", 0);
  const int header = avformat_write_header(fmt_, &options);
  av_dict_free(&options);
  if (header < 0) return Fail(error, "cannot write video " + path + ": " + AvError(header));
  return true;
}

bool Video::AddVideo(const char* name, std::string* error) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) return Fail(error, std::string("this FFmpeg has no ") + name + " encoder");
  vst_ = avformat_new_stream(fmt_, nullptr);
  venc_ = avcodec_alloc_context3(codec);
  vframe_ = av_frame_alloc();
  if (!vst_ || !venc_ || !vframe_) return Fail(error, "out of memory for the video");
  venc_->width = pc::kScreenW * scale_;
  venc_->height = pc::kScreenH * scale_;
  if (gif_) {
    venc_->pix_fmt = AV_PIX_FMT_PAL8;
    venc_->time_base = {1, 100};
    venc_->framerate = {kGifRate, 1};
  } else {
    venc_->pix_fmt = AV_PIX_FMT_YUV420P;
    venc_->time_base = kFrame;
    venc_->framerate = av_inv_q(kFrame);
    venc_->gop_size = 140;  // a key frame every 2 s: players seek to them
    venc_->sample_aspect_ratio = {5, 6};
    vst_->sample_aspect_ratio = {5, 6};
    venc_->colorspace = AVCOL_SPC_BT709;
    venc_->color_primaries = AVCOL_PRI_BT709;
    venc_->color_trc = AVCOL_TRC_IEC61966_2_1;
    venc_->color_range = AVCOL_RANGE_MPEG;
    venc_->thread_count = 0;
    if (!std::strcmp(name, "libx264")) {
      av_opt_set(venc_->priv_data, "preset", "veryfast", 0);
      av_opt_set(venc_->priv_data, "crf", "18", 0);
    } else {
      venc_->bit_rate = 0;  // constant quality
      av_opt_set(venc_->priv_data, "crf", "30", 0);
      av_opt_set(venc_->priv_data, "deadline", "realtime", 0);
      av_opt_set(venc_->priv_data, "cpu-used", "8", 0);
      av_opt_set(venc_->priv_data, "row-mt", "1", 0);
    }
  }
  vst_->time_base = venc_->time_base;
  vst_->avg_frame_rate = venc_->framerate;
  vst_->r_frame_rate = venc_->framerate;
  if (fmt_->oformat->flags & AVFMT_GLOBALHEADER) venc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int opened = avcodec_open2(venc_, codec, nullptr);
  if (opened < 0) return Fail(error, std::string("cannot start the ") + name + " encoder: " + AvError(opened));
  if (avcodec_parameters_from_context(vst_->codecpar, venc_) < 0)
    return Fail(error, "cannot describe the video stream");
  vframe_->format = venc_->pix_fmt;
  vframe_->width = venc_->width;
  vframe_->height = venc_->height;
  if (av_frame_get_buffer(vframe_, 0) < 0) return Fail(error, "out of memory for the video");
  return true;
}

bool Video::AddAudio(const char* name, std::string* error) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) return Fail(error, std::string("this FFmpeg has no ") + name + " encoder");
  ast_ = avformat_new_stream(fmt_, nullptr);
  aenc_ = avcodec_alloc_context3(codec);
  aframe_ = av_frame_alloc();
  if (!ast_ || !aenc_ || !aframe_) return Fail(error, "out of memory for the sound");
  // The encoder's own sample format, the first it lists.
  aenc_->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  aenc_->sample_rate = kAudioRate;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  av_channel_layout_copy(&aenc_->ch_layout, &mono);
  aenc_->bit_rate = 96000;
  aenc_->time_base = {1, kAudioRate};
  ast_->time_base = aenc_->time_base;
  if (fmt_->oformat->flags & AVFMT_GLOBALHEADER) aenc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int opened = avcodec_open2(aenc_, codec, nullptr);
  if (opened < 0) return Fail(error, std::string("cannot start the ") + name + " encoder: " + AvError(opened));
  if (avcodec_parameters_from_context(ast_->codecpar, aenc_) < 0)
    return Fail(error, "cannot describe the sound stream");
  if (swr_alloc_set_opts2(&swr_, &aenc_->ch_layout, aenc_->sample_fmt, kAudioRate, &mono,
                          AV_SAMPLE_FMT_FLT, kAudioRate, 0, nullptr) < 0 ||
      swr_init(swr_) < 0)
    return Fail(error, "cannot convert the sound for the encoder");
  if (EndsWith(path_, ".webm")) audio_delay_ = aenc_->initial_padding;
  timeline_ = std::make_unique<pc::SpeakerTimeline>(kAudioRate);
  return true;
}

// Hands `frame` (nullptr: the end) to the encoder and writes what comes out.
bool Video::Encode(AVCodecContext* enc, AVStream* st, AVFrame* frame, std::string* error) {
  int r = avcodec_send_frame(enc, frame);
  if (r < 0) return Fail(error, "cannot encode video " + path_ + ": " + AvError(r));
  for (;;) {
    r = avcodec_receive_packet(enc, packet_);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return Fail(error, "cannot encode video " + path_ + ": " + AvError(r));
    av_packet_rescale_ts(packet_, enc->time_base, st->time_base);
    packet_->stream_index = st->index;
    r = av_interleaved_write_frame(fmt_, packet_);
    if (r < 0) return Fail(error, "cannot write video " + path_ + ": " + AvError(r));
  }
}

// The sound up to sample `until`, encoded a whole encoder frame at a time
// (the last one as it is).
bool Video::Sound(int64_t until, bool last, std::string* error) {
  if (!aenc_) return true;
  if (until > rendered_) {
    const size_t have = pcm_.size();
    pcm_.resize(have + static_cast<size_t>(until - rendered_));
    timeline_->Render(pcm_.data() + have, static_cast<int>(until - rendered_));
    rendered_ = until;
  }
  const int size = aenc_->frame_size > 0 ? aenc_->frame_size : 1024;
  size_t used = 0;
  while (pcm_.size() - used >= static_cast<size_t>(size) || (last && used < pcm_.size())) {
    const int n = static_cast<int>(std::min<size_t>(size, pcm_.size() - used));
    av_frame_unref(aframe_);
    aframe_->format = aenc_->sample_fmt;
    aframe_->sample_rate = kAudioRate;
    aframe_->nb_samples = n;
    av_channel_layout_copy(&aframe_->ch_layout, &aenc_->ch_layout);
    if (av_frame_get_buffer(aframe_, 0) < 0) return Fail(error, "out of memory for the sound");
    const uint8_t* in = reinterpret_cast<const uint8_t*>(pcm_.data() + used);
    if (swr_convert(swr_, aframe_->data, n, &in, n) != n)
      return Fail(error, "cannot convert the sound for the encoder");
    aframe_->pts = audio_pts_ + audio_delay_;
    audio_pts_ += n;
    used += static_cast<size_t>(n);
    if (!Encode(aenc_, ast_, aframe_, error)) return false;
  }
  pcm_.erase(pcm_.begin(), pcm_.begin() + static_cast<std::ptrdiff_t>(used));
  return true;
}

// A picture w x h magnified to W x H by nearest pixels (W a multiple of w;
// H of h, but for the paged mode's 320x400), rows `pitch` apart.
template <typename Pixel>
void Magnify(const Pixel* in, int w, int h, Pixel* out, int W, int H, int pitch) {
  const int across = W / w;
  for (int y = 0; y < H; ++y) {
    Pixel* o = out + static_cast<size_t>(y) * pitch;
    const int from = static_cast<int>(int64_t{y} * h / H);
    if (y > 0 && static_cast<int>(int64_t{y - 1} * h / H) == from) {
      std::memcpy(o, o - pitch, sizeof(Pixel) * W);
      continue;
    }
    const Pixel* row = in + static_cast<size_t>(from) * w;
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < across; ++k) *o++ = row[x];
  }
}

// The display into the encoder's frame, magnified by whole pixels (the
// paged mode's 320x400 half as much down).
bool Video::Picture(const uint32_t* px, int w, int h, const uint8_t* index_in,
                    const uint32_t* colours, std::string* error) {
  const int W = venc_->width, H = venc_->height;
  if (av_frame_make_writable(vframe_) < 0) return Fail(error, "out of memory for the video");
  if (gif_ && index_in && colours) {
    // The display's own memory and colours: the GIF's palette changes only
    // when the game's does, and the encoder writes only what changed. An
    // entry whose colour an earlier one has already is drawn with that one:
    // the encoder keeps one entry of each colour, and would draw the
    // others with its first.
    uint32_t* palette = reinterpret_cast<uint32_t*>(vframe_->data[1]);
    uint8_t first[256];
    bool twice = false;
    std::unordered_map<uint32_t, uint8_t> seen;
    for (int i = 0; i < 256; ++i) {
      palette[i] = 0xFF000000u | colours[i];
      first[i] = seen.emplace(colours[i], static_cast<uint8_t>(i)).first->second;
      twice = twice || first[i] != i;
    }
    const uint8_t* in = index_in;
    if (twice) {
      index_.resize(static_cast<size_t>(w) * h);
      for (size_t i = 0; i < index_.size(); ++i) index_[i] = first[index_in[i]];
      in = index_.data();
    }
    Magnify(in, w, h, vframe_->data[0], W, H, vframe_->linesize[0]);
    return true;
  }
  std::vector<uint8_t>& index = index_;
  if (gif_) {
    // Another display (the paged mode, text): at most 256 colours, each
    // given an entry of its own, exactly, kept from frame to frame while it
    // is on the screen.
    index.resize(static_cast<size_t>(w) * h);
    bool here[256] = {};
    std::vector<uint32_t> fresh;
    uint32_t last = 0xFFFFFFFFu;  // runs of one colour are looked up once
    for (size_t i = 0; i < index.size(); ++i) {
      if (px[i] == last) continue;
      last = px[i];
      auto it = entry_.find(px[i]);
      if (it != entry_.end()) {
        here[it->second] = true;
      } else if (std::find(fresh.begin(), fresh.end(), px[i]) == fresh.end()) {
        if (fresh.size() == 256) return Fail(error, "a picture of more than 256 colours");
        fresh.push_back(px[i]);
      }
    }
    for (uint32_t c : fresh) {
      int slot = -1;
      for (int k = 0; k < 256 && slot < 0; ++k)
        if (!(colour_[k] >> 24)) slot = k;  // a free entry
      for (int k = 0; k < 256 && slot < 0; ++k)
        if (!here[k]) slot = k;  // one whose colour has gone
      if (slot < 0) return Fail(error, "a picture of more than 256 colours");
      if (colour_[slot] >> 24) entry_.erase(colour_[slot] & 0xFFFFFF);
      colour_[slot] = 0xFF000000u | c;
      entry_[c] = static_cast<uint8_t>(slot);
      here[slot] = true;
    }
    last = 0xFFFFFFFFu;
    uint8_t at = 0;
    for (size_t i = 0; i < index.size(); ++i) {
      if (px[i] != last) last = px[i], at = entry_[px[i]];
      index[i] = at;
    }
    Magnify(index.data(), w, h, vframe_->data[0], W, H, vframe_->linesize[0]);
    std::memcpy(vframe_->data[1], colour_, AVPALETTE_SIZE);
    return true;
  }
  // The colours converted at the display's own size, then magnified: the
  // brightness by nearest pixels, each colour sample the mean of the four
  // pixels it stands for.
  if (!sws_ || sws_w_ != w || sws_h_ != h) {
    sws_freeContext(sws_);
    sws_ = sws_getContext(w, h, AV_PIX_FMT_0RGB32, w, h, AV_PIX_FMT_YUV444P,
                          SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                          nullptr);
    if (!sws_) return Fail(error, "cannot convert the pictures for the encoder");
    sws_setColorspaceDetails(sws_, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    sws_w_ = w, sws_h_ = h;
    yuv_.resize(static_cast<size_t>(w) * h * 3);
  }
  uint8_t* planes[3] = {yuv_.data(), yuv_.data() + static_cast<size_t>(w) * h,
                        yuv_.data() + static_cast<size_t>(w) * h * 2};
  const int pitches[3] = {w, w, w};
  const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(px)};
  const int pitch[1] = {w * 4};
  sws_scale(sws_, in, pitch, 0, h, planes, pitches);
  Magnify(planes[0], w, h, vframe_->data[0], W, H, vframe_->linesize[0]);
  const int across = W / w;
  for (int p = 1; p < 3; ++p) {
    for (int cy = 0; cy < H / 2; ++cy) {
      const uint8_t* r0 = planes[p] + static_cast<size_t>(int64_t{2 * cy} * h / H) * w;
      const uint8_t* r1 = planes[p] + static_cast<size_t>(int64_t{2 * cy + 1} * h / H) * w;
      uint8_t* o = vframe_->data[p] + static_cast<size_t>(cy) * vframe_->linesize[p];
      for (int cx = 0; cx < W / 2; ++cx) {
        const int x0 = 2 * cx / across, x1 = (2 * cx + 1) / across;
        o[cx] = static_cast<uint8_t>((r0[x0] + r0[x1] + r1[x0] + r1[x1] + 2) / 4);
      }
    }
  }
  return true;
}

bool Video::Frame(const uint32_t* px, int w, int h, const uint8_t* index,
                  const uint32_t* colours, std::string* error) {
  const uint64_t i = frames_++;
  if (!Sound(SampleOf(i), false, error)) return false;
  if (gif_) {
    // The GIF's frames whose time falls within this one's.
    const int64_t until = static_cast<int64_t>(
        ((i + 1) * uint64_t{kGifRate} * kFrame.num + kFrame.den - 1) / kFrame.den);
    if (gif_frames_ >= until) return true;
    if (!Picture(px, w, h, index, colours, error)) return false;
    for (; gif_frames_ < until; ++gif_frames_) {
      vframe_->pts = gif_frames_ * (100 / kGifRate);
      if (!Encode(venc_, vst_, vframe_, error)) return false;
    }
    return true;
  }
  if (!Picture(px, w, h, nullptr, nullptr, error)) return false;
  vframe_->pts = static_cast<int64_t>(i);
  return Encode(venc_, vst_, vframe_, error);
}

bool Video::Close(std::string* error) {
  if (!Sound(SampleOf(frames_), true, error)) return false;
  if (!Encode(venc_, vst_, nullptr, error)) return false;
  if (aenc_ && !Encode(aenc_, ast_, nullptr, error)) return false;
  const int r = av_write_trailer(fmt_);
  if (r < 0) return Fail(error, "cannot write video " + path_ + ": " + AvError(r));
  const int closed = avio_closep(&fmt_->pb);
  if (closed < 0) return Fail(error, "cannot write video " + path_ + ": " + AvError(closed));
  if (std::rename(part_.c_str(), path_.c_str()) != 0)
    return Fail(error, "cannot write video " + path_ + ": " + std::strerror(errno));
  part_.clear();
  return true;
}

void* Open(const std::string& path, int scale, std::string* error) {
  auto v = std::make_unique<Video>();
  if (!v->Open(path, scale, error)) return nullptr;
  return v.release();
}

bool Frame(void* v, const uint32_t* px, int w, int h, const uint8_t* index,
           const uint32_t* colours, std::string* error) {
  return static_cast<Video*>(v)->Frame(px, w, h, index, colours, error);
}

void Speaker(void* v, uint64_t frame, double hz) { static_cast<Video*>(v)->Speaker(frame, hz); }

bool Close(void* v, bool keep, std::string* error) {
  std::unique_ptr<Video> video(static_cast<Video*>(v));
  return !keep || video->Close(error);
}

}  // namespace

extern "C" __attribute__((visibility("default")))
const pc::ExportEntry basurix_export = {Open, Frame, Speaker, Close};
