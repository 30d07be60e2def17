// Folder texts and the path of the installed program in each, by the Windows
// rule of joining: a "\" goes between the two unless the folder is empty,
// already ends in "\" or "/", or is a bare drive such as D:. The rule itself
// (platform::windows_join) and the path the shortcut and the launch use
// (installed_program_path) are both checked against this one table.
#pragma once

namespace test {

struct ProgramPathCase {
  const char* folder;
  const char* program;
};

inline constexpr ProgramPathCase kProgramPathCases[] = {
    {R"(C:\KORVEL)", R"(C:\KORVEL\vantorel.exe)"},
    {R"(C:\KORVEL\)", R"(C:\KORVEL\vantorel.exe)"},
    {R"(C:/KORVEL/)", R"(C:/KORVEL/vantorel.exe)"},
    {R"(C:/KORVEL)", R"(C:/KORVEL\vantorel.exe)"},
    {R"(D:)", R"(D:vantorel.exe)"},
    {R"(D:\)", R"(D:\vantorel.exe)"},
    {"", "vantorel.exe"},
    {R"(logiciels\KORVEL)", R"(logiciels\KORVEL\vantorel.exe)"},
    {R"(\\serveur\partage)", R"(\\serveur\partage\vantorel.exe)"},
    {R"(C:\L'atelier)", R"(C:\L'atelier\vantorel.exe)"},
};

}  // namespace test
