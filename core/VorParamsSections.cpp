/*
 * Moves groups of program settings between objects and their XML sections, and holds the small
 * rules that go with them: recent-file lists, script hot keys, fallback values and numbering
 * exceptions. Each section has a LoadFromXml that supplies defaults for absent keys and a
 * SaveToXml that must use the same key names and value forms. The colour, line and drawing
 * sections keep part of their values in a TDraftModuleState, so loading them changes the drafting
 * state directly. Parent sections hand child nodes to the sections they own. Assigning one
 * model-view set to another goes through the same save and load pair.
 */
#include "core/VorParamsSections.h"

#include "core/DraftModule.h"
#include "core/SettingsValues.h"
#include "platform/Masks.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// "ModelTree"

TVtModelTreeOptions::TVtModelTreeOptions() = default;

// All object kinds shown and the flat display off; the six flags are set by one chained
// assignment, so a new kind that should start visible can join the chain.
void TVtModelTreeOptions::SetDefaults()
{
    FShowAuxLines = FShowPlanarObjects = FShowBlocks = FShowAsms = FShowFasteners = FShowBodies = true;
    FFlat = false;
}

// ---------------------------------------------------------------------------
// "Main"

void TVtDrawingsInterface::LoadFromXml(const TXmlNode &Node)
{
    // The five page indexes are taken as stored. This section does not know how many pages there
    // are, so nothing is checked against an upper limit here.
    PageIndexMain = ReadSettingInteger(Node, "PageIndexMain", 0);
    PageIndexAdv = ReadSettingInteger(Node, "PageIndexAdv", 0);
    PageIndexDrawing = ReadSettingInteger(Node, "PageIndexDrawing", 0);
    PageIndexAssembly = ReadSettingInteger(Node, "PageIndexAssembly", 0);
    PageIndexSpecif = ReadSettingInteger(Node, "PageIndexSpecif", 0);
}

void TVtDrawingsInterface::SaveToXml(const TXmlNode &Node) const
{
    // The parameter is const, so the writes go through a copy of the node, which refers to the
    // same place in the document.
    TXmlNode n = Node;
    n.WriteInteger("PageIndexMain", PageIndexMain);
    n.WriteInteger("PageIndexAdv", PageIndexAdv);
    n.WriteInteger("PageIndexDrawing", PageIndexDrawing);
    n.WriteInteger("PageIndexAssembly", PageIndexAssembly);
    n.WriteInteger("PageIndexSpecif", PageIndexSpecif);
}

TVtParamsMain::TVtParamsMain() = default;

// Sets every value it reads, so a second load replaces the first instead of mixing with it.
// Several keys differ from the member names ("LibPreviewFile" for LibraryPreviewFile); they are
// the file format and must stay equal to those in SaveToXml.
void TVtParamsMain::LoadFromXml(const TXmlNode &Node)
{
    const TXmlKeyIndex keys(Node);
    ActiveLanguage = keys.ReadString("Language", QStringLiteral("ru"));
    // The limits are not applied to the lists read here. A stored list that is longer stays whole
    // until the next file is added, when AddFileToListExt cuts it.
    ListFilesMaxCount = keys.ReadInteger("RecentFilesCount", 5);
    ListOpenFiles = ReadLines(keys, "RecentFiles");
    ListCabinetsMaxCount = keys.ReadInteger("RecentCabinetsCount", 5);
    ListOpenCabinets = ReadLines(keys, "RecentCabinets");
    ListBLFMaxCount = keys.ReadInteger("RecentLibrariesCount", 5);
    ListOpenBLF = ReadLines(keys, "RecentLibrary");
    ListLibraryWork = ReadLines(keys, "RecentWorkLibrary");
    ListOpenPackFiles = ReadLines(keys, "ListOpenPackFiles");
    AutoSaveTime = keys.ReadInteger("AutoSaveTime", 3);
    DeleteAutoSaveFiles = keys.ReadBool("DeleteAutoSaveFiles", false);
    // The range 0 to 255 is what makes the cast to uint8_t lossless.
    DigitsCount = uint8_t(ReadIntRange(keys, "DigitsCount", 3, 0, 255));
    ExplorerViewStyle = keys.ReadInteger("ExplorerView", 0);
    LibraryPreviewFile = keys.ReadBool("LibPreviewFile", true);
    LibraryPreviewFileAlign = keys.ReadInteger("LibraryPreviewFileAlign", 0);
    ProjectPreviewFile = keys.ReadBool("ProjectPreviewFile", false);
    // A flag, unlike the integer "LibraryPreviewFileAlign"; SaveToXml writes it with WriteBool to
    // match.
    ProjectPreviewFileAlign = keys.ReadBool("ProjectPreviewFileAlign", true);
    ProjectPreviewFileSize = keys.ReadInteger("ProjectPreviewFileSize", 5);
    ProjectFormatSign = keys.ReadString("ProjectFormatSign", QStringLiteral("%O"));
    LibraryCopyFile = keys.ReadBool("LibCopyFile", false);
    ModelTreePreview = keys.ReadBool("ModelTreePreview", true);
    ModelTreePreviewAlign = keys.ReadInteger("ModelTreePreviewAlign", 0);
    ActivateDockWindow = keys.ReadBool("ActivateDockWindow", true);
    ClickOnMouseUp = keys.ReadBool("ClickOnMouseUp", true);
    OpenDialogPreview = keys.ReadBool("OpenDialogPreview", true);
    CursorSize = keys.ReadInteger("CursorSize", 24);
    CursorColor = ReadColor(keys, "CursorColor", 0);
    MaterialNameWithArticul = keys.ReadBool("MaterialNameWithArticul", true);
    CheckForUpdates = keys.ReadBool("CheckForUpdates", true);
    DeveloperMode = keys.ReadBool("DeveloperMode", false);
    // Find-or-create lets a document without this child load too: the page indexes then get their
    // defaults. The copy is needed because Node is const.
    DrawingsInterface->LoadFromXml(TXmlNode(Node).NodeFindOrCreate("DrawingsInterface"));
}

