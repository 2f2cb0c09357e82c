// Names from the user as messages show them, and their length in characters.
#include <gtest/gtest.h>

#include <string>

#include "tools.h"

namespace {

// Valid UTF-8 passes as it is; every byte of a control character or of a sequence that
// is not valid UTF-8 is escaped; the length counts characters, a bad byte as one.
TEST(ShownName, EscapesWhatIsNoPrintableCharacter) {
  struct Case {
    std::string name, shown;
    std::size_t length;
  };
  const Case cases[] = {
      {"glider.txt", "glider.txt", 10},
      {"d\xC3\xAFr/\xC3\xBC.txt", "d\xC3\xAFr/\xC3\xBC.txt", 9},          // dïr/ü.txt
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80", 2},  // € and an emoji
      {"a\x1b[31mb", "a\\x1b[31mb", 7},                                     // Esc
      {"tab\there\x7f", "tab\\x09here\\x7f", 9},                              // Tab, DEL
      {"c1\xC2\x9B", "c1\\xc2\\x9b", 3},                                     // U+009B, a CSI
      {"latin1 \xFC.txt", "latin1 \\xfc.txt", 12},                           // not UTF-8
      {"\xC0\xAF", "\\xc0\\xaf", 2},                                         // overlong /
      {"\xED\xA0\x80", "\\xed\\xa0\\x80", 3},                                // a surrogate
      {"cut \xE2\x82", "cut \\xe2\\x82", 6},                                 // cut short
      {"back\\slash", "back\\slash", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(tools::shownName(c.name), c.shown);
    EXPECT_EQ(tools::nameLength(c.name), c.length);
  }
}

}  // namespace
