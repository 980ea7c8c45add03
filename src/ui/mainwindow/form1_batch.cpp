// The figures beside each track, the figures folder and the batch run "Fai_Tutto" over every album
// waiting in cd_da_analizzare.

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QListWidget>
#include <QUrl>
#include <algorithm>

#include "core/reports/album_page.h"
#include "core/reports/batch.h"
#include "core/reports/report.h"
#include "core/state/paths.h"
#include "render/image_file.h"
#include "ui/mainwindow/form1.h"
#include "ui/reports/on_top.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/picture_box.h"
#include "ui/widgets/twips.h"
#include "ui/widgets/ui_services.h"

namespace zeva::ui {

namespace {

// Lets pending window events run: event-loop passes, never waits.
void PendingEvents(int passes = 1) {
    for (int i = 0; i < passes; ++i) QCoreApplication::processEvents();
}

}  // namespace

void Form1::SalvaFigure(const std::string& suffix) {
    AnalysisState& s = zeva.state;
    const Settings& o = zeva.settings;
    // The window on top, the lamp red and every picture painted before the capture.
    OnTop(this, "TOP");
    Label1->setText("Salvataggio BMP in corso....");
    Label1->repaint();
    SetLamp(QColor(255, 0, 0));
    setWindowTitle(Q(s.TrackPath));
    for (QWidget* w :
         {static_cast<QWidget*>(Picture1), static_cast<QWidget*>(Picture2), static_cast<QWidget*>(ScopeFFT),
          static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label4)})
        w->repaint();
    const FigureFiles files = FigurePaths(File1->Path(), File1->SelectedName(), suffix);
    setWindowTitle(Q(s.TrackCaption));
    repaint();
    PendingEvents(2);
    // The window rendered into an image of its own extent (menu bar and client area): another
    // window lying over it never shows in the figure.
    const QImage capture = grab().toImage();
    PendingEvents();
    render::SaveBmp(capture, files.capture);
    PendingEvents(7);
    // The large Lissajous figure and the chart, when the options ask for them.
    if (IsTrue(o.FlagLissa) && IsTrue(o.FlagSalvaLissa) && s.Channels == 2)
        render::SaveBmp(Picture5->Image(), files.lissajous);
    if (IsTrue(o.FlagSalvaBMP)) {
        repaint();
        render::SaveBmp(Picture2->Image(), files.chart);
    }
    SetLamp(QColor(0, 255, 0));
    OnTop(this, "");
    PendingEvents();
    Label1->setText("Salvataggio BMP completato....");
    Label1->repaint();
}

void Form1::MenuBMPFFT_Click() {
    // The desktop's file manager, asked through the desktop services: no command line, no shell.
    const std::string root = JoinPath(zeva.programFolder, "cd_da_analizzare");
    const bool opened =
        folderOpener ? folderOpener(root) : QDesktopServices::openUrl(QUrl::fromLocalFile(Q(root)));
    // Without a file manager the user still learns where the figures are.
    if (!opened) {
        ShowMessage("Nessun programma per mostrare la cartella delle figure:" + zeva.state.CrLf + root,
                    "ZEVA", MsgIcon::Information);
        return;
    }
    OnTop(this, "");
}

// The album's folder now has its new name: the track shown and the caption follow it.
void Form1::AlbumRenamed(const std::string& from, const std::string& to) {
    AnalysisState& s = zeva.state;
    const std::string prefix = from + "/";
    for (std::string* path : {&s.TrackPath, &s.TrackCaption})
        if (path->rfind(prefix, 0) == 0) *path = to + path->substr(from.size());
    const std::string caption = windowTitle().toStdString();
    if (caption.rfind(prefix, 0) == 0) setWindowTitle(Q(to + caption.substr(from.size())));
}

BatchOptions Form1::BatchOptionsOf(const Settings& o) const {
    return {FaiZEVA->isChecked(), IsTrue(o.FlagLissa), IsTrue(o.FlagSoloZEVA), IsTrue(o.Flag_Musica),
            IsTrue(o.FlagSalvaBMP)};
}

void Form1::ClearAlbumLines() {
    zeva.ListaBuffa.clear();
    ListaBuffa->clear();
}

