// Where the window's texts break into lines. Portable, no GUI toolkit: the
// drawing gives the width of each letter in its font.
//
// French typography binds a space to the sign it stands before or after: the
// window never ends a line at the space before ";", ":", "!", "?" or "»", nor
// at the space after "«". The texts themselves are never changed: a line is
// a piece of the text, byte for byte, and only the spaces at which a line
// ends are left undrawn.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace korvel {

namespace line_breaks {

// The width of one letter (a code point as the toolkit draws it).
using Advance = std::function<float(char32_t)>;

// One line: the bytes [begin, end) of the text, and the sum of their widths.
struct Line {
  std::size_t begin;
  std::size_t end;
  float width;
};

// The lines of `text` drawn at most `width` wide, top to bottom.
//
// A line break ("\n", or "\r\n") always starts a new line. Otherwise a line
// ends only at a run of spaces (U+0020, tab, U+3000) between two words, and
// takes as many words as fit; the spaces at the end of a line are not part
// of it. The spaces before ; : ! ? » and after « join their two neighbours
// into one word. A word wider than a whole line is cut: after its last "\"
// or "/" that fits (a folder's path), else at its last joining space that
// fits, else after its last letter that fits, and always after at least one
// letter. An empty text, or an empty line between two line breaks, gives an
// empty line.
std::vector<Line> break_lines(std::string_view text, float width, const Advance& advance);

}  // namespace line_breaks

}  // namespace korvel
