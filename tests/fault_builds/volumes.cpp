// The unattended installer with the file system's answers of Windows on
// volumes, rights and states that Wine does not have, for the folders a test
// names. It defines the target tree's call table (platform/win32_file_calls.h)
// itself: each call goes to Wine, and its answer is changed as the page cited
// beside each case says real Windows answers. Everything else is the
// installer's own code.
//
//   KORVEL_TEST_VOLUMES   cases separated by "|", each "kind=path", with
//                         ">target" for a link and "@ms" for a delay:
//     fat=P                P and below are on a FAT32 or exFAT volume
//     passage=P            P may only be passed through: FILE_READ_ATTRIBUTES
//                          alone, through the list right of its parent
//     ferme=P              P cannot be opened at all; names below it can
//     lien-autre=P>T       P is a junction to T that another user owns
//     lien-admin=P>T       the same, owned by BUILTIN\Administrators
//     lien-refuse=P>T      the same, owned by this user, which the
//                          redirection-trust policy keeps from being followed
//     scanner=P            a virus scanner holds the file P for the whole
//                          run: deleted the classic way, its name stays
//                          delete pending
//     suppression=P@ms     P is delete pending for `ms` after the start
//     verrou=P[@ms]        an oplock on P whose holder acknowledges the
//                          break `ms` after it began, or never
//   KORVEL_TEST_DROITS    "standard" or "administrateur": the rule of the
//                         installation (Wine runs every process elevated)
#include <chrono>
#include <cwctype>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/embedded_package.h"
#include "platform/env.h"
#include "platform/startup.h"
#include "platform/win32_file_calls.h"
#include "src/headless.h"

#include <sddl.h>

namespace {

namespace nt = platform::win32::nt;
using platform::win32::FileCalls;

constexpr NTSTATUS kOplockBreakInProgress = static_cast<NTSTATUS>(0x00000108);
constexpr NTSTATUS kPending = static_cast<NTSTATUS>(0x00000103);
constexpr NTSTATUS kInvalidParameter = static_cast<NTSTATUS>(0xC000000D);
constexpr NTSTATUS kAccessDenied = static_cast<NTSTATUS>(0xC0000022);
constexpr NTSTATUS kDeletePending = static_cast<NTSTATUS>(0xC0000056);
constexpr NTSTATUS kCancelled = static_cast<NTSTATUS>(0xC0000120);
constexpr NTSTATUS kUntrustedMountPoint = static_cast<NTSTATUS>(0xC00004BC);

const FileCalls kWine = {NtCreateFile,
                         NtQueryInformationFile,
                         NtQueryVolumeInformationFile,
                         NtSetInformationFile,
                         GetSecurityInfo,
                         DeviceIoControl,
                         CancelIoEx};

using Clock = std::chrono::steady_clock;
const Clock::time_point kStart = Clock::now();

// Paths compared as Windows compares them: without case, without a
// separator at the end.
std::wstring key_of(std::wstring path) {
  for (wchar_t& c : path) c = static_cast<wchar_t>(std::towlower(c));
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

bool at_or_below(const std::wstring& path, const std::wstring& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
          path[folder.size()] == L'\\');
}

struct Case {
  std::string kind;
  std::wstring path;    // as key_of makes it
  std::wstring target;  // a link's
  std::optional<int> delay_ms;
};

std::vector<Case> read_cases() {
  std::vector<Case> cases;
  const auto text = platform::environment_variable("KORVEL_TEST_VOLUMES");
  if (!text) return cases;
  std::size_t start = 0;
  while (start <= text->size()) {
    std::size_t end = text->find('|', start);
    if (end == std::string::npos) end = text->size();
    const std::string entry = text->substr(start, end - start);
    start = end + 1;
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    Case c;
    c.kind = entry.substr(0, equals);
    std::string rest = entry.substr(equals + 1);
    if (const std::size_t at = rest.rfind('@'); at != std::string::npos) {
      c.delay_ms = std::stoi(rest.substr(at + 1));
      rest.resize(at);
    }
    if (const std::size_t arrow = rest.find('>'); arrow != std::string::npos) {
      c.target = key_of(platform::win32::widen(rest.substr(arrow + 1)).value_or(L""));
      rest.resize(arrow);
    }
    c.path = key_of(platform::win32::widen(rest).value_or(L""));
    cases.push_back(c);
  }
  return cases;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = read_cases();
  return all;
}

const Case* find_case(const std::wstring& path, std::initializer_list<const char*> kinds,
                      bool below = false) {
  for (const Case& c : cases()) {
    for (const char* kind : kinds) {
      if (c.kind == kind && (below ? at_or_below(path, c.path) : path == c.path)) return &c;
    }
  }
  return nullptr;
}

bool is_link_kind(const std::string& kind) {
  return kind == "lien-autre" || kind == "lien-admin" || kind == "lien-refuse";
}

// What the fake knows of each handle the walk opened: its path and whether
// it was opened as itself.
struct Opened {
  std::wstring path;
  bool as_itself = false;
};

std::mutex g_mutex;
std::map<HANDLE, Opened> g_handles;
std::set<std::wstring> g_delete_pending;  // deleted, but the scanner still holds them
std::map<std::wstring, Clock::time_point> g_break_started;
// Oplock waits under way, by the OVERLAPPED they complete.
std::map<LPOVERLAPPED, int> g_waits;
int g_next_wait = 0;

Opened opened_of(HANDLE handle) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  const auto found = g_handles.find(handle);
  return found == g_handles.end() ? Opened{} : found->second;
}

