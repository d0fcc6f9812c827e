// The drawing generator's settings tree: named setting sets (what to draw,
// how to name it, which tables, title block, assemblies, specifications),
// four built-in sets and the mode that picks the set the generator reads, and
// outside the sets the fastener and groove symbols, the fastener-scheme and
// fastener-table settings. Kept in "CreateDrawings.xml" of the document
// settings folder, or in a ".pdrw" file of the same content.
//
// One instance for the program (CreateDrawingsParams), used on the main
// thread only.
#pragma once

#include "drawings/DrawingsAlignViewsParams.h"
#include "drawings/DrawingsOutInfoFormat.h"
#include "drawings/DrawingsSymbols.h"
#include "drawings/DrawingsTypes.h"

#include "core/VorParamsSections.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TXmlNode;

namespace drawings {

// A named include/exclude filter of objects by name, stored under the key
// prefix ObjName ("Fastener", "Butt").
class TCreateDrawingsParamsObjFilter
{
public:
    TCreateDrawingsParamsObjFilter(const QByteArray &AObjName, const QString &ADefFilter)
        : ObjName(AObjName), DefFilter(ADefFilter) {}

    QByteArray ObjName;
    QString DefFilter;
    // Sorted, without duplicates.
    QStringList Exceptions, UserChecked, UserUnChecked;
    bool DrawUnChecked = false;

    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
    // The user's tick of Name: taken out of the other list once and
    // appended to its own (a name saved twice stands there twice).
    void RecordUserChoice(const QString &Name, bool Checked);
};

// ---------------------------------------------------------------------------
// Scale table, title block, specification and assembly settings

struct TMstbItem
{
    double MaxGab = 0;
    double Mstb = 0;
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
};

class TMstbList
{
public:
    double Koef = 300;
    std::vector<TMstbItem> Items;

    int Count() const noexcept { return int(Items.size()); }
    // 29 rows for 200..3000 mm, Koef 300.
    void FillDefaults();
    void SortList();
    // The scale for an object of that largest size, by the active set's
    // switches (rounded to 3 decimals).
    double GetMstbDrawing(double MaxGabarit) const;
    static double CalcMstbDrawing(double AKoef, double MaxGabarit);
    // Rows whose scale is not above 0 are dropped; none left: the defaults.
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
};

enum TShtampType : uint8_t { shtNone, shtMebShtamp, shtA4, shtUser };

class TCrDrawingShtamp
{
public:
    // No defaults of its own: every field zero or empty until read.
    TShtampType ShtampType = shtNone;
    QString UserFileName;
    bool WriteToGabarits = false;
    double Gab1X = 0, Gab1Y = 0, Gab2X = 0, Gab2Y = 0;
    QString ValRazrab, ValProveril, ValT_Kontr, ValN_Kontr, ValUtv, ValFirm;
    int MashFormat = 0;
    int MashKratn = 0;
    bool MashOrientHoriz = false;

    bool NeedWriteToFormat() const noexcept { return ShtampType == shtA4 || (ShtampType == shtUser && WriteToGabarits); }
    void SetPreviewParams(TDrawingMode Mode);
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
};

enum TSpecifFileFormat : uint8_t { ffLDW, ffTXT, ffDBF, ffXLS, ffGOST, ffXML, ffExtXLS };
enum TSpecifSortType : uint8_t { sstNone, sstPosit, sstName, sstWidth, sstHeight, sstCount, ssMaterial };
enum TCrDrawingParSpecifPlasticRotate : uint8_t { prAuto, prFromPanel };

class TCrDrawingParSpecif
{
public:
    TCrDrawingParSpecif();
    uint8_t FileFormats = 0;   // set of TSpecifFileFormat
    bool ForAssembly = false, ForFastener = false, ForAsmFast = false;
    TSpecifSortType SortType = sstNone, SortAssemblyType = sstNone;
    bool AddGOSTMater = false;
    bool TablesInBlocks = false, ModelBlocksValue = false, HierarchyBlock = false;
    QString SeparatorBlocks;
    bool DraftBlockIsBlock = false;
    bool IsTableSplitMaterial = false, SpecificForAllObjects = false, WriteMaterial = false;
    bool StructureProject = false, DeliveryList = false;
    bool OutPutLDWinOneFile = false, OutPutTXTinOneFile = false, OutPutXLSinOneSheet = false;
    TCrDrawingParSpecifPlasticRotate PlasticAutoRotate = prAuto;
    TCreateDrawingsParamsObjFilter ButtFilter;
    TOutInfoFormatPanel OutInfoFormatPanel;
    TOutInfoFormatAssembly OutInfoFormatAssembly;
    TOutInfoFormatSpecifButts OutInfoFormatSpecifButts;
    TOutInfoFormatGOST OutInfoFormatGOST;
    TOutInfoFormatPanelDeliveryList OutInfoFormatPanelDeliveryList;
    TOutInfoFormatAssemblyDeliveryList OutInfoFormatAssemblyDeliveryList;
    TOutInfoFormatHierarchyBlock OutInfoFormatHierarchyBlock;

