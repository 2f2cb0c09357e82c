// The escape-sequence decoder: terminal bytes in, the key bytes getch delivers out.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using tools::KeyDecoder;

// Takes keys until none is left, in the order they are delivered. An extended key comes out as two
// entries, so an up arrow adds 0 and then 72.
std::vector<int> drain(KeyDecoder& d) {
  std::vector<int> keys;
  while (d.hasKey()) keys.push_back(d.takeKey());
  return keys;
}

// Feeds bytes, reports the silence that follows them, then feeds after.
std::vector<int> decode(const std::string& bytes, const std::string& after = "") {
  KeyDecoder d;
  std::vector<int> keys;
  for (char c : bytes) {
    // Plain char may be signed; the cast keeps a UTF-8 byte such as 0xc3 at 195 instead of a
    // negative number.
    d.feed(static_cast<unsigned char>(c));
    // Draining after each byte keeps the bound on untaken keys out of the result; a row such as
    // tilde_editing_keys expects 16 values.
    for (int k : drain(d)) keys.push_back(k);
  }
  // The silence has to come before the bytes in after. For "\x1b[" followed by "A" it drops the
  // open sequence and A arrives as a letter; without it the A would complete an up arrow, 0 and
  // 72.
  d.timeout();
  for (char c : after) d.feed(static_cast<unsigned char>(c));
  // Also collects what the silence itself released: a lone Esc stays pending until then and only
  // now gives 27.
  for (int k : drain(d)) keys.push_back(k);
  return keys;
}

struct Case {
  const char* name;
  // A std::string rather than a C string, so that a row can hold a zero byte, as ctrl_at_is_0_3
  // does.
  std::string bytes;
  std::vector<int> keys;
  std::string after = "";
};

