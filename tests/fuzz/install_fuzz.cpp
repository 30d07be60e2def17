// Feeds arbitrary bytes to the package reader and the extraction. The first
// byte picks how the rest is used: as the compressed package itself (odd), or
// as the record stream, compressed here (even), so that the record and name
// handling is reached as often as the inflater. Every input must end in a
// summary or one of the installer's messages, and nothing may be written
// outside the target folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/install.h"
#include "package_builder.h"

namespace fs = std::filesystem;

namespace {

const char* const kMessages[] = {
    "Impossible de créer le dossier ",
    "Paquet illisible : ",
    "Paquet illisible (nom de fichier)",
    "Paquet illisible (chemin ",
    "Impossible de créer ",
    "KORVEL est peut-être ouvert",
    "Impossible d'écrire ",
    "Écriture de ",
};

const fs::path& sandbox() {
  static const fs::path root = [] {
    const char* base = std::getenv("KORVEL_FUZZ_DIR");
    fs::path p = fs::path(base ? base : "/dev/shm") / ("korvel-fuzz-" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::uint8_t> package;
  if (data[0] & 1) {
    package.assign(data + 1, data + size);
  } else {
    package = test::deflate_raw(data + 1, size - 1, 1);
  }

  const fs::path root = sandbox();
  const fs::path target = root / "cible";
  fs::remove_all(target);

  ProgressCounter progress;
  DetachedRepaintRequester repaint;
  const InstallOutcome outcome = install_package(package, target.string(), progress, repaint);

  if (const auto* failure = std::get_if<InstallFailure>(&outcome)) {
    bool known = false;
    for (const char* m : kMessages) known |= failure->message.rfind(m, 0) == 0;
    if (!known) std::abort();
  }
  // The target is the only thing the sandbox may hold.
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.path().filename() != "cible") std::abort();
  }
  return 0;
}
