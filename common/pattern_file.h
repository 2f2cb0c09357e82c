// What the two pattern loaders share: opening the file without ever waiting on it, the
// name their messages give it, and the word about a field that holds more than a number.
#pragma once

#include <cstdio>
#include <string>

namespace common {

// Opens the pattern file name for reading. With fromStandardInput (batch mode's
// --load -) the name "-" is standard input; anything else must be a regular file, opened
// without waiting, so that a FIFO or a device is refused at once instead of blocking.
// Standard input too can be refused: closed when the program started, or a directory.
// Null, with why, when it cannot be read: the reason ("No such file or directory",
// "not a regular file", "Permission denied").
std::FILE* openPattern(const char* name, bool fromStandardInput, std::string& why);
// Closes what openPattern opened; standard input stays open.
void closePattern(std::FILE* file);
// Bytes taken from the start of standard input (to see whether it is a dump) that the next
// openPattern of standard input gives back first.
void unreadStandardInput(const std::string& bytes);
// The name as messages show it: "standard input", or the name made safe for the terminal.
std::string patternName(const char* name, bool fromStandardInput);

// Whether a field is a number and nothing more, blanks around it allowed. The loaders
// read any field as its longest leading number (atoi, atof), or 0 without one, as the
// format defines; a field that is not plain deserves a word (a decimal comma, the other
// program's file).
bool plainNumber(const char* text, bool integer);
// 'degree "0,5": read as 0': what, the field as it stood (its bytes shown as the echo
// shows them) and the value it gave.
std::string readAs(const char* what, const char* text, const std::string& value);
// The shortest text that reads back as v: "0.5", "0.1", "1e-05".
std::string floatText(float v);

}  // namespace common
