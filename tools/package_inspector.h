// Checking a package file: it must read as the packer writes it, which is
// stricter than what the installer accepts. The file is streamed, holding
// nothing larger than a buffer.
#pragma once

#include <filesystem>
#include <stdexcept>

#include "tools/package_facts.h"

// Why a package is not one the packer would have written.
struct Malformed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the package at `path` to its end and returns its counts, size and
// digest; with `list`, prints each record on standard output as it comes.
// Throws Malformed when the package breaks the packer's rules (a bad DEFLATE
// stream or bytes after it, a kind other than file or folder, a name the
// packer refuses, records out of the packer's order, data ending inside a
// record, no file at all), std::runtime_error when it cannot be read.
PackageFacts inspect_package(const std::filesystem::path& path, bool list);
