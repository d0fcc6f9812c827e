// The sections of the settings file (core/VorParams.h): "Main", "Colors",
// "Set3D", "ModelTree", "Furniture", "Lines", "Text", "Drawings" and the three
// model-view parameter sets. Each has LoadFromXml, which reads every key with
// its default (a value out of range or not convertible takes the default
// too), and SaveToXml, which empties its element and writes every key.
//
// Sections marked so read into and write from the drafting module's values
// (core/DraftModule.h) given at construction.
#pragma once

#include "core/XmlObject.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TXmlNode;
struct T2DRect;
struct TDraftModuleState;

class TVtDrawingsInterface
{
public:
    void LoadFromXml(const TXmlNode &Node);
    void SaveToXml(const TXmlNode &Node) const;

    int32_t PageIndexMain = 0;
    int32_t PageIndexAdv = 0;
    int32_t PageIndexDrawing = 0;
    int32_t PageIndexAssembly = 0;
    int32_t PageIndexSpecif = 0;
};

// "Main".
class TVtParamsMain
{
public:
    TVtParamsMain();
    void LoadFromXml(const TXmlNode &Node);
    void SaveToXml(const TXmlNode &Node) const;

    // Puts FileName at the head of a most-recently-used List (a line equal to
    // it ignoring case goes), then cuts the list to MaxCount lines. An empty
    // name changes nothing; MaxCount <= 0 empties the list.
    static void AddFileToListExt(const QString &FileName, QStringList &List, int32_t MaxCount);
    void AddFileToList(const QString &FileName);
    void AddFileToPackList(const QString &FileName);
    void AddCabinetToList(const QString &FileName);
    void AddBLFtoList(const QString &FileName);
    // Remove the first line equal to FileName ignoring case; true when one went.
    bool DeleteFileInList(const QString &FileName);
    bool DeleteFileInPackList(const QString &FileName);
    bool DeleteCabinetInList(const QString &FileName);

    QString ActiveLanguage = QStringLiteral("ru");
    int32_t ListFilesMaxCount = 5;
    QStringList ListOpenFiles;
    QStringList ListOpenPackFiles;
    int32_t ListCabinetsMaxCount = 5;
    QStringList ListOpenCabinets;
    int32_t ListBLFMaxCount = 5;
    QStringList ListOpenBLF;
    QStringList ListLibraryWork;
    bool LibraryPreviewFile = true;
    int32_t LibraryPreviewFileAlign = 0;
    bool LibraryCopyFile = false;
    bool ProjectPreviewFile = false;
    bool ProjectPreviewFileAlign = true;
    int32_t ProjectPreviewFileSize = 5;
    QString ProjectFormatSign = QStringLiteral("%O");
    bool ActivateDockWindow = true;
    bool ClickOnMouseUp = true;
    int32_t AutoSaveTime = 3;
    bool MaterialNameWithArticul = true;
    bool DeleteAutoSaveFiles = false;
    bool CreateCopyLibraryOnRead = false;   // not stored
    uint8_t DigitsCount = 3;                // decimals kept by the value conversions
    int32_t ExplorerViewStyle = 0;
    bool ModelTreePreview = true;
    int32_t ModelTreePreviewAlign = 0;
    bool OpenDialogPreview = true;          // the open dialog's preview button
    int32_t CursorSize = 24;
    uint32_t CursorColor = 0;
    bool CheckForUpdates = true;
    bool DeveloperMode = false;
    const std::unique_ptr<TVtDrawingsInterface> DrawingsInterface = std::make_unique<TVtDrawingsInterface>();
};

// "Colors". Sets the drafting module's default layer colour on every load.
class TVtParamsColors
{
public:
    explicit TVtParamsColors(TDraftModuleState *Draft = nullptr);
    void LoadFromXml(const TXmlNode &Node);
    void SaveToXml(const TXmlNode &Node) const;

    bool CursorBlack = true;
    uint32_t SysColor = 0xC0C0C0;
    uint32_t jrk_color = 0xFF00FF;
    uint32_t wid_color = 0xC0C0C0;
    uint32_t ColorFon = 0xFFFFFF;
    uint32_t LskColor = 0xFF00FF;
    int32_t LskSize = 3;

private:
    TDraftModuleState *FDraft;
};