    bool HasFileFormat(TSpecifFileFormat F) const noexcept { return FileFormats & (1u << F); }
    // Off whenever the generator works on the selected objects only.
    bool ModelBlocks() const;
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
};

enum TAssemblyViewType : uint8_t { avFront, avBack, avLeft, avRight, avTop, avBottom, avStandart, avCamera };

class TCrDrawingParAssembly
{
public:
    TCrDrawingParAssembly();
    virtual ~TCrDrawingParAssembly();
    TVtModelViewParams ModelViewParams;
    bool AssemblyCreate = false, AssemblyForAllObjects = false;
    int AsseblyType = 0;
    uint8_t AsmViews = 0;   // set of TAssemblyViewType
    double ViewOffset = 0;

    virtual void SaveTo(const TXmlNode &Node) const;
    virtual void LoadFrom(const TXmlNode &Node);
};

class TCrDrawingParAssemblyOnBlock : public TCrDrawingParAssembly
{
public:
    bool SpecificOnPanels = false, SpecificOnProfiles = false, SpecificOnAsmFast = false;
    TOutInfoFormatAssemblyOnBlock SpecifFormatPanels;
    TOutInfoFormatAssemblyOnBlock SpecifFormatProfiles;
    TOutInfoFormatAssembly SpecifFormatFurnAsm;

    void SaveTo(const TXmlNode &Node) const override;
    void LoadFrom(const TXmlNode &Node) override;
};

class TSchemeAssemblyParams
{
public:
    TSchemeAssemblyParams();
    TVtModelViewParams ModelViewParams;
    bool SaveToLibrary = false, CreateSchemeSelected = false, SchemeForBlocks = false;
    double SpreadX = 0, SpreadY = 0, SpreadZ = 0;
    bool MoveBlocks = false, MoveExpandedBlocks = false, DrawLinkLines = false;
    TCreateDrawingsParamsObjFilter FastFilter;
    bool SaveInLines = false;
    int SaveInLinesType = 0;
    bool MakeFastTable = false;

    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
};

struct TFastenerTableParams
{
    double CellWidth = 30;
    double CellHeight = 30;
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
};

// ---------------------------------------------------------------------------
// A setting set

enum TTxtSaveMode : uint8_t { txtsmToDisk, txtsmToLibrary, txtsmToAll };
enum TGabaritSize : uint8_t { gsNone, gsBlank, gsDetail };
enum TBaseType : uint8_t {
    btBackBottomLeft, btBackBottomRight, btBackTopLeft, btBackTopRight, btFrontBottomLeft, btFrontBottomRight,
    btFrontTopLeft, btFrontTopRight, bt2DLeftTop, bt2DLeftBottom, bt2DRightTop, bt2DRightBottom,
};
enum TSymmetrBaseType : uint8_t { sbtNone, sbtValue, sbtCenter };
enum THoleGroupStyle : uint8_t { hgsNone, hgsFastener, hgsHole };
enum TFastSizeType : uint8_t { fstGeneralSizeLine, fstCepnoy };
enum TFirstViewMirror : uint8_t { fvmNone, fvmMaxBackHoles, fvmMaxSkvoznHoles, fvmMaxCuts, fvmMinBackHoles };
enum TSecondViewDraw : uint8_t { svdNone, svdHolesFrontAndBack };
enum TSecondViewPosition : uint8_t { svpAuto, svpRight, svpBottom };
enum TRotatePanel : uint8_t { rpAuto, rpModel, rpLengthAxisX, rpLengthAxisY, rpTextureAxisX, rpTextureAxisY };
enum TContourBlankType : uint8_t { cbtNotDraw, cbtDraw, cbtDraw2Layer };
enum THoleSpecznaksDraw : uint8_t { hsdNone, hsdBlind, hsdThrough, hsdBoth };
enum TButtDrawType : uint8_t { bdNone, bdFull, bdShort };

class TCreateDrawingsParamsTitlePage
{
public:
    bool Make = false;
    QString FragmentFileName;
    void SetPreviewParams(TDrawingMode) {}
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
};

class TCreateDrawingsParamsDrawingAdvanced
{
public:
    TCreateDrawingsParamsDrawingAdvanced();
    TFirstViewMirror FirstViewMirror = fvmNone;
    TSecondViewDraw SecondViewDraw = svdNone;
    TSecondViewPosition SecondViewPosition = svpAuto;
    TRotatePanel RotatePanel = rpAuto;
    TContourBlankType ContourBlankType = cbtNotDraw;
    bool DrawTexturDirection = false, PanelBentAddTopView = false, DrawSizesForArcCircle = true;
    bool DrawSideText = false, DrawTorecViews = false, DrawTorecViewsForHolesNotCenterOnly = false;
    bool DrawTorecViewsProjection = false;
    bool HoleAxisDraw = false;
    double HoleAxisLength = 0;
    THoleSpecznaksDraw HoleSpecznaksDraw = hsdNone;
    bool HoleDeleteDuplicates = false, SizesHolesInfoDraw = false;
    int SizesHolesInfoCountSym = 0;
    bool SizesHelpSizeDraw = false, SizesHelpSizeStar = false, HolesFRGDraw = false, HolesFRGTableDraw = false;
    bool TableHolesCoordDraw = false, TableHolesCoordGroup = false, TableHolesCoordSortByType = false;
    bool TableHolesCoordDrawHoleNumbers = false;
    bool CutsDrawSpecznak = false, CutsViewDraw = false, CutsUseFragmets = false;
    uint8_t ContourLineType = 0, ButtsLineType = 0;
    TButtDrawType ButtsDrawType = bdNone;
    bool ButtsSPCPositionForDrawing = false, ButtsShowNumber = false;
    TOutInfoFormatButts OutInfoFormatButts;
    bool PlasticsTableDraw = false;
    TOutInfoFormatPlastics OutInfoFormatPlastics;
    bool TableOperCreate = false;
    TCreateDrawingsParamsObjFilter FastFilter, ButtFilter;

