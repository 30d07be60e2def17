// korvel_sample: writes the stand-in product folder that the build packs
// into the installer.
//
//   korvel_sample --stub <vantorel_stub.exe> <out-dir>
//
// The folder is the same on every run and every platform: all content comes
// from a fixed-seed generator of our own (no standard distributions, no
// floating-point arithmetic). Its shape is fixed (see the constants below)
// and its contents compress with DEFLATE roughly like real software:
// machine code, string tables, record tables, help text and already
// compressed data, mixed. Before exiting the tool re-reads the folder from
// disk and checks every fact, so an edit that breaks one fails the build.

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Facts of the sample product. The installer tests depend on them.
constexpr std::uint64_t kFolderCount = 6;
constexpr std::uint64_t kFileCount = 420;
constexpr std::uint64_t kTotalBytes = 89457657;
constexpr std::uint64_t kExeBytes = 71476224;
constexpr std::uint64_t kSymbolFileCount = 366;
constexpr std::uint64_t kSymbolBytes = 11770496;
constexpr std::uint64_t kResourceFileCount = 51;
constexpr std::size_t kLongestPath = 50;
constexpr std::size_t kMaxComponents = 4;

// Bytes left for LISEZMOI.txt, version.json and the resources.
constexpr std::uint64_t kOtherBytes = kTotalBytes - kExeBytes - kSymbolBytes;
static_assert(kOtherBytes == 6210937, "non-symbol files other than the exe");
static_assert(kFileCount == kSymbolFileCount + kResourceFileCount + 3, "file count");