// Script files with a hot key each.
class TFileHotKeys
{
public:
    int Count() const noexcept { return int(FFiles.size()); }
    // EListError outside 0..Count-1.
    QString GetFile(int Index) const;
    uint16_t GetHotKeyByIndex(int Index) const;
    // The key of the first file equal to Path ignoring case; 0 when none.
    uint16_t GetHotKey(const QString &Path) const;
    // The first file whose key is HotKey; empty when none.
    QString HotKeyFile(uint16_t HotKey) const;
    // A present file (ignoring case): 0 removes it, another value replaces its
    // key. An absent file with a value other than 0 is appended.
    void SetHotKey(const QString &Path, uint16_t Value);
    void Clear();
    void Assign(const TFileHotKeys &Source);

private:
    int IndexOf(const QString &Path) const;
    QStringList FFiles;
    std::vector<uint32_t> FHotKeys;
};

// "Set3D".
class TVtParamsGL
{
public:
    void LoadFromXml(const TXmlNode &Node);
    void SaveToXml(const TXmlNode &Node) const;

    int32_t DrawMode = 4;
    int32_t Projection = 0;
    uint32_t BackGrColor = 0xFFFFFF;
    uint32_t BackGrColorTop = 0xFFFFFF;
    uint32_t GripColor = 0xFF0000;
    uint32_t SelectLineColor = 0xFF0000;
    uint32_t SelectTexturColor = 0xFF5555;
    uint32_t HideLineColor = 0x808080;
    uint32_t Elem2DColor = 0x808000;
    bool EdgesHighlight = true;
    bool Gestures = false;
    bool AutoEdit = false;
    double CapturePlaneTransparency = 0.25;
    uint32_t CapturePlaneColor = 0xFF5555;
    uint32_t CapturePlaneColor2 = 0x808000;
    uint32_t HighlightedColor = 0x808000;
    int32_t BackGrType = 0;
    QString BackGrImage;
    bool AnimateEnabled = true;
    int32_t AnimateTime = 250;
    QString DefaultTexture;
    int32_t ActionMode = 0;
    bool SelectionUsingShift = true;
    bool AutomaticEditorProjection = true;
    bool SmoothLines = false;
    int32_t SmoothModel = 0;
    float SmoothArc = 0.05f;
    bool SoftwareRendering = false;
    bool MakePreview = true;
    int32_t UndoCount = 100;
    bool UndoSaveToFile = true;
    bool CapturePoints = true;
    bool SelectAuxLines = true;
    bool C3DExperimental = false;
    bool MiddleButtonChangeView = true;
    bool MiddleButtonInvMode = true;
    bool SelectFasteners = true;
    bool SelectObjectsInsideBlocks = false;
    uint32_t ActiveColor = 0x1FFFFFFF;   // no colour
    uint32_t NullMaterialColor = 0x0000FF;
    bool DrawNullMaterialAsDefault = true;
    bool HighlightActiveMaterial = true;
    bool ShowMaterialPreview = false;
    bool NumberingObjects = true;
    bool ManualPanelNaming = false;
    int32_t ShowHoleAxes = 0;
    double HoleAxesOffset = 2.0;
    const std::unique_ptr<TFileHotKeys> Scripts = std::make_unique<TFileHotKeys>();
    QString AnalyzeSettings;
    QString AnalyzeBeforeSaving;
};

// "ModelTree": which kinds of objects the model tree shows.
class TVtModelTreeOptions : public TXmlObject
{
    Q_OBJECT
    Q_PROPERTY(bool ShowAuxLines MEMBER FShowAuxLines)
    Q_PROPERTY(bool ShowPlanarObjects MEMBER FShowPlanarObjects)
    Q_PROPERTY(bool ShowBlocks MEMBER FShowBlocks)
    Q_PROPERTY(bool ShowAsms MEMBER FShowAsms)
    Q_PROPERTY(bool ShowFasteners MEMBER FShowFasteners)
    Q_PROPERTY(bool ShowBodies MEMBER FShowBodies)
    Q_PROPERTY(bool Flat MEMBER FFlat)
public:
    Q_INVOKABLE TVtModelTreeOptions();
    void SetDefaults() override;

