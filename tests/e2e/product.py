"""What the installer must be, as the end-to-end tests expect it: its title
and window size, the palette, the regions' margins and the sizes of their
parts, the unattended mode's variable and line, the installed program's
files, the stand-in product's counts and the shortcut's command line.

Every value is written here once, by hand, from what the product is meant to
show. None is read from the product's sources: a wrong colour or margin in
the product must fail the tests, not move them along with it.

A test script imports it from its own folder, beside harness.py:
    import product as p
"""

# ---------------------------------------------------------------------------
# The window

VERSION = "0.8.1"
TITLE = "Installation de KORVEL 0.8.1"
VERSION_LABEL = "Version 0.8.1"

# Inner size at scale 1 (the tests' displays are at 96 dpi).
WIDTH = 560
HEIGHT = 470

# The header's banner: the 900 x 282 artwork drawn 380 points wide, with its
# own aspect ratio.
BANNER_W = 380.0
BANNER_H = 380.0 * 282.0 / 900.0  # 119.0667


def colour(hexa):
    """#RRGGBB as (r, g, b)."""
    return tuple(bytes.fromhex(hexa.lstrip("#")))


def hex_colour(rgb):
    return "#%02X%02X%02X" % tuple(rgb)


# The palette.
ACCENT = colour("#1D4ED8")  # accent line, primary buttons, progress bar, information note
SECONDARY = colour("#555F6D")  # version label, secondary lines
WARNING = colour("#B45309")  # the Program Files note
SUCCESS = colour("#15803D")  # completion heading
FAILURE = colour("#B91C1C")  # failure heading
NOTE_TEXT = colour("#282828")  # text in a note box
HEADER_FILL = colour("#FFFFFF")
BAR_FILL = colour("#F4F4F4")
CENTRAL_FILL = colour("#FAFAFA")
WHITE = colour("#FFFFFF")
# The one-pixel edge of the folder field, the checkboxes and the progress
# bar: the light scheme's white fields alone cannot be told from the central
# area's fill, so the installer edges them in a grey of more than 4 to 1
# against both.
CONTROL_BORDER = colour("#7A7A7A")

# Sizes in points, at scale 1 in pixels: the inner margins (left and right,
# top and bottom) of the header band, the button bar and the central area;
# the accent line's height; the room the folder field leaves on its right
# for « Parcourir… »; the width of a note's accent bar.
HEADER_MARGIN = (24, 16)
BAR_MARGIN = (24, 12)
CENTRAL_MARGIN = (28, 18)
ACCENT_LINE = 3
BROWSE_ROOM = 110
NOTE_BAR = 3

# The box shown when the window cannot open, or stops drawing for good: its
# paragraphs are apart by an empty line, and its last line is the technical
# detail that standard error carries too (after "Error: ").
CANNOT_OPEN = "La fenêtre d'installation ne peut pas s'afficher."
NO_DIRECT3D_REASON = ("Direct3D 12, avec lequel la fenêtre se dessine, n'a pas pu être utilisé "
                      "sur cet ordinateur.")
DRAWING_STOPPED_REASON = "Direct3D 12 a cessé de dessiner la fenêtre et n'a pas pu reprendre."
WITHOUT_WINDOW = ("Pour installer KORVEL sans fenêtre, donnez le dossier d'installation dans la "
                  "variable KORVEL_SETUP_SANS_FENETRE. Par exemple, dans une invite de commandes "
                  "ouverte dans le dossier du programme d'installation :\n"
                  'cmd /c "set "KORVEL_SETUP_SANS_FENETRE=C:\\KORVEL"&& KORVEL_Setup.exe"')
NOT_COMPLETED = "L'installation n'a pas abouti."
DETAIL_LABEL = "Détail technique : "


def installed_box_start(folder):
    """How the box begins when the installation ended well but the window
    could not show its last page: where KORVEL is, and what was not done."""
    return ("L'installation est terminée : KORVEL est installé dans %s.\n"
            "La fenêtre d'installation ne peut plus s'afficher : le raccourci sur le bureau et "
            "le lancement de KORVEL, qui se choisissent dans la fenêtre, n'ont pas été faits."
            % folder)


# ---------------------------------------------------------------------------
# Unattended mode, the installed program and the stand-in product

