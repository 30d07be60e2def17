/* Runs one command line the way a deployment tool runs the command it is
 * given: its environment variables expanded (%SystemRoot%, ...), then
 * CreateProcessW with the line exactly as it is, the standard handles
 * inherited, in the current folder; waits for it and ends with its exit
 * code.
 *   run_command_line <file>
 * The file holds the command line in UTF-8 (a line end after it is not part
 * of it). Exit status 255 when the line cannot be read or run, with the
 * reason on standard error. */
#include <stdio.h>
#include <windows.h>

static int fail(const char* what) {
  fprintf(stderr, "run_command_line: %s failed (%lu)\n", what, GetLastError());
  return 255;
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return fail("arguments");
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return fail("CreateFileW");
  static char bytes[32768];
  DWORD got = 0;
  BOOL read = ReadFile(file, bytes, sizeof bytes, &got, NULL);
  CloseHandle(file);
  if (!read || got == sizeof bytes) return fail("ReadFile");
  while (got > 0 && (bytes[got - 1] == '\n' || bytes[got - 1] == '\r')) --got;
  static wchar_t line[32768];
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, (int)got, line, 32767);
  if (n <= 0) return fail("MultiByteToWideChar");
  line[n] = L'\0';
  static wchar_t expanded[32768];
  DWORD size = ExpandEnvironmentStringsW(line, expanded, 32768);
  if (size == 0 || size > 32768) return fail("ExpandEnvironmentStringsW");

  STARTUPINFOW startup = {sizeof startup};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process;
  if (!CreateProcessW(NULL, expanded, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
    return fail("CreateProcessW");
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 255;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return (int)status;
}