    bool FShowAuxLines = true;
    bool FShowPlanarObjects = true;
    bool FShowBlocks = true;
    bool FShowAsms = true;
    bool FShowFasteners = true;
    bool FShowBodies = true;
    bool FFlat = false;
};

// ---------------------------------------------------------------------------
// "Furniture".

class TVtParamsMebelGabarits
{
public:
    void LoadFromXml(const TXmlNode &Node);
    void SaveToXml(const TXmlNode &Node) const;

    double Depth = 100, Height = 300, Width = 200, GridSize = 0;
    double FastDepth = 100, FastHeight = 100, FastWidth = 100;
    double FragWidth = 100, FragHeight = 100, FragDepth = 100;
    uint32_t Color = 0x00FF00;
    bool Visible = true;
};

class TVtParamsMebelOffset
{
public:
    void LoadFromXml(const TXmlNode &Node);
    void SaveToXml(const TXmlNode &Node) const;
    // The offsets as a rectangle when Enabled, else the cleared (all zero)
    // rectangle. A template so that core needs no geometry header: it is made
    // where the caller has T2DRect.
    template <class R = T2DRect>
    R Rect() const
    {
        R r{};
        if (Enabled) {
            r.Left = Left;
            r.Bottom = Bottom;
            r.Right = Right;
            r.Top = Top;
        }
        return r;
    }

    double Left = 0, Right = 0, Top = 0, Bottom = 0;
    bool Enabled = false;   // not stored
};

class TVtParamsMebel
{
public:
    void LoadFromXml(const TXmlNode &Node);
    void SaveToXml(const TXmlNode &Node) const;
    TVtParamsMebelGabarits *Gabarits() const noexcept { return FGabarits.get(); }
    TVtParamsMebelOffset *Offsets() const noexcept { return FOffsets.get(); }

    bool AutoNamePanels = true;
    bool EnableParametrization = false;

private:
    const std::unique_ptr<TVtParamsMebelGabarits> FGabarits = std::make_unique<TVtParamsMebelGabarits>();
    const std::unique_ptr<TVtParamsMebelOffset> FOffsets = std::make_unique<TVtParamsMebelOffset>();
};

// "Lines". Reads and writes the colours of the drafting line types and sets
// the current drafting colour from entry 2.
class TVtParamsLines
{
public:
    explicit TVtParamsLines(TDraftModuleState *Draft = nullptr);
    void LoadFromXml(const TXmlNode &Node);
    void SaveToXml(const TXmlNode &Node) const;

    uint16_t LineType = 1;
    int32_t LineTypeHide = 2;
    uint16_t WidthTolst = 2;
    uint16_t WidthTonk = 1;
    double WidthCustom = 2.0;
    uint16_t WidthAllTonk = 1;   // not stored
    bool AllTonk = false;        // not stored

private:
    TDraftModuleState *FDraft;
};

// "Text": the default text style.
class TVtParamsText
{
public:
    void LoadFromXml(const TXmlNode &Node);
    void SaveToXml(const TXmlNode &Node) const;

    double HSimStr = 3.5;      // text height
    bool Italic = true;
    double Suzhenie = 1.0;     // character width factor
    double Step = 0;           // line spacing
    double UgolNaklon = 0;     // slope of the text line
    int16_t Napravlen = 0;     // alignment
    QString FontName;
};

// "Drawings"/"AutoBinding": the drafting editor's snapping modes.
class TVtParamsAutoBinding
{
public:
    void LoadFromXml(const TXmlNode &Node);
    void SaveToXml(const TXmlNode &Node) const;
    // Members 1, 2, 3, 4 and 10.
    static std::array<uint8_t, 16> DefaultStyle();

    std::array<uint8_t, 16> AutoBindingStyle = DefaultStyle();
    bool AutoBindingEnabled = false;   // not stored
};