UNATTENDED = "KORVEL_SETUP_SANS_FENETRE"
PROGRAM_FILE = "vantorel.exe"
# What the stand-in vantorel.exe writes when it starts: its current folder,
# then its command line.
LAUNCH_RECORD = "vantorel_lance.txt"

# The stand-in product the build packs: its files, their size, and how many
# of them are symbol files.
SAMPLE_FILES = 420
SAMPLE_BYTES = 89457657
SAMPLE_SYMBOLS = 366


def summary(written, kept):
    """The unattended installation's line on success."""
    return "%d fichiers écrits, %d symboles conservés\n" % (written, kept)


# The installation's messages, "{}" where a value goes.
TARGET_NOT_CREATED = "Impossible de créer le dossier {} : {}"
FOLDER_NOT_CREATED = "Impossible de créer {} : {}"
FILE_NOT_WRITTEN = "Impossible d'écrire {} : {}"
PROGRAM_IN_USE = ("KORVEL est peut-être ouvert : fermez-le, puis cliquez sur « Réessayer ».\n\n"
                  "({} : {})")
DAMAGED = "Le programme d'installation est endommagé : téléchargez-le à nouveau."
UNEXPECTED_PREFIX = "Erreur inattendue pendant l'installation : "
UNEXPECTED = "Erreur inattendue pendant l'installation."
OUT_OF_MEMORY = "Mémoire insuffisante pour installer KORVEL."
# The reason given for a link that another user made, at the path given.
UNTRUSTED_LINK = ("{} est un lien créé par un autre utilisateur ; l'installation ne passe que par "
                  "les liens de l'utilisateur qui l'exécute ou d'un administrateur")
# The reason given for a link of a standard user's that Windows does not let
# an elevated process follow (its redirection-trust policy), at the path given.
REFUSED_LINK = ("{} est un lien créé sans les droits d'administrateur, que Windows ne laisse pas "
                "suivre à une installation lancée avec ces droits")
# What a new file is written under until it is complete.
PARTIAL_SUFFIX = ".korvel-partiel"

# The file version in vantorel.exe's version record (four numbers), on
# which deployment tools detect an installation of this release.
PRODUCT_FILE_VERSION = (0, 8, 1, 0)

# The removal script released beside the installer, and its lines (cmd
# ends each with CRLF): on success, the files it deleted and the package's
# symbol files it found and left.
REMOVAL_SCRIPT = "KORVEL_Suppression.cmd"


def removal_summary(deleted, kept):
    return ("Suppression faite : %d fichiers en moins, %d symboles toujours en place\r\n"
            % (deleted, kept))


def removal_locked(path):
    return "Impossible de supprimer %s : fermez KORVEL, puis relancez la suppression.\r\n" % path


def removal_link(path):
    return "%s est un lien : la suppression ne passe par aucun lien et n'a pas lieu.\r\n" % path


def removal_no_folder(folder):
    return "Le dossier %s n'existe pas.\r\n" % folder


REMOVAL_USAGE = "Indiquez le dossier de KORVEL : KORVEL_Suppression.cmd C:\\KORVEL\r\n"
REMOVAL_NOT_UTF8 = ("Cette console ne lit pas ce script en UTF-8 (chcp 65001) : "
                    "la suppression n'a pas lieu.\r\n")


# ---------------------------------------------------------------------------
# The shortcut's PowerShell command line

POWERSHELL = r"C:\windows\system32\WindowsPowerShell\v1.0\powershell.exe"
SHORTCUT_NAME = "KORVEL - Vantorel"
_SHORTCUT_SCRIPT = ("$s=(New-Object -ComObject WScript.Shell).CreateShortcut("
                    "[Environment]::GetFolderPath('Desktop')+'\\{}.lnk');"
                    "$s.TargetPath='{}';$s.WorkingDirectory='{}';$s.Description='{}';$s.Save()")


def shortcut_command_line(target, working):
    """The command line PowerShell must receive for a shortcut to `target`
    starting in `working` (both as they stand in the script: single quotes
    doubled)."""
    script = _SHORTCUT_SCRIPT.format(SHORTCUT_NAME, target, working, SHORTCUT_NAME)
    return '"%s" -NoProfile -NonInteractive -Command "%s"' % (POWERSHELL, script)
