// What the installer tells the person who started it when its window cannot
// open, or stops drawing for good: the text of a box (a double-clicked
// installer has no visible standard error) and the exit status. The French
// texts are here; the technical detail that ends the box is the system's and
// the graphics back-end's own English, which standard error carries too.
// Portable: the Windows shell shows the box, the tests read the texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "window/state/installer_app.h"

namespace window_failure {

// The box's first line whenever the window cannot be used.
inline constexpr const char* kCannotOpenText = "La fenêtre d'installation ne peut pas s'afficher.";

// Why, for a person.
inline constexpr const char* kNoWindowReason = "Windows n'a pas pu créer la fenêtre.";
inline constexpr const char* kNoDirect3DReason =
    "Direct3D 12, avec lequel la fenêtre se dessine, n'a pas pu être utilisé sur cet ordinateur.";
inline constexpr const char* kDrawingStoppedReason =
    "Direct3D 12 a cessé de dessiner la fenêtre et n'a pas pu reprendre.";

// The way to install without the window, and a command a person can copy.
inline constexpr const char* kWithoutWindowText =
    "Pour installer KORVEL sans fenêtre, donnez le dossier d'installation dans la variable "
    "KORVEL_SETUP_SANS_FENETRE. Par exemple, dans une invite de commandes ouverte dans le "
    "dossier du programme d'installation :";
inline constexpr const char* kWithoutWindowCommand =
    "cmd /c \"set \"KORVEL_SETUP_SANS_FENETRE=C:\\KORVEL\"&& KORVEL_Setup.exe\"";

// The window stopped drawing after an attempt that failed: the failure
// page's heading, then its message.
inline constexpr const char* kNotCompletedText = "L'installation n'a pas abouti.";

// The window stopped drawing, but the installation had ended well, or did
// after: where KORVEL now is, and what the window could not ask.
inline constexpr const char* kInstalledTemplate =
    "L'installation est terminée : KORVEL est installé dans {}.";
inline constexpr const char* kChoicesNotMadeText =
    "La fenêtre d'installation ne peut plus s'afficher : le raccourci sur le bureau et le "
    "lancement de KORVEL, qui se choisissent dans la fenêtre, n'ont pas été faits.";

// Before the technical detail, on the box's last line.
inline constexpr const char* kDetailLabel = "Détail technique : ";

// After "Error: " on standard error when no window may open because nobody
// could see it.
inline constexpr const char* kNobodySeesReason =
    "personne ne peut voir la fenêtre d'installation ici (pas de bureau interactif : service, "
    "ou compte SYSTEM) ; pour installer sans fenêtre, donnez le dossier d'installation dans la "
    "variable KORVEL_SETUP_SANS_FENETRE.";

// Whether the window may open. Not on a window station nobody sees
// (`station_visible` false: a service, SYSTEM in session 0), where the window
// or the box that reports it would wait unseen until a deployment tool's
// time limit. When the system cannot say (none), it opens.
bool can_be_seen(std::optional<bool> station_visible);

// What could not be had.
enum class Trouble {
  kNoWindow,        // the window itself, or its input
  kNoDirect3D,      // no Direct3D 12 device, or none that can draw the window
  kDrawingStopped,  // the device was lost and not made again, or refused a frame
};

// What the person is told, and how the process ends.
struct Report {
  std::string text;  // the box's text, paragraphs apart by an empty line
  int status;        // the process's exit status
};

// The window could not open: why, the way without it, the detail; status 1.
Report cannot_open(Trouble why, std::string_view detail);

// The window stopped drawing for good and no installation runs any more:
// after a successful installation, that it is done and where, and that the
// shortcut and the launch were not made, with status 0; otherwise as
// cannot_open(kDrawingStopped), with the failure page's message when an
// attempt failed.
Report stopped_drawing(const InstallerApp& app, std::string_view detail);

}  // namespace window_failure