// "Drawings"/"Sizes": the drafting module's default dimension style.
class TVtParamsRazmer
{
public:
    explicit TVtParamsRazmer(TDraftModuleState *Draft) : FDraft(Draft) {}
    void LoadFromXml(const TXmlNode &Node);
    void SaveToXml(const TXmlNode &Node) const;

private:
    TDraftModuleState *FDraft;
};

// "Drawings"/"Hatch": the drafting module's current hatch and line pattern.
class TVtParamsShtrih
{
public:
    explicit TVtParamsShtrih(TDraftModuleState *Draft) : FDraft(Draft) {}
    void LoadFromXml(const TXmlNode &Node);
    void SaveToXml(const TXmlNode &Node) const;

private:
    TDraftModuleState *FDraft;
};

// "Drawings". Also reads and writes the drafting editor's drawing state.
class TVtParamsDrawing
{
public:
    explicit TVtParamsDrawing(TDraftModuleState *Draft = nullptr);
    ~TVtParamsDrawing();
    void LoadFromXml(const TXmlNode &Node);
    void SaveToXml(const TXmlNode &Node) const;

    TVtParamsAutoBinding *AutoBinding() const noexcept { return FAutoBinding.get(); }
    TVtParamsRazmer *Razmer() const noexcept { return FRazmer.get(); }
    TVtParamsShtrih *Shtrih() const noexcept { return FShtrih.get(); }
    // False whenever GridStep is below 0.005.
    bool ShowGrig() const noexcept { return GridStep < 0.005 ? false : FShowGrig; }
    void SetShowGrig(bool AValue) noexcept { FShowGrig = AValue; }

    QStringList MasStep;   // cursor step choices
    double CurrentStep = 0;
    QStringList MasMstb;   // scale choices
    double CursorStep = 10;
    double GridStep = 0;
    QStringList MasGridStep;
    double GridPointSize = 0;
    double StepOrtogonal = 0;

private:
    TDraftModuleState *FDraft;
    std::unique_ptr<TVtParamsAutoBinding> FAutoBinding;
    std::unique_ptr<TVtParamsRazmer> FRazmer;
    std::unique_ptr<TVtParamsShtrih> FShtrih;
    bool FShowGrig = false;
};

// ---------------------------------------------------------------------------
// Parameters of turning a 3D model into a 2D view ("ClipboardPasteParams",
// "SaveToLinesParams", "PrintModelParams").

enum TVtModelViewParamsFastDrawStyle : uint8_t { fdsBodyAndHoles, fdsOnlyBody };

class TVtModelViewParams
{
public:
    void LoadFromXml(const TXmlNode &Node);
    void SaveToXml(const TXmlNode &Node) const;
    // Copies the stored keys through a temporary node; the rest stays.
    void Assign(const TVtModelViewParams &Src);
    // False when the lower-cased name matches a mask of PositionsExceptions.
    bool CanPosition(const QString &AObjName) const;
    void ClearInterfaceParams();
    bool DrawPositions() const noexcept
    {
        return PositionsEnabled && (PositionsForFast || PositionsForDetails || PositionsForAsm);
    }

    int32_t ViewStyle = 0;
    uint32_t HideLinesColor = 0;
    int32_t HideLinesStyle = 0;
    bool ShowGabaritSizes = false;
    bool MakeObjectsBlocks = true;
    bool DrawPanelsTextureDirection = false;
    bool OptimizeLines = true;   // not stored
    bool ShowProgress = true;    // not stored
    double DrawMstb = 0;
    TVtModelViewParamsFastDrawStyle FastDrawStyle = fdsBodyAndHoles;
    double FastenerScale = 0;
    bool PositionsEnabled = false;
    int32_t PositionsType = 0;
    bool PositionsForFast = false;
    bool PositionsForDetails = false;
    bool PositionsForAsm = false;
    bool PositionsDeleteDuplicates = false;
    QStringList PositionsExceptions;   // file-name masks, stored as comma text
    // The state of the dialog that asks for these parameters; never stored.
    QString InterCaption;
    bool InterWithGagSizes = false;
    bool InterWithObjInBlocks = false;
    bool InterWithMstbView = false;
    bool InterWithMstbFast = false;
    bool InterPositions = false;
    bool InterFast = false;
};