// Order of writing is free, since LoadFromXml looks values up by key. A new setting needs a line
// in both methods, with the same key and the same kind of value.
void TVtParamsMain::SaveToXml(const TXmlNode &Node) const
{
    TXmlKeyWriter n(Node);
    n.WriteString("Language", ActiveLanguage);
    n.WriteInteger("RecentFilesCount", ListFilesMaxCount);
    WriteLines(n, "RecentFiles", ListOpenFiles);
    n.WriteInteger("RecentCabinetsCount", ListCabinetsMaxCount);
    WriteLines(n, "RecentCabinets", ListOpenCabinets);
    n.WriteInteger("RecentLibrariesCount", ListBLFMaxCount);
    WriteLines(n, "RecentLibrary", ListOpenBLF);
    WriteLines(n, "RecentWorkLibrary", ListLibraryWork);
    WriteLines(n, "ListOpenPackFiles", ListOpenPackFiles);
    n.WriteInteger("AutoSaveTime", AutoSaveTime);
    n.WriteBool("DeleteAutoSaveFiles", DeleteAutoSaveFiles);
    n.WriteInteger("DigitsCount", DigitsCount);
    n.WriteInteger("ExplorerView", ExplorerViewStyle);
    n.WriteBool("LibPreviewFile", LibraryPreviewFile);
    n.WriteInteger("LibraryPreviewFileAlign", LibraryPreviewFileAlign);
    n.WriteBool("ProjectPreviewFile", ProjectPreviewFile);
    n.WriteBool("ProjectPreviewFileAlign", ProjectPreviewFileAlign);
    n.WriteInteger("ProjectPreviewFileSize", ProjectPreviewFileSize);
    n.WriteString("ProjectFormatSign", ProjectFormatSign);
    n.WriteBool("LibCopyFile", LibraryCopyFile);
    n.WriteBool("ModelTreePreview", ModelTreePreview);
    n.WriteInteger("ModelTreePreviewAlign", ModelTreePreviewAlign);
    n.WriteBool("ActivateDockWindow", ActivateDockWindow);
    n.WriteBool("ClickOnMouseUp", ClickOnMouseUp);
    n.WriteBool("OpenDialogPreview", OpenDialogPreview);
    n.WriteInteger("CursorSize", CursorSize);
    WriteColor(n, "CursorColor", CursorColor);
    n.WriteBool("MaterialNameWithArticul", MaterialNameWithArticul);
    n.WriteBool("CheckForUpdates", CheckForUpdates);
    n.WriteBool("DeveloperMode", DeveloperMode);
    // The child is made here and filled by the owned object, so its keys cannot clash with those
    // of this section.
    DrawingsInterface->SaveToXml(n.NodeNew("DrawingsInterface"));
}

namespace {

// Compares without regard to case and removes the first match only. One is enough for lists built
// by AddFileToListExt, which removes an old entry before adding. Returns whether something was
// removed.
bool DeleteFromList(const QString &FileName, QStringList &List)
{
    const QString key = FileName.toLower();
    for (qsizetype i = 0; i < List.size(); ++i)
        if (List.at(i).toLower() == key) {
            List.removeAt(i);
            return true;
        }
    return false;
}

} // namespace

// Puts FileName at the front of a most-recent-first list and cuts the list to MaxCount. With a
// limit of 3, adding "B" to a, b, c gives B, a, c; adding d then gives d, B, a. A limit of 0 or
// less adds nothing and empties the list.
void TVtParamsMain::AddFileToListExt(const QString &FileName, QStringList &List, int32_t MaxCount)
{
    // An empty name is ignored altogether, so the list is not cut to the limit either.
    if (FileName.isEmpty())
        return;
    if (MaxCount > 0) {
        // Removing first turns a reopened file into a move to the front and avoids a second entry.
        // The new spelling replaces the old one.
        DeleteFromList(FileName, List);
        List.prepend(FileName);
    }
    // A loop, because more than one entry may be over the limit: lowering it from 10 to 5 leaves
    // up to five to drop. max keeps a negative limit from being compared with a size, which would
    // never be reached.
    while (List.size() > std::max(MaxCount, 0))
        List.removeLast();
}

void TVtParamsMain::AddFileToList(const QString &FileName) { AddFileToListExt(FileName, ListOpenFiles, ListFilesMaxCount); }

void TVtParamsMain::AddFileToPackList(const QString &FileName)
{
    // Shares the limit of the open-files list; pack files have no count of their own in the
    // settings.
    AddFileToListExt(FileName, ListOpenPackFiles, ListFilesMaxCount);
}

void TVtParamsMain::AddCabinetToList(const QString &FileName)
{
    AddFileToListExt(FileName, ListOpenCabinets, ListCabinetsMaxCount);
}

void TVtParamsMain::AddBLFtoList(const QString &FileName) { AddFileToListExt(FileName, ListOpenBLF, ListBLFMaxCount); }

// Like the two methods below, returns false and changes nothing when the file is not in its list.
bool TVtParamsMain::DeleteFileInList(const QString &FileName) { return DeleteFromList(FileName, ListOpenFiles); }

bool TVtParamsMain::DeleteFileInPackList(const QString &FileName) { return DeleteFromList(FileName, ListOpenPackFiles); }

bool TVtParamsMain::DeleteCabinetInList(const QString &FileName) { return DeleteFromList(FileName, ListOpenCabinets); }

// ---------------------------------------------------------------------------
// "Colors"

TVtParamsColors::TVtParamsColors(TDraftModuleState *Draft) : FDraft(Draft ? Draft : &DraftModuleState())
{
}

// Loads the colours and also sets the default layer colour in the drafting state, which depends on
// the background just read.
void TVtParamsColors::LoadFromXml(const TXmlNode &Node)
{
    LskColor = ReadColor(Node, "LCSColor", 0xFF00FF);
    LskSize = ReadSettingInteger(Node, "LCSSize", 3);
    // Sizes from 1 to 10 are kept; anything else goes back to 3 and is not moved to the nearer
    // limit, so 11 becomes 3, not 10.
    if (LskSize < 1 || LskSize > 10)
        LskSize = 3;
    // A flag here, although the key "CursorColor" holds a colour in the "Main" section. The two
    // live under different nodes.
    CursorBlack = ReadSettingBool(Node, "CursorColor", true);
    ColorFon = ReadColor(Node, "BackgroundColor", 0xFFFFFF);
    // These two and jrk_color are fixed values: they are set on each load and not written by
    // SaveToXml.
    SysColor = wid_color = 0xC0C0C0;
    jrk_color = 0xFF00FF;
    // New layers stand out against the background; the stored layer colour
    // does not take part.
    FDraft->DefaultLayerColor = ColorFon == 0 ? 0xFFFFFF : 0;
}

