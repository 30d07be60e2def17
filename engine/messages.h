// Every text of the installation and the unattended mode, in French: the
// window's failure page shows them, the unattended mode prints them. "{}"
// marks where a value goes, in order (platform::format_message). The
// window's own texts are in engine/window_texts.h.
#pragma once

#include <string>
#include <vector>

#include "platform/file_holders.h"
#include "platform/fs.h"

namespace messages {

// The unattended mode's line after a complete installation: files written,
// symbol files kept.
inline constexpr const char* kSummary = "{} fichiers écrits, {} symboles conservés";

// The target folder, as given, and the reason.
inline constexpr const char* kTargetNotCreated = "Impossible de créer le dossier {} : {}";
// A folder below the target, or a file's folder, and the reason.
inline constexpr const char* kFolderNotCreated = "Impossible de créer {} : {}";
// The installed program could not be opened for writing: its path and the
// reason.
inline constexpr const char* kProgramInUse =
    "KORVEL est peut-être ouvert : fermez-le, puis cliquez sur « Réessayer ».\n\n({} : {})";
// What follows the reason in kProgramInUse's parentheses when the system
// can say who holds the program: the holders, each "« name »" (or
// kUnnamedHolder), one in another person's session followed by
// kInOtherSession, the last after kLastHolder and the others after
// kNextHolder.
inline constexpr const char* kHeldBy = " ; ouvert par {}";
inline constexpr const char* kHolder = "« {} »";
inline constexpr const char* kUnnamedHolder = "un programme";
inline constexpr const char* kInOtherSession = " dans la session d'un autre utilisateur";
inline constexpr const char* kNextHolder = ", par ";
inline constexpr const char* kLastHolder = " et par ";
// Any other file that could not be opened for writing.
inline constexpr const char* kFileNotWritten = "Impossible d'écrire {} : {}";
// A file whose contents could not all be written.
inline constexpr const char* kWritingInterrupted = "Écriture de {} interrompue : {}";
// Follows kWritingInterrupted when a new file's unfinished copy could not be
// taken away: its path, for it to be deleted by hand.
inline constexpr const char* kPartialFileLeft =
    " ; le fichier incomplet {} n'a pas pu être supprimé : supprimez-le";

// The package itself: a read error, a name that is not UTF-8, a name that
// leads outside the folder.
inline constexpr const char* kPackageUnreadable = "Paquet illisible : {}";
inline constexpr const char* kPackageNameNotText = "Paquet illisible (nom de fichier)";
inline constexpr const char* kPackageNameUnsafe = "Paquet illisible (chemin {})";

// The package is not the one the build made: a damaged download.
inline constexpr const char* kDamagedInstaller =
    "Le programme d'installation est endommagé : téléchargez-le à nouveau.";

// Failures nobody foresaw: memory, and anything else, which the prefix
// introduces when there is something to say (an exception's text, the crash
// the unattended mode reports).
inline constexpr const char* kOutOfMemory = "Mémoire insuffisante pour installer KORVEL.";
inline constexpr const char* kUnexpectedError = "Erreur inattendue pendant l'installation.";
inline constexpr const char* kUnexpectedErrorPrefix = "Erreur inattendue pendant l'installation : ";

// Why the file system refused, where it was not the system's own words: a
// link that another user made (its path), a link of a standard user's that
// Windows does not follow for an elevated process (its path), a file with
// other names.
inline constexpr const char* kUntrustedLink =
    "{} est un lien créé par un autre utilisateur ; l'installation ne passe que par les liens "
    "de l'utilisateur qui l'exécute ou d'un administrateur";
inline constexpr const char* kRefusedLink =
    "{} est un lien créé sans les droits d'administrateur, que Windows ne laisse pas suivre à "
    "une installation lancée avec ces droits";
inline constexpr const char* kOtherNames =
    "ce fichier porte aussi d'autres noms (liens physiques) ; une installation avec les droits "
    "d'administrateur ne l'écrit pas";

// What an installation that the closing window stopped ends with. Nobody
// reads it: the window is gone.
inline constexpr const char* kStopped = "Installation arrêtée : la fenêtre a été fermée.";

// The reason a file system error gives, for the "{}" after the path.
std::string reason(const platform::FileError& error);

// kProgramInUse for the program at `shown` that could not be opened for
// `reason`, saying who holds it: those in this session first, then those in
// another's, each named once. Without holders, kProgramInUse as it is.
std::string program_in_use(const std::string& shown, const std::string& reason,
                           const std::vector<platform::FileHolder>& holders);

}  // namespace messages
