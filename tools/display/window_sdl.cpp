// The SDL window: shows the visible page through the palette and colour registers, and
// turns the window's keys into the console's bytes. The only file that includes SDL; SDL
// itself is loaded when the first window opens, so that batch mode and the terminal never
// load it and its dozens of libraries.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/key_codes.h"
#include "display/displays.h"
#include "display/library.h"

namespace tools {
namespace {

// Every SDL function the window calls, reached through a pointer of the same name and
// type: inside this namespace the unqualified name finds the pointer before SDL's own
// declaration, so the calls below read as plain SDL calls while the program has no link
// to SDL at all (a call to a function missing from this list fails to link).
#define CELLS_SDL_FUNCTIONS(X)                                                                          \
  X(SDL_CreateRenderer) X(SDL_CreateTexture) X(SDL_CreateWindow) X(SDL_DestroyRenderer)               \
  X(SDL_DestroyTexture) X(SDL_DestroyWindow) X(SDL_GL_GetProcAddress) X(SDL_GetCurrentDisplayMode)    \
  X(SDL_GetCurrentVideoDriver) X(SDL_GetError) X(SDL_GetHint) X(SDL_GetRGB) X(SDL_GetRendererInfo)     \
  X(SDL_GetWindowDisplayIndex) X(SDL_GetWindowSurface) X(SDL_GetWindowWMInfo) X(SDL_InitSubSystem)   \
  X(SDL_LockSurface)                                                                                  \
  X(SDL_LockTexture) X(SDL_MapRGB) X(SDL_PollEvent) X(SDL_PushEvent) X(SDL_Quit) X(SDL_QuitSubSystem) \
  X(SDL_RenderClear) X(SDL_RenderCopy) X(SDL_RenderPresent) X(SDL_RenderSetLogicalSize)               \
  X(SDL_RenderSetVSync) X(SDL_SetHint) X(SDL_SetRenderDrawColor) X(SDL_SetTextureScaleMode)           \
  X(SDL_SetWindowTitle) X(SDL_StartTextInput) X(SDL_UnlockSurface) X(SDL_UnlockTexture)               \
  X(SDL_UpdateWindowSurface) X(SDL_WaitEventTimeout) X(SDL_WasInit)

#define CELLS_SDL_POINTER(name) decltype(&::name) name = nullptr;
CELLS_SDL_FUNCTIONS(CELLS_SDL_POINTER)
#undef CELLS_SDL_POINTER

// SDL 2's library name, the same for every SDL 2 release.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// Loads SDL and finds every function above, once for the process (SDL stays loaded: it
// may leave threads and exit handlers behind). False, with why, when it cannot.
bool loadSdl(std::string& why) {
  static std::string failure;
  static const bool loaded = loadLibrary(
      kSdlLibrary, "SDL",
      [](void* library) -> const char* {
        CELLS_SDL_FUNCTIONS(CELLS_LIBRARY_FIND)
        return nullptr;
      },
      failure);
  if (!loaded) why = failure;
  return loaded;
}

// ---- A lost connection to the X server ----
// Xlib's answer to a connection that breaks (the server ends, or xdotool windowkill) is to
// end the process from inside the call that found it, by exit, whose handlers and
// destructors reach SDL and Xlib again and can loop there for ever. Instead the display
// is marked lost and Xlib goes on with every later call on it failing at once; the window
// then acts as if the user had closed it, so the run goes back to the menu, and the
// recording and the terminal are seen to on the way out as always. SDL stays bound to the
// lost display, so no window opens again.
std::atomic<bool> displayLost{false};

int quietIoError(Display*) { return 0; }
void markDisplayLost(Display*, void*) { displayLost = true; }

// Installs the above for the window's X display (nothing for other drivers, or with an
// Xlib older than 1.7, which has no way back from a lost connection).
void watchDisplayConnection(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  // The Xlib that SDL has loaded.
  void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  auto setExitHandler = reinterpret_cast<void (*)(Display*, void (*)(Display*, void*), void*)>(
      ::dlsym(xlib, "XSetIOErrorExitHandler"));
  auto setHandler = reinterpret_cast<int (*(*)(int (*)(Display*)))(Display*)>(::dlsym(xlib, "XSetIOErrorHandler"));
  if (setExitHandler && setHandler) {
    setHandler(quietIoError);
    setExitHandler(info.info.x11.display, markDisplayLost, nullptr);
  }
  ::dlclose(xlib);
}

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
  if (key >= SDLK_F1 && key <= SDLK_F10) return kScanF1 + static_cast<int>(key - SDLK_F1);
  switch (key) {
    case SDLK_HOME: return kScanHome;
    case SDLK_UP: return kScanUp;
    case SDLK_PAGEUP: return kScanPgUp;
    case SDLK_LEFT: return kScanLeft;
    case SDLK_RIGHT: return kScanRight;
    case SDLK_END: return kScanEnd;
    case SDLK_DOWN: return kScanDown;
    case SDLK_PAGEDOWN: return kScanPgDn;
    case SDLK_INSERT: return kScanIns;
    case SDLK_DELETE: return kScanDel;
    default: return 0;
  }
}

// Keys that arrive as key-down events rather than text.
int controlByte(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE: return kEsc;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kEnter;
    case SDLK_BACKSPACE: return kBackspace;
    case SDLK_TAB: return kTab;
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

// Whether this renderer draws on the processor: SDL's own software renderer, or OpenGL
// on Mesa's software rasterisers, which scale and present a frame at many times the cost
// of copying it to the window ourselves.
bool softwareRenderer(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || sameName(info.name, "software")) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  // The renderer's context is current here; GL_RENDERER names the rasteriser.
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (name == nullptr) return false;
  const std::string gl = name;
  return gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos ||
         gl.find("swrast") != std::string::npos;
}

// The window shows the page in one of two ways. With a renderer that has a graphics
// processor behind it, the page goes into a streaming texture that the renderer scales
// and presents at the vertical retrace. Where the renderer would draw on the processor
// anyway, the page is scaled straight into the window's own surface instead, from
// palette indexes through 16 pixel values, and the frames are paced to the display's
// refresh rate, since that surface has no retrace to wait for. Either way the page keeps
// its proportions, centred on black, with every pixel a sharp rectangle.
class SdlWindow : public Screen {
  using Clock = std::chrono::steady_clock;