void TVtParamsColors::SaveToXml(const TXmlNode &Node) const
{
    TXmlKeyWriter n(Node);
    WriteColor(n, "LCSColor", LskColor);
    n.WriteInteger("LCSSize", LskSize);
    n.WriteBool("CursorColor", CursorBlack);
    WriteColor(n, "BackgroundColor", ColorFon);
    // Written for the file only. LoadFromXml works the layer colour out from the background again,
    // so changing this key by hand has no effect on the next load.
    WriteColor(n, "LayerColor", FDraft->DefaultLayerColor);
}

// ---------------------------------------------------------------------------
// Script hot keys

int TFileHotKeys::IndexOf(const QString &Path) const
{
    // Case folding keeps the length, so other lengths never match.
    for (qsizetype i = 0; i < FFiles.size(); ++i)
        if (FFiles.at(i).size() == Path.size() && FFiles.at(i).compare(Path, Qt::CaseInsensitive) == 0)
            return int(i);
    // Not found. Callers test for a negative result before using it as an index.
    return -1;
}

// The check also covers negative indexes. RaiseListIndexError is relied on not to return, since
// the access below has no fallback of its own.
QString TFileHotKeys::GetFile(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FFiles.at(Index);
}

uint16_t TFileHotKeys::GetHotKeyByIndex(int Index) const
{
    // Needed here because operator[] of the vector does no check itself.
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return uint16_t(FHotKeys[size_t(Index)]);
}

// Returns 0 for a path without a hot key. That is unambiguous because SetHotKey does not store 0.
uint16_t TFileHotKeys::GetHotKey(const QString &Path) const
{
    const int i = IndexOf(Path);
    return i < 0 ? 0 : uint16_t(FHotKeys[size_t(i)]);
}

// The first file in list order wins when several share a key, as SetHotKey does not prevent
// duplicates. An unused key gives an empty string, and so does 0.
QString TFileHotKeys::HotKeyFile(uint16_t HotKey) const
{
    for (size_t i = 0; i < FHotKeys.size(); ++i)
        if (FHotKeys[i] == HotKey)
            return FFiles.at(qsizetype(i));
    return QString();
}

// Keeps two lists in step: FFiles[i] belongs to FHotKeys[i], so each change of length is made to
// both. Starting empty, ("a.js", 112) adds an entry, ("A.JS", 113) changes its key to 113 but
// keeps the spelling "a.js", and ("a.js", 0) removes it.
void TFileHotKeys::SetHotKey(const QString &Path, uint16_t Value)
{
    const int i = IndexOf(Path);
    if (i >= 0) {
        if (Value == 0) {
            FFiles.removeAt(i);
            FHotKeys.erase(FHotKeys.begin() + i);
        } else {
            FHotKeys[size_t(i)] = Value;
        }
    } else if (Value != 0) {
        // Reached only for an unknown path with a real key; an unknown path with key 0 changes
        // nothing.
        FFiles.append(Path);
        FHotKeys.push_back(Value);
    }
}

void TFileHotKeys::Clear()
{
    // Both lists have to be emptied together, or the indexes would no longer match.
    FFiles.clear();
    FHotKeys.clear();
}

void TFileHotKeys::Assign(const TFileHotKeys &Source)
{
    // Copies both lists whole, so the pairing by index carries over from Source and former entries
    // are lost.
    FFiles = Source.FFiles;
    FHotKeys = Source.FHotKeys;
}

// ---------------------------------------------------------------------------
// "Set3D"

