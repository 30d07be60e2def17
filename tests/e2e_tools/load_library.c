/* The control case of the DLL-planting test: a program that loads a DLL by
   its bare name, the way a careless one does. Exit 0 when it was loaded.
   usage: korvel_load_library <name.dll> */
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  return LoadLibraryW(argv[1]) != NULL ? 0 : 1;
}
