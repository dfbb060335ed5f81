#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "platform/sdl_library.h"
#include "platform/standard_error_silenced.h"
#include "platform/window_backend.h"

namespace {

constexpr int PictureHeight43 = ScreenWidth * 3 / 4;  // 240: the picture's height at 4:3

// Words in an OpenGL driver's renderer name that mark a rasteriser running on
// the processor (Mesa's llvmpipe and softpipe, the old swrast, Google's SwiftShader).
constexpr const char* SoftwareRasteriserMarks[] = {"llvmpipe", "softpipe", "software rasterizer", "swiftshader"};

// True when a renderer draws with the processor: SDL's own software renderer,
// or an OpenGL one whose driver is a software rasteriser.
bool DrawsOnProcessor(const SdlLibrary& sdl, SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (sdl.GetRendererInfo(renderer, &info) != 0) return false;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
  if (std::string(info.name).rfind("opengl", 0) != 0) return false;  // "opengl", "opengles2": their context is current
  using GetString = const unsigned char*(SDLCALL*)(unsigned int);
  constexpr unsigned int GlRenderer = 0x1F01;
  const auto glGetString = reinterpret_cast<GetString>(sdl.GL_GetProcAddress("glGetString"));
  const unsigned char* text = glGetString != nullptr ? glGetString(GlRenderer) : nullptr;
  if (text == nullptr) return false;
  std::string name(reinterpret_cast<const char*>(text));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* mark : SoftwareRasteriserMarks) {
    if (name.find(mark) != std::string::npos) return true;
  }
  return false;
}

// OpenGL on graphics hardware needs a device node of it: a DRM one
// (/dev/dri) or the NVIDIA driver's own. Without either, an accelerated
// renderer could only be a software rasteriser, not worth loading (tens of
// milliseconds before the first picture) only to be refused.
bool HasGraphicsDevice() {
  std::error_code error;
  const bool driNodes = !std::filesystem::is_empty("/dev/dri", error) && !error;
  return driNodes || std::filesystem::exists("/dev/nvidiactl", error);
}

// The graphics hardware's renderer where there is one. Without it SDL's own
// software renderer draws straight onto the window's surface: for one small
// stretched picture that costs a fraction of what an OpenGL pipeline emulated
// on the processor costs.
SDL_Renderer* CreateRenderer(const SdlLibrary& sdl, SDL_Window* window) {
  if (!HasGraphicsDevice()) return sdl.CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Renderer* renderer = sdl.CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer != nullptr && !DrawsOnProcessor(sdl, renderer)) return renderer;
  if (renderer != nullptr) sdl.DestroyRenderer(renderer);
  return sdl.CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

class SdlWindow final : public WindowBackend {
 public:
  explicit SdlWindow(const SdlLibrary& sdl) : sdl_(sdl) {}
  ~SdlWindow() override { Close(); }