void TVtParamsGL::LoadFromXml(const TXmlNode &Node)
{
    // Nearly all values of this section are plain keys, looked up through one index built here.
    // Only the script hot keys come from a child node.
    const TXmlKeyIndex keys(Node);
    DrawMode = keys.ReadInteger("DrawMode", 4);
    Projection = keys.ReadInteger("Projection", 0);
    BackGrColor = ReadColor(keys, "BackColor", 0xFFFFFF);
    BackGrColorTop = ReadColor(keys, "BackColorTop", 0xFFFFFF);
    GripColor = ReadColor(keys, "GripColor", 0xFF0000);
    SelectLineColor = ReadColor(keys, "SelectedLineColor", 0xFF0000);
    SelectTexturColor = ReadColor(keys, "SelectedTextureColor", 0xFF5555);
    HideLineColor = ReadColor(keys, "HideLineColor", 0x808080);
    Elem2DColor = ReadColor(keys, "Elem2DColor", 0x808000);
    EdgesHighlight = keys.ReadBool("EdgesHighlight", true);
    Gestures = keys.ReadBool("Gestures", false);
    AutoEdit = keys.ReadBool("AutoEdit", false);
    CapturePlaneTransparency = keys.ReadFloat("CapturePlaneTransparency", 0.25);
    // This colour, CapturePlaneColor2 and ActiveColor use the ReadColorForm form, the others
    // ReadColor. SaveToXml has to keep the same split, because each reader expects what its own
    // writer produced.
    CapturePlaneColor = ReadColorForm(keys, "CapturePlaneColor", 0xFF5555);
    CapturePlaneColor2 = ReadColorForm(keys, "CapturePlaneColor2", 0x808000);
    HighlightedColor = ReadColor(keys, "HighlightedColor", 0x808000);
    BackGrType = keys.ReadInteger("BackgroundMode", 0);
    BackGrImage = keys.ReadString("BackgroundImage");
    AnimateEnabled = keys.ReadBool("Animation", true);
    AnimateTime = keys.ReadInteger("AnimationTime", 250);
    DefaultTexture = keys.ReadString("TextureDefault");
    ActionMode = keys.ReadInteger("CommandMode", 0);
    SelectionUsingShift = keys.ReadBool("SelectionUsingShift", true);
    AutomaticEditorProjection = keys.ReadBool("AutomaticEditorProjection", true);
    SmoothLines = keys.ReadBool("SmoothLines", false);
    SmoothModel = keys.ReadInteger("SmoothFaces", 0);
    // The default is the float 0.05f widened to double, about 0.0500000007, so narrowing it again
    // gives back exactly 0.05f.
    SmoothArc = float(keys.ReadFloat("ArcQuality", double(0.05f)));
    SoftwareRendering = keys.ReadBool("SoftwareRendering", false);
    MakePreview = keys.ReadBool("SavePreviewInFile", true);
    UndoCount = keys.ReadInteger("DepthUndo", 100);
    UndoSaveToFile = keys.ReadBool("SaveUndoInFile", true);
    CapturePoints = keys.ReadBool("AutoPoints", true);
    SelectAuxLines = keys.ReadBool("SelectAux", true);
    C3DExperimental = keys.ReadBool("C3DExperimental", false);
    MiddleButtonChangeView = keys.ReadBool("MiddleButtonChangeView", true);
    MiddleButtonInvMode = keys.ReadBool("MiddleButtonInvMode", true);
    SelectFasteners = keys.ReadBool("SelectFasteners", true);
    SelectObjectsInsideBlocks = keys.ReadBool("SelectObjectsInsideBlocks", false);
    ActiveColor = ReadColorForm(keys, "ActiveColor", 0x1FFFFFFF);
    NullMaterialColor = ReadColor(keys, "NullMaterialColor", 0x0000FF);
    DrawNullMaterialAsDefault = keys.ReadBool("DrawNullMtAsDefault", true);
    HighlightActiveMaterial = keys.ReadBool("HighlightActiveMaterial", true);
    ShowMaterialPreview = keys.ReadBool("ShowMaterialPreview", false);
    NumberingObjects = keys.ReadBool("NumberingObjects", true);
    ManualPanelNaming = keys.ReadBool("ManualPanelNaming", false);
    ShowHoleAxes = keys.ReadInteger("ShowHoleAxes", 0);
    HoleAxesOffset = keys.ReadFloat("HoleAxesOffset", 2.0);
    AnalyzeSettings = keys.ReadString("Analyze");
    AnalyzeBeforeSaving = keys.ReadString("CheckB4Saving");
    // Key 0 drops an entry; a repeated path keeps its last key; a key out of
    // range counts as 0.
    Scripts->Clear();
    // Children are accepted whatever their name; SaveToXml calls them "Script". The range up to
    // 65535 makes the cast to uint16_t lossless.
    for (TXmlNode script : TXmlNode(Node).NodeFindOrCreate("Scripts"))
        Scripts->SetHotKey(script.ReadString("Path"), uint16_t(ReadIntRange(script, "Key", 0, 0, 65535)));
}

void TVtParamsGL::SaveToXml(const TXmlNode &Node) const
{
    // The order differs from that in LoadFromXml, which does no harm because reading goes by key.
    TXmlKeyWriter n(Node);
    n.WriteInteger("DrawMode", DrawMode);
    n.WriteInteger("Projection", Projection);
    WriteColor(n, "BackColor", BackGrColor);
    WriteColor(n, "BackColorTop", BackGrColorTop);
    WriteColor(n, "GripColor", GripColor);
    WriteColor(n, "HighlightedColor", HighlightedColor);
    WriteColor(n, "SelectedTextureColor", SelectTexturColor);
    WriteColor(n, "SelectedLineColor", SelectLineColor);
    WriteColor(n, "HideLineColor", HideLineColor);
    WriteColor(n, "Elem2DColor", Elem2DColor);
    n.WriteString("BackgroundImage", BackGrImage);
    n.WriteInteger("BackgroundMode", BackGrType);
    n.WriteBool("Animation", AnimateEnabled);
    n.WriteInteger("AnimationTime", AnimateTime);
    n.WriteString("TextureDefault", DefaultTexture);
    n.WriteBool("SmoothLines", SmoothLines);
    n.WriteInteger("SmoothFaces", SmoothModel);
    // SmoothArc is a float and is widened here without loss; LoadFromXml narrows it again.
    n.WriteFloat("ArcQuality", SmoothArc);
    n.WriteInteger("CommandMode", ActionMode);
    n.WriteBool("SavePreviewInFile", MakePreview);
    n.WriteInteger("DepthUndo", UndoCount);
    n.WriteBool("SaveUndoInFile", UndoSaveToFile);
    n.WriteBool("AutoPoints", CapturePoints);
    n.WriteBool("SelectAux", SelectAuxLines);
    n.WriteBool("MiddleButtonChangeView", MiddleButtonChangeView);
    n.WriteBool("C3DExperimental", C3DExperimental);
    n.WriteBool("MiddleButtonInvMode", MiddleButtonInvMode);
    WriteColor(n, "NullMaterialColor", NullMaterialColor);
    n.WriteBool("DrawNullMtAsDefault", DrawNullMaterialAsDefault);
    n.WriteBool("HighlightActiveMaterial", HighlightActiveMaterial);
    n.WriteBool("ShowMaterialPreview", ShowMaterialPreview);
    n.WriteBool("EdgesHighlight", EdgesHighlight);
    n.WriteBool("Gestures", Gestures);
    n.WriteBool("SelectionUsingShift", SelectionUsingShift);
    n.WriteBool("AutomaticEditorProjection", AutomaticEditorProjection);
    n.WriteBool("NumberingObjects", NumberingObjects);
    n.WriteBool("ManualPanelNaming", ManualPanelNaming);
    WriteColorForm(n, "ActiveColor", ActiveColor);
    WriteColorForm(n, "CapturePlaneColor", CapturePlaneColor);
    WriteColorForm(n, "CapturePlaneColor2", CapturePlaneColor2);
    n.WriteFloat("CapturePlaneTransparency", CapturePlaneTransparency);
    n.WriteInteger("ShowHoleAxes", ShowHoleAxes);
    n.WriteFloat("HoleAxesOffset", HoleAxesOffset);
    n.WriteBool("SelectFasteners", SelectFasteners);
    n.WriteBool("SelectObjectsInsideBlocks", SelectObjectsInsideBlocks);
    n.WriteBool("AutoEdit", AutoEdit);
    n.WriteBool("SoftwareRendering", SoftwareRendering);
    // Written even without hot keys, as an empty child. The loop goes by index so that the list
    // order, which decides between files sharing a key, survives saving.
    TXmlNode scripts = n.NodeNew("Scripts");
    for (int i = 0; i < Scripts->Count(); ++i) {
        TXmlNode script = scripts.NodeNew("Script");
        script.WriteString("Path", Scripts->GetFile(i));
        script.WriteInteger("Key", Scripts->GetHotKeyByIndex(i));
    }
    n.WriteString("Analyze", AnalyzeSettings);
    n.WriteString("CheckB4Saving", AnalyzeBeforeSaving);
}

