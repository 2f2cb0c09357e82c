// Charts of the census over the generations, drawn with cairo as PNG or SVG: panels of
// lines over one axis of generations, with ticks, a legend and a title. cairo is loaded
// when the first chart is drawn, so that runs without one never load it and the
// libraries behind it.
#include "tools.h"

#ifdef CELLS_NO_CAIRO

namespace tools {
bool chartReady(const std::string&, std::string& why) {
  why = "this build draws no charts (it was made without cairo)";
  return false;
}
bool writeChart(const std::string& path, std::FILE*, const Chart&, std::string& why) { return chartReady(path, why); }
}  // namespace tools

#else

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "display/library.h"

namespace tools {
namespace {

// Every cairo function the chart calls, reached through a pointer of the same name and
// type: inside this namespace the unqualified name finds the pointer before cairo's own
// declaration, so the drawing below reads as plain cairo calls.
#define CELLS_CAIRO_FUNCTIONS(X)                                                                        \
  X(cairo_create) X(cairo_destroy) X(cairo_image_surface_create) X(cairo_line_to) X(cairo_move_to)      \
  X(cairo_new_path) X(cairo_paint) X(cairo_rectangle) X(cairo_restore) X(cairo_rotate) X(cairo_save)    \
  X(cairo_select_font_face) X(cairo_set_font_size) X(cairo_set_line_join) X(cairo_set_line_width)      \
  X(cairo_set_source_rgb) X(cairo_show_text) X(cairo_status) X(cairo_status_to_string) X(cairo_stroke) \
  X(cairo_fill) X(cairo_surface_destroy) X(cairo_surface_finish) X(cairo_surface_status)               \
  X(cairo_surface_write_to_png_stream) X(cairo_svg_surface_create_for_stream) X(cairo_text_extents)

#define CELLS_CAIRO_POINTER(name) decltype(&::name) name = nullptr;
CELLS_CAIRO_FUNCTIONS(CELLS_CAIRO_POINTER)
#undef CELLS_CAIRO_POINTER

constexpr const char* kCairoLibrary = "libcairo.so.2";

// Loads cairo once for the process; false, with why, when it cannot.
bool loadCairo(std::string& why) {
  static std::string failure;
  static const bool loaded = loadLibrary(
      kCairoLibrary, "cairo",
      [](void* library) -> const char* {
        CELLS_CAIRO_FUNCTIONS(CELLS_LIBRARY_FIND)
        return nullptr;
      },
      failure);
  if (!loaded) why = failure;
  return loaded;
}

// The page: the title on top, the panels one under the other, each with its ticks on the
// left and its legend on the right, and the generations under the last.
constexpr double kChartWidth = 960;
constexpr double kLeft = 70, kRight = 190, kTop = 56, kBottom = 56;
constexpr double kPanelHeight = 300, kPanelGap = 46;
constexpr double kPlotWidth = kChartWidth - kLeft - kRight;
constexpr const char* kFont = "sans-serif";

void setColour(cairo_t* cr, std::uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
}

void text(cairo_t* cr, double x, double y, const std::string& s, double size, double alignX = 0) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, s.c_str(), &extents);
  cairo_move_to(cr, x - alignX * extents.x_advance, y);
  cairo_show_text(cr, s.c_str());
}

// A round step for about five ticks over range: 1, 2 or 5 times a power of ten.
double tickStep(double range) {
  if (!(range > 0)) return 1;
  const double raw = range / 5;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * power >= raw) return m * power;
  return 10 * power;
}

std::string tickText(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.10g", v);
  return buffer;
}

