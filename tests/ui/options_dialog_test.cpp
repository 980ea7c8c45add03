/*
 * Tests the options dialog against a temporary program folder and its ZEVA.ini. Each test writes
 * or leaves the ini, loads it with LeggiOpzioni as start-up does, opens the dialog and drives its
 * checkboxes, text boxes and buttons. It then reads back the stored keys, the dialog's width and
 * the shared state. Command1 ("Continua") is the step that writes the [Options] keys and clears
 * FlagOpzioniAperto. The browse buttons Command3, Command4 and Command6 set StatoSfoglia and widen
 * the dialog until it collapses back to 6075 twips.
 */
#include "ui/settings/options_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "core/settings/profile_file.h"
#include "core/state/paths.h"
#include "ui/widgets/list_controls.h"
#include "ui_test_support.h"

namespace zeva::test {
namespace {

using ui::Opzioni;

class OptionsDialogTest : public UiTest {
  protected:
    // Runs before each test body, so the root folder and ini path already point inside the
    // temporary program folder when OpenDialog reads the ini; every read and write of a test stays
    // there.
    OptionsDialogTest() {
        zeva.programFolder = programFolder.Str();
        zeva.state.RootFolder = JoinPath(zeva.programFolder, "cd_da_analizzare");
        zeva.state.IniPath = JoinPath(zeva.programFolder, "ZEVA.ini");
    }
    // Loads the settings as start-up does, then opens the dialog.
    std::unique_ptr<Opzioni> OpenDialog() {
        // With no ini written, as in FirstStartShowsTheDefaults, this leaves the settings at the
        // defaults the dialog then shows.
        LeggiOpzioni(zeva.settings, zeva.state);
        // Forced false after reading, so every dialog opens in the non-music state whatever the
        // ini holds; DefaultMusicaThenContinua shows Command5 and Continua turning it into a
        // stored "-1".
        zeva.settings.Flag_Musica = kFalse;
        // The callback appends each string the dialog reports, so one fixture keeps the whole
        // sequence across several openings in a test.
        auto d = std::make_unique<Opzioni>(
            zeva.state, zeva.settings, zeva.programFolder,
            [this](std::string_view s) { commandStates.push_back(std::string(s)); });
        // Open sets FlagOpzioniAperto to kTrue; Continua sets it back to kFalse.
        d->Open();
        return d;
    }
    // The default "?" cannot be a stored value, so it tells an absent key from a written one.
    std::string Stored(const char* key) { return ReadProfileString(zeva.state.IniPath, "Options", key, "?"); }

