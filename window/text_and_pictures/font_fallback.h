// Where the letters come from that the window's own font lacks: the script of
// each letter, the system font files that draw that script, and the choice of
// one file per letter. Portable; the files are opened through a function the
// caller gives (the system's font folders in the program, fixed files in the
// tests).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The scripts for which Windows ships fonts of their own. Latin, Greek and
// Cyrillic are in the window's own font; a letter of those scripts that it
// lacks falls to Other, as do Armenian, Georgian and the symbols.
enum class Script {
  Arabic,
  Hebrew,
  Indic,  // Devanagari to Sinhala
  Thai,   // Thai, Lao, Khmer
  Myanmar,
  Ethiopic,
  Han,   // Chinese characters, CJK punctuation and full-width forms
  Kana,  // Japanese hiragana and katakana
  Hangul,
  Other,
};

Script script_of(char32_t c);

// Which letter forms the Chinese characters take, from the other letters
// shown: Japanese beside kana, Korean beside Hangul, Chinese otherwise.
enum class HanStyle { Chinese, Japanese, Korean };

HanStyle han_style(std::span<const char32_t> shown);

// The font files that draw `script`, most suitable first: the fonts that
// Windows 10 and 11 install in every language, then Debian's (the native
// build). One name may serve several scripts.
std::span<const std::string_view> font_files_for(Script script, HanStyle style);

// A TrueType or OpenType font (face 0 of a collection) read from memory that
// the caller keeps alive.
class TrueTypeFace {
 public:
  // None when the data is not a font stb_truetype can read.
  static std::optional<TrueTypeFace> open(std::span<const std::uint8_t> data);

  bool has_glyph(char32_t c) const;

 private:
  TrueTypeFace() = default;
  struct Info;
  std::shared_ptr<const Info> info_;
};

// A font file's bytes, valid while `owner` lives (a mapping of the file).
struct FontBytes {
  std::span<const std::uint8_t> bytes;
  std::shared_ptr<const void> owner;
};

// A system font file to merge into the atlas, and the letters the atlas takes
// from it, ascending.
struct FallbackFont {
  std::string file;
  FontBytes data;
  std::vector<char32_t> code_points;
};

// Chooses, for each letter the window's font lacks, the first file of its
// script that draws it, and remembers the choice for the later rebuilds of
// the session, so that a rebuild opens only the files it uses.
class FontFallback {
 public:
  // The bytes of a font file named by its bare name; none when it is missing.
  using Opener = std::function<std::optional<FontBytes>(std::string_view file_name)>;

  explicit FontFallback(Opener open);

  // The files that draw `missing` (ascending), each with its letters, in the
  // order of their first letter. Letters that no file draws are left out:
  // the toolkit shows U+FFFD for them.
  std::vector<FallbackFont> fonts_for(std::span<const char32_t> missing);

 private:
  struct Opened {
    FontBytes data;
    std::optional<TrueTypeFace> face;
  };
  // The file opened for this call, or none when it is missing or no font.
  const Opened* opened(std::string_view file, std::map<std::string, Opened, std::less<>>& cache);

  Opener open_;
  // Letter -> the file that draws it, empty when none does.
  std::map<char32_t, std::string> chosen_;
  HanStyle chosen_style_ = HanStyle::Chinese;
};

}  // namespace korvel