// ---------------------------------------------------------------------------
// splitmix64: tiny, fast, and identical everywhere.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n); the modulo bias is irrelevant here.
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>((next() >> 16) % n); }
  std::uint32_t between(std::uint32_t lo, std::uint32_t hi) { return lo + below(hi - lo + 1); }
  // Skewed towards small indexes, like word frequencies.
  std::uint32_t skewed(std::uint32_t n) { return below(below(n) + 1); }
  bool chance(std::uint32_t percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

std::uint64_t hash_name(const std::string& s) {
  std::uint64_t h = 0xCBF29CE484222325ULL;  // FNV-1a
  for (unsigned char c : s) {
    h = (h ^ c) * 0x100000001B3ULL;
  }
  return h;
}

// ---------------------------------------------------------------------------
// Words for text-like content: common words, domain words, and invented
// words built from syllables so the vocabulary is large enough to look like
// prose to a compressor.
class Vocabulary {
 public:
  Vocabulary() {
    static const char* const kCommon[] = {
        "le",  "la",  "les",  "de",   "des",    "du",   "et",   "un",   "une",  "pour",  "dans",
        "par", "sur", "avec", "est",  "sont",   "au",   "aux",  "ou",   "en",   "ce",    "qui",
        "que", "pas", "plus", "vous", "chaque", "tous", "peut", "doit", "sans", "entre", "lorsque"};
    static const char* const kDomain[] = {
        "calque",   "cote",         "mur",     "porte",     "plan",      "coupe",      "niveau",
        "echelle",  "symbole",      "bloc",    "ligne",     "arc",       "cercle",     "hachure",
        "texte",    "style",        "trait",   "epaisseur", "couleur",   "impression", "dessin",
        "projet",   "fichier",      "menu",    "outil",     "commande",  "selection",  "objet",
        "attribut", "propriete",    "option",  "valeur",    "parametre", "vue",        "zoom",
        "grille",   "accrochage",   "point",   "axe",       "origine",   "angle",      "rayon",
        "longueur", "largeur",      "hauteur", "surface",   "volume",    "materiau",   "texture",
        "rendu",    "lumiere",      "ombre",   "camera",    "export",    "import",     "format",
        "version",  "bibliotheque", "norme",   "reseau",    "structure", "beton",      "acier",
        "bois",     "verre",        "toiture", "escalier",  "dalle",     "poutre",     "poteau",
        "cloison",  "plafond",      "facade",  "fenetre",   "contour",   "polyligne",  "rotation",
        "miroir",   "copie",        "origine", "document",  "modele",    "gabarit",    "palette",
        "police",   "unite",        "mesure",  "quotation"};
    static const char* const kSyllables[] = {
        "ba",  "ce",   "di",   "fo",  "gu",  "la",  "me",  "ni",   "po",   "ru",  "sa",  "te",
        "vi",  "zo",   "an",   "en",  "on",  "ou",  "ai",  "eu",   "cha",  "tri", "pla", "gre",
        "que", "tion", "ment", "eur", "ier", "age", "ure", "ette", "ance", "ble", "bre", "col",
        "mar", "por",  "ver",  "sol", "dis", "pre", "con", "ter",  "al",   "ar",  "el",  "is"};
    for (const char* w : kCommon) {
      common_.emplace_back(w);
    }
    for (const char* w : kDomain) {
      words_.emplace_back(w);
    }
    Rng rng(0x5EED0F0CAB0ULL);
    while (words_.size() < 640) {
      std::string w;
      std::uint32_t parts = rng.between(2, 4);
      for (std::uint32_t i = 0; i < parts; ++i) {
        w += kSyllables[rng.below(std::size(kSyllables))];
      }
      words_.push_back(w);
    }
  }

  const std::string& word(Rng& rng) const {
    if (rng.chance(38)) {
      return common_[rng.skewed(static_cast<std::uint32_t>(common_.size()))];
    }
    return words_[rng.skewed(static_cast<std::uint32_t>(words_.size()))];
  }

  // "CalqueCoteLigne" or "calque_cote_ligne".
  std::string identifier(Rng& rng) const {
    std::string id;
    std::uint32_t parts = rng.between(2, 4);
    bool camel = rng.chance(50);
    for (std::uint32_t i = 0; i < parts; ++i) {
      std::string w = words_[rng.skewed(static_cast<std::uint32_t>(words_.size()))];
      if (camel) {
        w[0] = static_cast<char>(w[0] - 'a' + 'A');
      } else if (i > 0) {
        id += '_';
      }
      id += w;
    }
    return id;
  }

 private:
  std::vector<std::string> common_;
  std::vector<std::string> words_;
};

// ---------------------------------------------------------------------------
// Content is a sequence of runs of different kinds; a Mix gives how often
// each kind is picked and how long runs are.
enum Run : std::size_t { Random, Prose, Markup, Code, Table, Strings, Zeros, kRunKinds };

struct Mix {
  std::array<std::uint32_t, kRunKinds> weight;
  std::uint32_t min_run;
  std::uint32_t max_run;
};

// Weights in the order of Run. The whole product deflates (level 9) to about
// 42 % of its size. vantorel.exe is four fifths of the bytes, so the random
// share of kCodeMix (packed resources inside the program) is the knob for
// that figure: one point of weight moves it by about 0.6 %.
constexpr Mix kCodeMix = {{7, 5, 0, 30, 25, 30, 6}, 512, 12288};
constexpr Mix kSymbolMix = {{8, 0, 0, 0, 60, 27, 5}, 256, 4096};
constexpr Mix kHelpMix = {{3, 0, 97, 0, 0, 0, 0}, 512, 8192};
constexpr Mix kImageMix = {{96, 0, 0, 0, 4, 0, 0}, 1024, 16384};
constexpr Mix kDataMix = {{15, 10, 0, 0, 50, 25, 0}, 512, 8192};
constexpr Mix kProseMix = {{0, 100, 0, 0, 0, 0, 0}, 512, 4096};

class ContentStream {
 public:
  ContentStream(std::uint64_t seed, const Mix& mix, const Vocabulary& vocabulary)
      : rng_(seed), mix_(mix), vocabulary_(vocabulary) {
    for (std::uint32_t w : mix_.weight) {
      weight_total_ += w;
    }
    // Code calls and addresses a limited set of functions and globals.
    for (std::uint32_t& target : targets_) {
      target = rng_.below(0x1000000);
    }
  }

  // Appends exactly n bytes to out.
  void produce(std::string& out, std::size_t n) {
    while (n > 0) {
      if (pos_ == pending_.size()) {
        pending_.clear();
        pos_ = 0;
        refill();
      }
      std::size_t take = std::min(n, pending_.size() - pos_);
      out.append(pending_, pos_, take);
      pos_ += take;
      n -= take;
    }
  }

 private:
  void refill() {
    std::uint32_t pick = rng_.below(weight_total_);
    std::size_t kind = 0;
    while (pick >= mix_.weight[kind]) {
      pick -= mix_.weight[kind];
      ++kind;
    }
    std::size_t length = rng_.between(mix_.min_run, mix_.max_run);
    switch (kind) {
      case Random: random_run(length); break;
      case Prose: prose_run(length); break;
      case Markup: markup_run(length); break;
      case Code: code_run(length); break;
      case Table: table_run(length); break;
      case Strings: strings_run(length); break;
      default: pending_.append(std::min<std::size_t>(length / 8 + 16, 1024), '\0'); break;
    }
  }

  void random_run(std::size_t length) {
    while (pending_.size() < length) {
      std::uint64_t v = rng_.next();
      for (int i = 0; i < 8; ++i) {
        pending_.push_back(static_cast<char>(v >> (8 * i)));
      }
    }
  }

  void sentence() {
    std::uint32_t words = rng_.between(5, 18);
    for (std::uint32_t i = 0; i < words; ++i) {
      std::string w = vocabulary_.word(rng_);
      if (i == 0) {
        w[0] = static_cast<char>(w[0] - 'a' + 'A');
      } else {
        pending_ += rng_.chance(6) ? ", " : " ";
      }
      pending_ += w;
    }
    pending_ += rng_.chance(85) ? ". " : " : ";
  }

  void prose_run(std::size_t length) {
    std::size_t line_start = pending_.size();
    while (pending_.size() < length) {
      sentence();
      if (pending_.size() - line_start > 70 || rng_.chance(10)) {
        pending_ += "\r\n";
        line_start = pending_.size();
      }
    }
  }

  void markup_run(std::size_t length) {
    while (pending_.size() < length) {
      switch (rng_.below(6)) {
        case 0:
          pending_ += "<h2 class=\"titre\">";
          pending_ += vocabulary_.identifier(rng_);
          pending_ += "</h2>\r\n";
          break;
        case 1:
          pending_ += "<li><a href=\"";
          pending_ += vocabulary_.identifier(rng_);
          pending_ += ".htm\">";
          sentence();
          pending_ += "</a></li>\r\n";
          break;
        default:
          pending_ += "<p>";
          for (std::uint32_t i = rng_.between(1, 4); i > 0; --i) {
            sentence();
          }
          pending_ += "</p>\r\n";
          break;
      }
    }
  }

  static void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      out.push_back(static_cast<char>(v >> (8 * i)));
    }
  }
  void put32(std::uint32_t v) { put32(pending_, v); }

  // x86-64-like functions: prologue, a body drawn from common instruction
  // shapes with varied operands, epilogue, int3 padding to 16 bytes.
  void code_run(std::size_t length) {
    // Literal bytes; R = any byte, S = small stack offset, D = rel32.
    enum : std::int16_t { R = -1, S = -2, D = -3 };
    static const std::vector<std::int16_t> kShapes[] = {
        {0x48, 0x89, 0x5C, 0x24, S},        // mov [rsp+s], rbx
        {0x48, 0x8B, 0x44, 0x24, S},        // mov rax, [rsp+s]
        {0x48, 0x8B, 0x05, D},              // mov rax, [rip+d]
        {0x48, 0x8D, 0x0D, D},              // lea rcx, [rip+d]
        {0xE8, D},                          // call d
        {0xFF, 0x15, D},                    // call [rip+d]
        {0x85, 0xC0},                       // test eax, eax
        {0x74, R},                          // je short
        {0x75, R},                          // jne short
        {0x0F, 0x84, D},                    // je near
        {0x33, 0xC0},                       // xor eax, eax
        {0x8B, 0xC8},                       // mov ecx, eax
        {0x48, 0x8B, 0xCB},                 // mov rcx, rbx
        {0x48, 0x8B, 0xD7},                 // mov rdx, rdi
        {0x41, 0xB8, R, 0x00, 0x00, 0x00},  // mov r8d, imm
        {0xBA, R, R, 0x00, 0x00},           // mov edx, imm
        {0x48, 0x83, 0xC1, S},              // add rcx, s
        {0x83, 0xF8, R},                    // cmp eax, imm8
        {0xF3, 0x0F, 0x10, 0x44, 0x24, S},  // movss xmm0, [rsp+s]
        {0xF2, 0x0F, 0x59, 0xC1},           // mulsd xmm0, xmm1
        {0x0F, 0x1F, 0x44, 0x00, 0x00},     // nop
        {0x89, 0x43, S},                    // mov [rbx+s], eax
        {0x8B, 0x4B, S},                    // mov ecx, [rbx+s]
        {0xEB, R},                          // jmp short
    };
    static const unsigned char kPrologue[] = {0x48, 0x89, 0x5C, 0x24, 0x08,
                                              0x57, 0x48, 0x83, 0xEC, 0x20};
    static const unsigned char kEpilogue[] = {0x48, 0x8B, 0x5C, 0x24, 0x30, 0x48,
                                              0x83, 0xC4, 0x20, 0x5F, 0xC3};
    while (pending_.size() < length) {
      pending_.append(reinterpret_cast<const char*>(kPrologue), sizeof kPrologue);
      // Inlined helpers and template instances repeat whole bodies.
      std::string& slot = recent_bodies_[rng_.below(kRecentBodies)];
      if (!slot.empty() && rng_.chance(kRepeatPercent)) {
        pending_ += slot;
      } else {
        slot.clear();
        for (std::uint32_t i = rng_.between(4, 40); i > 0; --i) {
          const auto& shape = kShapes[rng_.skewed(std::size(kShapes))];
          for (std::int16_t b : shape) {
            if (b == R) {
              slot.push_back(static_cast<char>(rng_.skewed(32)));
            } else if (b == S) {
              slot.push_back(static_cast<char>(8 * rng_.skewed(16)));
            } else if (b == D) {
              const std::uint32_t d = targets_[rng_.skewed(kTargets)];
              put32(slot, rng_.chance(50) ? d : 0u - d);
            } else {
              slot.push_back(static_cast<char>(b));
            }
          }
        }
        pending_ += slot;
      }
      pending_.append(reinterpret_cast<const char*>(kEpilogue), sizeof kEpilogue);
      while (pending_.size() % 16 != 0) {
        pending_.push_back(static_cast<char>(0xCC));
      }
    }
  }

  // Fixed-size records: an increasing id, then fields that are constant,
  // small counters, quarter-unit coordinates (as IEEE floats, built from
  // their bits) or increasing offsets.
  void table_run(std::size_t length) {
    std::uint32_t fields = rng_.between(2, 7);
    std::array<std::uint32_t, 8> kind{};
    std::array<std::uint32_t, 8> value{};
    std::array<std::uint32_t, 8> step{};
    for (std::uint32_t f = 0; f < fields; ++f) {
      kind[f] = rng_.below(4);
      value[f] = rng_.below(1000);
      step[f] = 4 * rng_.between(1, 16);
    }
    std::uint32_t id = rng_.below(5000);
    while (pending_.size() < length) {
      put32(id++);
      for (std::uint32_t f = 0; f < fields; ++f) {
        switch (kind[f]) {
          case 0: put32(value[f]); break;
          case 1: put32(rng_.below(4)); break;
          case 2: {
            if (rng_.chance(50)) {
              put32(value[f]);  // same coordinate as the previous record
              break;
            }
            // k/4 for k in 1..64: exponent and top mantissa bits only.
            std::uint32_t k = rng_.skewed(64) + 1;
            std::uint32_t top = 31;
            while ((k >> top) == 0) {
              --top;
            }
            std::uint32_t exponent = 127 + top - 2;
            std::uint32_t mantissa = (k << (23 - top)) & 0x7FFFFF;
            value[f] = (exponent << 23) | mantissa;
            put32(value[f]);
            break;
          }
          default: put32(value[f] += step[f]); break;
        }
      }
    }
  }

  // Symbol and resource names, NUL-terminated, as in string tables.
  void strings_run(std::size_t length) {
    while (pending_.size() < length) {
      if (rng_.chance(30)) {
        pending_ += '?';
        pending_ += vocabulary_.identifier(rng_);
        pending_ += "@@QEAAXH@Z";
      } else {
        pending_ += vocabulary_.identifier(rng_);
      }
      pending_.push_back('\0');
    }
  }

  static constexpr std::uint32_t kTargets = 256;
  static constexpr std::uint32_t kRecentBodies = 16;
  static constexpr std::uint32_t kRepeatPercent = 30;

  Rng rng_;
  Mix mix_;
  const Vocabulary& vocabulary_;
  std::uint32_t weight_total_ = 0;
  std::array<std::uint32_t, kTargets> targets_{};
  std::array<std::string, kRecentBodies> recent_bodies_;
  std::string pending_;
  std::size_t pos_ = 0;
};

