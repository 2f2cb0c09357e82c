// The platform as the game code sees it: a 640 x 350 16-colour graphics screen with two
// pages and 64 colour registers, the text console, the run-time library's random
// generator, and the display kit built on them. Game code includes this header and the
// standard library only; everything behind it lives in tools/.
//
// Each section names the files that define it. Only the calls marked "Can end the
// program" do so, always by throwing ProgramExit (never by exiting on the spot), so
// that the entry point can close the window, finish a recording and restore the
// terminal on the way out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "capabilities.h"
#include "console/key_codes.h"

namespace tools {
using uint = std::uint16_t;
using uchar = std::uint8_t;

constexpr int kWidth = 640;   // pixels of a page, left to right
constexpr int kHeight = 350;  // pixels of a page, top to bottom

// ---- Ending the program (console/signal_exit.cpp, console/console_term.cpp) ---------
// Thrown by exitProgram and caught by the program's entry point, so that ending the
// process from deep inside a run still closes the window, finishes a recording and
// restores the terminal on the way out.
// signal is nonzero when a SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGPIPE ended the program:
// after cleanup the entry point raises it again, so that the shell sees the signal.
struct ProgramExit {
  int code;
  int signal = 0;
};

// Ends the program with this exit code (after cleanup, see ProgramExit).
// Can end the program: always.
[[noreturn]] void exitProgram(int code);
// The entry point's last step, "return endProgram(code);": returns code, except in a
// browser, where main may have been suspended and resumed and its return would not reach
// the page; there it ends the process with code itself.
// Can end the program: in a browser.
int endProgram(int code);

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that no file
// the program opens takes the place of a standard stream; for 1 and 2 read-only, so that
// output to a stream the user closed still fails. The entry point calls it first.
void openMissingStandardStreams();
// Installs the SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE handlers that restore the
// terminal at once and remember the signal (idempotent); the entry point calls it next.
void installSignalHandlers();
// Throws ProgramExit{128 + sig, sig} when one of those signals has arrived; long
// computations without key waits (batch mode, a long read) call it as they go.
// Can end the program: when a signal has arrived.
void checkSignal();
// Flushes standard output. False, with the reason, when this or an earlier write to it
// failed: lost output is an error.
bool flushStandardOutput(std::string& why);
// Restores the terminal and ends the process by the default action of this signal, so
// that the shell sees how the program ended.
[[noreturn]] void dieBySignal(int sig);
// Puts the terminal back in the mode it had when the program started, ends the colour
// and the terminal display's screen. Harmless twice and safe in a signal handler; every
// normal way out does it by itself, the entry point calls it when a fault ends a run.
void restoreTerminal();

// ---- Display choice and recording (display/displays.cpp, display/record_gif.cpp) ---
// How initgraph finds a display. Set once by the entry point before the first run.
struct DisplaySettings {
  std::string title;             // window title, e.g. "Hazo Game of Life"
  // "auto" (the window, else the terminal), "window", "terminal", or "none": draw on the
  // in-memory pages only (batch recording).
  std::string display = "auto";
  std::string recordPath;        // animated GIF of every page shown, all runs; empty: none
  int recordFps = 0;             // > 0: fixed frame delays of 1/recordFps s; 0: real time
  int fps = -1;                  // at most this many frames a second; 0 no limit; -1 default
};
// Hands the graphics device the display these settings choose, with its recording and
// pace; until then initgraph opens nothing (tests stand in with useScreenFactory).
void configureDisplay(const DisplaySettings& settings);
// Creates the recording's file (settings.recordPath; nothing when empty) before anything
// runs, so that a path that cannot be written is reported at once. False, with why.
// Can end the program: when a signal comes while a FIFO waits for its reader.
bool startRecording(const DisplaySettings& settings, std::string& why);
// Bytes of the recording written so far; 0 when there is none.
long long recordingBytes();
// Completes the recording (if any) so that the GIF is valid; the entry point calls it on
// every way out. False, with why set, when the file could not be written.
bool finishRecording(std::string& why);
// Forgets a finished recording, so that startRecording can begin another: for a process
// that records more than once (the Python module); the programs record once.
void forgetRecording();

// ---- Progress line (console/console_term.cpp) ---------------------------------------
// A progress line for long batch runs, on standard error. Shown only where it can stand on
// its own line: standard error is a terminal and standard output is not (rows written to
// the same terminal would tear it); elsewhere these do nothing.
bool progressLineWanted();
// Writes text as the progress line in place of the last one, cut to the terminal's width.
void showProgress(const std::string& text);
// Erases the progress line, if one is shown.
void clearProgress();

// ---- Names and files (device/utf8.cpp, console/files.cpp) ---------------------------
// A name the user gave (a file name, a typed word) as messages show it: valid UTF-8
// passes as it is, and every byte of an invalid sequence or of a control character is
// shown escaped ("\x1b"), so that a name can never act on the terminal.
std::string shownName(const std::string& name);
// The characters of a name: its UTF-8 code points, each byte of an invalid sequence
// counting as one.
std::size_t nameLength(const std::string& name);
// Bytes from a pattern file as its echo shows them (code page 437, control bytes as their
// glyphs), in UTF-8: for quoting a field in a message.
std::string shownBytes(const std::string& bytes);
// Opens the file name for reading when it is a regular file, without waiting on it (a
// FIFO or a device is refused at once, never blocks). Null, with why, otherwise: the reason
// ("No such file or directory", "not a regular file", "Is a directory", ...).
std::FILE* openRegularFile(const char* name, std::string& why);
// Standard input for reading a pattern from it. Null, with why, when there is none to read:
// it was closed when the program started ("closed"), or it is a directory.
std::FILE* openStandardInput(std::string& why);
// The first line of standard input with its line end, read byte by byte so that nothing
// past it is taken: at most room + 1 bytes (more say that the line is longer than room).
// Empty at once at the end of input or on an error. Before stdin has been read.
// Can end the program: when a signal comes while it waits.
std::string readStandardInputLine(std::size_t room);
// A stream that reads the bytes given and then the rest of standard input: for a reader
// that took the start of standard input (readStandardInputLine) to see what it is, which
// cannot be read again. Closing it leaves standard input open. Null when it cannot be made.
std::FILE* standardInputAfter(const std::string& bytes);
// True when the two names are one file, so that writing one replaces or garbles the other:
// the same device and inode where both exist (links and other spellings included), the
// same path with its links resolved where neither does. The null device is never the same
// file as another name: nothing written there is kept to be lost.
bool sameFile(const std::string& a, const std::string& b);
// True when the file name exists and is the file (or pipe, or terminal) that standard
// output writes to, /dev/stdout among others; never for the null device.
bool isStandardOutput(const std::string& name);
// Opens path to be written whole: a FIFO or a device itself (opening a FIFO waits for its
// reader), else a new temporary file beside the file behind path (through symbolic
// links), with that file's permissions (a new one: the usual ones), to be renamed over
// target when complete. The descriptor, or -1 with errno; target is where the file goes,
// temp the temporary's name (empty when path is written itself). Can end the program: when
// a signal comes while a FIFO waits for its reader.
int openReplacing(const std::string& path, std::string& target, std::string& temp);
// A file that a run writes at its end (the board, the chart), opened before the run, so
// that a path that cannot be written is found at once, and put in place whole: it is
// written beside the path and renamed over it by commit, so that a write that fails
// leaves what was there as it was. A FIFO or a device is written itself (opening a FIFO
// waits for its reader). A file not committed is removed.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // 0, or the errno of the failure. Can end the program: when a signal comes while a
  // FIFO waits for its reader.
  int open(const std::string& path);
  std::FILE* stream() const { return file_; }
  // Flushes and closes the stream and puts the file in place: 0, or the errno of the
  // first write, the close or the rename that failed (the file is then removed).
  int commit();

