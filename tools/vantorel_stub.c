/*
 * Stand-in for the installed CAD program vantorel.exe, used by the sample
 * product and the installer tests.
 *
 * When started it writes "vantorel_lance.txt" in its current folder with two
 * UTF-8 lines, each ended by CRLF: the current folder and the full command
 * line. If VANTOREL_ATTENDRE_MS holds a number, it then sleeps that many
 * milliseconds (tests use this to keep the image running, hence locked
 * against writing), and exits with code 0.
 *
 * Built without the C runtime: the entry point is vantorel_main and the only
 * import is kernel32, so the program is a few KB and has no other
 * dependency. Data appended after the image does not matter to the loader.
 */
#include <windows.h>

/* Converts a wide string to UTF-8 and appends it, followed by CRLF, to the
 * open file. Returns nonzero on success. */
static int write_line(HANDLE file, HANDLE heap, const WCHAR* text) {
  int len = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
  if (len <= 0) {
    return 0;
  }
  /* len counts the terminating NUL; its slot receives "\r\n". */
  char* buf = (char*)HeapAlloc(heap, 0, (SIZE_T)len + 1);
  if (buf == NULL) {
    return 0;
  }
  int ok = 0;
  if (WideCharToMultiByte(CP_UTF8, 0, text, -1, buf, len, NULL, NULL) == len) {
    buf[len - 1] = '\r';
    buf[len] = '\n';
    DWORD written = 0;
    ok = WriteFile(file, buf, (DWORD)len + 1, &written, NULL) && written == (DWORD)len + 1;
  }
  HeapFree(heap, 0, buf);
  return ok;
}

/* Reads VANTOREL_ATTENDRE_MS as a decimal number of milliseconds; 0 when
 * absent, empty or not a number. */
static DWORD wait_ms_from_environment(void) {
  WCHAR value[32];
  DWORD n = GetEnvironmentVariableW(L"VANTOREL_ATTENDRE_MS", value, 32);
  if (n == 0 || n >= 32) {
    return 0;
  }
  DWORD ms = 0;
  for (DWORD i = 0; i < n; ++i) {
    if (value[i] < L'0' || value[i] > L'9') {
      return 0;
    }
    DWORD next = ms * 10u + (DWORD)(value[i] - L'0');
    if (next / 10u != ms) {
      return 0; /* overflow */
    }
    ms = next;
  }
  return ms == INFINITE ? INFINITE - 1 : ms;
}

static UINT run(void) {
  HANDLE heap = GetProcessHeap();

  DWORD need = GetCurrentDirectoryW(0, NULL); /* includes the NUL */
  if (need == 0) {
    return 2;
  }
  WCHAR* cwd = (WCHAR*)HeapAlloc(heap, 0, (SIZE_T)need * sizeof(WCHAR));
  if (cwd == NULL) {
    return 2;
  }
  DWORD got = GetCurrentDirectoryW(need, cwd);
  if (got == 0 || got >= need) {
    return 2;
  }

  HANDLE file = CreateFileW(L"vantorel_lance.txt", GENERIC_WRITE, FILE_SHARE_READ, NULL,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    return 3;
  }
  int ok = write_line(file, heap, cwd) && write_line(file, heap, GetCommandLineW());
  ok = CloseHandle(file) && ok;
  HeapFree(heap, 0, cwd);
  if (!ok) {
    return 3;
  }

  DWORD ms = wait_ms_from_environment();
  if (ms != 0) {
    Sleep(ms);
  }
  return 0;
}

void vantorel_main(void) { ExitProcess(run()); }