// ---------------------------------------------------------------------------
// Plan of the folder: every file with its size and how its content is made.
struct PlannedFile {
  std::string path;  // relative, "/"-separated
  std::uint64_t size;
  std::string prefix;  // literal leading bytes (the whole content if as long as size)
  const Mix* mix;      // how the rest is generated
};

// Scales rough sizes so that they add up to exactly `total`, keeping each at
// least `floor`.
std::vector<std::uint64_t> fit_sizes(const std::vector<std::uint64_t>& rough, std::uint64_t floor,
                                     std::uint64_t total) {
  const std::uint64_t n = rough.size();
  if (n == 0 || total < n * floor) {
    throw std::runtime_error("size plan cannot reach its total");
  }
  std::uint64_t rough_extra = 0;
  for (std::uint64_t r : rough) {
    rough_extra += r - floor;
  }
  const std::uint64_t extra = total - n * floor;
  std::vector<std::uint64_t> sizes;
  std::uint64_t sum = 0;
  for (std::uint64_t r : rough) {
    sizes.push_back(floor + (r - floor) * extra / rough_extra);
    sum += sizes.back();
  }
  for (std::size_t i = 0; sum < total; i = (i + 1) % n) {
    ++sizes[i];
    ++sum;
  }
  return sizes;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Leading bytes that make a file look like its type.
std::string signature(const std::string& path) {
  const std::string ext = path.substr(path.rfind('.'));
  if (ext == ".htm") {
    const std::size_t slash = path.rfind('/');
    return "<!DOCTYPE html>\r\n<html lang=\"fr\">\r\n<head><meta charset=\"utf-8\"><title>" +
           path.substr(slash + 1, path.size() - slash - 5) + "</title></head>\r\n<body>\r\n";
  }
  if (ext == ".png") {
    return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  }
  if (ext == ".bmp") {
    return "BM";
  }
  if (ext == ".dll") {
    return std::string("MZ\x90\0\x03\0\0\0\x04\0\0\0\xff\xff\0\0", 16);
  }
  if (ext == ".rtf") {
    return "{\\rtf1\\ansi\\deff0 ";
  }
  if (ext == ".xml") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
  }
  return "";
}