 private:
  void drop();
  std::FILE* file_ = nullptr;
  std::string path_, temp_;
};

// ---- Random generator (device/rand.cpp) ---------------------------------------------
// The run-time library's pseudo-random generator, the ISO C sample one, so a seed gives
// the same board on every machine. rand returns 0..32767; srand(s) restarts the sequence.
int rand();
void srand(unsigned seed);
// (rand() * n) / 32768 in 32-bit arithmetic: 0..n-1 for n > 0.
int random(int n);
// Seeds the generator from the calendar clock.
void randomize();
}  // namespace tools

// ---- Graphics (device/device.cpp) ---------------------------------------------------
// None of these ends the program.
// Opens the graphics screen. driver and mode are read (3 and 1 ask for 640 x 350 in
// 16 colours with two pages); path is ignored. Afterwards page 0 is active and shown,
// the drawing colour is 15, palette index i shows colour register col(i), and
// graphresult() is 0. When no display can open, graphresult() is nonzero and nothing
// else changes.
void initgraph(int* graphdriver, int* graphmode, const char* path);
// 0 after a successful initgraph, a negative code otherwise; reading it does not clear it.
int graphresult();
// One line saying why initgraph failed with this code.
const char* grapherrormsg(int errorcode);
// Closes the display; the next initgraph opens it again. Harmless when none is open.
void closegraph();
// Later drawing goes to page p (0 or 1).
void setactivepage(int p);
// Makes page p the one shown: the display presents it, the recording takes a frame.
void setvisualpage(int p);
// Fills the whole active page with palette index 0.
void clearviewport();
// Lines, outlines and texts drawn afterwards take this palette index (0..15).
void setcolor(int color);
// Later filled shapes are filled with this index; pattern 1 (solid) is the only one.
void setfillstyle(int pattern, int color);
// Ellipse centred at (x, y) with these radii: every pixel (x+dx, y+dy) with
// dx²·yr² + dy²·xr² <= xr²·yr² is filled with the fill colour, and those of them with a
// 4-neighbour outside are then drawn in the drawing colour. Clipped to the page.
void fillellipse(int x, int y, int xradius, int yradius);
// The filled rectangle from (left, top) to (right, bottom), corners included, in the fill
// colour; clipped to the page.
void bar(int left, int top, int right, int bottom);
// Says where the caller's discs stand: on a grid of pitch x pitch squares from (left, top),
// each disc centred in its square and inside it. The page comes out the same with or
// without it; a grid the device knows how to hold (10-pixel squares from the corner) lets
// it keep such discs as their colours and write them a band of rows at a time. Lasts
// until the next call or initgraph; pitch 0: no grid.
void declareCellGrid(int left, int top, int pitch);
// A one-pixel line in the drawing colour, both end points included; clipped to the page.
void line(int x1, int y1, int x2, int y2);
// Text in an 8 x 8 font, one glyph per 8 pixels to the right, its top-left corner at
// (x, y), in the drawing colour; only the glyph's set pixels are drawn. Bytes are code
// page 437; clipped to the page.
void outtextxy(int x, int y, const char* text);