std::wstring path_of(POBJECT_ATTRIBUTES object) {
  std::wstring name(object->ObjectName->Buffer, object->ObjectName->Length / sizeof(wchar_t));
  if (object->RootDirectory == nullptr) {
    if (name.rfind(L"\\??\\UNC\\", 0) == 0) return key_of(L"\\\\" + name.substr(8));
    if (name.rfind(L"\\??\\", 0) == 0) return key_of(name.substr(4));
    return key_of(name);
  }
  const std::wstring parent = opened_of(object->RootDirectory).path;
  if (name.empty()) return parent;
  return key_of(parent.back() == L'\\' ? parent + name : parent + L"\\" + name);
}

NTSTATUS open_instead(PHANDLE handle, ACCESS_MASK access, const std::wstring& path,
                      PIO_STATUS_BLOCK io, PLARGE_INTEGER size, ULONG attributes, ULONG share,
                      ULONG disposition, ULONG options) {
  std::wstring nt_name = L"\\??\\" + path;
  UNICODE_STRING name;
  name.Buffer = nt_name.data();
  name.Length = name.MaximumLength = static_cast<USHORT>(nt_name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  return kWine.create(handle, access, &object, io, size, attributes, share, disposition, options,
                      nullptr, 0);
}

NTSTATUS NTAPI create(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES object,
                      PIO_STATUS_BLOCK io, PLARGE_INTEGER size, ULONG attributes, ULONG share,
                      ULONG disposition, ULONG options, PVOID ea, ULONG ea_length) {
  std::wstring path = path_of(object);
  const bool as_itself = (options & FILE_OPEN_REPARSE_POINT) != 0;
  constexpr ACCESS_MASK kNoData = FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
  // "File Security and Access Rights": with no right on a folder, only
  // FILE_READ_ATTRIBUTES may still be granted, by the list right on its
  // parent; and SYNCHRONIZE is granted by no such rule.
  if (find_case(path, {"passage"}) && (access & ~static_cast<ACCESS_MASK>(FILE_READ_ATTRIBUTES))) {
    return kAccessDenied;
  }
  if (find_case(path, {"ferme"})) return kAccessDenied;
  // A junction: opened as itself it is an empty folder with the attributes
  // below; opened normally, or passed through, the system reaches its
  // target, unless the redirection-trust policy refuses the process a
  // junction a non-administrator made (PROCESS_MITIGATION_REDIRECTION_TRUST_
  // POLICY), with STATUS_UNTRUSTED_MOUNT_POINT.
  for (const Case& c : cases()) {
    if (!is_link_kind(c.kind) || !at_or_below(path, c.path) || (path == c.path && as_itself)) {
      continue;
    }
    if (c.kind == "lien-refuse") return kUntrustedMountPoint;
    path = c.target + path.substr(c.path.size());
    const NTSTATUS status =
        open_instead(handle, access, path, io, size, attributes, share, disposition, options);
    if (status >= 0) {
      const std::lock_guard<std::mutex> lock(g_mutex);
      g_handles[*handle] = {path, false};
    }
    return status;
  }
  // A file deleted while another program holds it keeps its name, delete
  // pending, until the last handle goes ("DeleteFileW": "the system marks the
  // file for deletion on close"); every open or creation of the name fails
  // meanwhile with STATUS_DELETE_PENDING.
  {
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (g_delete_pending.count(path) != 0) return kDeletePending;
  }
  if (const Case* c = find_case(path, {"suppression"})) {
    if (Clock::now() - kStart < std::chrono::milliseconds(c->delay_ms.value_or(0))) {
      return kDeletePending;
    }
  }
  NTSTATUS status = kWine.create(handle, access, object, io, size, attributes, share, disposition,
                                 options, ea, ea_length);
  if (status < 0) return status;
  // FILE_COMPLETE_IF_OPLOCKED: an open that must break another program's
  // oplock completes at once with STATUS_OPLOCK_BREAK_IN_PROGRESS
  // (NtCreateFile); opens asking for nothing but FILE_READ_ATTRIBUTES,
  // FILE_WRITE_ATTRIBUTES or SYNCHRONIZE break none ("Checking the Oplock
  // State of an IRP_MJ_CREATE Operation").
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (const Case* c = find_case(path, {"verrou"}); c && (access & ~kNoData)) {
    auto started = g_break_started.find(path);
    if (started == g_break_started.end()) {
      started = g_break_started.emplace(path, Clock::now()).first;
    }
    const bool acknowledged =
        c->delay_ms && Clock::now() - started->second >= std::chrono::milliseconds(*c->delay_ms);
    if (!acknowledged) status = kOplockBreakInProgress;
  }
  g_handles[*handle] = {path, as_itself};
  return status;
}

NTSTATUS NTAPI query(HANDLE handle, PIO_STATUS_BLOCK io, PVOID info, ULONG length,
                     FILE_INFORMATION_CLASS what) {
  const Opened opened = opened_of(handle);
  // FAT32 and exFAT refuse FileAttributeTagInformation with
  // STATUS_INVALID_PARAMETER (reports: microsoft/STL#233 and #2373,
  // boostorg/filesystem#237, winfsp/winfsp#661).
  if (what == nt::kAttributeTag && find_case(opened.path, {"fat"}, true)) return kInvalidParameter;
  const NTSTATUS status = kWine.query(handle, io, info, length, what);
  if (status < 0 || !opened.as_itself) return status;
  for (const Case& c : cases()) {
    if (!is_link_kind(c.kind) || opened.path != c.path) continue;
    // A junction opened as itself: a folder that is a reparse point
    // (FILE_ATTRIBUTE_REPARSE_POINT) with the mount point's tag, a name
    // surrogate ("Reparse Point Tags").
    constexpr ULONG kJunction = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
    if (what == nt::kBasic) static_cast<nt::Basic*>(info)->attributes |= kJunction;
    if (what == nt::kAttributeTag) {
      static_cast<nt::AttributeTag*>(info)->attributes |= kJunction;
      static_cast<nt::AttributeTag*>(info)->tag = IO_REPARSE_TAG_MOUNT_POINT;
    }
  }
  return status;
}

NTSTATUS NTAPI set(HANDLE handle, PIO_STATUS_BLOCK io, PVOID info, ULONG length,
                   FILE_INFORMATION_CLASS what) {
  const Opened opened = opened_of(handle);
  if (what == nt::kDispositionEx) {
    // FAT32 and exFAT have no POSIX deletion (FILE_DISPOSITION_INFORMATION_EX:
    // "supported on NTFS"); NTFS has, which Wine 8 does not give: the fake
    // deletes the classic way underneath, without the pending name.
    if (find_case(opened.path, {"fat"}, true)) return kInvalidParameter;
    const ULONG flags = static_cast<nt::DispositionEx*>(info)->flags;
    nt::Disposition classic{(flags & FILE_DISPOSITION_FLAG_DELETE) != 0};
    return kWine.set(handle, io, &classic, sizeof classic, nt::kDisposition);
  }
  const NTSTATUS status = kWine.set(handle, io, info, length, what);
  if (status >= 0 && what == nt::kDisposition && static_cast<nt::Disposition*>(info)->delete_file &&
      find_case(opened.path, {"scanner"})) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_delete_pending.insert(opened.path);
  }
  return status;
}