std::string version_json() {
  return "{\r\n"
         "  \"produit\": \"Vantorel\",\r\n"
         "  \"version\": \"12.4.2\",\r\n"
         "  \"build\": 20417,\r\n"
         "  \"date\": \"2024-03-18\",\r\n"
         "  \"executable\": \"vantorel.exe\",\r\n"
         "  \"dossiers\": [\"profils\", \"ressources\", \"symboles\"],\r\n"
         "  \"langues\": [\"fr\", \"en\", \"de\"]\r\n"
         "}\r\n";
}

constexpr const char* kReadmeHeader =
    "Vantorel 12.4 - LISEZMOI\r\n"
    "========================\r\n"
    "\r\n"
    "Lancez vantorel.exe depuis le dossier d'installation.\r\n"
    "Les symboles se trouvent dans le dossier symboles, l'aide dans ressources\\Aide.\r\n"
    "\r\n";
constexpr std::uint64_t kReadmeBytes = 7342;

void add_symbols(std::vector<PlannedFile>& plan, Rng& rng) {
  struct Family {
    const char* folder;
    std::uint32_t count;
    std::vector<const char*> kinds;
    const char* first_name;  // fixed name of the first file, if any
  };
  const Family families[] = {
      {"symboles",
       190,
       {"Porte", "fenetre", "Escalier", "mobilier", "Sanitaire", "cloison", "Poteau", "vegetation",
        "Cuisine", "parking"},
       nullptr},
      {"symboles/Electricite",
       176,
       {"Prise", "interrupteur", "Luminaire", "tableau", "Disjoncteur", "cable", "Detecteur",
        "sonnerie"},
       // The longest relative path of the product: exactly 50 bytes.
       "Tableau_divisionnaire_T12.vsb"},
  };
  const char* const details[] = {"simple", "double",  "battant", "coulissant", "angle",
                                 "mural",  "plafond", "etanche", "standard",   "Renforce"};
  std::vector<std::uint64_t> rough;
  std::size_t first = plan.size();
  for (const Family& family : families) {
    for (std::uint32_t i = 0; i < family.count; ++i) {
      std::string name;
      if (i == 0 && family.first_name != nullptr) {
        name = family.first_name;
      } else {
        const std::string kind =
            family.kinds[rng.below(static_cast<std::uint32_t>(family.kinds.size()))];
        char number[16];
        std::snprintf(number, sizeof number, "_%03u", i);
        name = kind + "_" + details[rng.below(std::size(details))] + number + ".vsb";
        if (std::strlen(family.folder) + 1 + name.size() > kLongestPath) {
          name = kind + number + ".vsb";
        }
      }
      plan.push_back({std::string(family.folder) + "/" + name, 0, {}, &kSymbolMix});
      std::uint32_t u = rng.below(1000);
      rough.push_back(3000 + 87000ULL * u * u / 1000000);
    }
  }
  std::vector<std::uint64_t> sizes = fit_sizes(rough, 2500, kSymbolBytes);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    plan[first + i].size = sizes[i];
  }
}

