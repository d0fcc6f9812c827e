// The drawing settings window "Создание чертежей и таблиц": the product data,
// the naming templates, the panel drawing, assembly and specification pages,
// the title page and the title block of the active setting set. The controls
// are bound to the set through tables (one per page) that LoadAll and SaveAll
// walk in a fixed order.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class TFrameAssemblyParams;
class TFrameAssemblyOnBlockParams;
class TFrameBlockSpecific;

namespace drawings {
class TCreateDrawingsParamsSet;
class TDrawingMaker;
class TFrameButtsVisible;
class TFrameFastHolesVisible;
}

// A titled group of radio buttons whose value is the index of the checked one.
class TRadioGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    TRadioGroupBox(const QString &Caption, const QStringList &Items, QWidget *AParent = nullptr);
    int ItemIndex() const;
    void SetItemIndex(int Index);
    int Count() const;
    QWidget *Item(int Index) const;
signals:
    void Clicked(int Index);

private:
    QButtonGroup *FGroup;
};

// One control bound to one value of the active set. Get gives the value as
// the control shows it (bool, int or text), Set stores the control's value.
struct TDrawingsMainBinding
{
    QObject *Control = nullptr;
    std::function<QVariant(drawings::TCreateDrawingsParamsSet &)> Get;
    std::function<void(drawings::TCreateDrawingsParamsSet &, const QVariant &)> Set;
    QVariant Default;   // what a fresh set shows
};
using TDrawingsMainBindings = std::vector<TDrawingsMainBinding>;

// The value a check box, radio group, edit, spin or combo shows.
QVariant DrawingsControlValue(const QObject *Control);
void SetDrawingsControlValue(QObject *Control, const QVariant &Value);
// Fixed notation without trailing zeros or decimal mark; "0" for zero.
QString CompactNumberText(double Value);
// A point or a comma as the decimal mark; Ok false when not a number.
double ParseNumberText(const QString &Text, bool *Ok);

class TFormDrawingsMain : public QDialog
{
    Q_OBJECT
public:
    explicit TFormDrawingsMain(drawings::TDrawingMaker &AMaker, QWidget *AParent = nullptr);
    ~TFormDrawingsMain() override;

    void LoadAll();
    bool SaveAll();
    bool IsLoadParams() const noexcept { return FIsLoadParams; }
    // Every bound control in LoadAll's order.
    std::vector<const TDrawingsMainBinding *> Bindings() const;

    // Dependent-control rules.
    void UpdateDependent();
    void UpdateShtampControls();
    void UpdateAutoMstb();
    // The six naming previews.
    void RefreshPreviews();
    void WriteLengths();
    void ShowFormatMenu(int Group, bool Templates);
    void ApplyTemplate(int Group, const QString &Template);
    void InsertPlaceholder(int Group, const QString &Placeholder);
    QMenu *FormatMenu() const noexcept { return PopupMenuFormat; }
    QMenu *FormatAddMenu() const noexcept { return PopupMenuFormatAdd; }

    // Navigation lists.
    void SelectNavPage(QListWidget *List, QStackedWidget *Pages, int Index);

    QTabWidget *PageControlMain = nullptr;
    QListWidget *ListBoxDrawing = nullptr, *ListBoxSpecif = nullptr;
    QStackedWidget *PageControlAdv = nullptr, *PageControlSpecif = nullptr;
    QTabWidget *PageControlDrawing = nullptr, *PageControlAssembly = nullptr;

