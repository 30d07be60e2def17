#include "platform/startup.h"

#include "platform/win32_util.h"

namespace platform {

bool running_elevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  const win32::ScopedHandle held(token);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
      elevation.TokenIsElevated != 0) {
    return true;
  }
  union {
    TOKEN_USER user;
    BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  } owner{};
  return GetTokenInformation(token, TokenUser, &owner, sizeof owner, &size) &&
         IsWellKnownSid(owner.user.User.Sid, WinLocalSystemSid);
}

namespace {

// Windows' own guard against an elevated process being sent elsewhere by a
// junction that a standard user made (the process redirection-trust policy,
// "RedirectionGuard"). Older Windows have no such policy, or not the
// function: it is looked up at run time and its failure ignored.
void refuse_junctions_of_standard_users() {
  constexpr int kProcessRedirectionTrustPolicy = 16;
  constexpr DWORD kEnforceRedirectionTrust = 0x1;
  using SetPolicy = BOOL(WINAPI*)(int, PVOID, SIZE_T);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  const auto set = reinterpret_cast<SetPolicy>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetProcessMitigationPolicy")));
  if (set == nullptr) return;
  DWORD flags = kEnforceRedirectionTrust;
  set(kProcessRedirectionTrustPolicy, &flags, sizeof flags);
}

}  // namespace

void prepare_process() {
  // The exe's own imports are all known DLLs, and its load configuration
  // already limits their search to the system folder; this covers what is
  // loaded by name from now on.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Nobody may be at the screen (unattended runs), and a box that waits for
  // a disk would hang the run. The bits the parent set stay.
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // A user's own links keep working for the user; an elevated installation
  // into a folder a standard user may have made first must not follow them.
  if (running_elevated()) refuse_junctions_of_standard_users();
}

}  // namespace platform
