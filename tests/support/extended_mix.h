// The extended-path fixtures of both programs: their board run through batch mode's
// steps and census rows, the board's digest, and the recorded rows to compare with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "common/batch.h"

namespace testing_support {

// The census header and the rows of `generations` steps of the loaded board, as batch
// mode writes them. Before each step the board must still hold degrees that the double
// route cannot take (extendedLeft).
inline std::string extendedSteps(const common::BatchProgram& program, int generations, bool (*extendedLeft)(),
                                 void (*trans)()) {
  std::FILE* out = std::tmpfile();
  if (out == nullptr) return "tmpfile failed";
  std::fprintf(out, "%s\n", program.censusHeader);
  for (int gen = 1; gen <= generations; gen++) {
    EXPECT_TRUE(extendedLeft()) << "generation " << gen;
    trans();
    program.writeCensus(out, gen);
  }
  std::string rows(static_cast<std::size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  rows.resize(std::fread(rows.data(), 1, rows.size(), out));
  std::fclose(out);
  return rows;
}

// FNV-1a of the bytes of a board: all of it, bit for bit.
inline std::uint64_t digest(const void* board, std::size_t size) {
  std::uint64_t h = 0xcbf29ce484222325u;
  const auto* bytes = static_cast<const unsigned char*>(board);
  for (std::size_t i = 0; i < size; i++) h = (h ^ bytes[i]) * 0x100000001b3u;
  return h;
}

inline std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testing_support
