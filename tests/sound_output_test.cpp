// The sound device as play opens it, where none opens.
#include "platform/sound_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef CHUNKMOVIE_HAVE_WINDOW

namespace {

// Standard error into a file while one lives; what reached it, after.
class StandardErrorCaptured {
 public:
  StandardErrorCaptured() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO)) {
    std::fflush(stderr);
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~StandardErrorCaptured() { Release(); }
  std::string Text() {
    Release();
    std::string text;
    std::rewind(file_);
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) text += static_cast<char>(c);
    return text;
  }

 private:
  void Release() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_;
};

// ALSA with a device of no such name prints its own complaint on standard
// error on any machine that has ALSA; the line that says why is play's to write.
TEST(SoundOutput, ADeviceThatDoesNotOpenLeavesStandardErrorAlone) {
  ::setenv("SDL_AUDIODRIVER", "alsa", 1);
  ::setenv("AUDIODEV", "no-such-sound-device", 1);
  std::string why;
  StandardErrorCaptured captured;
  const std::unique_ptr<SoundOutput> sound = OpenSoundOutput(why);
  const std::string after = "standard error is back\n";
  ASSERT_EQ(::write(STDERR_FILENO, after.data(), after.size()), static_cast<ssize_t>(after.size()));
  const std::string text = captured.Text();
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("AUDIODEV");
  EXPECT_EQ(sound, nullptr);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(text, after);
}

}  // namespace

#endif