void add_resources(std::vector<PlannedFile>& plan, Rng& rng, std::uint64_t budget) {
  struct Resource {
    std::string path;
    std::uint32_t lo;
    std::uint32_t hi;
    const Mix* mix;
  };
  std::vector<Resource> resources = {
      {"ressources/Rendu3D.dll", 500000, 800000, &kCodeMix},
      {"ressources/calcul_structure.dll", 300000, 500000, &kCodeMix},
      {"ressources/Import_DXF.dll", 250000, 450000, &kCodeMix},
      {"ressources/export_pdf.dll", 200000, 350000, &kCodeMix},
      {"ressources/Polices.dat", 150000, 300000, &kDataMix},
      {"ressources/palettes.cfg", 6000, 20000, &kDataMix},
      {"ressources/Gabarits.dat", 100000, 200000, &kDataMix},
      {"ressources/unites.xml", 10000, 30000, &kHelpMix},
      {"ressources/Licence.rtf", 25000, 50000, &kProseMix},
  };
  const char* const topics[] = {"Calques", "cotation", "Impression", "symboles",
                                "Export",  "hachures", "Textes",     "grille",
                                "Vues_3D", "rendu",    "Raccourcis", "unites"};
  resources.push_back({"ressources/Aide/Sommaire.htm", 4000, 12000, &kHelpMix});
  resources.push_back({"ressources/Aide/index.htm", 3000, 8000, &kHelpMix});
  for (std::uint32_t i = 0; i < 20; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%02u_%s.htm", i % 2 ? "chapitre" : "Chapitre", i + 1,
                  topics[i % std::size(topics)]);
    resources.push_back({std::string("ressources/Aide/") + name, 5000, 70000, &kHelpMix});
  }
  const char* const materials[] = {
      "Beton_brut",        "bois_chene", "Brique_rouge", "carrelage_gris",
      "Enduit_blanc",      "gazon",      "Marbre_noir",  "parquet_clair",
      "Tuile_terre_cuite", "zinc",       "Verre_depoli", "acier_brosse",
      "Pierre_calcaire",   "moquette",   "Ardoise",      "platre",
      "Granit_rose",       "lino_bleu",  "Cuivre",       "sable"};
  for (std::uint32_t i = 0; i < std::size(materials); ++i) {
    resources.push_back(
        {std::string("ressources/textures/") + materials[i] + (i % 3 == 2 ? ".bmp" : ".png"), 40000,
         330000, &kImageMix});
  }
  std::vector<std::uint64_t> rough;
  for (const Resource& r : resources) {
    rough.push_back(rng.between(r.lo, r.hi));
  }
  std::vector<std::uint64_t> sizes = fit_sizes(rough, 3000, budget);
  for (std::size_t i = 0; i < resources.size(); ++i) {
    plan.push_back({resources[i].path, sizes[i], signature(resources[i].path), resources[i].mix});
  }
}