 public:
  ~SdlWindow() override {
    // On a lost display SDL would wait for ever for the server's answers (the window's
    // destruction waits for its notice): what it holds stays as it is, and no window
    // opens again in this process.
    if (displayLost) return;
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
  }

  // Creates window, renderer and texture, or the window and its surface; false with why
  // set when any of them fails.
  bool open(const DisplaySettings& settings, std::string& why) {
    window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kDefaultWidth, kDefaultHeight, SDL_WINDOW_RESIZABLE);
    if (!window_) {
      why = sdlFailure("SDL_CreateWindow");
      return false;
    }
    watchDisplayConnection(window_);
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(window_);
    hz_ = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
    if (hz_ <= 0) hz_ = 60;
    renderer_ = createRenderer(settings);
    // A renderer the user names in SDL_RENDER_DRIVER is used whatever it is. Where the
    // surface cannot serve, openSurface has made the renderer again.
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (renderer_ && (asked == nullptr || *asked == '\0') && softwareRenderer(renderer_) &&
        openSurface(settings)) {
      SDL_StartTextInput();
      present();
      return true;
    }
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
    upload(Page{}, std::array<Rgb8, 16>{});
    SDL_StartTextInput();
    present();
    return true;
  }

  void show(const Page& page, const Palette& palette, const Registers& registers) override {
    if (lost()) return;
    std::array<Rgb8, 16> colors{};
    for (int i = 0; i < 16; ++i) {
      const Rgb6& c = registers[palette[i] & 63];
      colors[i] = Rgb8{to8bit(c.r), to8bit(c.g), to8bit(c.b)};
    }
    if (surfaceMode_) {
      page_ = page;
      colors_ = colors;
      pace();
    } else {
      upload(page, colors);
    }
    present();
    pumpEvents();
  }

