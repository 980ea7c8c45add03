/*
 * The "Opzioni" dialog shows the stored settings and analysis state in its controls and writes
 * them back. Open fills the controls, marks the dialog open and shows it narrow; Continua reads
 * every control back, saves and hides, while Termina hides without reading anything back. The
 * width steps among three sizes: only the options, the options plus drive and folder lists, and
 * all of that plus a file list. StatoSfoglia says which box the folder lists fill (1 the CD ripper
 * folder, 2 the music folder), and Escape, clicks and reject only fold the lists away.
 */
#include "ui/settings/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <cmath>

#include "core/settings/options_rules.h"
#include "core/state/paths.h"
#include "core/state/text_util.h"
#include "ui/reports/on_top.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/twips.h"
#include "ui/widgets/ui_services.h"

namespace zeva::ui {

namespace {

// Widths in twips: the option column ends near 5910, the folder lists at 6060 + 2835 = 8895 fit in
// kBrowsing, and the file list at 9000 + 2805 = 11805 fits only in kInstaller.
constexpr int kCollapsed = 6075;
constexpr int kBrowsing = 9105;
constexpr int kInstaller = 11955;
// One height serves all three widths.
constexpr int kHeight = 5190;

std::string Trimmed(const QLineEdit* t) {
    return std::string(TrimBlanks(t->text().toStdString()));
}

}  // namespace

Opzioni::Opzioni(AnalysisState& state, Settings& settings, std::string programFolder,
                 CommandState setCommandState, QWidget* parent)
    : QDialog(parent),
      state_(state),
      settings_(settings),
      programFolder_(std::move(programFolder)),
      setCommandState_(std::move(setCommandState)) {
    setWindowTitle("Opzioni");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    CreateControls();
    // The constructor leaves the dialog at full width; Open narrows it to kCollapsed.
    SetWidth(11865);
}

void Opzioni::CreateControls() {
    Label2 = new QLabel(QString::fromUtf8("Cartella dove si trova CDex.exe (non è essenziale)"), this);
    Place(Label2, 150, 90, 4575, 195 + 60);
    Text2 = new QLineEdit("c:\\Programmi\\CDex51", this);
    Place(Text2, 120, 360, 4605, 285);
    Command4 = MakeButton(this, "Installa...", 4770, 60, 1035, 285, "Installa CDex");
    Command3 =
        MakeButton(this, "Sfoglia...", 4770, 390, 1035, 285, "Trova la cartella che contiene CDex.exe");
    Label3 = new QLabel("Cartella con i file wav da analizare", this);
    Place(Label3, 150, 720, 2475, 195 + 60);
    FitWidth(Label3);
    Text3 = new QLineEdit("c", this);
    Place(Text3, 120, 960, 4605, 285);
    Text3->setToolTip(QString::fromUtf8("Unità disco che contiene la cartella musica.cd (per es. C)"));
    Command6 = MakeButton(this, "Sfoglia...", 4770, 990, 1035, 285,
                          "Trova la cartella che contiene i file da analizzare");
    Line1 = MakeLine(this, 90, 1410, 5910, 1410);
    Check9 = MakeCheck(this, "Scrivi la pagina .htm con report e figure", 90, 1500, 5145, 195);
    Check10 = MakeCheck(this, "Converti immagini della pagina htm da bmp in jpg", 90, 1710, 5055, 195);
    Check1 = MakeCheck(this, "Salva BMP statistiche (solo le barre rosse e verdi)", 90, 1920, 5265, 195,
                       "Salva separatamente il bitmap con la ZEVA");
    Check2 = MakeCheck(this, "Traccia le figure di Lissjous", 90, 2250, 2265, 195,
                       "Disegna la figura di Lissajous");
    Check8 = MakeCheck(this, "Salva Lissajous in file separati", 2370, 2250, 2505, 195,
                       "Salva la figura di Lissajous in un file separato");
    Label1 = new QLabel("Dimensione del grafico di Lissajuss", this);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(Label1, 1500, 2520, 2775, 195 + 60);
    Text1 = new QLineEdit(this);
    Place(Text1, 4320, 2490, 1005, 285);
    Check6 =
        MakeCheck(this, "Esegui solo la ZEVA (niente Spettro)", 120, 3000, 4095, 195, "non calcola la FFT");
    // This tick is overwritten by Open from the stored option.
    Check6->setChecked(true);
    Check11 = MakeCheck(this, "Conta i campioni che raggiungono il picco massimo", 240, 3300, 4485, 195);
    Check4 = MakeCheck(this, "Calcola automaticamente lo Spettro dopo la ZEVA", 150, 3750, 5565, 195,
                       "Dopo la ZEVA calcola automaticamente la FFT ");
    Check5 = MakeCheck(this, "Per segnali musicali  (più veloce)", 270, 3990, 4095, 195,
                       "Disegna una riga ogni 8. Usare solo con segnali musicali (con padding > 0)");
    Check3 = MakeCheck(this, "Sovrapponi la rappresentazione a bande da", 270, 4200, 3435, 195,
                       "visualizzazione a 1/3 1/2 1 ottava  1 decade");
    Combo1 = new QComboBox(this);
    Place(Combo1, 3750, 4170, 2055, 315);
    Command5 = MakeButton(this, "&Default Musica", 180, 4590, 1035, 495, "Per tracce estratte da CD...");
    Command1 = MakeButton(this, "&Continua", 3630, 4590, 1035, 495);
    Command10 = MakeButton(this, "&Termina", 4770, 4590, 1035, 495);
    Line2 = MakeLine(this, 5880, 5130, 5910, 90);
    Drive1 = new DriveList(this);
    Place(Drive1, 6060, 120, 2835, 315);
    Dir1 = new FolderList(this);
    Place(Dir1, 6060, 450, 2835, 4590);
    File1 = new FileList(this);
    Place(File1, 9000, 90, 2805, 4965);
    Text7 = new QLineEdit(this);
    // Placed at 6630, below the 5190-twip height, so it lies out of view; Open fills it and
    // Closing reads the sample rate back from it.
    Place(Text7, 3900, 6630, 915, 285);

    // toggled also fires when the code changes the box, so Open blocks it and DefaultMusica sets
    // Check4 only after Check6.
    connect(Check6, &QCheckBox::toggled, this, [this] { Check6_Click(); });
    connect(Command1, &QPushButton::clicked, this, &Opzioni::Continua);
    connect(Command10, &QPushButton::clicked, this, &Opzioni::Termina);
    connect(Command5, &QPushButton::clicked, this, &Opzioni::DefaultMusica);
    connect(Command3, &QPushButton::clicked, this, &Opzioni::Command3_Click);
    connect(Command6, &QPushButton::clicked, this, &Opzioni::Command6_Click);
    connect(Command4, &QPushButton::clicked, this, &Opzioni::Installa);
    Drive1->onChange = [this](const std::string& d) { Drive1_Change(d); };
    Dir1->onChange = [this](const std::string& f) { Dir1_Change(f); };
    File1->onDoubleClick = [this] { File1_DblClick(); };
}

void Opzioni::SetWidth(int twips) {
    // The width is remembered because Dir1_Change ignores folder picks when it is above 10000,
    // which only kInstaller is.
    widthTwips_ = twips;
    setFixedSize(Px(twips), Px(kHeight));
}

void Opzioni::Open() {
    Settings& o = settings_;
    AnalysisState& s = state_;
    // The dialog is open; the CD ripper chooser looks for its program, the bands list is filled.
    s.FlagOpzioniAperto = kTrue;
    // Installa widens this pattern to *.exe, and nothing here narrows it again before the next
    // Open.
    File1->SetPattern("cdex*.exe");
    Combo1->clear();
    Combo1->addItems({"Decadi", "Ottave", "Mezze Ottave", "Terzi di Ottava"});
    // FlagBanda is used as an index into these four entries.
    Combo1->setCurrentIndex(o.FlagBanda);
    Text7->setEnabled(false);
    // The buttons in their column, the dialog narrow (the folder browser folded away).
    Command3->move(Command4->x(), Command3->y());
    Command6->move(Command4->x(), Command6->y());
    Command5->move(Command5->x(), Command1->y());
    // Every opening starts with the folder lists folded away.
    StatoSfoglia = 0;
    SetWidth(kCollapsed);
    // The folders and the sample rate shown (44100 when none is known yet).
    Text2->setText(Q(o.DirCDex));
    // The music folder chosen before, kept in ZEVA.ini; the program's own album folder at first.
    Text3->setText(Q(s.MusicFolder.empty() ? JoinPath(programFolder_, "cd_da_analizzare") : s.MusicFolder));
    // A zero rate is replaced in the state itself, not only in the box.
    if (s.SampleRate == 0) s.SampleRate = 44100;
    Text7->setText(QString::number(s.SampleRate));
    // Bands are never shown and full-scale samples always counted; the boxes show the options.
    o.FlagMostraBande = kFalse;
    o.FlagContaSaturazioni = kTrue;
    Check1->setChecked(IsTrue(o.FlagSalvaBMP));
    Check2->setChecked(IsTrue(o.FlagLissa));
    Check3->setChecked(IsTrue(o.FlagMostraBande));
    {
        // The boxes show what is stored: the statistics-only box ticks or unticks the spectrum's box
        // only when the user changes it.
        const QSignalBlocker block(Check6);
        // Blocked so Check6_Click cannot untick or disable Check4 before it is filled from
        // Flag_FaiTutto.
        Check6->setChecked(IsTrue(o.FlagSoloZEVA));
    }
    Check4->setChecked(IsTrue(o.Flag_FaiTutto));
    Check5->setChecked(IsTrue(o.Flag_Musica));
    Check8->setChecked(IsTrue(o.FlagSalvaLissa));
    Check9->setChecked(IsTrue(o.FlagPaginaHtm));
    Check10->setChecked(false);
    Check11->setChecked(IsTrue(o.FlagContaSaturazioni));
    // The options this version does not offer stay hidden or disabled.
    Check11->hide();
    Check3->hide();
    Check3->setEnabled(false);
    Check5->setEnabled(true);
    Combo1->hide();
    Check10->setEnabled(false);
    Check10->setChecked(false);
    Text1->setText(QString::number(o.DimZEVA));
    show();
}

void Opzioni::Check6_Click() {
    // Statistics only rules out the automatic spectrum: its box is unticked and locked; unticking
    // re-enables it and ticks it.
    if (Check6->isChecked()) {
        Check4->setChecked(false);
        Check4->setEnabled(false);
    } else {
        Check4->setEnabled(true);
        Check4->setChecked(true);
    }
}

void Opzioni::Continua() {
    // Any mode other than "TOP" takes the dialog out of the topmost band and lowers it.
    OnTop(this, "");
    Closing();
}

void Opzioni::Termina() {
    // Nothing is read back: the settings stay as they were, except what DefaultMusica already
    // wrote.
    terminated_ = true;
    Finish();
}

void Opzioni::Closing() {
    Settings& o = settings_;
    AnalysisState& s = state_;
    // The main window's commands are off while the options are read back.
    if (setCommandState_) setCommandState_("NO");
    o.DimZEVA = DimZevaFromText(Text1->text().toStdString());
    // The CD ripper's folder and settings file only while its program is there.
    if (FileExists(s.CdexExePath)) {
        Text2->setText(Q(o.DirCDex));
        s.CdexIniPath = JoinPath(o.DirCDex, "cdex.ini");
    } else {
        s.CdexExePath.clear();
        o.DirCDex.clear();
        s.CdexIniPath.clear();
    }
    // The sample rate, the music folder, and every box's option.
    s.SampleRate = SampleRateFromText(Text7->text().toStdString());
    s.MusicFolder = Trimmed(Text3);
    // An empty music box falls back to this fixed folder.
    if (s.MusicFolder.empty()) s.MusicFolder = "c:\\Musica.cd";
    o.DirCDex = Trimmed(Text2);
    // An empty list gives index -1, stored as 0.
    o.FlagBanda = static_cast<std::int16_t>(std::max(0, Combo1->currentIndex()));
    o.FlagSalvaBMP = ToFlag(Check1->isChecked());
    o.FlagLissa = ToFlag(Check2->isChecked());
    o.FlagMostraBande = ToFlag(Check3->isChecked());
    o.Flag_FaiTutto = ToFlag(Check4->isChecked());
    o.Flag_Musica = ToFlag(Check5->isChecked());
    o.FlagSoloZEVA = ToFlag(Check6->isChecked());
    o.FlagSalvaLissa = ToFlag(Check8->isChecked());
    o.FlagPaginaHtm = ToFlag(Check9->isChecked());
    o.FlagContaSaturazioni = ToFlag(Check11->isChecked());
    // These four are set to fixed values on every save, whatever the controls show.
    o.Flag250mS = kFalse;
    o.FlagDinamica = kFalse;
    o.Fpa_ric = 20;
    o.Fpb_ric = 20000;
    // A save that fails is told; the program goes on with the options in memory.
    if (const std::string failed = SalvaOpzioni(o, s); !failed.empty())
        ShowMessage(failed, "ZEVA", MsgIcon::Warning);
    if (setCommandState_) setCommandState_("SI");
    Finish();
}

void Opzioni::Finish() {
    // The flag lets closeEvent accept a close from now on; the dialog is hidden, not destroyed.
    finishing_ = true;
    hide();
    state_.FlagOpzioniAperto = kFalse;
}

// Writes the settings at once, so they hold even if the user then presses Termina; FlagFaiZEVA has
// no box and is set only here.
void Opzioni::DefaultMusica() {
    Settings& o = settings_;
    SetWidth(kCollapsed);
    Text7->setText("44100");
    o.FlagPaginaHtm = kTrue;
    o.FlagDinamica = kFalse;
    o.FlagSalvaLissa = kFalse;
    o.Flag_FaiTutto = kFalse;
    o.FlagFaiZEVA = kTrue;
    o.FlagLissa = kTrue;
    o.Flag250mS = kFalse;
    o.Flag_Musica = kTrue;
    o.FlagSoloZEVA = kTrue;
    o.FlagSalvaBMP = kFalse;
    o.FlagContaSaturazioni = kTrue;
    o.FlagMostraBande = kFalse;
    Check1->setChecked(false);
    Check2->setChecked(IsTrue(o.FlagLissa));
    Check3->setChecked(IsTrue(o.FlagMostraBande));
    Check5->setChecked(IsTrue(o.Flag_Musica));
    Check6->setChecked(IsTrue(o.FlagSoloZEVA));
    Check8->setChecked(IsTrue(o.FlagSalvaLissa));
    Check9->setChecked(IsTrue(o.FlagPaginaHtm));
    Check10->setChecked(false);
    Check11->setChecked(IsTrue(o.FlagContaSaturazioni));
    Check4->setChecked(IsTrue(o.Flag_FaiTutto));
    // Campioni is raised to at least 441; values above 440 are kept.
    if (o.Campioni <= 440) o.Campioni = 441;
}

void Opzioni::Collapse() {
    StatoSfoglia = 0;
    SetWidth(kCollapsed);
}

// A second press while either box is being browsed folds the lists away and moves focus to
// "&Continua".
void Opzioni::Command3_Click() {
    if (StatoSfoglia != 0) {
        Collapse();
        Command1->setFocus();
        return;
    }
    // State 1 routes folder picks to the CD ripper's folder, starting at the folder typed in
    // Text2.
    StatoSfoglia = 1;
    SetWidth(kBrowsing);
    const std::string folder = Trimmed(Text2);
    Drive1->SetDriveOf(folder);
    Dir1->SetPath(folder);
}

void Opzioni::Command6_Click() {
    if (StatoSfoglia != 0) {
        Collapse();
        Command1->setFocus();
        return;
    }
    // State 2 routes folder picks to the music folder, starting at the one in Text3.
    StatoSfoglia = 2;
    const std::string folder = Trimmed(Text3);
    Drive1->SetDriveOf(folder);
    Dir1->SetPath(folder);
    SetWidth(kBrowsing);
}

// While the CD ripper folder is browsed the button folds the lists; the pattern change below
// happens even when a later check returns early.
void Opzioni::Installa() {
    if (StatoSfoglia == 1) {
        Collapse();
        return;
    }
    File1->SetPattern("*.exe");
    const std::string util = JoinPath(ParentFolder(programFolder_), "util");
    // Without a "util" folder beside the program folder's parent, or while the music folder is
    // browsed, nothing more happens.
    if (!FolderExists(util)) return;
    if (StatoSfoglia != 0) return;
    // At kInstaller width Dir1_Change only refills the file list, so state 1 here never changes
    // the CD ripper folder.
    StatoSfoglia = 1;
    SetWidth(kInstaller);
    Drive1->SetDriveOf(programFolder_);
    Dir1->SetPath(util);
}

void Opzioni::Drive1_Change(const std::string& drive) {
    Dir1->SetPath(drive);
}

void Opzioni::Dir1_Change(const std::string& folder) {
    File1->SetPath(folder);
    // At installer width a folder pick only refills the file list.
    if (widthTwips_ > 10000) return;
    if (StatoSfoglia == 1) {
        settings_.DirCDex = folder;
        state_.CdexExePath = JoinPath(folder, "cdex.exe");
        // Found: the box turns green, shows the folder and the lists fold; not found: it turns red
        // and empties, and the program path is cleared.
        if (FileExists(state_.CdexExePath)) {
            SetBackground(Text2, QColor(0, 255, 0), QPalette::Base);
            Text2->setText(Q(folder));
            Collapse();
        } else {
            state_.CdexExePath.clear();
            SetBackground(Text2, QColor(255, 0, 0), QPalette::Base);
            Text2->clear();
        }
    } else if (StatoSfoglia == 2) {
        state_.MusicFolder = folder;
        Text3->setText(Q(folder));
    }
}

void Opzioni::File1_DblClick() {
    const std::string name = File1->SelectedName();
    if (name.empty()) return;
    // The installer is started directly, with no shell and no command line to parse.
    const QString program = Q(JoinPath(File1->Path(), name));
    // No arguments are passed, and the working folder is the installer's own.
    QProcess::startDetached(program, {}, Q(File1->Path()));
    Collapse();
}

void Opzioni::keyPressEvent(QKeyEvent* event) {
    // Escape is not passed on, so QDialog's own handling never sees it.
    if (event->key() == Qt::Key_Escape) {
        Collapse();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Opzioni::mousePressEvent(QMouseEvent* event) {
    // A press that reaches the dialog itself folds the lists, then goes on to QDialog.
    Collapse();
    QDialog::mousePressEvent(event);
}

// The dialog is left only through "&Continua" or "&Termina".
void Opzioni::closeEvent(QCloseEvent* event) {
    // finishing_ is set only by Finish, so the frame and Alt+F4 cannot close the dialog before
    // "&Continua" or "&Termina".
    if (finishing_) {
        QDialog::closeEvent(event);
    } else {
        event->ignore();
    }
}

// Folds the lists instead of closing, so nothing that rejects the dialog ends it or sets a result.
void Opzioni::reject() {
    Collapse();
}

}  // namespace zeva::ui