// ---- Text console (console/console_term.cpp; getch and kbhit console/keys.cpp) ------
// Can end the program: getch, kbhit, readWord and readInt, when a signal has arrived
// (see checkSignal).
// Clears the terminal and homes the cursor (nothing when standard output is no terminal).
void clrscr();
// Later console text in this colour (9 is light blue); nothing when not a terminal.
void textcolor(int color);
// Reads one key without echo, waiting for it. Printable keys are their byte; Esc, Enter,
// Backspace and Tab have theirs, and function and cursor keys are two reads, kExtendedKey
// then the PC scan code (console/key_codes.h). At the end of input every read gives kEsc.
// While a display is open its keys count too, and closing it reads as kEsc.
int getch();
// Nonzero when getch would return at once. Never blocks.
int kbhit();
// Writes code page 437 text to standard output (or standard error), as UTF-8.
void writeOut(const std::string& text);
void writeErr(const std::string& text);
// The same for bytes that came from a file (the echo of a pattern record): control bytes
// are shown as their code page 437 glyphs instead of acting on the terminal.
void writeOutGlyphs(const std::string& text);
void writeErrGlyphs(const std::string& text);
// Writes UTF-8 text to standard error as it is: our own messages, whose names and fields
// have been made safe with tools::shownName and tools::shownBytes.
void writeErrUtf8(const std::string& text);
// While into is set, everything written to standard error through the writers above is
// appended to it instead (the Python module turns a loader's messages into exceptions);
// null writes to standard error again.
void captureStandardError(std::string* into);
// Reads the next whitespace-delimited word of what the user types (a whole line is read;
// its rest stays for the next readWord or readInt, never for getch). False at the end of
// input.
bool readWord(std::string& word);
// Result of readInt.
enum class IntRead { ok, notANumber, end };
// Reads the next word as a whole number (an optional sign and digits, saturated to the
// range of long). notANumber: the word was something else; the rest of its line has
// been discarded. word, when given, gets the word as typed in every case.
IntRead readInt(long& value, std::string* badWord = nullptr);

// ---- Mouse (device/mouse.cpp) ---------------------------------------------------------
namespace tools {
// What the pointer did, on the 640 x 350 page: a button went down (press), moved while
// held (drag) or came up (release), or the pointer moved with no button held (move).
// x and y are the page's pixel under the pointer; outside the page (a drag past the edge
// of the window) they lie outside 0..kWidth-1 and 0..kHeight-1.
struct MouseEvent {
  enum Kind : std::uint8_t { press, drag, release, move };
  enum Button : std::uint8_t { none, left, middle, right };
  Kind kind = move;
  Button button = none;
  int x = 0;
  int y = 0;
};
// The oldest mouse event of the open display (the window, the terminal display, the
// page's canvas), if one is waiting; false when none is. Never blocks; looks at the
// display as kbhit does. Events wait in a small queue: when it is full, a drag or a move
// takes the place of the last one of its kind, and anything else is dropped.
bool nextMouse(MouseEvent& event);
}  // namespace tools

