// The main window's tools: the limits dialog, the folder chooser, the header inspector, and the
// "&?" menu's memory estimate, help, file-name picture and about box.

#include <QAction>
#include <QDir>
#include <QStandardPaths>

#include "core/state/drives.h"
#include "core/state/paths.h"
#include "core/stats/measures.h"
#include "core/tools/help_texts.h"
#include "ui/compare/compare_dialog.h"
#include "ui/mainwindow/form1.h"
#include "ui/settings/folder_chooser.h"
#include "ui/stats/threshold_dialog.h"
#include "ui/tools/tool_windows.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/ui_services.h"

namespace zeva::ui {

void Form1::ConnectTools() {
    connect(MenuSetRange, &QAction::triggered, this, [this] {
        SetRange dialog(zeva.settings, zeva.state, this);
        if (onDialogShown) onDialogShown(&dialog);
        dialog.exec();
    });
    connect(MeniApri, &QAction::triggered, this, &Form1::MeniApri_Click);
    connect(MenuConfronta, &QAction::triggered, this, [this] {
        // The pages go to the user's own cache, not a fixed name in the shared temporary folder that
        // another user could have made a link to.
        const QString pages =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/zeva/confronto";
        CompareDialog dialog(zeva.settings, pages.toStdString(), this);
        // The choosers start in the music folder, the program's albums when it is not there.
        const std::string& music = zeva.state.MusicFolder;
        dialog.SetStartFolder(FolderExists(music) ? music : zeva.state.RootFolder);
        if (onDialogShown) onDialogShown(&dialog);
        dialog.exec();
    });
    connect(MenuAnalisiHeader, &QAction::triggered, this, [this] {
        const std::string name = File1->SelectedName();
        if (name.empty()) return;
        zeva.state.HeaderInspectorPath = JoinPath(File1->Path(), name);
        AnalizzaWave dialog(zeva.state.HeaderInspectorPath, this);
        if (onDialogShown) onDialogShown(&dialog);
        dialog.exec();
    });
    connect(MenuTabella, &QAction::triggered, this, [this] {
        ShowMessage(StimaMemoria(zeva.state, UserSeparators()), "ZEVA", MsgIcon::Information);
    });
    connect(MenuAiuto, &QAction::triggered, this, [] {
        for (const std::string& text : AiutoTexts()) ShowMessage(text, "ZEVA", MsgIcon::Information);
    });
    connect(MenuCDeX2, &QAction::triggered, this, [this] {
        Form3 dialog(this);
        if (onDialogShown) onDialogShown(&dialog);
        dialog.exec();
    });
    connect(MenuMisure, &QAction::triggered, this, [this] {
        const AnalysisState& s = zeva.state;
        // The measures read the channels of the analysed track (a spectrum gives them back).
        const bool ready = s.FlagWaveReady == kTrue && s.SampleCount > 0 &&
                           s.ChannelSX.size() >= static_cast<std::size_t>(s.SampleCount);
        const StandardMeasures m = ready ? MeasureTrack(s) : StandardMeasures{};
        if (!m.valid) {
            ShowMessage("Nessuna traccia analizzata da misurare: scegliere una traccia e premere Avanti...",
                        "ZEVA", MsgIcon::Information);
            return;
        }
        ShowMessage(FileNamePart(s.TrackPath) + s.CrLf + s.CrLf + MeasuresText(m, UserSeparators()), "ZEVA",
                    MsgIcon::Information);
    });
    connect(MenuProvenienza, &QAction::triggered, this, &Form1::ShowProvenance);
    connect(MenuVersione, &QAction::triggered, this,
            [] { ShowMessage(kAboutText, "ZEVA", MsgIcon::Information); });
}

void Form1::MeniApri_Click() {
    Dir1->hide();
    Form2::TrackList tracks{[this](const std::string& folder) { File1->SetPath(folder); },
                            [this] { return File1->count(); }};
    Form2 dialog(zeva.state, zeva.programFolder, File1->Path(), tracks,
                 ListDrives(QDir::homePath().toStdString()), this);
    if (onDialogShown) onDialogShown(&dialog);
    dialog.exec();
}

}  // namespace zeva::ui
