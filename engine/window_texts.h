// Every text the window and the post-installation actions show, in French,
// in one place: the pages, the buttons, the notes, the box of a window that
// cannot be used, what a screen reader hears, the actions' messages, and the
// names the window gives the GUI toolkit. "{}" marks where a value goes, in
// order (platform::format_message). What an installation itself reports is
// in engine/messages.h.
#pragma once

namespace window_texts {

// The title bar and the button bar: the version in place of "{}".
inline constexpr const char* kTitle = "Installation de KORVEL {}";
inline constexpr const char* kVersionLabel = "Version {}";

// The header band without its banner.
inline constexpr const char* kHeaderName = "KORVEL";

// The folder page.
inline constexpr const char* kFolderHeading = "Dossier d'installation";
inline constexpr const char* kBrowse = "Parcourir…";
inline constexpr const char* kBrowseTitle = "Dossier d'installation de KORVEL";
inline constexpr const char* kProgramFilesNote =
    "KORVEL doit pouvoir écrire dans son dossier (mises à jour, profils de cabinet). Dans « "
    "Program "
    "Files », ce n'est possible qu'avec les droits d'administrateur : préférez C:\\KORVEL.";
inline constexpr const char* kAlreadyInstalledNote =
    "KORVEL est déjà installé ici. Le programme et l'aide seront remplacés ; vos symboles, profils "
    "et réglages sont conservés.";
inline constexpr const char* kWillBeCreated = "Le dossier sera créé s'il n'existe pas.";
inline constexpr const char* kSpaceNeeded = "Espace nécessaire : {} Mo environ.";  // megabytes
inline constexpr const char* kNothingElse = "Rien d'autre à installer : Windows 10 ou 11, 64 bits.";

// The progress, completion and failure pages.
inline constexpr const char* kInstallingHeading = "Installation en cours…";
inline constexpr const char* kInstalledHeading = "✔ KORVEL est installé";
inline constexpr const char* kFilesInstalled = "{} fichiers installés.";
inline constexpr const char* kSymbolsKept =
    "{} symboles déjà présents ont été conservés tels quels.";
inline constexpr const char* kShortcutChoice =
    "Créer le raccourci « {} » sur le bureau";  // its name
inline constexpr const char* kLaunchChoice = "Lancer KORVEL";
inline constexpr const char* kFailureHeading = "L'installation n'a pas abouti";

// The buttons of the bar.
inline constexpr const char* kInstall = "Installer";
inline constexpr const char* kCancel = "Annuler";
inline constexpr const char* kInstallingButton = "Installation…";
inline constexpr const char* kFinish = "Terminer";
inline constexpr const char* kClose = "Fermer";
inline constexpr const char* kRetry = "Réessayer";

// What a screen reader hears of a control: the key that presses it from
// anywhere on the page, and what its default action does.
inline constexpr const char* kEnterKey = "Entrée";
inline constexpr const char* kEscapeKey = "Échap";
inline constexpr const char* kPress = "Appuyer";
inline constexpr const char* kTick = "Cocher";
inline constexpr const char* kUntick = "Décocher";

// The box of a window that cannot open, or stopped drawing: its first line,
// why, the way without the window and a command to copy, what became of an
// installation, and the label of the technical detail that ends it.
inline constexpr const char* kCannotOpen = "La fenêtre d'installation ne peut pas s'afficher.";
inline constexpr const char* kNoWindowReason = "Windows n'a pas pu créer la fenêtre.";
inline constexpr const char* kNoDirect3DReason =
    "Direct3D 12, avec lequel la fenêtre se dessine, n'a pas pu être utilisé sur cet ordinateur.";
inline constexpr const char* kDrawingStoppedReason =
    "Direct3D 12 a cessé de dessiner la fenêtre et n'a pas pu reprendre.";
inline constexpr const char* kWithoutWindow =
    "Pour installer KORVEL sans fenêtre, donnez le dossier d'installation dans la variable "
    "KORVEL_SETUP_SANS_FENETRE. Par exemple, dans une invite de commandes ouverte dans le "
    "dossier du programme d'installation :";
inline constexpr const char* kWithoutWindowCommand =
    "cmd /c \"set \"KORVEL_SETUP_SANS_FENETRE=C:\\KORVEL\"&& KORVEL_Setup.exe\"";
inline constexpr const char* kNotCompleted = "L'installation n'a pas abouti.";
inline constexpr const char* kInstalledIn =
    "L'installation est terminée : KORVEL est installé dans {}.";
inline constexpr const char* kChoicesNotMade =
    "La fenêtre d'installation ne peut plus s'afficher : le raccourci sur le bureau et le "
    "lancement de KORVEL, qui se choisissent dans la fenêtre, n'ont pas été faits.";
inline constexpr const char* kDetailLabel = "Détail technique : ";

// After "Error: " on standard error when no window may open because nobody
// could see it.
inline constexpr const char* kNobodySees =
    "personne ne peut voir la fenêtre d'installation ici (pas de bureau interactif : service, "
    "ou compte SYSTEM) ; pour installer sans fenêtre, donnez le dossier d'installation dans la "
    "variable KORVEL_SETUP_SANS_FENETRE.";

// The post-installation actions' messages; the launch's takes the program's
// path.
inline constexpr const char* kShortcutFailed = "Le raccourci sur le bureau n'a pas pu être créé.";
inline constexpr const char* kLaunchFailed = "KORVEL n'a pas pu être lancé : {}";

// The names the window gives the GUI toolkit for its regions and its field;
// never shown.
inline constexpr const char* kHeaderRegion = "entete";
inline constexpr const char* kAccentLineRegion = "liseré";
inline constexpr const char* kButtonBarRegion = "boutons";
inline constexpr const char* kCentralRegion = "centre";
inline constexpr const char* kFolderField = "##dossier";
inline constexpr const char* kHeaderMeasure = "entete:contenu";
inline constexpr const char* kButtonBarMeasure = "boutons:contenu";

}  // namespace window_texts
