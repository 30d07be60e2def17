/* Looks at the installer's window from another process, as the system and
   other programs see it, for the window tests.
   usage: korvel_window_probe state
            one line: "windows=N visible=V iconic=I enabled=E foreground=F
            popup=P" for the first installer window (N: how many there are;
            P: 1 when a window it owns, such as the folder dialog, is in
            front of it); exit status 1 when there is none.
          korvel_window_probe taskbar-button-created
            sends the window the taskbar's announcement of its button, which
            Wine's desktop never sends.
          korvel_window_probe contrast-changed
            sends the window what the system sends every window when high
            contrast is turned on or off (WM_SETTINGCHANGE with
            SPI_SETHIGHCONTRAST) and when its colours change
            (WM_SYSCOLORCHANGE).
          korvel_window_probe box-text TITLE
            the text of the message box titled TITLE, as UTF-8 with "\n"
            line breaks; exit status 1 when there is no such box. */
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

/* The longest text among the box's static controls: its message (the
   other one, when there is one, holds the icon). */
static BOOL CALLBACK longest_static(HWND child, LPARAM found) {
  wchar_t class_name[16];
  if (GetClassNameW(child, class_name, 16) > 0 && lstrcmpiW(class_name, L"Static") == 0) {
    HWND* best = (HWND*)found;
    if (*best == NULL || GetWindowTextLengthW(child) > GetWindowTextLengthW(*best)) *best = child;
  }
  return TRUE;
}

static int box_text(const wchar_t* title) {
  HWND box = FindWindowW(L"#32770", title);
  if (box == NULL) return 1;
  HWND text = NULL;
  EnumChildWindows(box, longest_static, (LPARAM)&text);
  if (text == NULL) return 1;
  int length = GetWindowTextLengthW(text);
  wchar_t* wide = (wchar_t*)HeapAlloc(GetProcessHeap(), 0, (length + 1) * sizeof(wchar_t));
  length = GetWindowTextW(text, wide, length + 1);
  int kept = 0;
  for (int i = 0; i < length; ++i) {
    if (wide[i] != L'\r') wide[kept++] = wide[i];
  }
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, kept, NULL, 0, NULL, NULL);
  char* utf8 = (char*)HeapAlloc(GetProcessHeap(), 0, bytes + 1);
  WideCharToMultiByte(CP_UTF8, 0, wide, kept, utf8, bytes, NULL, NULL);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8, bytes, &written, NULL);
  return 0;
}

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && lstrcmpW(argv[1], L"box-text") == 0) return box_text(argv[2]);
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
  if (lstrcmpW(argv[1], L"contrast-changed") == 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_SYSCOLORCHANGE, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    return SendMessageTimeoutW(window, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0, SMTO_ABORTIFHUNG,
                               5000, &result) != 0
               ? 0
               : 3;
  }
  return 2;
}