// ---- Display kit (kit.cpp; col device/registers.cpp) --------------------------------
// Can end the program: IniGraphics, when no display opens (and by its key wait).
// The page (0 or 1) on which the next frame is drawn; only AfterPaint changes it.
extern std::int16_t npage;
// Enters graphics mode; on failure shows the report on the cleared console, waits for a
// key and ends the program with exit code 1.
void IniGraphics();
// Makes page npage the active page and clears it.
void BeforePaint();
// Shows page npage, then switches npage to the other page.
void AfterPaint();
// Loads colour register reg with 6-bit red, green, blue.
void FP(tools::uint reg, tools::uchar r, tools::uchar g, tools::uchar b);
// The colour register that the default EGA palette gives palette index i.
int col(int i);
// The common part of iniPalette: the caption "Loading Color Palette..." at (0, 0) in the
// current drawing colour, then the 16-step ramp FP(col(i), i, 0, 4i+3).
void loadRamp();

// ---- Pace and status of a run (kit.cpp) ---------------------------------------------
// Can end the program: kbhitPaced, when a signal has arrived (it is kbhit).
namespace tools {
// The display's own rate in frames a second (the window's refresh rate, 60 in the
// terminal); 60 while no display is open.
int displayRate();
// The pace of the frames: at most this many a second, 0 for as fast as they come (not
// even waiting for the retrace). Until it is set it is the display's default: what
// --fps asked for, else the display's rate. It lasts from one run to the next.
int pace();
void setPace(int fps);
// kbhit for the run loop: at a pace below the display's rate it first waits until the
// next frame is due, and answers as soon as a key (1) or a mouse event (kMouseWaiting) is
// waiting. 0 means: draw the frame.
constexpr int kMouseWaiting = 2;
int kbhitPaced();
// Waits until a key (1) or a mouse event (kMouseWaiting) is waiting, and takes neither: the
// run loop's wait while it is held.
// Can end the program: when a signal has arrived.
int waitForInput();
// Shows a line about the run beside the picture (see Screen::status); nothing while no
// display is open.
void setStatus(const std::string& text);
// Hands the display a file just written for the user, a whole file that stays as it is
// (see Screen::offerFile); nothing while no display is open.
void offerFile(const std::string& path);
}  // namespace tools

// ---- Worker processes (console/workers.cpp) -----------------------------------------
// Can end the program: forEachInWorkers, when a signal has arrived.
namespace tools {
// The processors this program may run on, as nproc counts them.
int processorCount();
// Works out work(i) for every i in 0 .. count - 1 in up to jobs worker processes, and
// hands each result to done(i, result) here, in the order of i, as they come in, until
// done returns false: then the workers are ended and the call returns true. Each worker
// is a copy of the program made at the call, so work may use every global as its own;
// item i goes to worker i % jobs. With jobs 1 (or one item) all runs in this process.
// When fewer workers can start than asked (too many processes or open files), the call
// goes on with those that could, all in this process when fewer than two, and tells
// fewer why first. False, with why set, when a worker ended before its last result; a
// signal ends the call as it ends a wait for a key (ProgramExit). Workers never outlive
// the call.
bool forEachInWorkers(std::uint64_t count, int jobs, const std::function<std::string(std::uint64_t)>& work,
                      const std::function<bool(std::uint64_t, const std::string&)>& done, std::string& why,
                      const std::function<void(const std::string&)>& fewer);
}  // namespace tools

// ---- Charts (display/chart.cpp) -----------------------------------------------------
namespace tools {
// A line of a chart: its name in the legend and, for every column of samples, the least
// and the greatest value that fell in it (the same when a column holds one sample).
struct ChartLine {
  std::string name;
  std::vector<float> low, high;
};
// Lines that share a pair of axes, under a title.
struct ChartPanel {
  std::string title;
  std::vector<ChartLine> lines;
};
// Panels stacked over one x axis from x0 to x1: column i of every line lies at
// x0 + i * dx.
struct Chart {
  std::string title;
  std::string xLabel;
  double x0 = 0, x1 = 1, dx = 1;
  std::vector<ChartPanel> panels;
};
// The colours (0xRRGGBB) that the lines of a panel take in turn.
inline constexpr std::uint32_t kChartColours[] = {0x1F5FBF, 0x8C8C8C, 0x2CA02C, 0xFF7F0E};
// Whether a chart can be drawn to path, before the run whose chart it is: the name ends
// in .png or .svg, and cairo is loaded. False, with why set, when not.
bool chartReady(const std::string& path, std::string& why);
// Draws the chart into out as a PNG or an SVG, by the ending of path's name (.png, .svg),
// 960 pixels wide and about 300 high for each panel; out stays open. False, with why
// set, when it could not be drawn or written.
bool writeChart(const std::string& path, std::FILE* out, const Chart& chart, std::string& why);
}  // namespace tools
