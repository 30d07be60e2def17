#include "window/text_and_pictures/line_breaks.h"

#include <algorithm>
#include <utility>

#include "window/text_and_pictures/glyph_coverage.h"

namespace korvel {

namespace line_breaks {
namespace {

struct Letter {
  std::size_t begin;  // its bytes in the text
  std::size_t end;
  char32_t code_point;
  float width;
};

bool is_space(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000'; }

// The signs that French sets after a space that must not end a line...
bool takes_space_before(char32_t c) {
  return c == U';' || c == U':' || c == U'!' || c == U'?' || c == U'\u00BB';
}
// ...and the one it sets before such a space.
bool takes_space_after(char32_t c) { return c == U'\u00AB'; }

bool is_folder_separator(char32_t c) { return c == U'\\' || c == U'/'; }

// A word: letters [begin, end) with no line break opportunity inside, and
// the width of the spaces before it at which a line may end.
struct Word {
  std::size_t begin;
  std::size_t end;
  float gap;
};

class Breaker {
 public:
  Breaker(std::string_view text, float width, const Advance& advance)
      : text_size_(text.size()), width_(width) {
    for (std::size_t at = 0; at < text.size();) {
      const DrawnLetter drawn = first_drawn_letter(text.substr(at));
      const char32_t c = drawn.code_point;
      letters_.push_back({at, at + drawn.length, c, c == U'\n' ? 0.0f : advance(c)});
      at += drawn.length;
    }
  }

  std::vector<Line> lines() {
    std::size_t first = 0;
    for (std::size_t i = 0; i <= letters_.size(); ++i) {
      if (i < letters_.size() && letters_[i].code_point != U'\n') continue;
      std::size_t last = i;
      if (last > first && letters_[last - 1].code_point == U'\r') --last;
      paragraph(first, last);
      first = i + 1;
    }
    return std::move(lines_);
  }

 private:
  float sum(std::size_t begin, std::size_t end) const {
    float total = 0.0f;
    for (std::size_t i = begin; i < end; ++i) total += letters_[i].width;
    return total;
  }

  std::size_t byte_at(std::size_t letter) const {
    return letter < letters_.size() ? letters_[letter].begin : text_size_;
  }

  void emit(std::size_t begin, std::size_t end) {
    lines_.push_back({byte_at(begin), byte_at(end), sum(begin, end)});
  }

  // The words of letters [first, last), which hold no line break. Spaces at
  // the start stay with the first word (they indent it); spaces at the end
  // belong to no word.
  std::vector<Word> words(std::size_t first, std::size_t last) const {
    std::vector<Word> out;
    std::size_t word_begin = first;
    float gap = 0.0f;
    for (std::size_t i = first; i < last;) {
      if (!is_space(letters_[i].code_point)) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < last && is_space(letters_[j].code_point)) ++j;
      const bool leading = i == first;
      const bool trailing = j == last;
      const bool joins = (i > first && takes_space_after(letters_[i - 1].code_point)) ||
                         (j < last && takes_space_before(letters_[j].code_point));
      if (!leading && (trailing || !joins)) {
        out.push_back({word_begin, i, gap});
        gap = sum(i, j);
        word_begin = j;
      }
      i = j;
    }
    if (word_begin < last || out.empty()) out.push_back({word_begin, last, gap});
    return out;
  }

  // Where a word [begin, end) wider than a line is cut: the end of the first
  // line and the start of the rest.
  std::pair<std::size_t, std::size_t> cut(std::size_t begin, std::size_t end) const {
    std::size_t after_separator = begin, before_space = begin, space_end = begin;
    std::size_t after_letter = begin + 1;
    float run = 0.0f;  // the width of [begin, i), which fits
    for (std::size_t i = begin; i < end; ++i) {
      const char32_t c = letters_[i].code_point;
      if (i > begin && is_space(c) && !is_space(letters_[i - 1].code_point)) {
        before_space = i;
        space_end = i;
        while (space_end < end && is_space(letters_[space_end].code_point)) ++space_end;
      }
      run += letters_[i].width;
      if (run > width_) break;
      after_letter = std::max(after_letter, i + 1);
      if (is_folder_separator(c)) after_separator = i + 1;
    }
    if (after_separator > begin) return {after_separator, after_separator};
    if (before_space > begin && space_end < end) return {before_space, space_end};
    return {after_letter, after_letter};
  }

  void paragraph(std::size_t first, std::size_t last) {
    bool open = false;  // a line is under way
    std::size_t line_begin = first, line_end = first;
    float line_width = 0.0f;
    for (const Word& word : words(first, last)) {
      const float word_width = sum(word.begin, word.end);
      if (open && line_width + word.gap + word_width <= width_) {
        line_end = word.end;
        line_width += word.gap + word_width;
        continue;
      }
      if (open) emit(line_begin, line_end);
      std::size_t begin = word.begin;
      while (word.end - begin > 1 && sum(begin, word.end) > width_) {
        const auto [end, next] = cut(begin, word.end);
        emit(begin, end);
        begin = next;
      }
      open = true;
      line_begin = begin;
      line_end = word.end;
      line_width = sum(begin, word.end);
    }
    emit(line_begin, line_end);
  }

  std::size_t text_size_;
  float width_;
  std::vector<Letter> letters_;
  std::vector<Line> lines_;
};

}  // namespace

std::vector<Line> break_lines(std::string_view text, float width, const Advance& advance) {
  return Breaker(text, width, advance).lines();
}

}  // namespace line_breaks

}  // namespace korvel
