#include "window/text_and_pictures/font_fallback.h"

#include <algorithm>
#include <iterator>
#include <utility>

// stb_truetype for the glyph look-up only.
#define KORVEL_STB_TRUETYPE
#include "window/text_and_pictures/stb_private.h"

namespace korvel {

namespace {

struct ScriptRange {
  char32_t first;
  char32_t last;
  Script script;
};

// Unicode blocks (inclusive), ascending.
constexpr ScriptRange kScripts[] = {
    {0x0590, 0x05FF, Script::Hebrew},   {0x0600, 0x06FF, Script::Arabic},
    {0x0750, 0x077F, Script::Arabic},                                      // Arabic Supplement
    {0x08A0, 0x08FF, Script::Arabic},                                      // Arabic Extended-A
    {0x0900, 0x0DFF, Script::Indic},                                       // Devanagari to Sinhala
    {0x0E00, 0x0EFF, Script::Thai},                                        // Thai, Lao
    {0x1000, 0x109F, Script::Myanmar},  {0x1100, 0x11FF, Script::Hangul},  // Hangul Jamo
    {0x1200, 0x139F, Script::Ethiopic},  // Ethiopic and its supplement
    {0x1780, 0x17FF, Script::Thai},      // Khmer
    {0x2E80, 0x2FDF, Script::Han},       // radicals
    {0x2FF0, 0x303F, Script::Han},       // description characters, CJK punctuation
    {0x3040, 0x30FF, Script::Kana},      // hiragana, katakana
    {0x3100, 0x312F, Script::Han},       // bopomofo
    {0x3130, 0x318F, Script::Hangul},    // compatibility jamo
    {0x3190, 0x31EF, Script::Han},       // kanbun, bopomofo extended, strokes
    {0x31F0, 0x31FF, Script::Kana},      // katakana phonetic extensions
    {0x3200, 0x4DBF, Script::Han},       // enclosed, compatibility, Extension A
    {0x4E00, 0x9FFF, Script::Han},       // unified ideographs
    {0xA960, 0xA97F, Script::Hangul},    // Jamo Extended-A
    {0xAC00, 0xD7FF, Script::Hangul},    // syllables, Jamo Extended-B
    {0xF900, 0xFAFF, Script::Han},       // compatibility ideographs
    {0xFB1D, 0xFB4F, Script::Hebrew},    // presentation forms
    {0xFB50, 0xFDFF, Script::Arabic},    // presentation forms A
    {0xFE10, 0xFE1F, Script::Han},       // vertical forms
    {0xFE30, 0xFE4F, Script::Han},       // compatibility forms
    {0xFE70, 0xFEFF, Script::Arabic},    // presentation forms B
    {0xFF00, 0xFF64, Script::Han},       // full-width forms, half-width punctuation
    {0xFF65, 0xFF9F, Script::Kana},      // half-width katakana
    {0xFFA0, 0xFFDC, Script::Hangul},    // half-width Hangul
    {0xFFE0, 0xFFEF, Script::Han},       // full-width signs
};

using Files = std::initializer_list<std::string_view>;

// Windows 10 and 11 install these in every language: Segoe UI, Tahoma and
// Arial (Arabic, Hebrew), Nirmala UI (Indic; one file or a collection,
// depending on the version), Leelawadee UI (Thai, Lao, Khmer), Myanmar Text,
// Ebrima (Ethiopic), Microsoft YaHei, Microsoft JhengHei, SimSun, Yu Gothic,
// MS Gothic, Malgun Gothic (Chinese, Japanese, Korean), Segoe UI Symbol,
// Gadugi, Microsoft Himalaya, Mongolian Baiti, Microsoft Yi Baiti and
// Sylfaen. Debian's fonts with these letters close each list.
#define KORVEL_DEBIAN_CJK "DroidSansFallbackFull.ttf", "wqy-microhei.ttc", "NotoSansCJK-Regular.ttc"
constexpr std::string_view kArabic[] = {"segoeui.ttf", "tahoma.ttf", "arial.ttf"};
constexpr std::string_view kHebrew[] = {"segoeui.ttf", "arial.ttf", "tahoma.ttf"};
constexpr std::string_view kIndic[] = {"Nirmala.ttf", "Nirmala.ttc"};
constexpr std::string_view kThai[] = {"LeelawUI.ttf", "tahoma.ttf"};
constexpr std::string_view kMyanmar[] = {"mmrtext.ttf"};
constexpr std::string_view kEthiopic[] = {"ebrima.ttf"};
constexpr std::string_view kHanChinese[] = {"msyh.ttc",       "msjh.ttc",     "simsun.ttc",
                                            "YuGothR.ttc",    "msgothic.ttc", "malgun.ttf",
                                            KORVEL_DEBIAN_CJK};
constexpr std::string_view kHanJapanese[] = {"YuGothR.ttc",    "msgothic.ttc", "msyh.ttc",
                                             "msjh.ttc",       "simsun.ttc",   "malgun.ttf",
                                             KORVEL_DEBIAN_CJK};
constexpr std::string_view kHanKorean[] = {"malgun.ttf",     "msyh.ttc",    "msjh.ttc",
                                           "simsun.ttc",     "YuGothR.ttc", "msgothic.ttc",
                                           KORVEL_DEBIAN_CJK};
constexpr std::string_view kKana[] = {"YuGothR.ttc", "msgothic.ttc", "msyh.ttc", KORVEL_DEBIAN_CJK};
constexpr std::string_view kHangul[] = {"malgun.ttf", "msyh.ttc", "YuGothR.ttc", KORVEL_DEBIAN_CJK};
constexpr std::string_view kOther[] = {
    "seguisym.ttf", "segoeui.ttf",  "arial.ttf", "gadugi.ttf",  "ebrima.ttf",
    "himalaya.ttf", "monbaiti.ttf", "msyi.ttf",  "sylfaen.ttf", "DroidSansFallbackFull.ttf"};
#undef KORVEL_DEBIAN_CJK

}  // namespace

Script script_of(char32_t c) {
  const auto* end = std::end(kScripts);
  const auto* it = std::upper_bound(std::begin(kScripts), end, c,
                                    [](char32_t v, const ScriptRange& r) { return v < r.first; });
  if (it == std::begin(kScripts)) return Script::Other;
  --it;
  return c <= it->last ? it->script : Script::Other;
}

HanStyle han_style(std::span<const char32_t> shown) {
  bool hangul = false;
  for (char32_t c : shown) {
    const Script s = script_of(c);
    if (s == Script::Kana) return HanStyle::Japanese;
    hangul = hangul || s == Script::Hangul;
  }
  return hangul ? HanStyle::Korean : HanStyle::Chinese;
}

std::span<const std::string_view> font_files_for(Script script, HanStyle style) {
  switch (script) {
    case Script::Arabic: return kArabic;
    case Script::Hebrew: return kHebrew;
    case Script::Indic: return kIndic;
    case Script::Thai: return kThai;
    case Script::Myanmar: return kMyanmar;
    case Script::Ethiopic: return kEthiopic;
    case Script::Han:
      return style == HanStyle::Japanese ? std::span<const std::string_view>(kHanJapanese)
             : style == HanStyle::Korean ? std::span<const std::string_view>(kHanKorean)
                                         : std::span<const std::string_view>(kHanChinese);
    case Script::Kana: return kKana;
    case Script::Hangul: return kHangul;
    case Script::Other: break;
  }
  return kOther;
}

struct TrueTypeFace::Info {
  stbtt_fontinfo font;
};

std::optional<TrueTypeFace> TrueTypeFace::open(std::span<const std::uint8_t> data) {
  // stb_truetype reads the tables it is pointed at without checking them
  // against the data's size: only the system's own font files and the
  // program's embedded font are given to it.
  if (data.size() < 12) return std::nullopt;
  const int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
  if (offset < 0) return std::nullopt;
  auto info = std::make_shared<Info>();
  if (!stbtt_InitFont(&info->font, data.data(), offset)) return std::nullopt;
  TrueTypeFace face;
  face.info_ = std::move(info);
  return face;
}

bool TrueTypeFace::has_glyph(char32_t c) const {
  return stbtt_FindGlyphIndex(&info_->font, static_cast<int>(c)) != 0;
}

FontFallback::FontFallback(Opener open) : open_(std::move(open)) {}

const FontFallback::Opened* FontFallback::opened(
    std::string_view file, std::map<std::string, Opened, std::less<>>& cache) {
  auto it = cache.find(file);
  if (it == cache.end()) {
    Opened entry;
    if (std::optional<FontBytes> bytes = open_(file)) {
      entry.data = std::move(*bytes);
      entry.face = TrueTypeFace::open(entry.data.bytes);
    }
    it = cache.emplace(std::string(file), std::move(entry)).first;
  }
  return it->second.face ? &it->second : nullptr;
}

std::vector<FallbackFont> FontFallback::fonts_for(std::span<const char32_t> missing) {
  // A new style of Chinese characters chooses their files again.
  const HanStyle style = han_style(missing);
  if (style != chosen_style_) {
    std::erase_if(chosen_, [](const auto& entry) { return script_of(entry.first) == Script::Han; });
    chosen_style_ = style;
  }

  std::map<std::string, Opened, std::less<>> cache;  // the files this call opened
  std::vector<FallbackFont> fonts;
  for (char32_t c : missing) {
    auto known = chosen_.find(c);
    if (known == chosen_.end()) {
      std::string file;
      for (std::string_view candidate : font_files_for(script_of(c), style)) {
        const Opened* font = opened(candidate, cache);
        if (font != nullptr && font->face->has_glyph(c)) {
          file = candidate;
          break;
        }
      }
      known = chosen_.emplace(c, std::move(file)).first;
    }
    const std::string& file = known->second;
    if (file.empty()) continue;
    auto font = std::find_if(fonts.begin(), fonts.end(),
                             [&](const FallbackFont& f) { return f.file == file; });
    if (font == fonts.end()) {
      const Opened* source = opened(file, cache);
      if (source == nullptr) continue;  // gone since it was chosen
      fonts.push_back(FallbackFont{file, source->data, {}});
      font = std::prev(fonts.end());
    }
    font->code_points.push_back(c);
  }
  return fonts;
}

}  // namespace korvel
