/* Types a text into a window the way a keyboard or an input method does
   once the system has translated the keys: one WM_CHAR per UTF-16 unit,
   posted to the top-level window of the given class. xdotool cannot produce
   letters outside the X keyboard's layout under Wine (Cyrillic, Chinese).
   usage: korvel_type_text <window class> <text> */
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  HWND window = FindWindowW(argv[1], NULL);
  if (window == NULL) return 3;
  for (const wchar_t* c = argv[2]; *c != 0; ++c) {
    if (!PostMessageW(window, WM_CHAR, (WPARAM)*c, 1)) return 4;
  }
  return 0;
}