    void SetPreviewParams(TDrawingMode Mode);
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
};

class TCreateDrawingsParamsDrawingAlignViews
{
public:
    TCreateDrawingsParamsDrawingAlignViews();
    int Page1Index = 0, Page2Index = 0;
    TAlignViewsModelsParams Page1Items, Page2Items;
    // The layout at the page index; the last one past the end.
    TAlignViewsModelParams *GetPage1() const noexcept;
    TAlignViewsModelParams *GetPage2() const noexcept;
    // One preset per page (template 1).
    void SetPreviewParams(TDrawingMode Mode);
    // Indexes read, then both reset and both lists rebuilt from the presets.
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
};

class TCreateDrawingsParamsDrawingElemsPage
{
public:
    bool PanelBentNextList = false, HolesFRGTableNextList = false, TableHolesCoordNextList = false;
    bool CutsNextList = false, ButtsNextList = false, PlasticsTableNextList = false, TableOperNextList = false;
    void SetPreviewParams(TDrawingMode Mode);
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
};

class TCreateDrawingsParamsDrawing
{
public:
    TCreateDrawingsParamsDrawing();
    TGabaritSize GabaritSize = gsNone;
    TBaseType CurrentBase = btBackBottomLeft;
    bool BaseCloneForPanelSecondView = false;
    TSymmetrBaseType SymmetrBaseType = sbtNone;
    double SymmetrBaseValue = 0;
    QString FormatNameDrawing, FormatNameAssembly, FormatNameSpecif, FormatNameStamp, FormatCodeNameSpecif,
        FormatNameLibrary;
    // The widths names are padded or cut to, within the settings window's
    // range (a file's value is clamped to it when read).
    static constexpr int MinFormatLength = 1, MaxFormatLength = 100;
    int FormatLengthArtikul = 0, FormatLengthZakaz = 0, FormatLengthIzdelie = 0, FormatLengthPosition = 0;
    bool FormatUseLength = false, FormatTransLiter = false;
    QString SpaceSymbol;
    bool DrawFastSizes = false, DrawFastImmediate = false;
    THoleGroupStyle HoleGroupStyle = hgsNone;
    bool AutoArrageSizes = false, DrawFastOtKromki = false;
    TFastSizeType FastSizeType = fstGeneralSizeLine;
    bool AutoMstbDraw = false;
    double MstbDrawing = 1.0;
    TMstbList MstbList;
    std::unique_ptr<TCreateDrawingsParamsDrawingAdvanced> AdvParams;
    std::unique_ptr<TCreateDrawingsParamsDrawingAlignViews> AlignViews;
    std::unique_ptr<TCreateDrawingsParamsDrawingElemsPage> ElemsPage;

