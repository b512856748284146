// basurix --export, seen as a player's video program sees it: the files
// decoded with FFmpeg's own libraries, their frames counted and timed, their
// pictures held against --screenshot of the same frames, their sound's note
// onsets against the speaker's log.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

constexpr double kFps = 125875.0 / 1796;  // 25.175 MHz / (800 x 449)

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;  // w x h x 3
};

// A media file as decoded: its video frames (the pictures of those in
// `keep`), and its sound as one mono stream.
struct Media {
  std::string video_codec, audio_codec;
  AVRational time_base{0, 1}, frame_rate{0, 1}, aspect{0, 1};
  std::vector<int64_t> pts;  // of each video frame, in time_base
  std::map<int, Picture> pictures;
  std::vector<float> sound;
  int rate = 0;
  double sound_start = 0;  // seconds, of the first sample
  double video_start = 0;  // seconds, of the first picture
};

Picture ToRgb(const AVFrame* f) {
  Picture p;
  p.w = f->width;
  p.h = f->height;
  p.rgb.resize(static_cast<size_t>(p.w) * p.h * 3);
  SwsContext* sws = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                   f->width, f->height, AV_PIX_FMT_RGB24,
                                   SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                   nullptr, nullptr);
  if (!sws) return {};
  if (f->colorspace == AVCOL_SPC_BT709)
    sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU709),
                             f->color_range == AVCOL_RANGE_JPEG, sws_getCoefficients(SWS_CS_DEFAULT),
                             1, 0, 1 << 16, 1 << 16);
  uint8_t* out[1] = {p.rgb.data()};
  const int pitch[1] = {p.w * 3};
  sws_scale(sws, f->data, f->linesize, 0, f->height, out, pitch);
  sws_freeContext(sws);
  return p;
}

Media Decode(const std::string& path, const std::set<int>& keep = {}) {
  Media m;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return m;
  avformat_find_stream_info(fmt, nullptr);
  struct Stream {
    AVCodecContext* dec = nullptr;
    bool video = false;
  };
  std::vector<Stream> streams(fmt->nb_streams);
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVCodecParameters* par = fmt->streams[i]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) continue;
    streams[i].dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(streams[i].dec, par);
    // The decoder's timestamps then leave out the samples it skips (the
    // encoder's priming).
    streams[i].dec->pkt_timebase = fmt->streams[i]->time_base;
    avcodec_open2(streams[i].dec, codec, nullptr);
    streams[i].video = par->codec_type == AVMEDIA_TYPE_VIDEO;
    if (streams[i].video) {
      m.video_codec = codec->name;
      m.time_base = fmt->streams[i]->time_base;
      m.frame_rate = fmt->streams[i]->r_frame_rate;
      m.aspect = par->sample_aspect_ratio;
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
      m.audio_codec = codec->name;
      m.rate = par->sample_rate;
    }
  }
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  auto drain = [&](int i) {
    Stream& s = streams[i];
    while (avcodec_receive_frame(s.dec, f) == 0) {
      if (s.video) {
        const int n = static_cast<int>(m.pts.size());
        if (!n) m.video_start = f->best_effort_timestamp * av_q2d(m.time_base);
        m.pts.push_back(f->best_effort_timestamp);
        if (keep.count(n)) m.pictures[n] = ToRgb(f);
      } else if (f->format == AV_SAMPLE_FMT_FLTP || f->format == AV_SAMPLE_FMT_FLT) {
        if (m.sound.empty())
          m.sound_start = f->best_effort_timestamp * av_q2d(fmt->streams[i]->time_base);
        const float* x = reinterpret_cast<const float*>(f->data[0]);
        m.sound.insert(m.sound.end(), x, x + f->nb_samples);
      }
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    const int i = pkt->stream_index;
    if (streams[i].dec && avcodec_send_packet(streams[i].dec, pkt) >= 0) drain(i);
    av_packet_unref(pkt);
  }
  for (unsigned i = 0; i < streams.size(); ++i)
    if (streams[i].dec) {
      avcodec_send_packet(streams[i].dec, nullptr);
      drain(static_cast<int>(i));
      avcodec_free_context(&streams[i].dec);
    }
  av_frame_free(&f);
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return m;
}