std::vector<PlannedFile> make_plan(const std::string& stub) {
  if (stub.size() < 2 || stub.compare(0, 2, "MZ") != 0 || stub.size() >= kExeBytes) {
    throw std::runtime_error("the stub is not a plausible Windows program");
  }
  Rng rng(0x4B4F5256454CULL);
  std::vector<PlannedFile> plan;
  plan.push_back({"vantorel.exe", kExeBytes, stub, &kCodeMix});
  plan.push_back({"LISEZMOI.txt", kReadmeBytes, kReadmeHeader, &kProseMix});
  std::string json = version_json();
  plan.push_back({"version.json", json.size(), json, &kProseMix});
  add_resources(plan, rng, kOtherBytes - kReadmeBytes - json.size());
  add_symbols(plan, rng);
  return plan;
}

void write_file(const fs::path& root, const PlannedFile& file, const Vocabulary& vocabulary) {
  const fs::path path = root / fs::u8path(file.path);
  fs::create_directories(path.parent_path());
  std::FILE* out = std::fopen(path.string().c_str(), "wb");
  if (out == nullptr) {
    throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
  }
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  std::string chunk = file.prefix.substr(0, file.size);
  std::uint64_t left = file.size - chunk.size();
  ContentStream content(hash_name(file.path), *file.mix, vocabulary);
  bool ok = true;
  for (;;) {
    const std::size_t room = chunk.size() < kChunk ? kChunk - chunk.size() : 0;
    const std::size_t add = static_cast<std::size_t>(std::min<std::uint64_t>(left, room));
    content.produce(chunk, add);
    left -= add;
    ok = ok && std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size();
    chunk.clear();
    if (left == 0) {
      break;
    }
  }
  ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

// ---------------------------------------------------------------------------
// Re-reads the folder from disk and checks every fact of the product.
struct Census {
  std::uint64_t folders = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t symbol_files = 0;
  std::uint64_t symbol_bytes = 0;
  std::size_t longest_path = 0;
  std::size_t most_components = 0;
  bool upper_initial = false;
  bool lower_initial = false;
  std::vector<std::string> problems;
  std::map<std::string, std::vector<std::string>> children;  // folder -> entry names
};

void survey(const fs::path& root, const std::string& rel, Census& census) {
  std::set<std::string> folded;
  for (const fs::directory_entry& entry : fs::directory_iterator(root / fs::u8path(rel))) {
    const std::string name = entry.path().filename().u8string();
    const std::string path = rel.empty() ? name : rel + "/" + name;
    census.children[rel].push_back(entry.is_directory() ? name + "/" : name);
    for (char c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') {
        census.problems.push_back("name outside [A-Za-z0-9_.-]: " + path);
        break;
      }
    }
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!folded.insert(lower).second) {
      census.problems.push_back("names differing only by case: " + path);
    }
    census.upper_initial =
        census.upper_initial || std::isupper(static_cast<unsigned char>(name[0]));
    census.lower_initial =
        census.lower_initial || std::islower(static_cast<unsigned char>(name[0]));
    census.longest_path = std::max(census.longest_path, path.size());
    census.most_components = std::max<std::size_t>(census.most_components,
                                                   1 + std::count(path.begin(), path.end(), '/'));
    if (entry.is_symlink()) {
      census.problems.push_back("symbolic link: " + path);
    } else if (entry.is_directory()) {
      ++census.folders;
      survey(root, path, census);
    } else if (entry.is_regular_file()) {
      const std::uint64_t size = entry.file_size();
      ++census.files;
      census.bytes += size;
      if (path.compare(0, 9, "symboles/") == 0) {
        ++census.symbol_files;
        census.symbol_bytes += size;
      }
      if (size == 0) {
        census.problems.push_back("empty file: " + path);
      }
    } else {
      census.problems.push_back("neither file nor folder: " + path);
    }
  }
  std::sort(census.children[rel].begin(), census.children[rel].end());
}