    // Main page.
    TRadioGroupBox *RadioGroupPanel = nullptr, *RadioGroupMakeType = nullptr;
    QLineEdit *EditZakaz = nullptr, *EditIzdelie = nullptr, *EditKodIzd = nullptr;
    QLabel *LabelZakaz = nullptr, *LabelIzdelie = nullptr, *LabelKodIzd = nullptr, *LabelCopyCount = nullptr;
    QSpinBox *CopyCount = nullptr;
    // Naming page.
    QLineEdit *EditFormat[6] = {};
    QLabel *LabelFormat[6] = {};
    QToolButton *SpeedTemplates[6] = {}, *SpeedAdd[6] = {};
    QCheckBox *cbTransLiter = nullptr, *cbUseLength = nullptr, *CheckBoxAutoMstb = nullptr;
    QSpinBox *spLengthIzdelie = nullptr, *spLengthZakaz = nullptr, *spLengthPosition = nullptr,
             *spLengthArtikul = nullptr;
    QLabel *LengthLabels[4] = {};   // of the four spins
    QLineEdit *EdSpaceSymbol = nullptr, *DrawingMstb = nullptr;
    QLabel *LabelMstb = nullptr;
    QToolButton *SpeedButtonMS = nullptr;
    // Sub-dialog buttons.
    QLabel *Image1 = nullptr;
    QToolButton *SpeedButtonBaza = nullptr, *SpeedButtonParR = nullptr, *SpeedButton1 = nullptr,
                *SpeedButtonCutSym = nullptr, *SpeedButton4 = nullptr;
    QPushButton *ButtonButtsFormat = nullptr, *ButtonPlasticsFormat = nullptr, *Button1 = nullptr, *Button2 = nullptr,
                *Button3 = nullptr;
    void LoadBasePicture();
    // Panel drawing pages.
    TRadioGroupBox *RadioGroupSecondView = nullptr, *RadioGroupSecondViewPosition = nullptr,
                   *RBGroupMirror = nullptr, *RadioGroupRotate = nullptr, *RadioGroupBlank = nullptr;
    QCheckBox *CheckBoxTextur = nullptr;
    QComboBox *ComboContourLineType = nullptr, *ComboButtLineType = nullptr;
    QCheckBox *CheckBoxTopViewBentPanel = nullptr, *CheckBoxTorecViews = nullptr,
              *CheckBoxDrawTorecViewsForHolesNotCenterOnly = nullptr;
    TRadioGroupBox *RadioGroupDrawTorecViewsProjection = nullptr, *RadioGroupGabR = nullptr, *RadioGroupTR = nullptr,
                   *RadioGroupCepi = nullptr, *CheckBoxListO = nullptr, *RadioGroupButtsType = nullptr;
    QCheckBox *cbBaseCloneForPanelSecondView = nullptr, *CheckBoxFastSizes = nullptr, *CheckBoxR1 = nullptr,
              *CheckBoxSizeOtKromki = nullptr, *CheckBoxAutoArrange = nullptr, *CheckBoxRsprawka = nullptr,
              *CheckBoxRsprawkaZv = nullptr;
    QCheckBox *CheckBoxUslO = nullptr, *CheckBoxTablUslO = nullptr, *CheckBoxHolesDeleteDupl = nullptr,
              *CheckBoxOsi = nullptr, *CheckBoxSizesDrawInfo = nullptr;
    QLineEdit *EditOsi = nullptr, *EditCountSymbols = nullptr;
    drawings::TFrameFastHolesVisible *FrameFastHolesVisible = nullptr;
    QCheckBox *CheckBoxFastenersDrawUnChecked = nullptr;
    QCheckBox *CheckHolesCoord = nullptr, *CheckHolesCoordGroup = nullptr, *CheckHolesCoordHolesWithNumbers = nullptr,
              *CheckHolesCoordSortType = nullptr;
    QCheckBox *CheckBoxPaz = nullptr, *CheckBoxUseFRGCut = nullptr, *CheckBoxDrawCutView = nullptr;
    QCheckBox *CheckTablePlastics = nullptr, *CheckBoxButtsShowNumber = nullptr;
    drawings::TFrameButtsVisible *FrameButtsVisibleDrawings = nullptr;
    QCheckBox *CheckBoxTablO = nullptr;
    QCheckBox *CheckHolesFRGTableNextList = nullptr, *CheckHolesCoordNextList = nullptr, *CheckCutsNextList = nullptr,
              *CheckButtsNextList = nullptr, *CheckTableOperNextList = nullptr, *CheckPlasticsNextList = nullptr,
              *CheckBentPanelNextList = nullptr;
    QWidget *PanelDesign = nullptr;   // never shown
    QComboBox *cbDesignPage1 = nullptr, *cbDesignPage2 = nullptr;
    QPushButton *btnDesignPreviewPage1 = nullptr, *btnDesignPreviewPage2 = nullptr;
    void DesignPreview(int Page);
    // Assembly pages.
    TFrameAssemblyParams *FrameAssembly = nullptr;
    TFrameAssemblyOnBlockParams *FrameAssemblyOnDoors = nullptr, *FrameAssemblyOnBoxes = nullptr,
                                *FrameAssemblyOnBlocks = nullptr;
    // Specification pages.
    QCheckBox *SpcFileFormatLDW = nullptr, *SpcOneFileLDW = nullptr, *CheckBoxSpecifInBlocks = nullptr,
              *SpcFileFormatTXT = nullptr, *SpcOneFileTXT = nullptr, *SpcFileFormatDBF = nullptr,
              *SpcFileFormatGOST = nullptr, *SpcFileFormatGOSTMater = nullptr, *SpcFileFormatXML = nullptr,
              *SpcFileFormatXLS = nullptr, *SpcOneSheetXLS = nullptr, *SpcFileFormatExtXLS = nullptr;
    QCheckBox *cbTXTtoDisk = nullptr, *cbTXTtoLib = nullptr;
    QCheckBox *CheckBoxSbork = nullptr, *CheckBoxSpecFast = nullptr, *CheckBoxSpecGroupFastAsm = nullptr,
              *CheckisSplitMaterial = nullptr;
    TRadioGroupBox *RadioGroupSpecifForAll = nullptr;
    QGroupBox *GroupDeliveryList = nullptr;
    QCheckBox *cbDeliveryList = nullptr, *cbWriteMaterial = nullptr, *cbStructureProject = nullptr;
    TRadioGroupBox *RadioGroupSpcSort = nullptr, *RadioGroupAssemblySort = nullptr, *RadioGroupSpecisPlastic = nullptr;
    drawings::TFrameButtsVisible *FrameButtsVisibleSpecif = nullptr;
    TFrameBlockSpecific *FrameBlockSpecific = nullptr;
    // Title page and title block.
    QCheckBox *cbMakeTitlePage = nullptr;
    QLineEdit *EditTitleFrgFileName = nullptr;
    TRadioGroupBox *RadioGroupShtamp = nullptr;   // ShtampNotDraw .. ShtampUsers as its items
    QWidget *ShtampNotDraw = nullptr, *ShtampMebel = nullptr, *ShtampA4 = nullptr, *ShtampUsers = nullptr;
    QGroupBox *GroupShtampParams = nullptr;
    QPushButton *ButtonParamShtamp = nullptr;
    QLineEdit *EditRazrab = nullptr, *EditProveril = nullptr, *EditT_Kontr = nullptr, *EditN_Kontr = nullptr,
              *EditUtv = nullptr, *EditFirm = nullptr;

