/* Holds the installer window's claim (the session's named mutex) and shows
 * no window, as a stuck installer or another program using the name would,
 * until a release file appears (or ten minutes have passed). Makes the ready
 * file once it holds the claim.
 *   usage: korvel_hold_claim <ready-marker> <release-marker>
 * Exit status 2 on wrong use, 3 when the name is already taken. */
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  HANDLE claim = CreateMutexW(NULL, TRUE, L"Local\\KORVEL_Setup");
  if (claim == NULL || GetLastError() == ERROR_ALREADY_EXISTS) return 3;
  HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (ready == INVALID_HANDLE_VALUE) return 4;
  CloseHandle(ready);
  for (int i = 0; i < 6000; ++i) {
    if (GetFileAttributesW(argv[2]) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(100);
  }
  ReleaseMutex(claim);
  CloseHandle(claim);
  return 0;
}
