// Picture downloads against a local server: a good picture lands in the registry; every bad answer, a
// refused connection, a timeout and a shutdown mid-transfer end without a picture and without a crash.
#include <gtest/gtest.h>

#include <httplib.h>
#include <fstream>
#include <iterator>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "platform/core/engine.h"
#include "platform/media/pictures.h"
#include "platform/web/picture_downloads.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace cm {
namespace {

// Picture bytes made in memory are served by a local HTTP server, fetched through PictureDownloads
// and looked up in the Pictures registry. PictureServer offers one path for each kind of answer,
// good or bad, and the fixture's fetch turns a request with a callback into a plain call by
// running the engine until it is answered. DecodePicture is tested by itself as well, and so is
// the end of an engine with transfers still open. Callbacks write to locals of the test, so those
// have to live until the answer comes or the engine is gone.
std::string Png(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
  // A pattern that can be computed again: byte i is i * 7 modulo 256, so byte 5 is 35 and byte 37
  // is 259 - 256 = 3.
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7);
  std::string out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
      },
      &out, width, height, 4, rgba.data(), width * 4);
  return out;
}

class PictureServer {
 public:
  PictureServer() {
    const std::string good = Png(4, 2);
    server_.Get("/good.png", [good](const httplib::Request&, httplib::Response& res) {
      res.set_content(good, "image/png");
    });
    server_.Get("/missing.png", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such picture", "text/plain");
    });
    server_.Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html>an ad page</html>", "text/html");
    });
    server_.Get("/huge.png", [good](const httplib::Request&, httplib::Response& res) {
      // Begins with a whole, valid PNG, so the size of the body is the only thing wrong with it.
      res.set_content(good + std::string(200 * 1024, '\0'), "image/png");
    });
    const std::string wide = Png(300, 1);
    server_.Get("/wide.png", [wide](const httplib::Request&, httplib::Response& res) {
      res.set_content(wide, "image/png");
    });
    server_.Get("/half.png", [good](const httplib::Request&, httplib::Response& res) {
      res.set_content(good.substr(0, good.size() / 2), "image/png");
    });
    // Promises more bytes than it sends, then hangs up.
    server_.Get("/cut.png", [good](const httplib::Request&, httplib::Response& res) {
      // The stated length is four times what is sent. The first call, at offset 0, writes the
      // whole picture; the next finds offset above 0 and returns false, which ends the transfer
      // short.
      res.set_content_provider(good.size() * 4, "image/png",
                               [good](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;
                                 sink.write(good.data(), good.size());
                                 return true;
                               });
    });
    server_.Get("/slow.png", [this, good](const httplib::Request&, httplib::Response& res) {
      // Holds the answer back for about 3 s, in steps of 10 ms so that a server being destroyed
      // need not wait for the rest.
      for (int i = 0; i < 300 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      res.set_content(good, "image/png");
    });
    // Binding comes before the thread starts, so the port is known to url and the system picks a
    // free one. Listening blocks, hence a thread of its own; the constructor returns only when the
    // server is running.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~PictureServer() {
    // Set first so that a waiting slow handler gives up. The thread then has to be joined, since
    // destroying a std::thread that is still joinable ends the program.
    stopping_ = true;
    server_.stop();
    thread_.join();
  }
  [[nodiscard]] std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  // Atomic because handlers read it on the server's threads while the destructor writes it.
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// An address nothing listens on: a port that was just free.
std::string RefusedUrl() {
  httplib::Server probe;
  const int port = probe.bind_to_any_port("127.0.0.1");
  probe.stop();
  return "http://127.0.0.1:" + std::to_string(port) + "/x.png";
}

class PictureDownloadsTest : public ::testing::Test {
 protected:
  PictureDownloads& downloads(DownloadLimits limits) { return engine.addSystem<PictureDownloads>(limits); }
  // The callback holds a reference to the local got, so finishAll has to bring the answer before
  // this returns. If none comes, the checks fail and the caller gets a default result to go on
  // with.
  PictureResult fetch(PictureDownloads& d, const std::string& url, const std::string& name) {
    std::optional<PictureResult> got;
    d.request(url, name, [&](const PictureResult& r) { got = r; });
    EXPECT_TRUE(d.finishAll(engine, 20.0)) << url;
    EXPECT_TRUE(got.has_value()) << url;
    return got.value_or(PictureResult{});
  }

  // Declared before engine and so destroyed after it: transfers end while the server is still
  // there.
  PictureServer server;
  Engine engine;
};

TEST_F(PictureDownloadsTest, AGoodPictureIsDecodedIntoTheRegistryOnTheMainLoop) {
  auto& d = downloads({});
  std::optional<PictureResult> got;
  d.request(server.url("/good.png"), "ad/image", [&](const PictureResult& r) { got = r; });
  // Nothing arrives outside a frame, however long the transfer took.
  for (int i = 0; i < 200 && d.pending() > 0 && !got; ++i) {
    // Gives the transfer time between frames. The loop is bounded at 200 rounds, about a second of
    // sleep, so a lost answer fails below and does not hang.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    engine.frame(0.016f);
  }
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->ok) << got->error;
  EXPECT_EQ(got->status, 200);
  const Picture* picture = Pictures::Of(engine).find("ad/image");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, 4);
  EXPECT_EQ(picture->height, 2);
  ASSERT_EQ(picture->rgba.size(), 32u);
  EXPECT_EQ(picture->rgba[5], 35);  // the bytes as written, top row first
  // Copied before the second fetch stores a picture under the same name. The version has to grow
  // while the registry still holds one entry, which shows a replacement and not an addition.
  const auto firstVersion = picture->version;
  EXPECT_TRUE(fetch(d, server.url("/good.png"), "ad/image").ok);
  EXPECT_GT(Pictures::Of(engine).find("ad/image")->version, firstVersion);
  EXPECT_EQ(Pictures::Of(engine).size(), 1u);
  // The registry keeps only whole pictures.
  EXPECT_FALSE(Pictures::Of(engine).put("odd", 2, 2, std::vector<std::uint8_t>(15)));
  // 2 x 2 pixels at 4 bytes each need 16 bytes; the 15 given are refused and leave nothing under
  // the name.
  EXPECT_EQ(Pictures::Of(engine).find("odd"), nullptr);
}