// ---------------------------------------------------------------------------
// "Furniture"

void TVtParamsMebelGabarits::LoadFromXml(const TXmlNode &Node)
{
    // Sizes are taken as stored, with no range applied here; code that uses them has to cope with
    // zero or negative values from a file.
    const TXmlKeyIndex keys(Node);
    Width = keys.ReadFloat("Width", 200);
    Height = keys.ReadFloat("Height", 300);
    Depth = keys.ReadFloat("Depth", 100);
    // Unlike the other sizes, which start at 100 or more, the grid size starts at 0.
    GridSize = keys.ReadFloat("GridSize", 0);
    FastWidth = keys.ReadFloat("FastWidth", 100);
    FastHeight = keys.ReadFloat("FastHeight", 100);
    FastDepth = keys.ReadFloat("FastDepth", 100);
    FragWidth = keys.ReadFloat("FragWidth", 100);
    FragHeight = keys.ReadFloat("FragHeight", 100);
    FragDepth = keys.ReadFloat("FragDepth", 100);
    Color = ReadColor(keys, "LimitsColor", 0x00FF00);
    Visible = keys.ReadBool("LimitsVisible", true);
}

void TVtParamsMebelGabarits::SaveToXml(const TXmlNode &Node) const
{
    TXmlKeyWriter n(Node);
    n.WriteFloat("Width", Width);
    n.WriteFloat("Height", Height);
    n.WriteFloat("Depth", Depth);
    n.WriteFloat("GridSize", GridSize);
    n.WriteFloat("FastWidth", FastWidth);
    n.WriteFloat("FastHeight", FastHeight);
    n.WriteFloat("FastDepth", FastDepth);
    n.WriteFloat("FragWidth", FragWidth);
    n.WriteFloat("FragHeight", FragHeight);
    n.WriteFloat("FragDepth", FragDepth);
    WriteColor(n, "LimitsColor", Color);
    n.WriteBool("LimitsVisible", Visible);
}

void TVtParamsMebelOffset::LoadFromXml(const TXmlNode &Node)
{
    // The four offsets are independent and start at 0.
    Left = ReadSettingFloat(Node, "Left", 0);
    Right = ReadSettingFloat(Node, "Right", 0);
    Top = ReadSettingFloat(Node, "Top", 0);
    Bottom = ReadSettingFloat(Node, "Bottom", 0);
}

void TVtParamsMebelOffset::SaveToXml(const TXmlNode &Node) const
{
    TXmlKeyWriter n(Node);
    n.WriteFloat("Left", Left);
    n.WriteFloat("Right", Right);
    n.WriteFloat("Top", Top);
    n.WriteFloat("Bottom", Bottom);
}

void TVtParamsMebel::LoadFromXml(const TXmlNode &Node)
{
    // A copy, because looking up or creating a child needs a node that is not const.
    TXmlNode n = Node;
    // The two child sections are loaded even when the file lacks them; they then read from an
    // empty child and take their defaults.
    FGabarits->LoadFromXml(n.NodeFindOrCreate("Gabarits"));
    FOffsets->LoadFromXml(n.NodeFindOrCreate("Offsets"));
    AutoNamePanels = ReadSettingBool(Node, "AutoNamePanels", true);
    EnableParametrization = ReadSettingBool(Node, "Parametrization", false);
}

void TVtParamsMebel::SaveToXml(const TXmlNode &Node) const
{
    TXmlKeyWriter n(Node);
    // The child names must match those asked for in LoadFromXml, or the sizes and offsets would
    // return to their defaults on the next load.
    FGabarits->SaveToXml(n.NodeNew("Gabarits"));
    FOffsets->SaveToXml(n.NodeNew("Offsets"));
    n.WriteBool("AutoNamePanels", AutoNamePanels);
    n.WriteBool("Parametrization", EnableParametrization);
}

// ---------------------------------------------------------------------------
// "Lines"

TVtParamsLines::TVtParamsLines(TDraftModuleState *Draft) : FDraft(Draft ? Draft : &DraftModuleState())
{
}

namespace {

// Builds the key of one line type: "LineColor" and 3 give "LineColor3". The result owns its bytes,
// so it can be passed on as a temporary.
QByteArray IndexedKey(const char *Key, int Index)
{
    return QByteArray(Key) + QByteArray::number(Index);
}

} // namespace

// Fills both this object and the line colours of the drafting state. Widths and the type are
// limited to ranges that fit uint16_t before the casts.
void TVtParamsLines::LoadFromXml(const TXmlNode &Node)
{
    const TXmlKeyIndex keys(Node);
    LineType = uint16_t(ReadIntRange(keys, "LineType", 1, 0, 9));
    WidthTonk = uint16_t(ReadIntRange(keys, "ThinLineThickness", 1, 0, 65535));
    WidthTolst = uint16_t(ReadIntRange(keys, "ThickLineThickness", 2, 0, 65535));
    // This flag and the width after it are reset on each load and not saved, so they last no
    // longer than the next load.
    AllTonk = false;
    WidthAllTonk = 1;
    // The lower limit of 0.01 keeps the custom width above zero; the upper one is 10.
    WidthCustom = ReadFloatRange(keys, "CustomLineThickness", 2.0, 0.01, 10);
    LineTypeHide = keys.ReadInteger("InvisibleLinesType", 2);
    for (int i = 0; i < LineTypeCount; ++i) {
        // A reference into the shared drafting state, so the assignments below change it at once.
        TPColor &c = FDraft->LineTypeColors[size_t(i)];
        // The default is the colour already held, so an absent key keeps it. The layer flag
        // differs: without its key it goes back to true.
        c.Color = ReadColor(keys, IndexedKey("LineColor", i), c.Color);
        c.PoSloy = keys.ReadBool(IndexedKey("LinesLayerColor", i), true);
    }
    // Copied after the loop, so that the current colour takes over the colour and layer flag just
    // read for line type 2. Before the loop it would still get the old ones.
    FDraft->CurrentColor = FDraft->LineTypeColors[2];
}