// A screenshot (PNG) as the same decoder reads it, magnified by nearest pixels.
Picture Shot(const std::string& path, int scale) {
  Media m = Decode(path, {0});
  if (!m.pictures.count(0)) return {};
  const Picture& p = m.pictures[0];
  Picture big;
  big.w = p.w * scale;
  big.h = p.h * scale;
  big.rgb.resize(static_cast<size_t>(big.w) * big.h * 3);
  for (int y = 0; y < big.h; ++y)
    for (int x = 0; x < big.w; ++x)
      std::copy_n(&p.rgb[(static_cast<size_t>(y / scale) * p.w + x / scale) * 3], 3,
                  &big.rgb[(static_cast<size_t>(y) * big.w + x) * 3]);
  return big;
}

double MeanError(const Picture& a, const Picture& b) {
  if (a.w != b.w || a.h != b.h || a.rgb.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
  return sum / double(a.rgb.size());
}

// Where tones begin after a silence: 1 ms windows, loud (a tone's are about
// 0.1) after at least 3 quiet (a tune's silent note is one frame, and the
// cone takes a few milliseconds to settle).
std::vector<double> Onsets(const Media& m) {
  std::vector<double> at;
  const int win = m.rate / 1000;
  int quiet = 0;
  bool armed = false;  // quiet long enough; a window half into the tone keeps it so
  for (size_t i = 0; i + win <= m.sound.size(); i += win) {
    double sum = 0;
    for (int k = 0; k < win; ++k) sum += double(m.sound[i + k]) * m.sound[i + k];
    const double rms = std::sqrt(sum / win);
    quiet = rms < 0.03 ? quiet + 1 : 0;
    if (quiet >= 3) armed = true;
    if (rms > 0.06 && armed) {
      size_t first = i >= size_t(win) ? i - win : 0;  // the first loud sample
      while (first < i + win && std::fabs(m.sound[first]) < 0.02) ++first;
      at.push_back(m.sound_start + double(first) / m.rate);
      armed = false;
    }
  }
  return at;
}

class Export : public ::testing::Test {
 protected:
  // One recorded game, its screenshots and its speaker's log, for all tests.
  static void SetUpTestSuite() {
    dir_ = ::testing::TempDir() + "export/";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    replay_ = dir_ + "game.txt";
    // The first rubbish of a natural game, at frame 1422, and a few more.
    const process::Result rec = Run({"--headless", "--input",
                                     std::string(BASURIX_SOURCE_DIR) + "/tests/golden/12_natural_play.keys",
                                     "--record", replay_, "--frames", "1700"});
    ASSERT_EQ(rec.status, 0) << rec.err;
    std::vector<std::string> args = {"--headless", "--input", replay_, "--speaker-log",
                                     dir_ + "speaker.jsonl"};
    for (int k : kShots) {
      args.push_back("--screenshot");
      args.push_back(std::to_string(k) + ":" + dir_ + "shot" + std::to_string(k) + ".png");
    }
    const process::Result shots = Run(args);
    ASSERT_EQ(shots.status, 0) << shots.err;
  }

  static process::Result Run(std::vector<std::string> args) {
    args.insert(args.begin(), {BASURIX_BINARY, "--data", BASURIX_DATA_DIR});
    return process::Run(args);
  }

  // A lossy picture of frame k: near the screenshot (the colour samples of
  // each 2x2 pixels are one), and nearer to it than to the frames beside it.
  static void ExpectPicture(const Picture& p, int k, int scale) {
    const double here = MeanError(p, Shot(dir_ + "shot" + std::to_string(k) + ".png", scale));
    EXPECT_LT(here, 6.0) << k;
    for (int other : {k - 1, k + 1, k + 2}) {
      if (!std::count(std::begin(kShots), std::end(kShots), other)) continue;
      EXPECT_LT(here, MeanError(p, Shot(dir_ + "shot" + std::to_string(other) + ".png", scale)))
          << k << " against " << other;
    }
  }

  // The speaker's changes from silence to a tone, as (retrace, hz).
  static std::vector<uint64_t> ToneStarts() {
    std::ifstream in(dir_ + "speaker.jsonl");
    std::vector<uint64_t> starts;
    bool sounding = false;
    for (std::string line; std::getline(in, line);) {
      const uint64_t r = std::stoull(line.substr(line.find(':') + 1));
      const bool tone = line.find("\"off\"") == std::string::npos;
      if (tone && !sounding) starts.push_back(r);
      sounding = tone;
    }
    return starts;
  }

  // Every silence-to-tone onset of the exported part heard within `ms` of
  // its frame's start: the frame after the pass that sounded it.
  static void ExpectOnsets(const Media& m, uint64_t from, uint64_t to, double ms) {
    std::vector<double> want;
    for (uint64_t r : ToneStarts())
      if (r + 1 > from && r + 1 <= to) want.push_back(m.video_start + (r + 1 - from) / kFps);
    const std::vector<double> heard = Onsets(m);
    ASSERT_GE(want.size(), 3u);
    ASSERT_EQ(heard.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_NEAR(heard[i] * 1000, want[i] * 1000, ms) << "onset " << i;
  }

  static constexpr int kShots[] = {1430, 1431, 1432, 1500, 1501, 1502, 1600};
  static std::string dir_, replay_;
};
constexpr int Export::kShots[];
std::string Export::dir_, Export::replay_;

// The MP4: every frame of the part at the game's own rate, said exactly by
// the file's time base; each picture the screenshot of its frame (lossy, so
// nearer to it than to the frames beside it); the notes on their frames.
TEST_F(Export, Mp4HasEveryFrameAtTheGamesRateItsPicturesAndItsNotes) {
  const std::string out = dir_ + "part.mp4";
  const uint64_t from = 1400, to = 1650;
  const process::Result e = Run({"--export", replay_, out, "--from", std::to_string(from), "--to",
                                 "1650"});
  ASSERT_EQ(e.status, 0) << e.err;
  // Not a terminal: one closing line.
  EXPECT_NE(e.err.find("part.mp4: 251 frames"), std::string::npos) << e.err;
  EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << e.err;
  EXPECT_FALSE(fs::exists(out + ".part"));

  const Media m = Decode(out, {1430 - 1400, 1500 - 1400, 1501 - 1400, 1600 - 1400});
  EXPECT_EQ(m.video_codec, "h264");
  EXPECT_EQ(m.audio_codec, "aac");
  EXPECT_EQ(av_cmp_q(m.frame_rate, AVRational{125875, 1796}), 0);
  EXPECT_EQ(av_cmp_q(m.aspect, AVRational{5, 6}), 0);  // shown at 4:3
  ASSERT_EQ(m.pts.size(), to - from + 1);
  // Frame i at i frames of 1796/125875 s: the time base is the frame's.
  ASSERT_EQ(av_cmp_q(av_mul_q(m.time_base, AVRational{static_cast<int>(m.pts[1] - m.pts[0]), 1}),
                     AVRational{1796, 125875}),
            0);
  for (size_t i = 0; i < m.pts.size(); ++i) ASSERT_EQ(m.pts[i], m.pts[0] + int64_t(i) * (m.pts[1] - m.pts[0]));
  EXPECT_EQ(m.pts[0], 0);
  // The sound lasts as long as the pictures (AAC's last block rounds up).
  const double length = (to - from + 1) / kFps;
  EXPECT_NEAR(m.sound_start, 0, 1e-3);
  EXPECT_GE(m.sound.size() / double(m.rate), length - 0.001);
  EXPECT_LE(m.sound.size() / double(m.rate), length + 1024.0 / m.rate + 0.001);

  for (int k : {1430, 1500, 1600}) ExpectPicture(m.pictures.at(k - 1400), k, 3);
  ExpectOnsets(m, from, to, 1.0);
}

// The WebM: the same frames and notes, its time kept in milliseconds.
TEST_F(Export, WebmHasEveryFrameAndItsNotes) {
  const std::string out = dir_ + "part.webm";
  const uint64_t from = 1410, to = 1600;
  const process::Result e =
      Run({"--export", replay_, out, "--from", std::to_string(from), "--to", std::to_string(to),
           "--export-scale", "2"});
  ASSERT_EQ(e.status, 0) << e.err;
  const Media m = Decode(out, {1430 - 1410, 1500 - 1410});
  EXPECT_EQ(m.video_codec, "vp9");
  EXPECT_EQ(m.audio_codec, "opus");
  ASSERT_EQ(m.pts.size(), to - from + 1);
  for (size_t i = 0; i < m.pts.size(); ++i)
    ASSERT_NEAR((m.pts[i] - m.pts[0]) * av_q2d(m.time_base), i / kFps, 0.0006) << i;
  for (int k : {1430, 1500}) ExpectPicture(m.pictures.at(k - 1410), k, 2);
  ExpectOnsets(m, from, to, 1.0);
}

// The GIF: 50 frames a second, each exactly the screenshot of the game's
// frame on the screen at its time, magnified by whole pixels.
TEST_F(Export, GifFramesAreTheScreenshotsOfTheirTimes) {
  const std::string out = dir_ + "part.gif";
  const uint64_t from = 1300, to = 1650;
  const process::Result e = Run({"--export", replay_, out, "--from", std::to_string(from), "--to",
                                 std::to_string(to), "--export-scale", "2"});
  ASSERT_EQ(e.status, 0) << e.err;
  // The GIF frame on the screen at each screenshot's frame start, if that
  // frame is the one it shows.
  std::map<int, int> frame_of;  // GIF frame -> retrace
  for (int k : kShots) {
    const int j = static_cast<int>(std::ceil((k - from) * 50 / kFps));
    if (static_cast<int>(std::floor(j * kFps / 50)) + from == uint64_t(k)) frame_of[j] = k;
  }
  ASSERT_GE(frame_of.size(), 3u);
  std::set<int> keep;
  for (auto& jk : frame_of) keep.insert(jk.first);
  const Media m = Decode(out, keep);
  EXPECT_EQ(m.video_codec, "gif");
  EXPECT_EQ(m.pts.size(), static_cast<size_t>(std::ceil((to - from + 1) * 50 / kFps)));
  for (size_t i = 1; i < m.pts.size(); ++i)
    ASSERT_EQ((m.pts[i] - m.pts[i - 1]) * av_q2d(m.time_base), 0.02);
  for (auto& jk : frame_of) {
    const Picture want = Shot(dir_ + "shot" + std::to_string(jk.second) + ".png", 2);
    const Picture& got = m.pictures.at(jk.first);
    ASSERT_EQ(got.w, want.w);
    ASSERT_EQ(got.h, want.h);
    size_t differ = 0;
    for (size_t i = 0; i < got.rgb.size(); ++i) differ += got.rgb[i] != want.rgb[i];
    EXPECT_EQ(differ, 0u) << "GIF frame " << jk.first << " is not frame " << jk.second;
  }
}

// What cannot be exported is said in one line before anything is written.
TEST_F(Export, RefusesWhatItCannotWrite) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--export", replay_, dir_ + "x.avi"}, "name it .mp4, .webm or .gif"},
      {{"--export", dir_ + "none.txt", dir_ + "x.mp4"}, "none.txt"},
      {{"--export", replay_, dir_ + "no/such/dir/x.mp4"}, "cannot write video"},
      {{"--export", replay_, dir_ + "x.mp4", "--from", "2000"}, "after the end"},
      {{"--export", replay_, dir_ + "x.mp4", "--from", "20", "--to", "10"}, "--to comes before --from"},
      {{"--export", replay_, dir_ + "x.mp4", "--from", "1:75"}, "--from wants"},
      {{"--export", replay_, dir_ + "x.mp4", "--export-scale", "0"}, "--export-scale wants"},
      {{"--export", replay_, dir_ + "x.mp4", "--screenshot", "5:" + dir_ + "s.png"}, "nothing else"},
      {{"--export", replay_}, "needs a replay and a video"},
      {{"--headless", "--from", "10"}, "go with --export"},
  };
  for (const Case& c : cases) {
    const process::Result e = Run(c.args);
    EXPECT_EQ(e.status, 2) << c.says;
    EXPECT_NE(e.err.find(c.says), std::string::npos) << e.err;
    EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << e.err;
  }
  for (const char* left : {"x.avi", "x.mp4", "x.mp4.part"}) EXPECT_FALSE(fs::exists(dir_ + left)) << left;
}

// --from and --to by time: the frame on the screen then.
TEST_F(Export, TimesNameTheFrameOnTheScreen) {
  const std::string out = dir_ + "time.gif";
  const process::Result e = Run({"--export", replay_, out, "--from", "20s", "--to", "0:20.5",
                                 "--export-scale", "1"});
  ASSERT_EQ(e.status, 0) << e.err;
  // 20 s is within frame 1402 (1401.7 frames have passed), 20.5 s within 1437.
  EXPECT_NE(e.err.find(": 36 frames"), std::string::npos) << e.err;
}

}  // namespace
