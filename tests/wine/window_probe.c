/* Looks at the installer's window from another process, as the system and
   other programs see it, for the window tests.
   usage: korvel_window_probe state
            one line: "windows=N visible=V iconic=I enabled=E foreground=F
            popup=P" for the first installer window (N: how many there are;
            P: 1 when a window it owns, such as the folder dialog, is in
            front of it); exit status 1 when there is none.
          korvel_window_probe taskbar-button-created
            sends the window the taskbar's announcement of its button, which
            Wine's desktop never sends. */
#include <stdio.h>
#include <windows.h>

static HWND first_window(int* count) {
  HWND first = NULL;
  *count = 0;
  for (HWND w = FindWindowExW(NULL, NULL, L"KORVEL_Setup", NULL); w != NULL;
       w = FindWindowExW(NULL, w, L"KORVEL_Setup", NULL)) {
    if (first == NULL) first = w;
    ++*count;
  }
  return first;
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  int count = 0;
  HWND window = first_window(&count);
  if (window == NULL) {
    printf("windows=0\n");
    return 1;
  }
  if (lstrcmpW(argv[1], L"state") == 0) {
    HWND popup = GetLastActivePopup(window);
    printf("windows=%d visible=%d iconic=%d enabled=%d foreground=%d popup=%d\n", count,
           IsWindowVisible(window) ? 1 : 0, IsIconic(window) ? 1 : 0,
           IsWindowEnabled(window) ? 1 : 0, GetForegroundWindow() == window ? 1 : 0,
           popup != NULL && popup != window ? 1 : 0);
    return 0;
  }
  if (lstrcmpW(argv[1], L"taskbar-button-created") == 0) {
    return PostMessageW(window, RegisterWindowMessageW(L"TaskbarButtonCreated"), 0, 0) ? 0 : 3;
  }
  return 2;
}
