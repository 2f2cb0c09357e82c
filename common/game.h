// What a program is to the shared menu, run loop, batch mode and entry point: one object
// with its texts and the operations on its board, drawing and statistics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace common {

struct Options;

// One cell of an edit of the board: its place and its degrees (the first degreesPerCell).
struct CellEdit {
  int x, y;
  float degrees[2];
};

// Each program derives its own (hazocell's HazoGame, vekcell's VekGame); the shared code
// sees nothing else of it. The operations are const: the object holds only the texts, and
// what they change is the program's board and screen.
class Game {
 public:
  // The program's own texts.
  struct Texts {
    const char* name;           // "hazocell", for messages
    const char* welcome;        // first menu line, e.g. "Wellcome to Hazo Life!\n"
    const char* title;          // the screen title, "Hazo Game of Life", for the window
    const char* censusHeader;   // "generation,s1,s2,s3,s4"
    const char* dumpHeader;     // "x,y,v"
    const char* censusPanels;   // the charts of --plot: a panel for each four census columns,
                                // their titles split by |
    int degreesPerCell;         // 1, or vekcell's 2
    float emptyCell[2];         // what the right button paints
    float liveCell[2];          // the brush a run starts with
  };
  explicit Game(const Texts& t)
      : name(t.name), welcome(t.welcome), title(t.title), censusHeader(t.censusHeader), dumpHeader(t.dumpHeader),
        censusPanels(t.censusPanels), degreesPerCell(t.degreesPerCell), emptyCell{t.emptyCell[0], t.emptyCell[1]},
        liveCell{t.liveCell[0], t.liveCell[1]} {}
  virtual ~Game() = default;
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  const char* const name;
  const char* const welcome;
  const char* const title;
  const char* const censusHeader;
  const char* const dumpHeader;
  const char* const censusPanels;
  const int degreesPerCell;
  const float emptyCell[2];
  const float liveCell[2];

  // Makes the board as the command line says (--size, --rule, --live, --threads) before
  // the first load or fill; a text saying why it cannot, or empty.
  virtual std::string shape(const Options& options) const = 0;

  // The menu. Key 1, which sets g to kNoKey when no run is to start; its reader (0
  // loaded, else refused); key 2, which sets g to kNoKey when the input ended at a prompt.
  virtual void loadEntry() const = 0;
  virtual int loadFile(const char* name) const = 0;
  virtual void rnd() const = 0;

  // A run: the palette right after graphics open, the statistics screen, a frame, one
  // step, and the run keys beyond p, s and Esc (vekcell's v).
  virtual void iniPalette() const = 0;
  virtual void stts() const = 0;
  virtual void paint() const = 0;
  virtual void trans() const = 0;
  virtual void runKey(char key) const { (void)key; }
  // The view shown, for the status ("projection view"), or null.
  virtual const char* view() const { return nullptr; }
  // The board's rule where it is not the default, each setting its own text
  // ("rule 0.5,2,3,4.5", "live 0.4"), for the status and the plot's title; none for the
  // default rule.
  virtual std::vector<std::string> ruleSettings() const { return {}; }

  // The board as bytes, for keeping the frame on screen and comparing boards (where the
  // board stands now: it moves when it is made anew at another size), and its size.
  virtual void* board() const = 0;
  virtual std::size_t boardBytes() const = 0;
  virtual int columns() const = 0;
  virtual int rows() const = 0;
  // The board's bytes were written through board(): the program marks them afresh.
  virtual void boardChanged() const = 0;
  // A board laid out as board() is, as a pattern file of the program's own format;
  // inexact counts the degrees that its 9 characters cannot hold exactly.
  virtual std::string patternText(const void* board, int& inexact) const = 0;
  // The bytes of a pattern file that loading reads, 0 for no limit.
  virtual std::size_t patternRoom() const { return 0; }
  // A board laid out as board() is, as an RLE file, or empty with why when a cell is
  // neither Life's live nor its dead cell.
  virtual std::string rleText(const void* board, std::string& why) const = 0;

  // Drawing on the board with the mouse. cellAt: the cell whose disc the frame draws at
  // the page's pixel (px, py); x and y are set off the board too, so that a stroke can be
  // joined across its edge; true when the cell is on the board, as onBoard says of a cell.
  virtual bool cellAt(int px, int py, int& x, int& y) const = 0;
  virtual bool onBoard(int x, int y) const = 0;
  // The board becomes from (laid out as board() is; null: as it is) with these cells set,
  // its route marks true for it: every edit of a run goes through here.
  virtual void editBoard(const void* from, const CellEdit* edits, std::size_t count) const = 0;
  // The degrees of cell (x, y) of a board laid out as board() is, as the status shows
  // them: the shortest texts that read back as the same bits ("degree 0.5").
  virtual std::string cellText(const void* board, int x, int y) const = 0;

  // Batch mode. Loads a pattern file with its echo lines on standard error (0 loaded, 1
  // the file cannot be opened, 2 refused, the message already written); the random
  // filler without prompts; one census row "gen,s1,..." and a newline; the board's rows
  // after the dump's header; generation gen drawn as paint draws it, without key waits
  // (componentView: vekcell's second view).
  virtual int load(const char* name) const = 0;
  virtual void fill(int pct, int pct1) const = 0;
  virtual void writeCensus(std::FILE* out, std::int32_t gen) const = 0;
  virtual void writeDump(std::FILE* out) const = 0;
  virtual void drawFrame(bool componentView) const = 0;
  // The census counted again over the board as it stands; the counters in the order of
  // the census row into counts, and how many (4 or 12).
  virtual void recount() const = 0;
  virtual int census(std::int64_t* counts) const = 0;
  // The board emptied as a pattern file leaves the cells it does not name (emptyCell),
  // and, for a dump read back, one cell's degrees (degreesPerCell of them) stored.
  virtual void clearBoard() const = 0;
  virtual void setCell(int x, int y, const float* degrees) const = 0;
};

// The names the shared code has long given it: the program, and the program in batch mode.
using Program = Game;
using BatchProgram = Game;

}  // namespace common