    QPushButton *ButtonOK = nullptr, *ButtonCancel = nullptr;

    // Setting sets.
    void RefreshSetList();
    void ComboSetListChange(int Index);
    void AddSet();
    void RenameSet();
    void DeleteSet();
    void SaveSetFile();
    void LoadSetFile();
    // Reads a settings file into new parameters that replace the program's
    // only when read whole; false (the error shown, nothing changed) otherwise.
    bool LoadParamsFile(const QString &FileName);
    QComboBox *ComboSetList = nullptr;
    QToolButton *BitBtnRenameSet = nullptr, *BitBtnSaveSet = nullptr, *BitBtnLoadSet = nullptr,
                *BitBtnAddSet = nullptr, *BitBtnDeleteSet = nullptr;

public slots:
    void done(int Result) override;

private:
    void BuildMainPage(QWidget *Page);
    void BuildNamingPage(QWidget *Page);
    void BuildDrawingPages();
    void BuildAssemblyPages(QWidget *Page);
    void BuildSpecifPages();
    void BuildTitlePage(QWidget *Page);
    void BuildShtampPage(QWidget *Page);
    void BuildNavigation(QListWidget *List, QStackedWidget *Pages, int Active);
    void LoadMainPage();
    bool SaveMainPage();
    void LoadFrames();
    void SaveFrames();
    void RunBindings(const TDrawingsMainBindings &Page, bool Load);
    void RestorePageIndexes();
    void StorePageIndexes();
    QString SampleText(int Group, const QString &Format) const;
    // The answer of a set name box, or empty when cancelled or refused.
    bool AskSetName(const QString &Caption, const QString &Prompt, QString &Name);

    // Cancel puts the sets back as the window found them: their order and
    // the active one; sets deleted since are kept here until then.
    void RestoreSets();

    drawings::TDrawingMaker &FDrawings;
    std::vector<drawings::TCreateDrawingsParamsSet *> FSetsAtOpen;
    int FActiveSetAtOpen = 0;
    std::vector<std::unique_ptr<drawings::TCreateDrawingsParamsSet>> FDeletedSets;
    bool FParamsReplaced = false;
    // "добавлять разделы с материалами" as the set holds it while the GOST
    // format is off since loading (the box then shows it unticked).
    bool FGOSTMaterKept = false;
    bool FIsLoadParams = false;
    bool FLoading = false;
    TDrawingsMainBindings FBindMain, FBindNaming, FBindSizes, FBindAdv, FBindElems, FBindSpecif, FBindTitle,
        FBindShtamp;
    QMenu *PopupMenuFormat = nullptr, *PopupMenuFormatAdd = nullptr;
    int FMenuGroup = 0;
    QString FShtampMebelHint, FShtampUsersHint;
};

// Shows the window for the maker when the parameters ask for it: true when
// confirmed (or not shown at all).
bool ShowDrawingsMainForm(drawings::TDrawingMaker &Maker);
