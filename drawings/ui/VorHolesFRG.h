// The dialog "Условные обозначения отверстий крепежа": for each fastener of
// the drawing settings the symbols of its hole kinds, a short label and the
// fragments drawn for the hole on the face, on the back and on an edge. In
// its second mode ("Условные обозначения крепежа") one fragment per fastener,
// the one the fastener table shows. The dialog edits a copy of the list and
// writes it back on "ОК" only.
#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class TPaintBoxWMF;

namespace drawings {
class TVtFastSymbol;
class TVtFastSymbols;
class TVtHoleSymbol;
} // namespace drawings

// The three drawings of a hole kind.
enum THoleFragmentSide { hfsFront, hfsBack, hfsTorec };

// The fragment file of that side.
QString &HoleFragment(drawings::TVtHoleSymbol &Hole, THoleFragmentSide Side);
const QString &HoleFragment(const drawings::TVtHoleSymbol &Hole, THoleFragmentSide Side);

// The files a side's fragment box offers for Hole: that side's fragments of
// the hole symbols of every other fastener of Symbols with the same blind
// flag, diameter and depth (within 0.001), in list order, each once, without
// empty names and without Hole's own file of that side.
QStringList HoleFragmentChoices(const drawings::TVtFastSymbols &Symbols, const drawings::TVtHoleSymbol &Hole,
                                THoleFragmentSide Side);

// The text of a hole kind in the hole list: "D=8", blind "D=8x12".
QString HoleSymbolCaption(const drawings::TVtHoleSymbol &Hole);

class TFormHolesFRG : public QDialog
{
    Q_OBJECT
public:
    // The dialog on a copy of FastSymbols (kept, not owned); ForFastTable
    // chooses the fastener mode.
    TFormHolesFRG(drawings::TVtFastSymbols *FastSymbols, bool ForFastTable, QWidget *Parent = nullptr);
    ~TFormHolesFRG() override;

    // Runs the dialog modally on HoleSymbols in the hole mode / the fastener
    // mode; true on OK, when the list took the edits.
    static bool GetHolesFRG(drawings::TVtFastSymbols *HoleSymbols);
    static bool GetFastFRG(drawings::TVtFastSymbols *HoleSymbols);

    bool ForFastTable() const noexcept { return FForFastTable; }
    drawings::TVtFastSymbols &WorkSymbols() noexcept { return *FFastSymbols; }
    drawings::TVtFastSymbol *CurFastSymbol() const noexcept { return FCurFastSymbol; }
    drawings::TVtHoleSymbol *CurHoleSymbol() const noexcept { return FCurHoleSymbol; }
    drawings::TVtHoleSymbol *ClipHoleSymbol() const noexcept { return FClipHoleSymbol.get(); }
    bool HolesInAll() const noexcept { return FHolesInAll; }

    // The fastener / hole symbol an item of the lists stands for.
    static drawings::TVtFastSymbol *ItemFast(const QListWidgetItem *Item);
    static drawings::TVtHoleSymbol *ItemHole(const QListWidgetItem *Item);

    // Refills both fastener lists from the working copy and shows the first
    // fastener of the page in front (none when its list is empty).
    void FillFastLists();
    void ShowFastSymbol(drawings::TVtFastSymbol *Fast);
    void ShowHoleSymbol(drawings::TVtHoleSymbol *Hole);

    // The pop-up menu of the list of all symbols.
    void DeleteSelected();
    void DeleteUnassigned();
    void ImportFromFastDB();
    void CopyParams();
    void PasteParams();
    // The fragment of a side cleared / chosen in the file dialog / taken
    // from its box's text.
    void ClearFragment(THoleFragmentSide Side);
    void ChooseFragment(THoleFragmentSide Side);
    void StoreFragmentText(THoleFragmentSide Side);
    // The same for the fastener's own fragment (fastener mode).
    void ClearFastFragment();
    void ChooseFastFragment();

    QTabWidget *PageControlFast = nullptr;
    QWidget *TabModel = nullptr;
    QWidget *TabAll = nullptr;
    QListWidget *ListModel = nullptr;
    QListWidget *ListAll = nullptr;
    QMenu *PopupAll = nullptr;
    QAction *ActionDelete = nullptr;
    QAction *ActionDeleteUnassigned = nullptr;
    QAction *ActionImport = nullptr;

    QLabel *LabelFast = nullptr;
    QLabel *LabelFastName = nullptr;
    QStackedWidget *PageControlRight = nullptr;
    QWidget *PageHoles = nullptr;
    QWidget *PageFast = nullptr;

    QListWidget *ListHoles = nullptr;
    QLineEdit *EditShortName = nullptr;
    QLineEdit *EditDiameter = nullptr;
    QLineEdit *EditDepth = nullptr;
    QPushButton *ButtonCopy = nullptr;
    QPushButton *ButtonPaste = nullptr;
    QComboBox *ComboFragment[3] = {};
    QToolButton *ButtonClear[3] = {};
    QToolButton *ButtonFile[3] = {};
    QLabel *Picture[3] = {};

    QComboBox *ComboFastFragment = nullptr;
    QToolButton *ButtonFastClear = nullptr;
    QToolButton *ButtonFastFile = nullptr;
    TPaintBoxWMF *Preview = nullptr;

    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

public slots:
    void done(int Result) override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QWidget *MakeFragmentPanel(THoleFragmentSide Side, const QString &Title);
    QWidget *MakeFastPage();
    QWidget *MakeHolesPage();
    QListWidget *CurrentFastList() const;
    void ShowPageFirst();
    void FillHoleList();
    void ShowFragment(THoleFragmentSide Side);
    void ShowFastFragment();
    void ShortNameEdited(const QString &Text);

    drawings::TVtFastSymbols *FFastSymbolsAdr;                 // the caller's, not owned
    std::unique_ptr<drawings::TVtFastSymbols> FFastSymbols;    // the working copy
    drawings::TVtFastSymbol *FCurFastSymbol = nullptr;
    drawings::TVtHoleSymbol *FCurHoleSymbol = nullptr;
    std::unique_ptr<drawings::TVtHoleSymbol> FClipHoleSymbol;
    bool FHolesInAll = false;
    bool FForFastTable = false;
    bool FFilling = false;
};