void Form1::MenuFaitu_Click() {
    if (batchRunning_) return;  // one run at a time, also when chosen again during one of its yields
    batchRunning_ = true;
    AnalysisState& s = zeva.state;
    Settings& o = zeva.settings;
    const Flag before = o.Flag_FaiTutto;
    // Cancel, an empty list or a stop give back the mode and the buttons the run found.
    auto restore = [&] {
        o.Flag_FaiTutto = before;
        FollowMode();
        SetCommandState("SI");
        batchRunning_ = false;
    };
    // The window at its place, the commands off, both lists on the album folders.
    s.FlagInterrompi = kFalse;
    move(Px(120), Px(120));
    SetCommandState("NO");
    Dir1->show();
    o.Flag_FaiTutto = kTrue;
    Dir1->SetPath(s.RootFolder);
    File1->SetPattern("*.wav");
    File1->SetPath(s.RootFolder);
    repaint();
    if (ShowMessage(ConfermaFaiTutto(BatchOptionsOf(o)), "ZEVA", MsgIcon::Information,
                    MsgButtons::OkCancel) == MsgAnswer::Cancel) {
        restore();
        return;
    }
    // The albums not done yet, in order: each track, the album's page, the mark, the separator.
    const std::vector<std::string> albums = AlbumDaFare(s.RootFolder);
    if (albums.empty()) {
        restore();
        ShowMessage(FineFaiTutto({}, s.CrLf), "ZEVA", MsgIcon::Information);
        return;
    }
    std::vector<std::string> notRenamed;
    BatchTally tally;
    auto album_it = albums.begin();
    for (; album_it != albums.end(); ++album_it) {
        const std::string& album = *album_it;
        PendingEvents();
        if (s.FlagInterrompi == kTrue) break;
        ClearAlbumLines();
        repaint();
        Dir1->SetPath(album);
        File1->SetPath(album);
        File1->Refresh();
        if (File1->count() == 0) continue;
        CartellaAlbum = album;
        NumeroTracceAlbum = File1->count();
        for (int i = 0; i < NumeroTracceAlbum && s.FlagInterrompi != kTrue; ++i) {
            PendingEvents();
            if (s.FlagInterrompi == kTrue) break;
            {
                const QSignalBlocker block(File1);
                File1->setCurrentRow(i);
            }
            File1_Click();  // the whole analysis of the track
        }
        if (s.FlagInterrompi == kTrue) break;
        std::vector<std::string> titoli;
        ScriviPaginaHtm(album, zeva.ListaBuffa, NumeroTracceAlbum, IsTrue(o.FlagPaginaHtm),
                        IsTrue(o.FlagSalvaLissa), titoli);
        if (zeva.ListaBuffa.empty()) ListaBuffa->clear();
        ListaTitoli->clear();
        for (const std::string& t : titoli) ListaTitoli->addItem(Q(t));
        repaint();
        if (SegnaAlbumFatto(album)) {
            AlbumRenamed(album, AlbumFattoPath(album));
        } else {
            notRenamed.push_back(FileNamePart(album));
        }
        SeparaAlbumReport(s.RootFolder);
        ++tally.done;
    }
    tally.interrupted = s.FlagInterrompi == kTrue;
    if (tally.interrupted)
        tally.left = static_cast<int>(
            std::count_if(album_it, albums.end(), [](const std::string& f) { return AlbumHaTracce(f); }));
    if (s.FlagInterrompi == kTrue) {
        restore();
    } else {
        // A whole run gives back the track list, the album folders and the commands.
        Picture8->hide();
        Label2->hide();
        File1->show();
        o.Flag_FaiTutto = kFalse;
        FollowMode();
        Dir1->SetPath(s.RootFolder);
        Dir1->show();
        if (Dir1->count() > 0) Dir1->setCurrentRow(0);
        SetCommandState("SI");
        OnTop(this, "");
        repaint();
        batchRunning_ = false;
    }
    std::string text = FineFaiTutto(tally, s.CrLf);
    for (const std::string& name : notRenamed)
        text += s.CrLf + "cartella non rinominata (sarà analizzata di nuovo): " + name;
    ShowMessage(text, "ZEVA", MsgIcon::Information);
}

}  // namespace zeva::ui