// The owner of a junction the test named: another user's account, the
// Administrators group, or this user.
DWORD WINAPI security(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID* owner,
                      PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
  const Opened opened = opened_of(handle);
  const Case* link = find_case(opened.path, {"lien-autre", "lien-admin", "lien-refuse"});
  if (link == nullptr || !opened.as_itself) {
    return kWine.security(handle, type, what, owner, group, dacl, sacl, descriptor);
  }
  std::vector<BYTE> token_user;
  PSID sid = nullptr;
  bool allocated = true;
  if (link->kind == "lien-refuse") {
    HANDLE token;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    token_user.resize(size);
    GetTokenInformation(token, TokenUser, token_user.data(), size, &size);
    CloseHandle(token);
    sid = reinterpret_cast<TOKEN_USER*>(token_user.data())->User.Sid;
    allocated = false;
  } else {
    ConvertStringSidToSidW(link->kind == "lien-admin"
                               ? L"S-1-5-32-544"
                               : L"S-1-5-21-1004336348-1177238915-682003330-1001",
                           &sid);
  }
  SECURITY_DESCRIPTOR absolute;
  InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&absolute, sid, FALSE);
  DWORD size = 0;
  MakeSelfRelativeSD(&absolute, nullptr, &size);
  *descriptor = LocalAlloc(LPTR, size);
  MakeSelfRelativeSD(&absolute, *descriptor, &size);
  BOOL defaulted;
  GetSecurityDescriptorOwner(*descriptor, owner, &defaulted);
  if (allocated) LocalFree(sid);
  return ERROR_SUCCESS;
}