    // The generator's answer on how draft blocks are read, negated.
    static bool DraftBlockIsAsm();
    void SetPreviewParams(TDrawingMode Mode);
    // A fixed scale not above 0 reads as 1.
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
};

class TCreateDrawingsParamsSet
{
public:
    TCreateDrawingsParamsSet();
    ~TCreateDrawingsParamsSet();
    QString Name;
    bool SaveToLibrary = false;
    TTxtSaveMode TxtSaveMode = txtsmToDisk;
    bool AddHiddenObjects = false;   // run-time only
    std::unique_ptr<TCrDrawingShtamp> Shtamp;
    std::unique_ptr<TCreateDrawingsParamsTitlePage> TitlePage;
    std::unique_ptr<TCreateDrawingsParamsDrawing> Drawing;
    std::unique_ptr<TCrDrawingParAssembly> Assembly;
    std::unique_ptr<TCrDrawingParAssemblyOnBlock> AssemblyOnDoors, AssemblyOnBoxes, AssemblyOnBlocks;
    std::unique_ptr<TCrDrawingParSpecif> Specif;

    void SetPreviewParams(TDrawingMode Mode);
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
};

class TCreateDrawingsParamsSetList
{
public:
    int ActiveSetIndex = 0;
    std::vector<std::unique_ptr<TCreateDrawingsParamsSet>> Items;

    int Count() const noexcept { return int(Items.size()); }
    TCreateDrawingsParamsSet *Add();
    // The set at ActiveSetIndex; an index out of range becomes 0. Null only
    // for an empty list.
    TCreateDrawingsParamsSet *ActiveSet();
    // A copy of the active set appended and made active.
    void CloneActiveParams();
    // Removes the active set unless it is the only one; the previous becomes active.
    void DeleteActiveParams();
    // The same, handing the removed set over (null when it is the only one).
    std::unique_ptr<TCreateDrawingsParamsSet> TakeActiveParams();
    void GetSetList(QStringList &List) const;
    void SetIndexByName(const QString &AName);
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
};

class TCreateDrawingsParams
{
public:
    TCreateDrawingsParams();
    ~TCreateDrawingsParams();
    TCreateDrawingsParams(const TCreateDrawingsParams &) = delete;
    TCreateDrawingsParams &operator=(const TCreateDrawingsParams &) = delete;

    static constexpr int FileVersion = 9;

    bool ShowParams = true;
    bool ProjectDrawings = false;
    // Run-time state of a generation; never stored.
    QString LibPath, ActivePath, ProjectOrderName;
    const TXmlNode *SpecificXML = nullptr;
    bool MakeForSelected = false;
    int CountInZakaz = 0;
    int FReadVersion = FileVersion;

    TCreateDrawingsParamsSetList ParamsSetList;
    TVtFastSymbols FastSymbols;
    TVtCutSymbols CutSymbols;
    TSchemeAssemblyParams SchemeAssembly;
    TFastenerTableParams FastenerTable;

    TDrawingMode Mode() const noexcept { return FMode; }
    // dmPreview takes the named set's edge-band line type into the preview set.
    void SetMode(TDrawingMode Value);
    // The set the generator reads in the current mode.
    TCreateDrawingsParamsSet *ActiveSet();
    TCreateDrawingsParamsSet &PreviewSet() noexcept { return *FPreviewSet; }
    TCreateDrawingsParamsSet &ContourEditorSet() noexcept { return *FContourEditorSet; }
    TCreateDrawingsParamsSet &SpecifProjectSet() noexcept { return *FSpecifProjectSet; }
    TCreateDrawingsParamsSet &CuttingBirkaSet() noexcept { return *FCuttingBirkaSet; }

    // An empty name: "CreateDrawings.xml" in the document settings folder. A
    // missing or unreadable file gives the defaults; other errors (a value
    // that does not convert) pass to the caller.
    void LoadFromFile(const QString &FileName = QString());
    void SaveToFile(const QString &FileName = QString()) const;
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
    // The bytes SaveToFile writes.
    QByteArray SaveToBytes() const;
    static QString DefaultFileName();

private:
    TDrawingMode FMode = dmDefault;
    std::unique_ptr<TCreateDrawingsParamsSet> FPreviewSet, FContourEditorSet, FSpecifProjectSet, FCuttingBirkaSet;
};

// The program's instance: created and loaded from FileName (empty: the
// settings folder's file) on the first call; later calls ignore the name.
TCreateDrawingsParams &CreateDrawingsParams(const QString &FileName = QString());
// Frees it; the next call creates and loads it again.
void FreeCreateDrawingsParams();
// Puts Value in place of the program's instance (freeing the previous one).
void ReplaceCreateDrawingsParams(std::unique_ptr<TCreateDrawingsParams> Value);

// Set by the generator from the user's answer on how draft blocks are read.
void SetDraftBlocksAsBlocks(bool Value) noexcept;
bool DraftBlocksAsBlocks() noexcept;

} // namespace drawings
