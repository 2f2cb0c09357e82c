// The SDL window: shows the visible page through the palette and colour registers, and
// turns the window's keys into the console's bytes. The only file that includes SDL.
#include <SDL.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "displays.h"
#include "window_sdl.h"

namespace tools {
namespace {

constexpr int kDefaultWidth = 1280;  // the page at twice its size
constexpr int kDefaultHeight = 700;

std::string sdlFailure(const char* call) { return std::string(call) + ": " + SDL_GetError(); }

bool sameName(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

// SDL falls back to its invisible drivers when no window system answers; those count as
// a display only when SDL_VIDEODRIVER names them (the window tests do).
bool invisibleDriver(const char* name) {
  return sameName(name, "offscreen") || sameName(name, "dummy") || sameName(name, "evdev");
}

bool driverAskedFor(const char* name) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked == nullptr) return false;
  std::string list = asked;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (sameName(list.substr(start, end - start).c_str(), name)) return true;
    start = end + 1;
  }
  return false;
}

bool noWindowSystem() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0');
}

constexpr const char* kNoWindowSystem =
    "no display: no window system is reachable (DISPLAY and WAYLAND_DISPLAY are unset)";

std::string noDisplayReason(const char* driver) {
  if (noWindowSystem()) return kNoWindowSystem;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string where = x11 && *x11 ? std::string("DISPLAY=\"") + x11 + "\"" : "";
  if (wayland && *wayland) where += (where.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=\"") + wayland + "\"";
  return "no display: cannot reach the window system (" + where + "); SDL offered only its invisible \"" + driver +
         "\" driver";
}

// The two-byte form of the function and cursor keys: 0, then the PC scan code.
int scanCode(SDL_Keycode key) {
  if (key >= SDLK_F1 && key <= SDLK_F10) return 59 + static_cast<int>(key - SDLK_F1);
  switch (key) {
    case SDLK_HOME: return 71;
    case SDLK_UP: return 72;
    case SDLK_PAGEUP: return 73;
    case SDLK_LEFT: return 75;
    case SDLK_RIGHT: return 77;
    case SDLK_END: return 79;
    case SDLK_DOWN: return 80;
    case SDLK_PAGEDOWN: return 81;
    case SDLK_INSERT: return 82;
    case SDLK_DELETE: return 83;
    default: return 0;
  }
}

// Keys that arrive as key-down events rather than text.
int controlByte(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE: return 27;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    default: return -1;
  }
}

// Key bytes waiting to be read: a fixed ring, so typing allocates nothing; when it is
// full further keys are dropped, as a PC keyboard buffer does.
class KeyQueue {
 public:
  bool push(int a, int b = -1) {
    int need = b < 0 ? 1 : 2;
    if (size_ + need > static_cast<int>(bytes_.size())) return false;
    put(a);
    if (b >= 0) put(b);
    return true;
  }
  bool empty() const { return size_ == 0; }
  int pop() {
    int c = bytes_[head_];
    head_ = (head_ + 1) % static_cast<int>(bytes_.size());
    --size_;
    return c;
  }
  void clear() { head_ = size_ = 0; }

 private:
  void put(int c) {
    bytes_[(head_ + size_) % static_cast<int>(bytes_.size())] = static_cast<std::uint8_t>(c);
    ++size_;
  }
  std::array<std::uint8_t, 64> bytes_{};
  int head_ = 0;
  int size_ = 0;
};