// One panel with its top-left corner at (kLeft, top): frame, ticks, lines and legend.
void drawPanel(cairo_t* cr, const Chart& chart, const ChartPanel& panel, double top, bool last) {
  double high = 0;
  for (const ChartLine& line : panel.lines)
    for (float v : line.high) high = std::max(high, static_cast<double>(v));
  const double yStep = tickStep(high);
  const double yMax = std::max(yStep, std::ceil(high / yStep) * yStep);
  const double xSpan = chart.x1 > chart.x0 ? chart.x1 - chart.x0 : 1;
  const double xStep = tickStep(xSpan);
  auto px = [&](double x) { return kLeft + (x - chart.x0) / xSpan * kPlotWidth; };
  auto py = [&](double y) { return top + kPanelHeight - y / yMax * kPanelHeight; };

  setColour(cr, 0x222222);
  text(cr, kLeft, top - 10, panel.title, 15);
  cairo_set_line_width(cr, 1);
  for (double y = 0; y <= yMax + yStep / 2; y += yStep) {
    setColour(cr, 0xDDDDDD);
    cairo_move_to(cr, kLeft, py(y));
    cairo_line_to(cr, kLeft + kPlotWidth, py(y));
    cairo_stroke(cr);
    setColour(cr, 0x222222);
    text(cr, kLeft - 8, py(y) + 4, tickText(y), 12, 1);
  }
  for (double x = std::ceil(chart.x0 / xStep) * xStep; x <= chart.x0 + xSpan + xStep / 1e6; x += xStep) {
    setColour(cr, 0xDDDDDD);
    cairo_move_to(cr, px(x), top);
    cairo_line_to(cr, px(x), top + kPanelHeight);
    cairo_stroke(cr);
    if (last) {
      setColour(cr, 0x222222);
      text(cr, px(x), top + kPanelHeight + 18, tickText(x), 12, 0.5);
    }
  }
  setColour(cr, 0x222222);
  cairo_rectangle(cr, kLeft, top, kPlotWidth, kPanelHeight);
  cairo_stroke(cr);

  cairo_set_line_width(cr, 2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (std::size_t k = 0; k < panel.lines.size(); ++k) {
    const ChartLine& line = panel.lines[k];
    setColour(cr, kChartColours[k % std::size(kChartColours)]);
    cairo_new_path(cr);
    for (std::size_t i = 0; i < line.low.size() && i < line.high.size(); ++i) {
      const double x = px(chart.x0 + chart.dx * static_cast<double>(i));
      if (i == 0) cairo_move_to(cr, x, py(line.low[i]));
      cairo_line_to(cr, x, py(line.low[i]));
      if (line.high[i] != line.low[i]) cairo_line_to(cr, x, py(line.high[i]));
    }
    // A single sample still shows as a short mark.
    if (line.low.size() == 1) cairo_line_to(cr, px(chart.x0) + 3, py(line.low[0]));
    cairo_stroke(cr);
    const double ly = top + 14 + 24 * static_cast<double>(k);
    cairo_rectangle(cr, kLeft + kPlotWidth + 16, ly - 9, 22, 10);
    cairo_fill(cr);
    setColour(cr, 0x222222);
    text(cr, kLeft + kPlotWidth + 46, ly, line.name, 13);
  }
}

void draw(cairo_t* cr, const Chart& chart, double height) {
  setColour(cr, 0xFFFFFF);
  cairo_paint(cr);
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  setColour(cr, 0x111111);
  text(cr, kChartWidth / 2, 30, chart.title, 17, 0.5);
  for (std::size_t p = 0; p < chart.panels.size(); ++p)
    drawPanel(cr, chart, chart.panels[p], kTop + 16 + static_cast<double>(p) * (kPanelHeight + kPanelGap),
              p + 1 == chart.panels.size());
  setColour(cr, 0x222222);
  text(cr, kLeft + kPlotWidth / 2, height - 14, chart.xLabel, 13, 0.5);
}

// cairo writes through this, so that a failed write keeps its errno.
cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                   : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool chartReady(const std::string& path, std::string& why) {
  if (!path.ends_with(".svg") && !path.ends_with(".png")) {
    why = "the name ends neither in .png nor in .svg";
    return false;
  }
  return loadCairo(why);
}

bool writeChart(const std::string& path, std::FILE* out, const Chart& chart, std::string& why) {
  if (!chartReady(path, why)) return false;
  const bool svg = path.ends_with(".svg");
  const double panels = static_cast<double>(std::max<std::size_t>(chart.panels.size(), 1));
  const double height = kTop + 16 + panels * kPanelHeight + (panels - 1) * kPanelGap + kBottom;
  cairo_surface_t* surface =
      svg ? cairo_svg_surface_create_for_stream(writeToFile, out, kChartWidth, height)
          : cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kChartWidth), static_cast<int>(height));
  cairo_t* cr = cairo_create(surface);
  draw(cr, chart, height);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  errno = 0;
  if (status == CAIRO_STATUS_SUCCESS && !svg) status = cairo_surface_write_to_png_stream(surface, writeToFile, out);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  const int err = errno;
  if (status == CAIRO_STATUS_WRITE_ERROR) {
    why = std::strerror(err ? err : EIO);
    return false;
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    why = cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace tools

#endif