template <typename T>
void expect(Census& census, const char* what, const T& got, const T& want) {
  if (!(got == want)) {
    census.problems.push_back(std::string(what) + ": got " + std::to_string(got) + ", want " +
                              std::to_string(want));
  }
}

void expect_entries(Census& census, const std::string& folder, std::vector<std::string> want) {
  std::sort(want.begin(), want.end());
  if (census.children[folder] != want) {
    census.problems.push_back("unexpected entries in '" + folder + "'");
  }
}

std::size_t count_if_folder(const std::vector<std::string>& entries, bool folders) {
  return static_cast<std::size_t>(std::count_if(
      entries.begin(), entries.end(),
      [&](const std::string& e) { return (!e.empty() && e.back() == '/') == folders; }));
}

std::vector<std::string> check_product(const fs::path& root, const std::string& stub) {
  Census census;
  survey(root, "", census);
  expect(census, "folders", census.folders, kFolderCount);
  expect(census, "files", census.files, kFileCount);
  expect(census, "total bytes", census.bytes, kTotalBytes);
  expect(census, "symbol files", census.symbol_files, kSymbolFileCount);
  expect(census, "symbol bytes", census.symbol_bytes, kSymbolBytes);
  expect(census, "other files", census.files - census.symbol_files, kFileCount - kSymbolFileCount);
  expect(census, "other bytes", census.bytes - census.symbol_bytes, kTotalBytes - kSymbolBytes);
  expect(census, "longest relative path", census.longest_path, kLongestPath);
  if (census.most_components > kMaxComponents) {
    census.problems.push_back("a path has more than 4 components");
  }
  if (!census.upper_initial || !census.lower_initial) {
    census.problems.push_back("names need both upper- and lower-case initials");
  }
  expect_entries(
      census, "",
      {"LISEZMOI.txt", "profils/", "ressources/", "symboles/", "vantorel.exe", "version.json"});
  expect_entries(census, "profils", {});
  expect(census, "folders in ressources", count_if_folder(census.children["ressources"], true),
         std::size_t{2});
  expect(census, "folders in symboles", count_if_folder(census.children["symboles"], true),
         std::size_t{1});
  if (count_if_folder(census.children["symboles"], false) == 0 ||
      count_if_folder(census.children["symboles/Electricite"], false) == 0) {
    census.problems.push_back("symbols must be both in symboles and in its sub-folder");
  }
  std::error_code ec;
  expect(census, "vantorel.exe bytes",
         static_cast<std::uint64_t>(fs::file_size(root / "vantorel.exe", ec)), kExeBytes);
  std::ifstream exe(root / "vantorel.exe", std::ios::binary);
  std::string head(stub.size(), '\0');
  if (!exe.read(&head[0], static_cast<std::streamsize>(head.size())) || head != stub) {
    census.problems.push_back("vantorel.exe does not start with the stub");
  }
  return census.problems;
}