// In a new row, mind that a hex escape takes in every hex digit after it: "\x1bA" is one escape,
// not Esc and A. Trailing letters such as the x in unknown_swallowed show where a swallowed
// sequence ended.
const std::vector<Case> kCases = {
    {"printable", "aZ5 ", {'a', 'Z', '5', ' '}},
    {"cr_and_lf_are_enter", "\r\n", {13, 13}},
    {"delete_and_ctrl_h_are_backspace", "\x7f\b", {8, 8}},
    {"tab", "\t", {9}},
    {"ctrl_at_is_0_3", std::string(1, '\0'), {0, 3}},
    {"utf8_bytes_pass", "\xc3\xa1", {0xc3, 0xa1}},
    {"csi_arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {0, 72, 0, 80, 0, 77, 0, 75}},
    {"csi_home_end", "\x1b[H\x1b[F", {0, 71, 0, 79}},
    {"ss3_arrows_home_end", "\x1bOA\x1bOD\x1bOH\x1bOF", {0, 72, 0, 75, 0, 71, 0, 79}},
    {"ss3_f1_f4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
    {"tilde_f1_f5", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
    {"tilde_f6_f10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
    {"linux_console_f1_f5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
    {"tilde_editing_keys", "\x1b[1~\x1b[7~\x1b[2~\x1b[3~\x1b[4~\x1b[8~\x1b[5~\x1b[6~",
     {0, 71, 0, 71, 0, 82, 0, 83, 0, 79, 0, 79, 0, 73, 0, 81}},
    {"modifiers_ignored", "\x1b[1;5A\x1b[3;2~\x1b[1;2P\x1b[15;5~\x1bO5Q", {0, 72, 0, 83, 0, 59, 0, 63, 0, 60}},
    {"unknown_swallowed", "\x1b[99~\x1b[Z\x1b[200~\x1b[?1;2c\x1b[<0;10;20M\x1b[2;5X\x1b[[Fx", {'x'}},
    {"lone_esc_after_silence", "\x1b", {27}},
    {"two_escs", "\x1b\x1b", {27, 27}},
    {"esc_then_printable", "\x1bx", {27, 'x'}},
    {"esc_then_enter", "\x1b\r", {27, 13}},
    {"esc_restarts_unfinished_sequence", "\x1b[1\x1b[A", {0, 72}},
    {"control_byte_ends_sequence", "\x1b[2\x7fq", {8, 'q'}},
    {"unfinished_sequence_dropped_at_silence", "\x1b[1;", {'q'}, "q"},
    {"esc_bracket_then_silence_is_no_esc", "\x1b[", {'A'}, "A"},
    {"overlong_dropped_whole", "\x1b[" + std::string(40, '1') + "Az", {'z'}},
    {"overlong_ends_at_silence", "\x1b[" + std::string(40, ';'), {'A'}, "A"},
};

class KeyDecoderTest : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTest, Decodes) {
  const Case& c = GetParam();
  EXPECT_EQ(decode(c.bytes, c.after), c.keys);
}

// The row names become part of the test names, so googletest needs them unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, KeyDecoderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A half-received sequence is pending until it ends or times out, so the caller knows
// when to start the Esc clock; a key is only delivered once the sequence is complete.
TEST(KeyDecoder, PendingUntilSequenceEnds) {
  KeyDecoder d;
  d.feed(27);
  EXPECT_TRUE(d.pending());
  d.feed('[');
  d.feed('1');
  EXPECT_TRUE(d.pending());
  // The Esc must not come out as 27 here, since the bytes after it made it the start of a
  // sequence.
  EXPECT_FALSE(d.hasKey());
  d.feed('~');
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(drain(d), (std::vector<int>{0, 71}));
}

// Keys that nobody takes are dropped beyond a small bound instead of piling up.
TEST(KeyDecoder, UntakenKeysStayBounded) {
  KeyDecoder d;
  for (int i = 0; i < 1000; ++i) d.feed('a');
  std::vector<int> keys = drain(d);
  // The lower bound rules out a decoder that stays bounded by discarding everything.
  EXPECT_GT(keys.size(), 0u);
  EXPECT_LE(keys.size(), 16u);
}

// Any byte stream decodes to byte-sized keys, with 0 always followed by a scan code.
TEST(KeyDecoder, SurvivesRandomBytes) {
  // The fixed seed gives the same byte stream on each run, so a failure can be repeated.
  std::mt19937 gen(12345);
  // Mostly escape-sequence material, so that the odd paths are walked often.
  const std::string alphabet = "\x1b\x1b[[O;~0123456789ABCDHFPQRSz\r\x7f?<";
  KeyDecoder d;
  // Lives outside the loop because the check follows the whole key stream, not one byte's output.
  bool afterZero = false;
  for (int i = 0; i < 200000; ++i) {
    unsigned char b = (i % 3 == 0) ? static_cast<unsigned char>(gen() & 0xFF)
                                   : static_cast<unsigned char>(alphabet[gen() % alphabet.size()]);
    if (gen() % 50 == 0) d.timeout();
    d.feed(b);
    while (d.hasKey()) {
      int k = d.takeKey();
      ASSERT_GE(k, 0);
      ASSERT_LE(k, 255);
      if (afterZero) {
        ASSERT_NE(k, 0) << "a 0 must be followed by its scan code";
      }
      // Only a 0 that is not itself a second half opens a pair: for 0, 72 the flag turns true and
      // then false again.
      afterZero = !afterZero && k == 0;
    }
  }
}

// The terminal's SGR mouse reports: button, motion and release, each at the centre pixel
// of its character cell (5 x 10 pixels), keys around them untouched; the wheel, reports
// that name no cell, and malformed ones give nothing.
TEST(KeyDecoder, MouseReports) {
  using tools::MouseEvent;
  struct MouseCase {
    const char* name;
    std::string bytes;
    std::vector<MouseEvent> events;
    std::vector<int> keys;
  };
  const auto at = [](MouseEvent::Kind kind, MouseEvent::Button button, int x, int y) {
    MouseEvent e;
    e.kind = kind;
    e.button = button;
    e.x = x;
    e.y = y;
    return e;
  };
  // Cells count from 1, so column 128, row 35 is x = 127 * 5 + 2 = 637 and y = 34 * 10 + 5 = 345.
  // In the first number the low two bits are the button (3 for none), 4 to 16 are modifiers, 32
  // marks motion and 64 the wheel. The huge column gives the x of column 999999: 999998 * 5 + 2 =
  // 4999992.
  const MouseCase cases[] = {
      {"left_press_top_left", "\x1b[<0;1;1M", {at(MouseEvent::press, MouseEvent::left, 2, 5)}, {}},
      {"right_press", "\x1b[<2;128;35M", {at(MouseEvent::press, MouseEvent::right, 637, 345)}, {}},
      {"middle_release", "\x1b[<1;3;2m", {at(MouseEvent::release, MouseEvent::middle, 12, 15)}, {}},
      {"left_drag", "\x1b[<32;11;4M", {at(MouseEvent::drag, MouseEvent::left, 52, 35)}, {}},
      {"motion_without_button", "\x1b[<35;20;5M", {at(MouseEvent::move, MouseEvent::none, 97, 45)}, {}},
      {"modifiers_ignored", "\x1b[<20;2;2M", {at(MouseEvent::press, MouseEvent::left, 7, 15)}, {}},
      {"past_the_picture", "\x1b[<0;200;50M", {at(MouseEvent::press, MouseEvent::left, 997, 495)}, {}},
      {"keys_around", "a\x1b[<0;1;1Mb\x1b[<0;1;1mc",
       {at(MouseEvent::press, MouseEvent::left, 2, 5), at(MouseEvent::release, MouseEvent::left, 2, 5)}, {'a', 'b', 'c'}},
      {"wheel_dropped", "\x1b[<64;5;5M\x1b[<65;5;5M", {}, {}},
      {"no_cell_dropped", "\x1b[<0;0;5M\x1b[<0;5;0M", {}, {}},
      {"too_few_numbers", "\x1b[<0;5Mx", {}, {'x'}},
      {"too_many_numbers", "\x1b[<0;5;5;5Mx", {}, {'x'}},
      {"other_final", "\x1b[<0;5;5Xx", {}, {'x'}},
      {"intermediate_byte", "\x1b[<0;5;5 Mx", {}, {'x'}},
      {"huge_numbers_stay_bounded", "\x1b[<0;99999999;2Mx", {at(MouseEvent::press, MouseEvent::left, 4999992, 15)}, {'x'}},
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder d;
    std::vector<int> keys;
    std::vector<MouseEvent> events;
    for (char b : c.bytes) {
      d.feed(static_cast<unsigned char>(b));
      for (int k : drain(d)) keys.push_back(k);
      while (d.hasMouse()) events.push_back(d.takeMouse());
    }
    d.timeout();
    EXPECT_EQ(keys, c.keys);
    // Fatal on a mismatch, because the loop below indexes both lists by the same i.
    ASSERT_EQ(events.size(), c.events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].kind, c.events[i].kind) << i;
      EXPECT_EQ(events[i].button, c.events[i].button) << i;
      EXPECT_EQ(events[i].x, c.events[i].x) << i;
      EXPECT_EQ(events[i].y, c.events[i].y) << i;
    }
  }
}

}  // namespace
