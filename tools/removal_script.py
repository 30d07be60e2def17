"""Writes KORVEL_Suppression.cmd, the script that removes what a package
installs: every file the package names, except those under "symboles\\",
then the package's folders that are left empty, deepest first, never one
under "symboles\\". Files the package does not name are never touched.

usage: removal_script.py <korvel_pack> <package> <out.cmd>

The package is read through the packer's own check (korvel_pack --info
--list), so the script names exactly the records the installer writes.

The script is for cmd.exe, written in the plainest of its forms, which
Windows 10 and 11 and Wine's cmd (the test bench) read alike: one command a
line, a subroutine for each step, its failure read with "if errorlevel" on
the same line (Wine's cmd takes both "&&" and "||" after a call as true), no
block over several lines, no delayed expansion. Its own texts are plain
ASCII (French without accented letters), so that they read the same
whatever code page the console has; it switches the console to UTF-8
(chcp 65001) for the names of the folder and of the files, and when the
package holds a name beyond ASCII it first checks that cmd reads its lines
as UTF-8, and removes nothing otherwise.
"""

import subprocess
import sys

SYMBOLS = "symboles/"
LIST_NAME_COLUMN = 18  # "file " or "dir  ", the size in 12 columns, a space


def records(packer, package):
    """(kind, name) of every record, in the package's order."""
    out = subprocess.run([packer, "--info", package, "--list"], check=True,
                         stdout=subprocess.PIPE).stdout.decode("utf-8")
    found = []
    for line in out.split("\n"):
        if line.startswith("file ") or line.startswith("dir  "):
            found.append((line[:4].strip(), line[LIST_NAME_COLUMN:]))
    if not found or found[0] != ("file", "vantorel.exe"):
        sys.exit("removal_script.py: %s does not list a package" % package)
    return found


def quoted(name):
    """The package's name as the script's set command holds it: Windows
    separators, and "%" doubled, the one character that quotes do not
    protect in a batch file's line."""
    return name.replace("/", "\\").replace("%", "%%")


def script(entries):
    files = [n for k, n in entries if k == "file" and not n.startswith(SYMBOLS)]
    symbols = [n for k, n in entries if k == "file" and n.startswith(SYMBOLS)]
    # symboles itself may be a link (to a shared library of symbols): nothing
    # is deleted in it, and it is never removed then.
    folders = [n for k, n in entries
               if k == "dir" and n != SYMBOLS.rstrip("/") and not n.startswith(SYMBOLS)]
    beyond_ascii = any(ord(c) > 127 for _, n in entries for c in n)

    lines = [
        "@echo off",
        "rem Removes KORVEL from the folder given as the argument:",
        "rem     KORVEL_Suppression.cmd C:\\KORVEL",
        "rem Deletes every file the installer writes, except the symbol files",
        "rem under symboles\\, then the installer's folders left empty. Files and",
        "rem folders it does not name are never touched. Prints one line; the exit",
        "rem status is 0 when KORVEL is removed, 1 otherwise.",
        "rem Made by the build from the package of this KORVEL_Setup.exe: %d files,"
        " %d symbol files, %d folders." % (len(files), len(symbols), len(folders)),
        "setlocal EnableExtensions DisableDelayedExpansion",
        "set \"STATUT=1\"",
        "set \"PAGE=\"",
        "for /f \"tokens=*\" %%a in ('chcp') do for %%b in (%%a) do set \"PAGE=%%~nb\"",
        "chcp 65001 >nul 2>&1",
        "if \"%~1\"==\"\" goto :sans_dossier",
        "for %%I in (\"%~1\") do set \"D=%%~fI\"",
        "if \"%D:~-1%\"==\"\\\" set \"D=%D:~0,-1%\"",
        "if not exist \"%D%\\\" goto :sans_dossier",
    ]
    if beyond_ascii:
        # Two letters in five bytes of UTF-8: read in any other code page
        # they make more than two characters.
        lines += [
            "set \"SONDE=\u00e9\u20ac\"",
            "if not \"%SONDE:~1%\"==\"\u20ac\" goto :pas_utf8",
        ]
    lines += ["rem No folder of KORVEL may be a link: files would be deleted elsewhere."]
    lines += ["set \"F=%s\" & call :lien & if errorlevel 1 goto :lien_trouve" % quoted(n) for n in folders]
    lines += ["set /a SUPPRIMES=0", "set /a GARDES=0"]
    lines += ["set \"F=%s\" & call :fichier & if errorlevel 1 goto :echec" % quoted(n) for n in files]
    lines += ["set \"F=%s\" & call :symbole" % quoted(n) for n in symbols]
    lines += ["rem The folders, deepest first; one that is not empty stays."]
    for name in reversed([n for k, n in entries if k == "dir"]):
        if name == SYMBOLS.rstrip("/"):
            lines.append("set \"F=%s\" & call :lien & if not errorlevel 1 call :vide" % quoted(name))
        elif not name.startswith(SYMBOLS):
            lines.append("set \"F=%s\" & call :vide" % quoted(name))
    lines += [
        "echo Suppression faite : %SUPPRIMES% fichiers en moins, %GARDES% symboles toujours en place",
        "set \"STATUT=0\"",
        "goto :fin",
        "",
        ":sans_dossier",
        "if \"%~1\"==\"\" (echo Indiquez le dossier de KORVEL : %~nx0 C:\\KORVEL) else"
        " for %%L in (\"%D%\") do echo Le dossier %%~L n'existe pas.",
        "goto :fin",
        "",
        ":pas_utf8",
        "echo Cette console ne lit pas ce script en UTF-8 (chcp 65001) : la suppression n'a pas lieu.",
        "goto :fin",
        "",
        ":lien_trouve",
        "for %%L in (\"%D%\\%F%\") do echo %%~L est un lien : la suppression ne passe par"
        " aucun lien et n'a pas lieu.",
        "goto :fin",
        "",
        ":echec",
        "for %%L in (\"%D%\\%F%\") do echo Impossible de supprimer %%~L : fermez KORVEL, puis"
        " relancez la suppression.",
        "goto :fin",
        "",
        ":fin",
        "if defined PAGE chcp %PAGE% >nul 2>&1",
        "exit /b %STATUT%",
        "",
        "rem Deletes the file F of the package, if it is there and is a file.",
        ":fichier",
        "if not exist \"%D%\\%F%\" exit /b 0",
        "for %%A in (\"%D%\\%F%\") do set \"ATTR=%%~aA\"",
        "if \"%ATTR:~0,1%\"==\"d\" exit /b 0",
        "del /f /q /a \"%D%\\%F%\" >nul 2>&1",
        "if exist \"%D%\\%F%\" exit /b 1",
        "set /a SUPPRIMES+=1",
        "exit /b 0",
        "",
        "rem Counts the symbol file F, left as it is.",
        ":symbole",
        "if exist \"%D%\\%F%\" set /a GARDES+=1",
        "exit /b 0",
        "",
        "rem Fails when the folder F is a link (a junction, a symbolic link or a mount point).",
        ":lien",
        "if not exist \"%D%\\%F%\" exit /b 0",
        "for %%A in (\"%D%\\%F%\") do set \"ATTR=%%~aA---------\"",
        "if \"%ATTR:~8,1%\"==\"l\" exit /b 1",
        "exit /b 0",
        "",
        "rem Removes the folder F when it is empty.",
        ":vide",
        "rd \"%D%\\%F%\" >nul 2>&1",
        "exit /b 0",
    ]
    return "".join(line + "\r\n" for line in lines).encode("utf-8")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    packer, package, output = sys.argv[1:]
    data = script(records(packer, package))
    with open(output, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
