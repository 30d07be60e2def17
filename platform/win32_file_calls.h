// The calls through which the target tree reaches the file system on Windows,
// in one table: the installer uses the system's own, and a test build answers
// instead as Windows does on volumes, rights and states that Wine does not
// have (tests/fault_builds/volumes.cpp). Included only by *_win32.cpp files
// and that test build.
#pragma once

#include "platform/win32_util.h"

#include <winternl.h>

#include <aclapi.h>

#include <winioctl.h>

namespace platform::win32 {

struct FileCalls {
  decltype(&NtCreateFile) create;
  decltype(&NtQueryInformationFile) query;
  decltype(&NtQueryVolumeInformationFile) query_volume;
  decltype(&NtSetInformationFile) set;
  decltype(&GetSecurityInfo) security;
  decltype(&DeviceIoControl) control;
  decltype(&CancelIoEx) cancel;
};

// The table in use: the system's own (win32_file_calls.cpp, in a library of
// its own), unless the program is linked with another definition.
const FileCalls& file_calls();

// The information classes the walk asks for (wdm.h, ntifs.h) and their
// records, which the SDK's winternl.h leaves out.
namespace nt {
constexpr auto kBasic = static_cast<FILE_INFORMATION_CLASS>(4);
constexpr auto kStandard = static_cast<FILE_INFORMATION_CLASS>(5);
constexpr auto kInternal = static_cast<FILE_INFORMATION_CLASS>(6);
constexpr auto kRename = static_cast<FILE_INFORMATION_CLASS>(10);
constexpr auto kDisposition = static_cast<FILE_INFORMATION_CLASS>(13);
constexpr auto kAttributeTag = static_cast<FILE_INFORMATION_CLASS>(35);
constexpr auto kDispositionEx = static_cast<FILE_INFORMATION_CLASS>(64);
constexpr auto kVolume = static_cast<FS_INFORMATION_CLASS>(1);

struct Basic {
  LARGE_INTEGER creation, last_access, last_write, change;
  ULONG attributes;
};
struct Standard {
  LARGE_INTEGER allocation, end_of_file;
  ULONG links;
  BOOLEAN delete_pending;
  BOOLEAN directory;
};
struct Internal {
  LARGE_INTEGER index;
};
struct AttributeTag {
  ULONG attributes;
  ULONG tag;
};
struct Disposition {
  BOOLEAN delete_file;
};
struct DispositionEx {
  ULONG flags;
};
// FILE_FS_VOLUME_INFORMATION with room for any label.
struct Volume {
  LARGE_INTEGER creation;
  ULONG serial;
  ULONG label_length;
  BOOLEAN supports_objects;
  WCHAR label[64];
};
// FILE_RENAME_INFORMATION; the name follows the record.
struct Rename {
  BOOLEAN replace_if_exists;
  HANDLE root_directory;
  ULONG name_length;
  WCHAR name[1];
};
}  // namespace nt

}  // namespace platform::win32