void TVtParamsLines::SaveToXml(const TXmlNode &Node) const
{
    TXmlKeyWriter n(Node);
    n.WriteInteger("LineType", LineType);
    n.WriteInteger("ThinLineThickness", WidthTonk);
    n.WriteInteger("ThickLineThickness", WidthTolst);
    n.WriteFloat("CustomLineThickness", WidthCustom);
    n.WriteInteger("InvisibleLinesType", LineTypeHide);
    for (int i = 0; i < LineTypeCount; ++i) {
        // The colours are read back from the drafting state, so changes made there since loading
        // are saved too.
        const TPColor &c = FDraft->LineTypeColors[size_t(i)];
        WriteColor(n, IndexedKey("LineColor", i), c.Color);
        n.WriteBool(IndexedKey("LinesLayerColor", i), c.PoSloy);
    }
}

// ---------------------------------------------------------------------------
// "Text"

namespace {

// Text heights beyond the 32-bit range (or not numbers) fall back.
double SaneHeight(double Value, double Default)
{
    // The test is written so that a NaN fails it, as any comparison with NaN is false, and gets
    // the default; infinities fail it as well. With a default of 3.5, 3e9 gives 3.5 while 12 is
    // kept. Negative heights within the range pass.
    return std::fabs(Value) <= 2147483647.0 ? Value : Default;
}

} // namespace

void TVtParamsText::LoadFromXml(const TXmlNode &Node)
{
    // The default appears twice on purpose: once for an absent key, once for a stored value that
    // SaneHeight rejects.
    HSimStr = SaneHeight(ReadSettingFloat(Node, "TextHeight", 3.5), 3.5);
    Italic = ReadSettingBool(Node, "Italic", true);
    Suzhenie = ReadSettingFloat(Node, "TextRestriction", 1.0);
    Step = ReadSettingFloat(Node, "RowsStep", 0);
    UgolNaklon = ReadSettingFloat(Node, "LineSlope", 0);
    // The range is that of int16_t, so the cast cannot wrap.
    Napravlen = int16_t(ReadIntRange(Node, "TextAlignment", 0, -32768, 32767));
    FontName = Node.ReadString("FontName");
}

void TVtParamsText::SaveToXml(const TXmlNode &Node) const
{
    TXmlKeyWriter n(Node);
    n.WriteFloat("TextHeight", HSimStr);
    n.WriteBool("Italic", Italic);
    n.WriteFloat("TextRestriction", Suzhenie);
    n.WriteFloat("RowsStep", Step);
    n.WriteFloat("LineSlope", UgolNaklon);
    n.WriteInteger("TextAlignment", Napravlen);
    n.WriteString("FontName", FontName);
}

// ---------------------------------------------------------------------------
// "Drawings"

std::array<uint8_t, 16> TVtParamsAutoBinding::DefaultStyle()
{
    // Members 1, 2, 3, 4 and 10: the first 32-bit word 0x41E, little-endian.
    return {0x1E, 0x04};
}

// Reads the 16-byte set from the node's own value, not from a keyed child. An empty value leaves
// the bytes as they were; if they are all zero in the end, the default set is used.
void TVtParamsAutoBinding::LoadFromXml(const TXmlNode &Node)
{
    if (!Node.ValueAsString().isEmpty()) {
        const QByteArray data = ReadBase64(Node);
        // Clearing first matters for short data: with 4 decoded bytes the other 12 must be zero,
        // not left over from an earlier load. Data beyond 16 bytes is ignored.
        AutoBindingStyle.fill(0);
        std::copy_n(data.constData(), std::min<qsizetype>(data.size(), 16), AutoBindingStyle.begin());
    }
    // Also catches text that decodes to nothing. It follows that a set with no members does not
    // survive saving and loading; it returns as the default.
    if (std::all_of(AutoBindingStyle.begin(), AutoBindingStyle.end(), [](uint8_t b) { return b == 0; }))
        AutoBindingStyle = DefaultStyle();
}

void TVtParamsAutoBinding::SaveToXml(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    // Clears the node's children before its value is written, as the set is stored in the node
    // itself.
    n.DeleteAllNodes();
    WriteBase64(n, QByteArray(reinterpret_cast<const char *>(AutoBindingStyle.data()), 16));
}

// The dimension settings have no copy here: they are read straight into two records of the
// drafting state, ParRazmer80 for the look and ParRazmer for the accuracies.
void TVtParamsRazmer::LoadFromXml(const TXmlNode &Node)
{
    Tparraz80 &d = FDraft->ParRazmer80;
    d.htxtrn = SaneHeight(ReadSettingFloat(Node, "TextHeight", 5.0), 5.0);
    d.FontName = Node.ReadString("FontName");
    d.Italic = ReadSettingBool(Node, "Italic", true);
    // The limits 0 to 255 match the uint8_t fields, here and for KakKw; the accuracies below get
    // the uint16_t range for the same reason.
    d.strraz = uint8_t(ReadIntRange(Node, "ArrowType", 1, 0, 255));
    d.strrazmm = ReadSettingFloat(Node, "ArrowSize", 5.0);
    d.KakKw = uint8_t(ReadIntRange(Node, "MethodOfWritingAdditional", 0, 0, 255));
    FDraft->ParRazmer.toslraz = uint16_t(ReadIntRange(Node, "AccuracyOfLinearSize", 1, 0, 65535));
    FDraft->ParRazmer.tosuraz = uint16_t(ReadIntRange(Node, "AccuracyOfTheAngularSize", 1, 0, 65535));
}

