#include "window/text_and_pictures/glyph_coverage.h"

#include <algorithm>
#include <iterator>

namespace korvel {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHighestDrawn = 0xFFFF;  // the toolkit's glyphs are 16-bit

// The well-formed sequence at the start of `s` and its length; U+FFFD and 1
// for anything else, so that decoding resumes at the next byte.
std::pair<char32_t, std::size_t> decode_one(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t c = 0;
  char32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, lowest = 0x10000;
  } else {
    return {kReplacement, 1};
  }
  if (s.size() < length) return {kReplacement, 1};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {kReplacement, 1};
    c = (c << 6) | (byte(i) & 0x3F);
  }
  if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {kReplacement, 1};
  return {c, length};
}

}  // namespace

bool in_base_ranges(char32_t c) {
  return std::any_of(std::begin(kBaseGlyphRanges), std::end(kBaseGlyphRanges),
                     [c](const CodePointRange& r) { return c >= r.first && c <= r.last; });
}

DrawnLetter first_drawn_letter(std::string_view utf8) {
  const auto [c, length] = decode_one(utf8);
  return {c > kHighestDrawn ? kReplacement : c, length};
}

std::vector<char32_t> drawn_code_points(std::string_view utf8) {
  std::vector<char32_t> out;
  while (!utf8.empty()) {
    const DrawnLetter letter = first_drawn_letter(utf8);
    utf8.remove_prefix(letter.length);
    if (letter.code_point >= 0x20) out.push_back(letter.code_point);
  }
  return out;
}

bool GlyphCoverage::take(std::span<const std::string_view> texts) {
  std::vector<char32_t> shown;
  for (std::string_view text : texts) {
    for (char32_t c : drawn_code_points(text)) {
      if (!in_base_ranges(c)) shown.push_back(c);
    }
  }
  std::sort(shown.begin(), shown.end());
  shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
  if (std::includes(extras_.begin(), extras_.end(), shown.begin(), shown.end())) return false;

  std::vector<char32_t> grown;
  std::set_union(extras_.begin(), extras_.end(), shown.begin(), shown.end(),
                 std::back_inserter(grown));
  if (grown.size() > kMaxExtraGlyphs) {
    grown = std::move(shown);
    if (grown.size() > kMaxExtraGlyphs) grown.resize(kMaxExtraGlyphs);
  }
  const bool changed = grown != extras_;
  extras_ = std::move(grown);
  return changed;
}

std::vector<std::uint16_t> glyph_ranges(bool with_base, std::span<const char32_t> sorted) {
  std::vector<std::uint16_t> ranges;
  if (with_base) {
    for (const CodePointRange& r : kBaseGlyphRanges) {
      ranges.push_back(static_cast<std::uint16_t>(r.first));
      ranges.push_back(static_cast<std::uint16_t>(r.last));
    }
  }
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
    ranges.push_back(static_cast<std::uint16_t>(sorted[i]));
    ranges.push_back(static_cast<std::uint16_t>(sorted[j]));
    i = j + 1;
  }
  ranges.push_back(0);
  return ranges;
}

}  // namespace korvel