    std::vector<std::string> commandStates;
};

// Without an ini the defaults are shown: the music folder box equals RootFolder and the size box
// reads 500. The width is checked in twips and pixels at once: 6075 twips / 15 = 405 pixels.
TEST_F(OptionsDialogTest, FirstStartShowsTheDefaults) {
    auto d = OpenDialog();
    EXPECT_EQ(zeva.state.FlagOpzioniAperto, kTrue);
    EXPECT_EQ(d->Text2->text().toStdString(), "c:\\programmi\\cdex51");
    EXPECT_EQ(d->Text3->text().toStdString(), zeva.state.RootFolder);
    EXPECT_EQ(d->Text1->text().toStdString(), "500");
    EXPECT_TRUE(d->Check9->isChecked());
    EXPECT_TRUE(d->Check2->isChecked());
    EXPECT_TRUE(d->Check8->isChecked());
    EXPECT_TRUE(d->Check6->isChecked());
    EXPECT_FALSE(d->Check5->isChecked());
    EXPECT_FALSE(d->Check1->isChecked());
    EXPECT_FALSE(d->Check4->isChecked());
    EXPECT_TRUE(d->Check4->isEnabled());
    EXPECT_FALSE(d->Check10->isEnabled());
    EXPECT_EQ(d->WidthTwips(), 6075);
    EXPECT_EQ(d->width(), 405);
}

// Unchecking Check6 checks and enables Check4; checking Check6 again both unchecks and disables
// it.
TEST_F(OptionsDialogTest, SpectrumCheckFollowsTheStatisticsOnlyCheck) {
    auto d = OpenDialog();
    d->Check6->setChecked(false);
    EXPECT_TRUE(d->Check4->isChecked());
    EXPECT_TRUE(d->Check4->isEnabled());
    d->Check6->setChecked(true);
    EXPECT_FALSE(d->Check4->isChecked());
    EXPECT_FALSE(d->Check4->isEnabled());
}

TEST_F(OptionsDialogTest, TheSpectrumBoxShowsTheStoredChoiceAndContinuaKeepsIt) {
    // FlagSoloZEVA=0 leaves Check6 off, so Check4 is enabled and mirrors Flag_FaiTutto ("-1"
    // checked, "0" not); Continua untouched writes back the same string, so the choice
    // round-trips.
    for (const char* stored : {"0", "-1"}) {
        SCOPED_TRACE(stored);
        WriteAll(zeva.state.IniPath,
                 std::string("[Options]\r\nFlagSoloZEVA=0\r\nFlag_FaiTutto=") + stored + "\r\n");
        auto d = OpenDialog();
        EXPECT_FALSE(d->Check6->isChecked());
        EXPECT_EQ(d->Check4->isChecked(), std::string(stored) == "-1");
        d->Command1->click();  // "Continua" without looking
        EXPECT_EQ(Stored("Flag_FaiTutto"), stored);
    }
}

TEST_F(OptionsDialogTest, ContinuaStoresWhatTheControlsSay) {
    // Flag250mS, FlagDinamica and Fpa_ric start at other values and end as "0", "0" and "20", so
    // Continua writes these keys afresh rather than keeping what the ini held.
    WriteAll(zeva.state.IniPath, "[Options]\r\nFlag250mS=-1\r\nFlagDinamica=-1\r\nFpa_ric=35\r\n");
    for (const auto& [typed, stored] :
         {std::pair{"100", "500"}, std::pair{"181", "181"}, std::pair{"x", "500"}}) {
        auto d = OpenDialog();
        d->Text1->setText(typed);
        d->Check1->setChecked(true);
        d->Command1->click();
        EXPECT_EQ(zeva.state.FlagOpzioniAperto, kFalse);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(Stored("DimZEVA"), stored);
        EXPECT_EQ(Stored("FlagSalvaBMP"), "-1");
        EXPECT_EQ(Stored("Flag250mS"), "0");
        EXPECT_EQ(Stored("FlagDinamica"), "0");
        EXPECT_EQ(Stored("Fpa_ric"), "20");
        EXPECT_EQ(Stored("Fpb_ric"), "20000");
        EXPECT_EQ(zeva.state.MusicFolder, zeva.state.RootFolder);
    }
    // Three open-and-continue cycles give six entries: a "NO" then a "SI" for each.
    EXPECT_EQ(commandStates, (std::vector<std::string>{"NO", "SI", "NO", "SI", "NO", "SI"}));
}

TEST_F(OptionsDialogTest, DefaultMusicaThenContinua) {
    // A rate of 48000 is shown in Text7; after Command5 and Continua it becomes 44100.
    zeva.state.SampleRate = 48000;
    auto d = OpenDialog();
    EXPECT_EQ(d->Text7->text().toStdString(), "48000");
    d->Check6->setChecked(false);
    d->Command5->click();
    EXPECT_TRUE(d->Check6->isChecked());
    EXPECT_FALSE(d->Check4->isChecked());
    EXPECT_TRUE(d->Check5->isChecked());
    d->Command1->click();
    EXPECT_EQ(zeva.state.SampleRate, 44100);
    EXPECT_EQ(Stored("FlagSalvaLissa"), "0");
    EXPECT_EQ(Stored("Flag_Musica"), "-1");
}

TEST_F(OptionsDialogTest, BrowsingForTheRipperFolder) {
    namespace fs = std::filesystem;
    // Only a folder that holds cdex.exe is taken as the ripper folder.
    const fs::path ripper = programFolder.Path() / "apps" / "cdex";
    fs::create_directories(ripper);
    WriteAll((ripper / "cdex.exe").string(), "");
    auto d = OpenDialog();
    d->Text2->setText(QString::fromStdString(programFolder.Str()));
    d->Command3->click();
    // Command3 opens browse state 1 and widens the dialog to 9105 twips (607 pixels).
    EXPECT_EQ(d->StatoSfoglia, 1);
    EXPECT_EQ(d->WidthTwips(), 9105);

    // A folder without cdex.exe empties Text2 and paints it red, and browsing stays open.
    d->Dir1->SetPath((programFolder.Path() / "apps").string());  // no cdex.exe here
    EXPECT_TRUE(d->Text2->text().isEmpty());
    EXPECT_EQ(d->Text2->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(d->StatoSfoglia, 1);

    // The folder with cdex.exe fills Text2 in green, collapses the dialog to state 0 and restores
    // the 6075-twip width.
    d->Dir1->SetPath(ripper.string());
    EXPECT_EQ(d->Text2->text().toStdString(), ripper.string());
    EXPECT_EQ(d->Text2->palette().color(QPalette::Base), QColor(0, 255, 0));
    EXPECT_EQ(d->StatoSfoglia, 0);
    EXPECT_EQ(d->WidthTwips(), 6075);

    // With the ripper found, closing writes its keys into an existing cdex.ini.
    WriteAll((ripper / "cdex.ini").string(), "[General]\r\n");
    // Continua writes FileFormatString into the ripper's own cdex.ini and records the ripper
    // folder as DirCDex under [General] of ZEVA.ini.
    d->Command1->click();
    EXPECT_EQ(ReadProfileString((ripper / "cdex.ini").string(), "General", "FileFormatString", ""),
              "nome_%7");
    EXPECT_EQ(ReadProfileString(zeva.state.IniPath, "General", "DirCDex", ""), ripper.string());
}

TEST_F(OptionsDialogTest, BrowsingForTheMusicFolderAndCollapsing) {
    auto d = OpenDialog();
    // Command6 opens browse state 2. Each path chosen in Dir1 goes straight into Text3 and
    // MusicFolder, before Continua.
    d->Command6->click();
    EXPECT_EQ(d->StatoSfoglia, 2);
    d->Dir1->SetPath(programFolder.Str());
    EXPECT_EQ(d->Text3->text().toStdString(), programFolder.Str());
    EXPECT_EQ(zeva.state.MusicFolder, programFolder.Str());
    // A second click on the same button collapses the browsing.
    d->Command6->click();
    EXPECT_EQ(d->StatoSfoglia, 0);
    EXPECT_EQ(d->WidthTwips(), 6075);
    d->Command3->click();
    // Escape in any browse state only collapses it; the dialog stays visible.
    QTest::keyClick(d.get(), Qt::Key_Escape);  // Esc collapses, never closes
    EXPECT_EQ(d->StatoSfoglia, 0);
    EXPECT_TRUE(d->isVisible());
}

TEST_F(OptionsDialogTest, InstallerModeNeedsAUtilFolderBesideTheProgramFolder) {
    namespace fs = std::filesystem;
    // Moving the program folder one level down makes "util" a sibling of it, where Command4 looks.
    zeva.programFolder = (programFolder.Path() / "zeva").string();
    fs::create_directories(zeva.programFolder);
    auto d = OpenDialog();
    // With no util folder, Command4 neither browses nor widens.
    d->Command4->click();
    EXPECT_EQ(d->StatoSfoglia, 0);
    EXPECT_EQ(d->WidthTwips(), 6075);

    fs::create_directories(programFolder.Path() / "util");
    WriteAll((programFolder.Path() / "util" / "setup.exe").string(), "");
    // With util/setup.exe present it opens state 1 at 11955 twips, with Dir1 on util and File1
    // listing its one file; clicking again collapses.
    d->Command4->click();
    EXPECT_EQ(d->StatoSfoglia, 1);
    EXPECT_EQ(d->WidthTwips(), 11955);
    EXPECT_EQ(d->Dir1->Path(), (programFolder.Path() / "util").string());
    EXPECT_EQ(d->File1->count(), 1);
    d->Command4->click();
    EXPECT_EQ(d->StatoSfoglia, 0);
}

TEST_F(OptionsDialogTest, ASaveThatFailsIsToldAndTheDialogStillCloses) {
    auto d = OpenDialog();
    // The ini path is changed after opening to a folder that does not exist, so only the save made
    // by Continua fails.
    zeva.state.IniPath = programFolder.File("gone/ZEVA.ini");
    d->Command1->click();  // Continua
    // The failure gives exactly one warning naming the path and the system's error text.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "Impossibile salvare le opzioni in " + zeva.state.IniPath + "\r\n(No such file or directory)");
    EXPECT_EQ(messages[0].icon, ui::MsgIcon::Warning);
    EXPECT_EQ(zeva.state.FlagOpzioniAperto, kFalse);  // the program goes on with the options in memory
}

}  // namespace
}  // namespace zeva::test