void TVtParamsRazmer::SaveToXml(const TXmlNode &Node) const
{
    // Saves what the drafting state holds now, including changes made since loading.
    const Tparraz80 &d = FDraft->ParRazmer80;
    TXmlKeyWriter n(Node);
    n.WriteFloat("TextHeight", d.htxtrn);
    n.WriteString("FontName", d.FontName);
    n.WriteBool("Italic", d.Italic);
    n.WriteInteger("ArrowType", d.strraz);
    n.WriteFloat("ArrowSize", d.strrazmm);
    n.WriteInteger("MethodOfWritingAdditional", d.KakKw);
    n.WriteInteger("AccuracyOfLinearSize", FDraft->ParRazmer.toslraz);
    n.WriteInteger("AccuracyOfTheAngularSize", FDraft->ParRazmer.tosuraz);
}

void TVtParamsShtrih::LoadFromXml(const TXmlNode &Node)
{
    // Hatch values are set through the record's own setters and not by writing its fields, while
    // SaveToXml reads the fields directly.
    TParStrih &h = FDraft->ParStrih;
    h.SetTypStrih(int32_t(ReadIntRange(Node, "ShtrihType", 0, 0, 65535)));
    h.SetStepStrih(ReadSettingFloat(Node, "ShtrihStep", 3.0));
    h.SetNaklStrih(int32_t(ReadIntRange(Node, "ShtrihAngle", 45, -32768, 32767)));
    // Without this child the pattern in the drafting state stays as it is. There is no replacement
    // for an all-zero pattern, unlike in TVtParamsAutoBinding.
    if (const TXmlNode lin = Node.FindNode("LinStr")) {
        const QByteArray data = ReadBase64(lin);
        // Zeroed first so that data shorter than 16 bytes leaves no old bytes at the end; longer
        // data is cut off at 16.
        FDraft->HatchLinePattern.fill(0);
        std::copy_n(data.constData(), std::min<qsizetype>(data.size(), 16), FDraft->HatchLinePattern.begin());
    }
}

void TVtParamsShtrih::SaveToXml(const TXmlNode &Node) const
{
    const TParStrih &h = FDraft->ParStrih;
    TXmlKeyWriter n(Node);
    n.WriteInteger("ShtrihType", h.TypStrihV);
    n.WriteFloat("ShtrihStep", h.StepStrihV);
    n.WriteInteger("ShtrihAngle", h.NaklStrihV);
    TXmlNode lin = n.NodeNew("LinStr");
    // Always writes the full 16 bytes. The cast only views them as char, and QByteArray makes its
    // own copy.
    WriteBase64(lin, QByteArray(reinterpret_cast<const char *>(FDraft->HatchLinePattern.data()), 16));
}

// A null Draft stands for the state returned by DraftModuleState(). The dimension and hatch
// sections are given the resolved FDraft, so all three work on one state. Members are initialised
// in the order of their declaration, so FDraft has to be declared before the sections that use it.
TVtParamsDrawing::TVtParamsDrawing(TDraftModuleState *Draft)
    : FDraft(Draft ? Draft : &DraftModuleState()), FAutoBinding(std::make_unique<TVtParamsAutoBinding>()),
      FRazmer(std::make_unique<TVtParamsRazmer>(FDraft)), FShtrih(std::make_unique<TVtParamsShtrih>(FDraft))
{
}

TVtParamsDrawing::~TVtParamsDrawing() = default;

void TVtParamsDrawing::LoadFromXml(const TXmlNode &Node)
{
    const TXmlKeyIndex keys(Node);
    TXmlNode n = Node;
    // The three child sections come first and do not depend on the keys read afterwards; the first
    // two write to the same drafting state as this method.
    FRazmer->LoadFromXml(n.NodeFindOrCreate("Sizes"));
    FShtrih->LoadFromXml(n.NodeFindOrCreate("Hatch"));
    FAutoBinding->LoadFromXml(n.NodeFindOrCreate("AutoBinding"));
    CursorStep = keys.ReadFloat("CursorStep", 10.0);
    // The working step starts from the stored one on each load. It is not saved, so a step changed
    // during work is lost unless CursorStep is changed as well.
    CurrentStep = CursorStep;
    MasStep = ReadLines(keys, "Steps");
    MasMstb = ReadLines(keys, "Scales");
    MasGridStep = ReadLines(keys, "MasGridStep");
    FShowGrig = keys.ReadBool("ShowGrid", false);
    GridStep = keys.ReadFloat("GridStep", 10.0);
    GridPointSize = keys.ReadFloat("GridPointSize", 1.0);
    // From here to LayerAvailable the values go to the drafting state; StepOrtogonal after them
    // belongs to this object again.
    TDraftModuleState &e = *FDraft;
    e.mstb = keys.ReadFloat("Scope", 1.0);
    e.ZoomFactor = keys.ReadFloat("ZoomFactor", 1.4);
    e.RecordWmf = keys.ReadBool("RecordWmf", false);
    e.Ortho = keys.ReadBool("Ortho", true);
    e.OrthoZone = keys.ReadFloat("OrthoZone", 7.0);
    e.LayerAvailable = keys.ReadBool("LayerAvailable", true);
    StepOrtogonal = keys.ReadFloat("OrthoStep", 90.0);
    // An empty list is treated like an absent one, so a user who clears the steps gets the
    // built-in list after the next load. The same goes for the scales and grid steps below.
    if (MasStep.isEmpty())
        MasStep = {"10.0", "5.0", "1.0", "0.5", "0.1", "0.05", "0.01", "50.0", "20.0"};
    if (MasMstb.isEmpty())
        MasMstb = {"0.1", "0.25", "0.5", "1.0", "1.5", "2", "2.5", "5", "10"};
    if (MasGridStep.isEmpty())
        MasGridStep = {"2", "4", "8", "16", "32", "64", "128", "256", "512"};
}