  bool Open() override {
    if (window_ != nullptr) return true;
    const StandardErrorSilenced quiet;
    if (!StartVideo()) return false;
    window_ = sdl_.CreateWindow("chunkmovie", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, DefaultWindowWidth,
                                DefaultWindowHeight, SDL_WINDOW_RESIZABLE);
    if (window_ != nullptr) renderer_ = CreateRenderer(sdl_, window_);
    if (renderer_ != nullptr) {
      texture_ = sdl_.CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, ScreenWidth,
                                    ScreenHeight);
    }
    if (texture_ == nullptr) {
      Close();
      return false;
    }
    // Letterboxed 4:3 at any window size; nearest sampling keeps pixels sharp.
    sdl_.RenderSetLogicalSize(renderer_, ScreenWidth, PictureHeight43);
    return true;
  }

  void EnterGraphics() override { Open(); }
  void LeaveGraphics() override {
    PumpEvents();  // a key pressed just before still counts
    Close();
  }

  void Present(const std::uint8_t* videoMemory, const Dac& dac) override {
    if (texture_ == nullptr) return;
    std::uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
      const Rgb c = dac[static_cast<std::size_t>(i)];
      colours[i] = 0xFF000000u | Expand(c.Red) << 16 | Expand(c.Green) << 8 | Expand(c.Blue);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (sdl_.LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < ScreenHeight; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
      const std::uint8_t* source = videoMemory + y * ScreenWidth;
      for (int x = 0; x < ScreenWidth; ++x) row[x] = colours[source[x]];
    }
    sdl_.UnlockTexture(texture_);
    Draw();
  }

  bool FindsADisplay() override {
    if (window_ != nullptr) return true;
    const StandardErrorSilenced quiet;
    if (!StartVideo()) return false;
    sdl_.QuitSubSystem(SDL_INIT_VIDEO);
    return true;
  }

  bool ShowsPicture() const override { return window_ != nullptr; }

  bool NeedsRedraw() override {
    PumpEvents();
    return std::exchange(redraw_, false);
  }

  bool KeyAvailable() override {
    PumpEvents();
    return keys_ > 0;
  }

  void FlushKeyboard() override {
    PumpEvents();
    keys_ = 0;
    pressed_.clear();
  }

  KeyPress ReadKey() override {
    PumpEvents();
    if (pressed_.empty()) return {};
    const KeyPress key = pressed_.front();
    pressed_.pop_front();
    if (keys_ > 0) --keys_;
    return key;
  }

 private:
  // The video library started on a display, ready for a window; false, and
  // stopped again, where it finds none.
  bool StartVideo() {
    // The break signals belong to the program, not to SDL.
    sdl_.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl_.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The window's surface is the system's own picture memory, not a texture of
    // yet another (perhaps emulated) OpenGL renderer.
    sdl_.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // With no session bus named, the D-Bus library that SDL starts with its
    // video would look through PATH for a launcher to start one, before any
    // window shows. This window wants nothing of a bus: its keys come from
    // the display.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    if (sdl_.InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    if (!ShowsOnADisplay()) {
      sdl_.QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    return true;
  }

  // When no display answers, the library falls back to a driver that draws
  // nowhere and delivers no keys; such a window would be invisible and could
  // not be stopped. It counts only when asked for by name.
  bool ShowsOnADisplay() const {
    const char* driver = sdl_.GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    const std::string_view name(driver);
    if (name != "offscreen" && name != "dummy") return true;
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    return requested != nullptr && name == requested;
  }

  static std::uint32_t Expand(std::uint8_t sixBits) {
    return static_cast<std::uint32_t>((sixBits << 2) | (sixBits >> 4));
  }

  void Draw() {
    sdl_.SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    sdl_.RenderClear(renderer_);
    const SDL_Rect picture{0, 0, ScreenWidth, PictureHeight43};
    sdl_.RenderCopy(renderer_, texture_, nullptr, &picture);
    sdl_.RenderPresent(renderer_);
  }

  void PumpEvents() {
    if (window_ == nullptr) return;
    SDL_Event event;
    while (sdl_.PollEvent(&event) != 0) {
      if (event.type == SDL_KEYDOWN) {
        Pressed(KeyOf(event.key.keysym));
      } else if (event.type == SDL_QUIT) {
        Pressed({Key::End});
      } else if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          Pressed({Key::End});
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          redraw_ = true;
        }
      }
    }
  }

  static KeyPress KeyOf(const SDL_Keysym& key) {
    switch (key.sym) {
      case SDLK_LEFT:
        return {Key::Left};
      case SDLK_RIGHT:
        return {Key::Right};
      case SDLK_UP:
        return {Key::Up};
      case SDLK_DOWN:
        return {Key::Down};
      case SDLK_ESCAPE:
        return {Key::Escape};
      default:
        break;
    }
    if (key.sym < 32 || key.sym > 126) return {Key::Other};
    const char c = static_cast<char>(key.sym);
    const bool shifted = (key.mod & KMOD_SHIFT) != 0;
    return TextKey(shifted && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }

  void Pressed(KeyPress key) {
    ++keys_;
    constexpr std::size_t MostKeys = 64;  // what a held key sends beyond these is dropped
    if (pressed_.size() < MostKeys) pressed_.push_back(key);
  }

  void Close() {
    if (texture_ != nullptr) sdl_.DestroyTexture(texture_);
    if (renderer_ != nullptr) sdl_.DestroyRenderer(renderer_);
    if (window_ != nullptr) sdl_.DestroyWindow(window_);
    const bool wasOpen = window_ != nullptr || renderer_ != nullptr || texture_ != nullptr;
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (wasOpen || sdl_.WasInit(SDL_INIT_VIDEO) != 0) sdl_.QuitSubSystem(SDL_INIT_VIDEO);
  }

  const SdlLibrary& sdl_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int keys_ = 0;
  std::deque<KeyPress> pressed_;  // the keys not yet read, for a program that tells them apart
  bool redraw_ = false;
};

}  // namespace

std::unique_ptr<WindowBackend> MakeWindowBackend() {
  const SdlLibrary* sdl = Sdl();
  if (sdl == nullptr) return nullptr;
  return std::make_unique<SdlWindow>(*sdl);
}