  bool keyReady() override {
    pumpEvents();
    return closed_ || !keys_.empty();
  }

  int nextKey() override {
    if (closed_ || keys_.empty()) return kEsc;
    return keys_.pop();
  }

  void wait(int ms) override {
    if (lost()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms < 0 ? 0 : ms));
      return;
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, ms < 0 ? 0 : ms) == 1) handle(event);
    pumpEvents();
  }

  int rate() override { return hz_; }

  // Pace 0 stops waiting for the retrace; any other pace waits for it again (slower paces
  // are kept by the run loop).
  void setPace(int fps) override {
    if (surfaceMode_) {
      period_ = fps == 0 ? Clock::duration{} : refreshPeriod();
    } else if (renderer_) {
      if (!lost()) SDL_RenderSetVSync(renderer_, fps == 0 ? 0 : 1);
    }
  }

  void status(const std::string& text) override {
    if (!lost()) SDL_SetWindowTitle(window_, text.c_str());
  }

  bool drawsOnSurface() const { return surfaceMode_; }

  // The colour the window shows at (x, y) of its surface; false without one.
  bool surfacePixel(int x, int y, std::uint8_t rgb[3]) const {
    SDL_Surface* surface = surfaceMode_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (surface == nullptr || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return false;
    std::uint32_t value = 0;
    std::memcpy(&value, static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch + 4 * x, 4);
    SDL_GetRGB(value, surface->format, &rgb[0], &rgb[1], &rgb[2]);
    return true;
  }

 private:
  struct Rgb8 {
    std::uint8_t r, g, b;
  };

  // An accelerated renderer, else a software one, or null. It waits for the vertical
  // retrace unless fps 0 asks for no frame limit at all.
  SDL_Renderer* createRenderer(const DisplaySettings& settings) {
    const Uint32 vsync = settings.fps == 0 ? 0 : SDL_RENDERER_PRESENTVSYNC;
    SDL_Renderer* renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
    return renderer ? renderer : SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | vsync);
  }

  // Gives up the renderer for the window's surface when that surface has 32-bit pixels;
  // otherwise false, with the renderer made again (null when that failed).
  bool openSurface(const DisplaySettings& settings) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    // Else SDL would back the surface with a renderer of its own, the same slow one.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->format->BytesPerPixel != 4) {
      renderer_ = createRenderer(settings);
      return false;
    }
    surfaceMode_ = true;
    page_.fill(0);
    colors_ = {};
    if (settings.fps != 0) period_ = refreshPeriod();
    return true;
  }

  Clock::duration refreshPeriod() const { return std::chrono::nanoseconds(1'000'000'000LL / hz_); }

  // Converts the page into the texture through the 16 colours.
  void upload(const Page& page, const std::array<Rgb8, 16>& colors) {
    std::array<std::uint32_t, 16> argb{};
    for (int i = 0; i < 16; ++i)
      argb[i] = 0xFF000000u | std::uint32_t(colors[i].r) << 16 | std::uint32_t(colors[i].g) << 8 | colors[i].b;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + static_cast<std::size_t>(y) * pitch);
      const std::uint8_t* from = page.data() + static_cast<std::size_t>(y) * kWidth;
      for (int x = 0; x < kWidth; ++x) row[x] = argb[from[x] & 15];
    }
    SDL_UnlockTexture(texture_);
  }

  // Waits for the next frame time of the display's refresh rate, so that a run without
  // retrace goes at the display's pace (nothing when fps 0 asked for no limit).
  void pace() {
    if (period_.count() == 0) return;
    const auto now = Clock::now();
    if (next_ > now) std::this_thread::sleep_until(next_);
    // A late frame starts the count afresh rather than hurrying to catch up.
    next_ = std::max(next_, now) + period_;
  }

  // Draws the last page shown and presents it.
  void present() {
    if (surfaceMode_) {
      drawSurface();
      return;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  // Where the page stands in a window of w x h pixels: the width fills the window unless
  // the height would overflow it, centred.
  struct Picture {
    int width, height, left, top;
  };
  static Picture picture(int w, int h) {
    int pw = w, ph = static_cast<int>(static_cast<long long>(w) * kHeight / kWidth);
    if (ph > h) {
      ph = h;
      pw = static_cast<int>(static_cast<long long>(h) * kWidth / kHeight);
    }
    return Picture{pw, ph, (w - pw) / 2, (h - ph) / 2};
  }

  // The page scaled to the largest size with its proportions that fits the window,
  // centred, nearest pixel: destination column x shows page column x * 640 / width, and
  // each page row is converted once and copied to the rows that repeat it.
  void drawSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->format->BytesPerPixel != 4) return;
    const int w = surface->w, h = surface->h;
    if (w <= 0 || h <= 0) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    std::array<std::uint32_t, 16> pixel{};
    for (int i = 0; i < 16; ++i) pixel[i] = SDL_MapRGB(surface->format, colors_[i].r, colors_[i].g, colors_[i].b);
    const std::uint32_t black = SDL_MapRGB(surface->format, 0, 0, 0);
    const Picture picturePlace = picture(w, h);
    const int pw = picturePlace.width, ph = picturePlace.height, left = picturePlace.left, top = picturePlace.top;
    if (columns_.size() != static_cast<std::size_t>(pw)) {
      columns_.resize(static_cast<std::size_t>(pw));
      for (int x = 0; x < pw; ++x) columns_[x] = static_cast<int>(static_cast<long long>(x) * kWidth / pw);
    }
    auto* base = static_cast<std::uint8_t*>(surface->pixels);
    auto row = [&](int y) { return reinterpret_cast<std::uint32_t*>(base + static_cast<std::size_t>(y) * surface->pitch); };
    int lastSource = -1;
    for (int y = 0; y < h; ++y) {
      std::uint32_t* out = row(y);
      if (y < top || y >= top + ph) {
        std::fill(out, out + w, black);
        continue;
      }
      const int source = static_cast<int>(static_cast<long long>(y - top) * kHeight / ph);
      if (source == lastSource) {
        std::memcpy(out, row(y - 1), static_cast<std::size_t>(w) * 4);
        continue;
      }
      lastSource = source;
      std::fill(out, out + left, black);
      const std::uint8_t* from = page_.data() + static_cast<std::size_t>(source) * kWidth;
      if (pw == 2 * kWidth) {
        // The default window, twice the page: each page pixel is a pair of equal pixels,
        // written at once (the window at 60 frames a second spends most of its time here).
        for (int x = 0; x < kWidth; ++x) {
          const std::uint64_t pair = std::uint64_t{pixel[from[x] & 15]} * 0x100000001ull;
          std::memcpy(out + left + 2 * x, &pair, sizeof pair);
        }
      } else {
        for (int x = 0; x < pw; ++x) out[left + x] = pixel[from[columns_[x]] & 15];
      }
      std::fill(out + left + pw, out + w, black);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
  }

  void pumpEvents() {
    SDL_Event event;
    while (!lost() && SDL_PollEvent(&event) == 1) handle(event);
  }

  // True once the connection to the display has broken: the window is closed then, and
  // SDL is not called again until it is destroyed.
  bool lost() {
    if (!displayLost) return false;
    if (!closed_) {
      std::fprintf(stderr, "%s: the window's connection to the display was lost; the window is closed\n",
                   program_invocation_short_name);
      close();
    }
    return true;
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
          present();
        }
        break;
      case SDL_TEXTINPUT:
        // One byte per ASCII character; other text has no byte of its own and is dropped.
        for (const char* p = event.text.text; *p != '\0'; ++p) {
          auto c = static_cast<unsigned char>(*p);
          if (c >= 32 && c < 127) keys_.push(c);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        mouse(event.type == SDL_MOUSEBUTTONDOWN ? MouseEvent::press : MouseEvent::release,
              mouseButton(event.button.button), event.button.x, event.button.y);
        break;
      case SDL_MOUSEMOTION: {
        // The left button counts before the right when both are held.
        const Uint32 held = event.motion.state;
        const MouseEvent::Button button = (held & SDL_BUTTON_LMASK) ? MouseEvent::left
                                          : (held & SDL_BUTTON_RMASK) ? MouseEvent::right
                                          : (held & SDL_BUTTON_MMASK) ? MouseEvent::middle
                                                                      : MouseEvent::none;
        mouse(button == MouseEvent::none ? MouseEvent::move : MouseEvent::drag, button, event.motion.x, event.motion.y);
        break;
      }
      case SDL_KEYDOWN: {
        SDL_Keycode key = event.key.keysym.sym;
        if (int c = controlByte(key); c >= 0) {
          keys_.push(c);
        } else if (int code = scanCode(key); code != 0) {
          keys_.push(kExtendedKey, code);
        }
        break;
      }
      default:
        break;
    }
  }

  static MouseEvent::Button mouseButton(Uint8 button) {
    switch (button) {
      case SDL_BUTTON_LEFT: return MouseEvent::left;
      case SDL_BUTTON_MIDDLE: return MouseEvent::middle;
      case SDL_BUTTON_RIGHT: return MouseEvent::right;
      default: return MouseEvent::none;
    }
  }

  // A mouse event at (x, y) of the window, handed on at its pixel of the page. The
  // renderer's logical size has SDL give the page's pixels already; on the surface the
  // picture's place and scale are those drawSurface gives it.
  void mouse(MouseEvent::Kind kind, MouseEvent::Button button, int x, int y) {
    if (button == MouseEvent::none && kind != MouseEvent::move) return;  // another button
    if (surfaceMode_) {
      SDL_Surface* surface = SDL_GetWindowSurface(window_);
      if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
      const Picture p = picture(surface->w, surface->h);
      if (p.width <= 0 || p.height <= 0) return;
      x = floorDiv(static_cast<long long>(x - p.left) * kWidth, p.width);
      y = floorDiv(static_cast<long long>(y - p.top) * kHeight, p.height);
    }
    MouseEvent event;
    event.kind = kind;
    event.button = button;
    event.x = x;
    event.y = y;
    pushMouse(event);
  }

  static int floorDiv(long long a, long long b) {
    return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b));
  }

  // Once the user has closed the window every key reads as Esc, so any wait ends.
  void close() {
    closed_ = true;
    keys_.clear();
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  KeyQueue keys_;
  bool closed_ = false;
  // The surface way: the last page and its colours, kept for redrawing, the page column
  // of each picture column, and the pace.
  bool surfaceMode_ = false;
  Page page_{};
  std::array<Rgb8, 16> colors_{};
  std::vector<int> columns_;
  Clock::duration period_{};
  Clock::time_point next_{};
  int hz_ = 60;  // the display's refresh rate
};

}  // namespace

// The test seam (declared for the tests in tests/support/window_probe.h): the window's
// surface and its quit request, which only tests ask for.
bool drawsOnWindowSurface(Screen* screen);
bool windowSurfacePixel(Screen* screen, int x, int y, std::uint8_t rgb[3]);
void postWindowQuit();

bool drawsOnWindowSurface(Screen* screen) {
  auto* window = dynamic_cast<SdlWindow*>(screen);
  return window != nullptr && window->drawsOnSurface();
}

bool windowSurfacePixel(Screen* screen, int x, int y, std::uint8_t rgb[3]) {
  auto* window = dynamic_cast<SdlWindow*>(screen);
  return window != nullptr && window->surfacePixel(x, y, rgb);
}

void postWindowQuit() {
  if (SDL_PushEvent == nullptr) return;  // SDL never loaded: no window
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
  if (displayLost) {
    why = "the connection to the display was lost";
    return nullptr;
  }
  if (!loadSdl(why)) return nullptr;
  // The console owns the signals that end the program.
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