void TVtParamsDrawing::SaveToXml(const TXmlNode &Node) const
{
    // The built-in lists are written out like any others once a load has filled them in, so later
    // loads of that file read them as stored values.
    TXmlKeyWriter n(Node);
    FRazmer->SaveToXml(n.NodeNew("Sizes"));
    FShtrih->SaveToXml(n.NodeNew("Hatch"));
    FAutoBinding->SaveToXml(n.NodeNew("AutoBinding"));
    n.WriteFloat("CursorStep", CursorStep);
    WriteLines(n, "Steps", MasStep);
    WriteLines(n, "Scales", MasMstb);
    WriteLines(n, "MasGridStep", MasGridStep);
    n.WriteBool("ShowGrid", FShowGrig);
    n.WriteFloat("GridStep", GridStep);
    n.WriteFloat("GridPointSize", GridPointSize);
    // Read from the shared drafting state, so the scale, zoom and ortho settings in force at this
    // moment are the ones saved.
    const TDraftModuleState &e = *FDraft;
    n.WriteFloat("Scope", e.mstb);
    n.WriteFloat("ZoomFactor", e.ZoomFactor);
    n.WriteBool("RecordWmf", e.RecordWmf);
    n.WriteBool("Ortho", e.Ortho);
    n.WriteFloat("OrthoZone", e.OrthoZone);
    n.WriteFloat("OrthoStep", StepOrtogonal);
    n.WriteBool("LayerAvailable", e.LayerAvailable);
}

// ---------------------------------------------------------------------------
// Model-view parameter sets

void TVtModelViewParams::LoadFromXml(const TXmlNode &Node)
{
    // Sets all stored fields, from the file or from defaults, which Assign relies on to leave
    // nothing of the old set behind. The Inter fields are not touched.
    const TXmlKeyIndex keys(Node);
    ViewStyle = keys.ReadInteger("ViewStyle", 3);
    HideLinesColor = ReadColorForm(keys, "HideLinesColor", 0xC0C0C0);
    HideLinesStyle = keys.ReadInteger("HideLinesStyle", 0);
    ShowGabaritSizes = keys.ReadBool("ShowGabaritSizes", true);
    MakeObjectsBlocks = keys.ReadBool("MakeObjectsBlocks", true);
    DrawPanelsTextureDirection = keys.ReadBool("DrawPanelsTextureDirection", false);
    DrawMstb = keys.ReadFloat("DrawMstb", 0.1);
    // Cast to the enum only after the range from fdsBodyAndHoles to fdsOnlyBody is applied, so a
    // number from the file cannot become a value outside it. A new style beyond either end needs
    // the limits moved.
    FastDrawStyle = TVtModelViewParamsFastDrawStyle(ReadIntRange(keys, "FastDrawStyle", fdsBodyAndHoles,
                                                                 fdsBodyAndHoles, fdsOnlyBody));
    FastenerScale = keys.ReadFloat("FastenerScale", 1.0);
    PositionsEnabled = keys.ReadBool("PositionsEnabled", true);
    PositionsType = keys.ReadInteger("PositionsType", 0);
    PositionsForFast = keys.ReadBool("PositionsForFast", true);
    PositionsForDetails = keys.ReadBool("PositionsForDetails", true);
    PositionsForAsm = keys.ReadBool("PositionsForAsm", true);
    PositionsDeleteDuplicates = keys.ReadBool("PositionsDeleteDuplicates", false);
    // One key holds the whole list of name masks as comma text; LinesToCommaText in SaveToXml is
    // the reverse step.
    PositionsExceptions = CommaTextToLines(keys.ReadString("PositionsExceptions"));
}

void TVtModelViewParams::SaveToXml(const TXmlNode &Node) const
{
    TXmlKeyWriter n(Node);
    n.WriteInteger("ViewStyle", ViewStyle);
    // Written in the form that ReadColorForm expects, not with WriteColor.
    WriteColorForm(n, "HideLinesColor", HideLinesColor);
    n.WriteInteger("HideLinesStyle", HideLinesStyle);
    n.WriteBool("ShowGabaritSizes", ShowGabaritSizes);
    n.WriteBool("DrawPanelsTextureDirection", DrawPanelsTextureDirection);
    n.WriteBool("MakeObjectsBlocks", MakeObjectsBlocks);
    n.WriteFloat("DrawMstb", DrawMstb);
    n.WriteInteger("FastDrawStyle", FastDrawStyle);
    n.WriteFloat("FastenerScale", FastenerScale);
    n.WriteBool("PositionsEnabled", PositionsEnabled);
    n.WriteInteger("PositionsType", PositionsType);
    n.WriteBool("PositionsForFast", PositionsForFast);
    n.WriteBool("PositionsForDetails", PositionsForDetails);
    n.WriteBool("PositionsForAsm", PositionsForAsm);
    n.WriteBool("PositionsDeleteDuplicates", PositionsDeleteDuplicates);
    n.WriteString("PositionsExceptions", LinesToCommaText(PositionsExceptions));
}

// Copies by saving Src to a temporary document and loading it here. Only fields handled by both
// methods are carried over: a field added to just one of them would be missed, and the Inter
// fields keep their values. Src is fully written before loading starts, so assigning a set to
// itself works.
void TVtModelViewParams::Assign(const TVtModelViewParams &Src)
{
    TNativeXml doc;
    Src.SaveToXml(doc.Root());
    LoadFromXml(doc.Root());
}

// False as soon as one exception mask matches the object name. Both sides are lower-cased, so case
// does not matter, and an empty exception list lets every name through. The Positions flags are
// not consulted; the caller has to test them.
bool TVtModelViewParams::CanPosition(const QString &AObjName) const
{
    const QString name = AObjName.toLower();
    for (const QString &mask : PositionsExceptions)
        if (MatchesMask(name, mask.toLower()))
            return false;
    return true;
}

// Resets the fields that are neither saved nor copied by Assign. Despite the name not all flags
// become false: objects in blocks, positions and fasteners start switched on.
void TVtModelViewParams::ClearInterfaceParams()
{
    InterCaption.clear();
    InterWithGagSizes = false;
    InterWithObjInBlocks = true;
    InterWithMstbView = false;
    InterWithMstbFast = false;
    InterPositions = true;
    InterFast = true;
}
