// The menu bar of the main window and the track list's pop-up menu.

#include <QAbstractButton>
#include <QMenu>
#include <QMenuBar>

#include "ui/mainwindow/form1.h"
#include "ui/widgets/list_controls.h"

namespace zeva::ui {

namespace {

// Alt and a letter open the menu whose caption underlines it: a control of the window that underlines
// the same letter keeps its caption but gives up the key, so the menu is never shadowed.
void MenuMnemonicsWin(QMenuBar* bar, QWidget* window) {
    // Gathers the Alt key of each bar caption; a caption with no ampersand gives an empty sequence
    // and is skipped, while "&File" gives Alt+F.
    QList<QKeySequence> menuKeys;
    for (QAction* a : bar->actions()) {
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        if (!key.isEmpty()) menuKeys.push_back(key);
    }
    // Any button anywhere under the window whose shortcut equals one of those keys is left with no
    // shortcut; its caption keeps the underline.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (menuKeys.contains(b->shortcut())) b->setShortcut(QKeySequence());
}

}  // namespace

void Form1::CreateMenus() {
    QMenuBar* bar = menuBar();
    MenuFile = bar->addMenu("&File");
    MeniApri = MenuFile->addAction("&Apri da...");
    // F2 fires the same action as the item, handled by MeniApri_Click once ConnectTools has
    // connected it.
    MeniApri->setShortcut(QKeySequence(Qt::Key_F2));
    MenuConfronta = MenuFile->addAction("Confronta...");
    MenuFile->addSeparator();
    MenuChiudi = MenuFile->addAction("Chiudi");
    connect(MenuChiudi, &QAction::triggered, this, &QWidget::close);

    MenuPreferenze = bar->addAction("Opzioni");
    connect(MenuPreferenze, &QAction::triggered, this, [this] { MenuPreferenze_Click(); });
    // SetRange, like several items here, is only created; its handler is connected in
    // ConnectTools.
    MenuSetRange = bar->addAction("SetRange");
    MenuFaitu = bar->addAction("Fai_Tutto");
    connect(MenuFaitu, &QAction::triggered, this, &Form1::MenuFaitu_Click);

    // "pop" sits on the bar only to own its actions: its bar entry is hidden below, and the track
    // list shows it on a right click.
    menupop = bar->addMenu("pop");
    MenuMostraCartella = menupop->addAction("Mostra Cartella");
    menupop->addSeparator();
    MenuAggiorna = menupop->addAction("Aggiorna lista");
    MenuAnalisiHeader = menupop->addAction("Analisi Completa Header");
    menupop->addSeparator();
    MenuCancella = menupop->addAction("Cancella");
    menupop->menuAction()->setVisible(false);
    File1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(File1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menupop->popup(File1->mapToGlobal(at)); });

    MenuBMPFFT = bar->addAction("Cartella_bmp_FFT");
    connect(MenuBMPFFT, &QAction::triggered, this, &Form1::MenuBMPFFT_Click);

    MenuAiuto2 = bar->addMenu("&?");
    MenuTabella = MenuAiuto2->addAction("Stima Memoria");
    MenuReport = MenuAiuto2->addAction("Mostra il Report Storico");
    MenuMisure = MenuAiuto2->addAction("Misure standard");
    MenuProvenienza = MenuAiuto2->addAction("Provenienza");
    MenuAiuto2->addSeparator();
    MenuAiuto = MenuAiuto2->addAction("&Aiuto");
    MenuCDeX2 = MenuAiuto2->addAction("Come Impostare il nome_file");
    MenuAiuto2->addSeparator();
    MenuVersione = MenuAiuto2->addAction("About");

    MenuInterrompi = bar->addAction("INTERROMPI");
    connect(MenuInterrompi, &QAction::triggered, this, &Form1::MenuInterrompi_Click);
    // Run last, so every bar caption, including "INTERROMPI" and "&?", is present when the keys
    // are gathered.
    MenuMnemonicsWin(bar, client_);
}

}  // namespace zeva::ui
