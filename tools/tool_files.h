// Files for the build-side tools: a FILE* that closes itself, and an output
// that is removed again unless the tool got to the end.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

// Owns a FILE*; closing errors are reported by close().
class File {
 public:
  File(const std::filesystem::path& path, const char* mode)
      : path_(path), f_(std::fopen(path.string().c_str(), mode)) {
    if (f_ == nullptr) {
      throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(errno));
    }
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (f_ != nullptr) {
      std::fclose(f_);
    }
  }
  std::FILE* get() const { return f_; }
  const std::filesystem::path& path() const { return path_; }
  void close() {
    std::FILE* f = std::exchange(f_, nullptr);
    if (std::fclose(f) != 0) {
      throw std::runtime_error("cannot write " + path_.string());
    }
  }

 private:
  std::filesystem::path path_;
  std::FILE* f_;
};

// Removes a file on scope exit unless released: a failed run leaves no
// half-written output behind.
class RemoveOnFailure {
 public:
  explicit RemoveOnFailure(std::filesystem::path path) : path_(std::move(path)) {}
  RemoveOnFailure(const RemoveOnFailure&) = delete;
  RemoveOnFailure& operator=(const RemoveOnFailure&) = delete;
  ~RemoveOnFailure() {
    if (armed_) {
      std::error_code ec;
      std::filesystem::remove(path_, ec);
    }
  }
  void release() { armed_ = false; }

 private:
  std::filesystem::path path_;
  bool armed_ = true;
};