TEST_F(PictureDownloadsTest, EveryBadAnswerLeavesNoPictureAndSaysWhy) {
  DownloadLimits limits;
  // The limits are set against the server's answers: 65536 bytes against more than 200 KiB, a side
  // of 256 against 300, and half a second against the slow path's 3 s.
  limits.maxBytes = 64 * 1024;
  limits.maxSide = 256;
  limits.timeoutSeconds = 0.5;
  auto& d = downloads(limits);
  const struct {
    std::string url;
    std::string says;
  } cases[] = {
      {server.url("/missing.png"), "HTTP error 404"},
      {server.url("/page.html"), "not a picture"},
      {server.url("/huge.png"), "larger than 65536 bytes"},
      {server.url("/wide.png"), "300x1, larger than 256 pixels"},
      {server.url("/half.png"), "does not decode"},
      {server.url("/cut.png"), ""},
      {server.url("/slow.png"), "timed out"},
      {RefusedUrl(), ""},
      {"ftp://127.0.0.1/x.png", "only http and https"},
      {"file:///etc/hostname", "only http and https"},
      {"", "only http and https"},
  };
  for (const auto& c : cases) {
    // One name for all the cases, so the single lookup after the loop shows that none of them
    // stored a picture.
    const PictureResult r = fetch(d, c.url, "bad");
    EXPECT_FALSE(r.ok) << c.url;
    EXPECT_FALSE(r.error.empty()) << c.url;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.url << ": " << r.error;
  }
  EXPECT_EQ(Pictures::Of(engine).find("bad"), nullptr);
  EXPECT_EQ(d.pending(), 0u);
}

std::string Slurp(const std::string& sourcePath) {
  std::ifstream in(std::string(CM_SOURCE_DIR) + "/" + sourcePath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decoding alone, as every answer goes through it: only PNG is decoded, a picture too large a side is
// refused with the reason, and the other formats, among them files that broke the decoder, never reach it.
TEST(PictureDecoding, OnlySoundPngPicturesAreDecodedAndKeepTheirSize) {
  const struct {
    const char* name;
    std::string bytes;
    bool ok;
    const char* says;
  } cases[] = {
      {"a good PNG", Png(4, 2), true, ""},
      {"too wide", Png(80, 1), false, "80x1, larger than 64 pixels"},
      // Found by fuzzing: the reader took the two gigabytes a data chunk of this file claims.
      {"a PNG whose chunk claims more than the file holds",
       Slurp("fuzz/pictures/regressions/png_chunk_claims_two_gigabytes.png"), false, "claims more bytes"},
      // Other formats stay out of the decoder's reach: these once broke it or fooled it.
      {"a JPEG that wrote past the decoder's Huffman table",
       Slurp("fuzz/pictures/regressions/jpeg_huffman_overflow.jpg"), false, "not a picture"},
      {"a JPEG that read far outside its table",
       Slurp("fuzz/pictures/regressions/jpeg_undefined_table_read.jpg"), false, "not a picture"},
      {"a PNM that decoded to no pixels", Slurp("fuzz/pictures/regressions/pnm_zero_width.ppm"), false,
       "not a picture"},
      {"a sound JPEG", Slurp("fuzz/pictures/seeds/gradient_6x4.jpg"), false, "not a picture"},
      {"a GIF", Slurp("fuzz/pictures/seeds/two_colours_2x2.gif"), false, "not a picture"},
  };
  for (const auto& c : cases) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    // The longest side allowed is 64, which the 4 x 2 picture keeps to and the 80 x 1 picture does
    // not.
    const DecodedPicture picture = DecodePicture(bytes, c.bytes.size(), 64);
    EXPECT_EQ(picture.ok, c.ok) << c.name;
    EXPECT_NE(picture.error.find(c.says), std::string::npos) << c.name << ": " << picture.error;
    if (!c.ok) {
      EXPECT_TRUE(picture.rgba.empty()) << c.name;
    }
  }
  // Relies on the good PNG staying first in the table.
  const DecodedPicture good =
      DecodePicture(reinterpret_cast<const std::uint8_t*>(cases[0].bytes.data()), cases[0].bytes.size(), 64);
  EXPECT_EQ(good.width, 4);
  EXPECT_EQ(good.height, 2);
  EXPECT_EQ(good.rgba.size(), 4u * 2u * 4u);
}

TEST(PictureDownloadsShutdown, AnEngineGoesAwayCleanlyWithATransferInFlight) {
  PictureServer server;
  bool called = false;
  {
    // The inner scope destroys the engine while both requests wait on the slow path. called is
    // declared outside it, so the callbacks' reference stays valid throughout, and the check after
    // the scope shows that dropped requests are not answered.
    Engine engine;
    auto& d = PictureDownloads::Of(engine);
    d.request(server.url("/slow.png"), "late", [&](const PictureResult&) { called = true; });
    d.request(server.url("/slow.png"), "late2", [&](const PictureResult&) { called = true; });
    engine.frame(0.016f);
    EXPECT_EQ(d.pending(), 2u);
  }
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace cm