// FSCTL_OPLOCK_BREAK_NOTIFY on a file whose oplock is breaking: pending
// until the holder acknowledges, then done (its page; asynchronous on a
// handle opened without FILE_SYNCHRONOUS_IO_*).
BOOL WINAPI control(HANDLE handle, DWORD code, LPVOID in, DWORD in_size, LPVOID out, DWORD out_size,
                    LPDWORD returned, LPOVERLAPPED overlapped) {
  const Opened opened = opened_of(handle);
  const Case* lock_case = find_case(opened.path, {"verrou"});
  if (code != FSCTL_OPLOCK_BREAK_NOTIFY || lock_case == nullptr || overlapped == nullptr) {
    return kWine.control(handle, code, in, in_size, out, out_size, returned, overlapped);
  }
  Clock::time_point acknowledged_at = Clock::time_point::max();
  int id;
  {
    const std::lock_guard<std::mutex> lock(g_mutex);
    const auto started = g_break_started.find(opened.path);
    if (started == g_break_started.end()) return TRUE;
    if (lock_case->delay_ms) {
      acknowledged_at = started->second + std::chrono::milliseconds(*lock_case->delay_ms);
      if (Clock::now() >= acknowledged_at) return TRUE;
    }
    overlapped->Internal = static_cast<ULONG_PTR>(kPending);
    id = ++g_next_wait;
    g_waits[overlapped] = id;
  }
  if (acknowledged_at != Clock::time_point::max()) {
    std::thread([overlapped, id, acknowledged_at] {
      std::this_thread::sleep_until(acknowledged_at);
      const std::lock_guard<std::mutex> lock(g_mutex);
      const auto wait = g_waits.find(overlapped);
      if (wait == g_waits.end() || wait->second != id) return;
      overlapped->Internal = 0;
      overlapped->InternalHigh = 0;
      SetEvent(overlapped->hEvent);
      g_waits.erase(wait);
    }).detach();
  }
  SetLastError(ERROR_IO_PENDING);
  return FALSE;
}

BOOL WINAPI cancel(HANDLE handle, LPOVERLAPPED overlapped) {
  {
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (const auto wait = g_waits.find(overlapped); wait != g_waits.end()) {
      overlapped->Internal = static_cast<ULONG_PTR>(kCancelled);
      overlapped->InternalHigh = 0;
      SetEvent(overlapped->hEvent);
      g_waits.erase(wait);
      return TRUE;
    }
  }
  return kWine.cancel(handle, overlapped);
}

InstallOutcome install_as_asked(const std::string& target, ProgressCounter& progress,
                                RepaintRequester& repaint, const StopRequest& stop) {
  const auto rule = platform::environment_variable("KORVEL_TEST_DROITS");
  const platform::LinkRule links = rule && *rule == "standard" ? platform::LinkRule::kStandardUser
                                   : rule && *rule == "administrateur"
                                       ? platform::LinkRule::kElevated
                                       : platform::link_rule_of_this_process();
  return install_package(embedded_package(), target, progress, repaint, stop, links);
}

}  // namespace

namespace platform::win32 {

const FileCalls& file_calls() {
  static const FileCalls answered = {create,  query, NtQueryVolumeInformationFile, set, security,
                                     control, cancel};
  return answered;
}

}  // namespace platform::win32

int main() {
  platform::prepare_process();
  const auto target = platform::environment_variable(korvel::kHeadlessVariable);
  if (!target) return 2;
  return korvel::run_headless(*target, install_as_asked);
}
