#include "platform/file_holders.h"

#include <type_traits>

#include "platform/win32_util.h"
// After windows.h, whose types it uses without including it.
#include <restartmanager.h>

namespace platform {

namespace {

// rstrtmgr.dll is no known DLL: it is loaded from the system folder when
// needed, never import-linked, so that the loader never looks for it beside
// the installer.
struct RestartManager {
  decltype(&RmStartSession) start = nullptr;
  decltype(&RmRegisterResources) register_resources = nullptr;
  decltype(&RmGetList) list = nullptr;
  decltype(&RmEndSession) end = nullptr;

  RestartManager() {
    const HMODULE dll = LoadLibraryExW(L"rstrtmgr.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (dll == nullptr) return;
    const auto get = [dll](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
          reinterpret_cast<void*>(GetProcAddress(dll, name)));
    };
    get(start, "RmStartSession");
    get(register_resources, "RmRegisterResources");
    get(list, "RmGetList");
    get(end, "RmEndSession");
  }
  bool usable() const { return start && register_resources && list && end; }
};

// A program the Restart Manager names by nothing: its file name.
std::string image_name(DWORD process_id) {
  const win32::ScopedHandle process(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (!process.valid()) return "";
  wchar_t path[MAX_PATH];
  DWORD size = MAX_PATH;
  if (!QueryFullProcessImageNameW(process.get(), 0, path, &size)) return "";
  std::wstring_view image(path, size);
  const auto slash = image.find_last_of(L"\\/");
  return win32::narrow(slash == std::wstring_view::npos ? image : image.substr(slash + 1));
}

}  // namespace

std::vector<FileHolder> file_holders(const std::string& path) {
  const auto wide = win32::widen(path);
  if (!wide) return {};
  const auto full = win32::full_path(*wide);
  if (!full) return {};
  static const RestartManager rm;
  if (!rm.usable()) return {};
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (rm.start(&session, 0, key) != ERROR_SUCCESS) return {};
  struct Ended {
    const RestartManager& rm;
    DWORD session;
    ~Ended() { rm.end(session); }
  } ended{rm, session};
  const std::wstring name = win32::without_verbatim_prefix(*full);
  LPCWSTR files[] = {name.c_str()};
  if (rm.register_resources(session, 1, files, 0, nullptr, 0, nullptr) != ERROR_SUCCESS) return {};

  // The list may grow between the call that sizes it and the one that fills
  // it: a few tries, then nothing known.
  std::vector<RM_PROCESS_INFO> found;
  UINT needed = 0;
  UINT count = 0;
  DWORD reasons = 0;
  DWORD result = rm.list(session, &needed, &count, nullptr, &reasons);
  for (int tries = 0; result == ERROR_MORE_DATA && tries < 3; ++tries) {
    found.resize(needed);
    count = needed;
    result = rm.list(session, &needed, &count, found.data(), &reasons);
  }
  if (result != ERROR_SUCCESS) return {};
  found.resize(count);

  DWORD own_session = 0;
  const bool own_known = ProcessIdToSessionId(GetCurrentProcessId(), &own_session) != 0;
  std::vector<FileHolder> holders;
  for (const RM_PROCESS_INFO& info : found) {
    FileHolder holder;
    holder.name = win32::narrow(info.strAppName);
    if (holder.name.empty()) holder.name = image_name(info.Process.dwProcessId);
    holder.other_session = own_known &&
                           info.TSSessionId != static_cast<DWORD>(RM_INVALID_TS_SESSION) &&
                           info.TSSessionId != own_session;
    holders.push_back(std::move(holder));
  }
  return holders;
}

}  // namespace platform
