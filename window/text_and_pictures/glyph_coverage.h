// Which letters the window's font atlas must hold. The atlas always holds the
// letters of the window's own French texts (the base ranges); a folder or a
// system message can bring any other letter, and the atlas then grows, between
// two frames, by the letters actually shown. Portable, no GUI toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace korvel {

// The base ranges, inclusive pairs of code points: Latin-1 and Latin
// Extended-A (French, including œ), general punctuation (’ – — … « » ‹ ›,
// narrow no-break space), €, ™, ✔, and U+FFFD, which the toolkit draws for any
// letter the atlas lacks and for bytes that are not UTF-8.
struct CodePointRange {
  char32_t first;
  char32_t last;
};
inline constexpr CodePointRange kBaseGlyphRanges[] = {
    {0x0020, 0x00FF},  // Basic Latin, Latin-1
    {0x0100, 0x017F},  // Latin Extended-A
    {0x2010, 0x203A},  // dashes, quotes, ellipsis, per mille, single guillemets
    {0x20AC, 0x20AC},  // €
    {0x2122, 0x2122},  // ™
    {0x2714, 0x2714},  // ✔
    {0xFFFD, 0xFFFD},  // replacement character
};

bool in_base_ranges(char32_t c);

// The first letter of `utf8` (not empty) as the toolkit draws it, and the
// bytes it takes: a well-formed sequence gives its code point, or U+FFFD
// beyond U+FFFF; an ill-formed one gives U+FFFD for its first byte alone.
struct DrawnLetter {
  char32_t code_point;
  std::size_t length;
};
DrawnLetter first_drawn_letter(std::string_view utf8);

// The code points the toolkit would draw for `utf8`, in order, as it decodes
// them: ill-formed sequences and letters beyond U+FFFF (which its 16-bit glyph
// table cannot hold) come out as U+FFFD; control characters are left out,
// since they draw nothing.
std::vector<char32_t> drawn_code_points(std::string_view utf8);

// The letters the atlas holds beyond the base ranges. They only grow, up to
// kMaxExtraGlyphs; past that, they restart from the letters shown now, so
// that a long session of odd names cannot grow the atlas without end.
class GlyphCoverage {
 public:
  static constexpr std::size_t kMaxExtraGlyphs = 1024;

  // Notes the letters of `texts`. True when one of them is neither in the
  // base ranges nor among extras(): extras() now holds it, and the atlas must
  // be rebuilt before the next frame.
  bool take(std::span<const std::string_view> texts);

  // Sorted, without repeats.
  const std::vector<char32_t>& extras() const { return extras_; }

 private:
  std::vector<char32_t> extras_;
};

// Glyph ranges in the toolkit's form: inclusive pairs, then a terminating 0.
// The base ranges when `with_base`, then the runs of consecutive code points
// of `sorted` (ascending, without repeats, none above U+FFFF).
std::vector<std::uint16_t> glyph_ranges(bool with_base, std::span<const char32_t> sorted);

}  // namespace korvel
