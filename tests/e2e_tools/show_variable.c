/* Stands in for KORVEL_Setup.exe to show what a command gives it: prints
 * the value of KORVEL_SETUP_SANS_FENETRE between brackets, in UTF-8, or
 * "absent", and ends with 0. */
#include <windows.h>

int wmain(void) {
  static wchar_t value[32768];
  DWORD n = GetEnvironmentVariableW(L"KORVEL_SETUP_SANS_FENETRE", value, 32768);
  static wchar_t line[32800];
  if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
    lstrcpyW(line, L"absent\n");
  } else if (n >= 32768) {
    return 1;
  } else {
    value[n] = L'\0';
    lstrcpyW(line, L"[");
    lstrcatW(line, value);
    lstrcatW(line, L"]\n");
  }
  static char bytes[3 * 32800];
  int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, bytes, sizeof bytes, NULL, NULL);
  if (size <= 1) return 1;
  DWORD written = 0;
  return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, (DWORD)size - 1, &written, NULL) ? 0 : 1;
}