class SdlWindow : public Screen {
 public:
  ~SdlWindow() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
  }

  // Creates window, renderer and texture; false with why set when any of them fails.
  bool open(const DisplaySettings& settings, std::string& why) {
    window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kDefaultWidth, kDefaultHeight, SDL_WINDOW_RESIZABLE);
    if (!window_) {
      why = sdlFailure("SDL_CreateWindow");
      return false;
    }
    // fps 0 asks for no frame limit at all, so not even the wait for the vertical retrace.
    Uint32 vsync = settings.fps == 0 ? 0 : SDL_RENDERER_PRESENTVSYNC;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | vsync);
    if (!renderer_) {
      why = sdlFailure("SDL_CreateRenderer");
      return false;
    }
    if (SDL_RenderSetLogicalSize(renderer_, kWidth, kHeight) != 0) {
      why = sdlFailure("SDL_RenderSetLogicalSize");
      return false;
    }
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    if (!texture_) {
      why = sdlFailure("SDL_CreateTexture");
      return false;
    }
    // Pixels stay sharp squares at any window size.
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    pixels_.assign(static_cast<std::size_t>(kWidth) * kHeight, 0xFF000000u);
    SDL_StartTextInput();
    present(true);
    return true;
  }

  void show(const Page& page, const Palette& palette, const Registers& registers) override {
    std::array<std::uint32_t, 16> argb{};
    for (int i = 0; i < 16; ++i) {
      const Rgb6& c = registers[palette[i] & 63];
      argb[i] = 0xFF000000u | std::uint32_t(to8bit(c.r)) << 16 | std::uint32_t(to8bit(c.g)) << 8 | to8bit(c.b);
    }
    for (std::size_t k = 0; k < page.size(); ++k) pixels_[k] = argb[page[k] & 15];
    present(true);
    pumpEvents();
  }

  bool keyReady() override {
    pumpEvents();
    return closed_ || !keys_.empty();
  }

  int nextKey() override {
    if (closed_ || keys_.empty()) return 27;
    return keys_.pop();
  }

  void wait(int ms) override {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, ms < 0 ? 0 : ms) == 1) handle(event);
    pumpEvents();
  }

 private:
  // Draws the frame kept in pixels_ (after upload when fresh) and presents it.
  void present(bool upload) {
    if (upload) SDL_UpdateTexture(texture_, nullptr, pixels_.data(), kWidth * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  void pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) handle(event);
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        close();
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) close();
        // A resized or uncovered window shows the last page again at once.
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          present(false);
        }
        break;
      case SDL_TEXTINPUT:
        // One byte per ASCII character; other text has no byte of its own and is dropped.
        for (const char* p = event.text.text; *p != '\0'; ++p) {
          auto c = static_cast<unsigned char>(*p);
          if (c >= 32 && c < 127) keys_.push(c);
        }
        break;
      case SDL_KEYDOWN: {
        SDL_Keycode key = event.key.keysym.sym;
        if (int c = controlByte(key); c >= 0) {
          keys_.push(c);
        } else if (int code = scanCode(key); code != 0) {
          keys_.push(0, code);
        }
        break;
      }
      default:
        break;
    }
  }

  // Once the user has closed the window every key reads as Esc, so any wait ends.
  void close() {
    closed_ = true;
    keys_.clear();
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<std::uint32_t> pixels_;
  KeyQueue keys_;
  bool closed_ = false;
};

}  // namespace

void postWindowQuit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

std::unique_ptr<Screen> openWindow(const DisplaySettings& settings, std::string& why) {
  // Without a window system SDL would only probe (and complain on standard error) before
  // falling back to an invisible driver, so say so at once.
  if (noWindowSystem() && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    why = kNoWindowSystem;
    return nullptr;
  }
  // The console owns SIGINT, SIGTERM and SIGHUP.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = sdlFailure("SDL_InitSubSystem(SDL_INIT_VIDEO)");
    if (noWindowSystem()) why = std::string(kNoWindowSystem) + "; " + why;
    if (SDL_WasInit(0) == 0) SDL_Quit();
    return nullptr;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) driver = "";
  if (invisibleDriver(driver) && !driverAskedFor(driver)) {
    why = noDisplayReason(driver);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
    return nullptr;
  }
  // From here the window's destructor undoes whatever part was made.
  auto window = std::make_unique<SdlWindow>();
  if (!window->open(settings, why)) return nullptr;
  return window;
}

}  // namespace tools
