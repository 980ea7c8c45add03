#pragma once
// Form1: the main window, from which everything else is reached.

#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/provenance/provenance.h"
#include "core/reports/batch.h"
#include "core/road/album_road.h"
#include "core/road/track_road.h"
#include "core/road/zeva.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QScrollBar;

namespace zeva::ui {

class FileList;
class FolderList;
class Opzioni;
class PictureBox;

class Form1 : public QMainWindow {
    Q_OBJECT

  public:
    explicit Form1(Zeva& zeva, QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up sequence, ending with the options dialog. False when the user ended the program
    // from the dialog.
    bool Load();

    // "Opzioni": shows the options dialog modally, then lays the window out for the chosen mode.
    // False when the user ended the program from the dialog.
    bool MenuPreferenze_Click();
    void ApplyOptionsLayout();
    // The controls that depend on the mode (automatic or not, statistics only or not) as the
    // settings now say.
    void FollowMode();

    // "NO" disables "90 dB" and "&FFT" for the length of a task; "SI" enables them and restores
    // the arrow pointer.
    void SetCommandState(std::string_view state);
    void SetLamp(QColor colour);
    void MenuInterrompi_Click();
    // The task a stop was asked of has ended and said so: the caption the stop replaced is back.
    void StopTold();
    static constexpr const char* kStopping = "Interruzione in corso...attendere messaggio...";
    void Picture8_Click();
    void DrawChartPlaceholder();
    // Loads the track at path, showing what the loader has to say.
    void LoadTrack(const std::string& path);
    // Builds the channel arrays of the loaded track, plotting its Lissajous figure in `picture`
    // at width × height pixels, and brings the thumbnail over the track list.
    void ExtractChannels(int width, int height, PictureBox* picture);

    // The track browser.
    void File1_Click();
    void ResetTrack(const std::string& path);
    void RebuildTrackList();
    void MenuAggiorna_Click();
    void DeleteKey();
    void Check3_Click();
    void MenuReport_Click();
    // Opens a document with the program the desktop associates with it, or says there is none.
    void ApriDocumento(const std::string& path);
    // How documents are opened (tests replace it); true when the document was opened.
    std::function<bool(const std::string&)> documentOpener;

    // The analysis of the selected track.
    void Command11_Click();
    void AnalyzeTrack();
    bool AnalysisRunning() const { return analysisBusy_; }

    // The figures beside the track: the window capture, and on request the Lissajous figure and the
    // chart; the figures folder; the batch run over every album waiting.
    void SalvaFigure(const std::string& suffix);
    // A figure or a page that could not be saved: a message box, once per run.
    void SaveFailure(const std::string& text);
    void MenuBMPFFT_Click();
    void MenuFaitu_Click();
    bool BatchRunning() const { return batchRunning_; }
    // What the run will do, as the window's box and the settings say.
    BatchOptions BatchOptionsOf(const Settings& o) const;
    // How a folder is shown in the file manager (tests replace it); true when it was shown.
    std::function<bool(const std::string&)> folderOpener;
    std::string CartellaAlbum;  // the album being processed
    int NumeroTracceAlbum = 0;  // its WAVE files

    // The spectrum of the analysed track ("&FFT"), the read-out under the mouse and the range.
    void Command10_Click();
    void CalcolaSpettro();
    void ScopeFFT_MouseMove(int xTwips);
    void Command1_Click();
    // SalvaFigure, once the figures are saved by the window (empty: no figure is saved).
    std::function<void(const std::string&)> saveFigures;
    // The memory the system can give, for the spectrum's check (tests replace it).
    std::function<std::optional<std::uint64_t>()> availableMemory;

    // The waveform window of the analysed track.
    void VistaOnda();
    void DrawWaves();
    void Command9_Click();

    // Holds the window at FixedWidth × FixedHeight (less where the screen is smaller: the client
    // area then scrolls) and keeps ScopeFFT aligned with Picture1.
    void HoldSize();
    // The screen's free area (tests replace it); the window's screen unless given.
    std::function<QRect()> screenRoom;

    // "&Apri da...": the folder chooser.
    void MeniApri_Click();
    // Called with each tool dialog before it runs modally (tests drive and close it from here).
    std::function<void(QDialog*)> onDialogShown;

    // Called with the options dialog once it is shown (tests drive it from here).
    std::function<void(Opzioni&)> onOptionsShown;

    Zeva& zeva;
    // Outer sizes in twips.
    int FixedWidth = 0;
    int FullHeight = 0;
    int FixedHeight = 0;

    // Controls, by their window names.
    FolderList* Dir1 = nullptr;
    FileList* File1 = nullptr;
    PictureBox* Picture8 = nullptr;
    PictureBox* Picture5 = nullptr;
    QLabel* Label2 = nullptr;
    PictureBox* Picture2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Command11 = nullptr;
    QPushButton* Command10 = nullptr;
    QCheckBox* FaiZEVA = nullptr;
    PictureBox* Picture1 = nullptr;
    PictureBox* ScopeFFT = nullptr;
    PictureBox* nascosto = nullptr;
    PictureBox* nascosto2 = nullptr;
    QWidget* Picture4 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QCheckBox* Check3 = nullptr;
    QCheckBox* Check2 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command9 = nullptr;
    PictureBox* Picture3 = nullptr;
    QListWidget* ListaNomi = nullptr;
    QListWidget* ListaDir = nullptr;
    QListWidget* ListaTitoli = nullptr;
    QListWidget* ListaBuffa = nullptr;

    // Menus.
    QMenu* MenuFile = nullptr;
    QAction* MeniApri = nullptr;
    QAction* MenuConfronta = nullptr;  // two releases compared
    QAction* MenuChiudi = nullptr;
    QAction* MenuPreferenze = nullptr;
    QAction* MenuSetRange = nullptr;
    QAction* MenuFaitu = nullptr;
    QMenu* menupop = nullptr;
    QAction* MenuMostraCartella = nullptr;
    QAction* MenuAggiorna = nullptr;
    QAction* MenuAnalisiHeader = nullptr;
    QAction* MenuCancella = nullptr;
    QAction* MenuBMPFFT = nullptr;
    QMenu* MenuAiuto2 = nullptr;
    QAction* MenuTabella = nullptr;
    QAction* MenuReport = nullptr;
    QAction* MenuMisure = nullptr;       // loudness, true peak, DR and clipping of the analysed track
    QAction* MenuProvenienza = nullptr;  // whether the analysed track was decoded from a lossy file, ...
    QAction* MenuAiuto = nullptr;
    QAction* MenuCDeX2 = nullptr;
    QAction* MenuVersione = nullptr;
    QAction* MenuInterrompi = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateControls();
    void CreateMenus();
    void CreateBottomBar();
    void PlaceBottomBar();
    void StartupFolders();
    void OpenMusicFolder();
    void Dir1_Change(const std::string& folder);
    void ConnectBrowser();
    void ConnectWaveform();
    void ConnectSpectrum();
    void ConnectTools();
    bool AcceptTrack();
    void ShowSummary(const HeaderSummary& summary);
    // The track's summary label as tall as its lines need (three for a compressed track), the data
    // label under it giving up that room.
    void FitSummary();
    // Opens a path with the desktop (or the test's opener), the path shown in the status text.
    bool OpenShowing(const std::string& path, const std::string& status,
                     const std::function<bool(const std::string&)>& testOpener);
    void PrintOnPicture2(std::string_view text);
    // What the window lends the road of a track.
    TrackHooks WindowHooks();
    // Sets up `picture` for one Lissajous pass, runs it there and brings the thumbnail over the
    // track list when it is done.
    bool LissajousPicture(const LissajousPass& pass, PictureBox* picture,
                          const std::function<bool(const LissajousTarget&)>& run);
    // The provenance of the analysed track, from its channels while they are there (the spectrum
    // computes it first), and the "Provenienza" message box.
    void ComputeProvenance();
    friend class ProvenanceBeside;
    void ShowProvenance();
    std::optional<Provenance> provenance_;
    std::string provenanceTrack_;  // the track provenance_ belongs to

    QSize FitOnScreen(QSize target) const;

    QScrollArea* scroll_ = nullptr;  // holds the client area
    QWidget* client_ = nullptr;
    void ClearAlbumLines();
    void AlbumRenamed(const std::string& from, const std::string& to);
    // The batch run's side of one album on the album road: what it asks, what it lends, and its
    // end shown (the titles, the album's lines cleared, a page or a rename that failed kept to tell).
    AlbumPlan BatchPlanOf(const std::string& album) const;
    AlbumHooks BatchHooks();
    void ShowAlbumDone(const std::string& album, const AlbumOutcome& done,
                       std::vector<std::string>& notWritten, std::vector<std::string>& notRenamed);
    void PlaceFrame(int attempt);

    QString titleBeforeStop_;      // the caption "Interruzione in corso" stands in for
    bool analysisBusy_ = false;    // the analysis chain is running
    bool batchRunning_ = false;    // "Fai_Tutto" is running
    std::string figuresNotSaved_;  // the figures of the track that could not be saved, with why
    TrackResult lastTrack_;        // what the last analysis gave (the batch run's album reads it)
    bool placed_ = false;          // the frame has been put where the layout says
    bool selectionBusy_ = false;   // a track selection is being handled
    bool scrollBusy_ = false;      // the waveform is being redrawn for the scroll bar
    bool rowJustChanged_ = false;
    int runningRow_ = -1;  // the entry of the track being analysed
};

// The provenance of the analysed track, computed on a thread of its own beside the spectrum (it
// reads the channel arrays, which the spectrum only reads until it gives them back). Join, or the
// end of its scope, waits for it and gives it to the window.
class ProvenanceBeside {
  public:
    explicit ProvenanceBeside(Form1& form);
    ~ProvenanceBeside();
    ProvenanceBeside(const ProvenanceBeside&) = delete;
    ProvenanceBeside& operator=(const ProvenanceBeside&) = delete;
    void Join();

  private:
    Form1& form_;
    std::string track_;
    std::optional<Provenance> result_;
    std::thread thread_;
};

}  // namespace zeva::ui
