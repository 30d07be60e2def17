// The header the installer is built with: the facts of its package
// (package_info.h).
#pragma once

#include <filesystem>
#include <string>

#include "tools/package_facts.h"

// The header's text for a package with these facts.
std::string package_info_header(const PackageFacts& facts);

// Writes `text` to `path` only when it differs from what is there, so that
// what includes the header is not rebuilt for nothing; says which on
// standard output. Throws std::runtime_error when it cannot be written.
void write_package_info_header(const std::filesystem::path& path, const std::string& text);
