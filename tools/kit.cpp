// The display kit both programs share: entering graphics mode with its failure report,
// the two-page frame (BeforePaint, AfterPaint), and the colour registers of the ramp.
#include <string>

#include "backend.h"

namespace tools {
namespace {

// "Error cargando gráficos: " in code page 437 (0xA0 is á); the literal is split so that
// the f does not join the hex escape.
constexpr const char* kGraphicsError = "Error cargando gr\xA0" "ficos: \n";
constexpr const char* kPressAnyKey = "Cualquier tecla para finalizar... ";
constexpr const char* kRampCaption = "Loading Color Palette...";

}  // namespace

}  // namespace tools

std::int16_t npage = 0;

void IniGraphics() {
  int gdriver = 3;  // EGA
  int gmode = 1;    // 640 x 350, 16 colours, two pages
  initgraph(&gdriver, &gmode, "");
  int errorcode = graphresult();
  if (errorcode == 0) return;
  clrscr();
  writeOut(std::string(tools::kGraphicsError) + grapherrormsg(errorcode) + "\n" + tools::kPressAnyKey);
  getch();
  tools::exitProgram(1);
}

void BeforePaint() {
  setactivepage(npage);
  clearviewport();
}

void AfterPaint() {
  setvisualpage(npage);
  npage = npage == 0 ? 1 : 0;
}

// The registers hold 6 bits per component, so higher bits are dropped; register numbers
// past the 64 that the 16-colour mode shows change nothing.
void FP(tools::uint reg, tools::uchar r, tools::uchar g, tools::uchar b) {
  tools::Registers& registers = tools::device().registers;
  if (reg >= registers.size()) return;
  registers[reg] = tools::Rgb6{static_cast<std::uint8_t>(r & 63), static_cast<std::uint8_t>(g & 63),
                               static_cast<std::uint8_t>(b & 63)};
}

void loadRamp() {
  outtextxy(0, 0, tools::kRampCaption);
  for (int i = 0; i < 16; ++i) {
    FP(static_cast<tools::uint>(col(i)), static_cast<tools::uchar>(i), 0, static_cast<tools::uchar>(4 * i + 3));
  }
}
