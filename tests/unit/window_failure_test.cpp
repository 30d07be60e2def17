// What a window that cannot open, or stops drawing, tells the person and how
// the process ends, by the stage the window had reached.
#include "window/state/window_failure.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support.h"

using namespace korvel;

namespace {

using window_failure::Trouble;

// The texts as the person must read them.
const std::string kCannotOpen = "La fenêtre d'installation ne peut pas s'afficher.";
const std::string kWayOut =
    "Pour installer KORVEL sans fenêtre, donnez le dossier d'installation dans la variable "
    "KORVEL_SETUP_SANS_FENETRE. Par exemple, dans une invite de commandes ouverte dans le "
    "dossier du programme d'installation :\n"
    "cmd /c \"set \"KORVEL_SETUP_SANS_FENETRE=C:\\KORVEL\"&& KORVEL_Setup.exe\"";
const std::string kDetail = "the frame could not be presented: Out of memory. (HRESULT 0x8007000E)";

TEST(WindowFailureTest, AWindowThatCannotOpenSaysWhyAndTheWayWithoutIt) {
  struct Case {
    Trouble why;
    std::string reason;
  };
  const Case cases[] = {
      {Trouble::kNoWindow, "Windows n'a pas pu créer la fenêtre."},
      {Trouble::kNoDirect3D,
       "Direct3D 12, avec lequel la fenêtre se dessine, n'a pas pu être utilisé sur cet "
       "ordinateur."},
      {Trouble::kDrawingStopped,
       "Direct3D 12 a cessé de dessiner la fenêtre et n'a pas pu reprendre."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const window_failure::Report report = window_failure::cannot_open(c.why, "the detail");
    EXPECT_EQ(report.text, kCannotOpen + "\n" + c.reason + "\n\n" + kWayOut +
                               "\n\nDétail technique : the detail");
    EXPECT_EQ(report.status, 1);
  }
}

TEST(WindowFailureTest, AWindowThatStoppedDrawingReportsHowTheInstallationEnded) {
  InstallerApp app(std::nullopt, test::kSampleTotalBytes);
  app.folder = "  D:\\Logiciels\\KORVEL ";  // as typed; the trimmed folder is where it went

  app.stage = Done{{420, 0}};
  window_failure::Report report = window_failure::stopped_drawing(app, kDetail);
  EXPECT_EQ(report.text,
            "L'installation est terminée : KORVEL est installé dans D:\\Logiciels\\KORVEL.\n"
            "La fenêtre d'installation ne peut plus s'afficher : le raccourci sur le bureau et "
            "le lancement de KORVEL, qui se choisissent dans la fenêtre, n'ont pas été faits.\n\n"
            "Détail technique : " +
                kDetail);
  EXPECT_EQ(report.status, 0) << "the files are installed";

  app.stage = Failed{{"Impossible d'écrire D:\\Logiciels\\KORVEL\\vantorel.exe : Accès refusé."}};
  report = window_failure::stopped_drawing(app, kDetail);
  EXPECT_EQ(report.text, kCannotOpen +
                             "\nDirect3D 12 a cessé de dessiner la fenêtre et n'a pas pu "
                             "reprendre.\n\nL'installation n'a pas abouti.\nImpossible d'écrire "
                             "D:\\Logiciels\\KORVEL\\vantorel.exe : Accès refusé.\n\n" +
                             kWayOut + "\n\nDétail technique : " + kDetail);
  EXPECT_EQ(report.status, 1);

  app.stage = ChooseFolder{};
  report = window_failure::stopped_drawing(app, kDetail);
  EXPECT_EQ(report.text, window_failure::cannot_open(Trouble::kDrawingStopped, kDetail).text)
      << "nothing installed yet: as a window that cannot open";
  EXPECT_EQ(report.status, 1);
}

}  // namespace

// A deployment tool that runs the installer as SYSTEM or as a service
// without the variable: nobody would see the window, so none opens.
TEST(WindowFailureTest, OnlyAWindowStationSomebodySeesGetsTheWindow) {
  struct Case {
    const char* what;
    std::optional<bool> station_visible;
    bool opens;
  };
  const Case cases[] = {
      {"the signed-in user's station", true, true},
      {"a service's or SYSTEM's station in session 0", false, false},
      {"the system cannot say", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(window_failure::can_be_seen(c.station_visible), c.opens);
  }
}