int run(int argc, char** argv) {
  if (argc != 4 || std::string(argv[1]) != "--stub") {
    std::cerr << "usage: korvel_sample --stub <vantorel_stub.exe> <out-dir>\n";
    return 2;
  }
  const fs::path stub_path = fs::u8path(argv[2]);
  const fs::path out = fs::absolute(fs::u8path(argv[3])).lexically_normal();
  const std::string stub = read_file(stub_path);
  const std::vector<PlannedFile> plan = make_plan(stub);

  // Only ever wipe a previous sample (or an empty folder).
  if (out == out.root_path()) {
    throw std::runtime_error("refusing to use a root folder as output");
  }
  if (fs::exists(out)) {
    if (!fs::is_directory(out) || (!fs::is_empty(out) && !fs::exists(out / "vantorel.exe"))) {
      throw std::runtime_error(out.string() +
                               " exists and is not a sample product; "
                               "remove it yourself");
    }
    fs::remove_all(out);
  }
  fs::create_directories(out / "profils");
  const Vocabulary vocabulary;
  for (const PlannedFile& file : plan) {
    write_file(out, file, vocabulary);
  }

  const std::vector<std::string> problems = check_product(out, stub);
  if (!problems.empty()) {
    for (const std::string& p : problems) {
      std::cerr << "korvel_sample: " << p << "\n";
    }
    return 1;
  }
  std::cout << "sample product: " << kFolderCount << " folders, " << kFileCount << " files, "
            << kTotalBytes << " bytes in " << out.u8string() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "korvel_sample: " << e.what() << "\n";
    return 1;
  }
}
