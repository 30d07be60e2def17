/* Runs a program with a console of its own as its standard output and error,
 * the way a windowed program started from a console window with the
 * console's handles gets them, and prints what the console then shows.
 *   console_run <code page> <program> [arguments...]
 * The console's output code page is set first (850, say: a French cmd's), so
 * that bytes written to the console would be read in it. Prints, in UTF-8 on
 * its own standard output, "status N" and then the console's rows up to the
 * cursor, each without its trailing blanks; the rows are 1000 characters
 * wide, so lines do not wrap. Exit status 2 when the console cannot be had
 * (under Wine, a console needs a display). */
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

static HANDLE g_out;

static void say(const wchar_t* text, int size) {
  char bytes[4096];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, size, bytes, sizeof bytes, NULL, NULL);
  DWORD written;
  if (n > 0) WriteFile(g_out, bytes, (DWORD)n, &written, NULL);
}

static int fail(const wchar_t* what) {
  wchar_t line[256];
  int n = swprintf(line, 256, L"console_run: %ls failed (%lu)\n", what, GetLastError());
  say(line, n);
  return 2;
}

int wmain(int argc, wchar_t** argv) {
  g_out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (argc < 3) return fail(L"arguments");
  FreeConsole();
  if (!AllocConsole()) return fail(L"AllocConsole");
  if (!SetConsoleOutputCP((UINT)_wtoi(argv[1]))) return fail(L"SetConsoleOutputCP");

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
  HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, NULL);
  if (console == INVALID_HANDLE_VALUE) return fail(L"CONOUT$");
  /* Rows wide enough that no line of the program wraps. */
  COORD size = {1000, 100};
  if (!SetConsoleScreenBufferSize(console, size)) return fail(L"SetConsoleScreenBufferSize");

  /* The command line: the program and its arguments, each quoted. */
  static wchar_t command[32768];
  size_t used = 0;
  for (int i = 2; i < argc; ++i) {
    used +=
        (size_t)swprintf(command + used, 32768 - used, L"%ls\"%ls\"", i > 2 ? L" " : L"", argv[i]);
  }
  STARTUPINFOW startup = {sizeof startup};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = NULL;
  startup.hStdOutput = console;
  startup.hStdError = console;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(NULL, command, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
    return fail(L"CreateProcessW");
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);

  wchar_t line[256];
  say(line, swprintf(line, 256, L"status %lu\n", status));
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console, &info)) return fail(L"GetConsoleScreenBufferInfo");
  static wchar_t row[4096];
  SHORT width = info.dwSize.X < 4095 ? info.dwSize.X : 4095;
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    COORD at = {0, y};
    DWORD got = 0;
    if (!ReadConsoleOutputCharacterW(console, row, (DWORD)width, at, &got)) {
      return fail(L"ReadConsoleOutputCharacterW");
    }
    while (got > 0 && row[got - 1] == L' ') --got;
    row[got++] = L'\n';
    say(row, (int)got);
  }
  return 0;
}
