/*
 * Holds the settings of drawing generation and moves them between memory and one XML file. A tree
 * of parameter objects hangs below TCreateDrawingsParams: the user's named sets, the symbol lists,
 * the assembly scheme and four built-in sets for special modes. LoadFrom walks the tree from the
 * top and puts a default where a value is missing; SaveTo walks the same tree, so a key has to be
 * spelled alike in both. Drawing code gets the tree from CreateDrawingsParams(), which loads it on
 * first use, and reads the set that ActiveSet() picks for the current mode.
 */
#include "drawings/DrawingsParams.h"

#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "draft2d/model/gprdat.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace drawings {

namespace {

// Goes through TranslateText wherever it is used, so the name given to an unnamed set follows the
// program's language.
const char *const StandardSetName = "Стандартная";

// An ordinal within 0..Max; anything else (or nothing) gives the default.
template <class E>
E ReadEnum(const TXmlNode &Node, const char *Name, E Default, E Max)
{
    // Max is the last enumerator the caller accepts. An enumerator added after it would be written
    // by WriteEnum but come back as Default until the Max in the matching LoadFrom is raised too.
    const int v = Node.ReadInteger(Name, int(Default));
    return v >= 0 && v <= int(Max) ? E(v) : Default;
}

// The ordinal itself goes into the file, so reordering or inserting enumerators changes what
// existing files mean.
template <class E>
void WriteEnum(TXmlNode &Node, const char *Name, E Value)
{
    Node.WriteInteger(Name, int(Value));
}

// A line type: above 9 taken as 8; a value that is no byte gives the default.
uint8_t ReadLineType(const TXmlNode &Node, const char *Name, uint8_t Default)
{
    const TXmlNode n = Node.FindNode(Name);
    if (!n)
        return Default;
    bool ok = false;
    // Parsed from the text into a wide integer, so that a non-number or a value such as 300 is
    // noticed instead of being cut down to a byte.
    const qlonglong v = n.ValueAsString().trimmed().toLongLong(&ok);
    if (!ok || v < 0 || v > 255)
        return Default;
    // So 9 stays 9, 12 becomes 8, while 300 and -1 were already answered with the default above.
    return v > 9 ? 8 : uint8_t(v);
}

// A set stored as one byte in two hexadecimal digits; fewer digits give the default.
uint8_t ReadByteSet(const TXmlNode &Node, const char *Name, uint8_t Default)
{
    const TXmlNode n = Node.FindNode(Name);
    if (!n)
        return Default;
    const QString text = n.ValueAsString();
    if (text.size() < 2)
        return Default;
    bool ok = false;
    // Only the first two characters count: "0F" gives 15, and anything after them is ignored. Text
    // that is not hexadecimal gives the default.
    const uint v = text.left(2).toUInt(&ok, 16);
    return ok ? uint8_t(v) : Default;
}

void WriteByteSet(TXmlNode &Node, const char *Name, uint8_t Value)
{
    // The padding to two digits matters: 5 is written as "05", because ReadByteSet takes a single
    // digit for a damaged value and returns its default.
    Node.WriteString(Name, QStringLiteral("%1").arg(uint(Value), 2, 16, QChar('0')).toUpper());
}

void InsertSorted(QStringList &List, const QString &S)
{
    // The list is kept in case-insensitive order with each name once. Of two spellings that differ
    // only in case, the one inserted first stays. The binary search needs a list that is already
    // sorted, which holds because LoadFrom clears it and fills it only through here.
    const auto less = [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; };
    auto it = std::lower_bound(List.begin(), List.end(), S, less);
    if (it != List.end() && QString::compare(*it, S, Qt::CaseInsensitive) == 0)
        return;
    List.insert(it, S);
}

QString DefaultMask(const char *Word)
{
    // The word is translated when the owning object is constructed, so the mask is fixed in the
    // language active at that moment. Untranslated, "Гвоздь" gives the mask "Гвоздь*".
    return TranslateText(Word) + QStringLiteral("*");
}

QString DocSetFolder()
{
    // VtParams is a global that may still be null when the settings are first asked for, hence the
    // check.
    if (VtParams)
        return VtParams->Paths()->DocSet();
    return QString();
}

// The unit-level answer on draft blocks (set by the generator before a run).
bool GDraftBlocksAsBlocks = false;

} // namespace

// The flag is process-wide and stands outside the parameter tree: freeing, replacing or reloading
// the settings leaves it unchanged.
void SetDraftBlocksAsBlocks(bool Value) noexcept { GDraftBlocksAsBlocks = Value; }
bool DraftBlocksAsBlocks() noexcept { return GDraftBlocksAsBlocks; }

// ---------------------------------------------------------------------------
// TCreateDrawingsParamsObjFilter

void TCreateDrawingsParamsObjFilter::LoadFrom(const TXmlNode &Node)
{
    // The prefix keeps filters apart that share one XML node, as the fastener and band filters of
    // the advanced drawing settings do. With "Butt" the exceptions are stored in
    // "ButtsExceptions".
    const QByteArray p = ObjName;
    auto readList = [&](const QByteArray &Element, QStringList &List) {
        List.clear();
        const TXmlNode n = Node.FindNode(Element);
        if (!n)
            return false;
        for (TXmlNode child : n)
            InsertSorted(List, child.ValueAsString());
        return true;
    };
    // A missing element and an empty one are different cases. Without the element the default mask
    // applies; an element without children means that the user emptied the list, and it stays
    // empty. SaveTo therefore writes the element even for an empty list.
    if (!readList(p + "sExceptions", Exceptions) && !DefFilter.isEmpty())
        Exceptions = QStringList{DefFilter};
    readList(p + "sUserChecked", UserChecked);
    readList(p + "sUserUnChecked", UserUnChecked);
    DrawUnChecked = Node.ReadBool(p + "sDrawUnChecked", true);
}

void TCreateDrawingsParamsObjFilter::SaveTo(const TXmlNode &Node) const
{
    // TXmlNode is a handle, so the copy writes into the same XML node. It is made because the
    // writing calls need a node that is not const; the other SaveTo methods do the same.
    TXmlNode node = Node;
    const QByteArray p = ObjName;
    auto writeList = [&](const QByteArray &Element, const QByteArray &Child, const QStringList &List) {
        TXmlNode n = node.NodeFindOrCreate(Element);
        // Old entries go first, otherwise a second save into the same node would add the names
        // again. The children are numbered, as in "ExceptButt0", but LoadFrom reads only their
        // values and ignores their names.
        n.DeleteAllNodes();
        for (int i = 0; i < List.size(); ++i)
            n.NodeNew(Child + p + QByteArray::number(i)).SetValueAsString(List[i]);
    };
    writeList(p + "sExceptions", "Except", Exceptions);
    writeList(p + "sUserChecked", "UserChecked", UserChecked);
    writeList(p + "sUserUnChecked", "UserUnChecked", UserUnChecked);
    node.WriteBool(p + "sDrawUnChecked", DrawUnChecked, true);
}

// The name leaves the opposite list before it joins its own, so a changed mind moves it across.
// New names go to the end in the order of choice; the next LoadFrom puts the list into
// alphabetical order.
void TCreateDrawingsParamsObjFilter::RecordUserChoice(const QString &Name, bool Checked)
{
    (Checked ? UserUnChecked : UserChecked).removeOne(Name);
    (Checked ? UserChecked : UserUnChecked).append(Name);
}

// ---------------------------------------------------------------------------
// Scale table

void TMstbItem::LoadFrom(const TXmlNode &Node)
{
    // Both values fall back to 0. A row without a scale is thus recognisable, and
    // TMstbList::LoadFrom drops it.
    MaxGab = Node.ReadFloat("Dimension", 0);
    Mstb = Node.ReadFloat("Scope_mstb", 0);
}

void TMstbItem::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    n.WriteFloat("Dimension", MaxGab);
    n.WriteFloat("Scope_mstb", Mstb);
}

void TMstbList::FillDefaults()
{
    // Replaces the whole table, the coefficient included. The rows run from 200 to 3000 in steps
    // of 100, each with the scale 300 / size: the first gets 1.5, the one for 600 gets 0.5 and the
    // last gets 0.1.
    Items.clear();
    Koef = 300;
    for (int gab = 200; gab <= 3000; gab += 100)
        Items.push_back({double(gab), RoundToDigits(3, Koef / gab)});
    SortList();
}

void TMstbList::SortList()
{
    // Sizes closer than 0.001 count as equal, and the stable sort keeps such rows in their former
    // order. GetMstbDrawing needs the ascending order, as it stops at the first row that is large
    // enough.
    std::stable_sort(Items.begin(), Items.end(),
                     [](const TMstbItem &a, const TMstbItem &b) { return a.MaxGab < b.MaxGab - 0.001; });
}

// The rows come from this object, but AutoMstbDraw and the fixed MstbDrawing come from the active
// set. The fixed scale is also the answer when the table is empty.
double TMstbList::GetMstbDrawing(double MaxGabarit) const
{
    const TCreateDrawingsParamsDrawing &d = *CreateDrawingsParams().ActiveSet()->Drawing;
    double result = d.MstbDrawing;
    if (d.AutoMstbDraw && !Items.empty()) {
        // Starts with the last row, so a size beyond the table gets the scale of the largest row.
        // With the default table 650 takes the row for 700, about 0.429, and 5000 takes 0.1. A
        // size equal to a row's MaxGab still belongs to that row.
        result = Items.back().Mstb;
        for (const TMstbItem &item : Items)
            if (item.MaxGab >= MaxGabarit) {
                result = item.Mstb;
                break;
            }
    }
    return RoundToDigits(3, result);
}

// Plain division without a table or rounding. The caller must keep MaxGabarit away from zero, as
// TFurnPanelButtsDrawer::GetDrawMstb does with its own check.
double TMstbList::CalcMstbDrawing(double AKoef, double MaxGabarit)
{
    return AKoef / MaxGabarit;
}

void TMstbList::LoadFrom(const TXmlNode &Node)
{
    Items.clear();
    Koef = Node.ReadFloat("Koef", 300);
    for (TXmlNode child : Node) {
        if (child.Name() != "Scope")
            continue;
        TMstbItem item;
        item.LoadFrom(child);
        // Every paper size is divided by the scale: a row without one is dropped.
        if (item.Mstb > 0 && std::isfinite(item.Mstb) && std::isfinite(item.MaxGab))
            Items.push_back(item);
    }
    // Reached both for a missing node and when every row was dropped. The defaults also set Koef
    // back to 300, whatever was read above.
    if (Items.empty())
        FillDefaults();
    SortList();
}

void TMstbList::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    // The rows are appended as new "Scope" nodes, so the old ones have to go first or the table
    // would grow with each save into the same node.
    n.DeleteAllNodes();
    n.WriteFloat("Koef", Koef, 300);
    for (const TMstbItem &item : Items)
        item.SaveTo(n.NodeNew("Scope"));
}

// ---------------------------------------------------------------------------
// Title block

void TCrDrawingShtamp::SetPreviewParams(TDrawingMode Mode)
{
    // The other modes keep the title block they have; the constructor of TCreateDrawingsParams
    // also calls this with dmSpecifProject.
    if (Mode == dmPreview || Mode == dmContourEditor || Mode == dmCuttingBirka)
        ShtampType = shtNone;
}

void TCrDrawingShtamp::LoadFrom(const TXmlNode &Node)
{
    ShtampType = ReadEnum(Node, "ShtampType", shtMebShtamp, shtUser);
    // Read whatever ShtampType says, so a user's file name survives while another kind of title
    // block is chosen.
    UserFileName = Node.ReadString("UserFileName", QStringLiteral("MebStmpN.frw"));
    WriteToGabarits = Node.ReadBool("WriteToGabarits", false);
    Gab1X = Node.ReadFloat("GabaritX1", 30);
    Gab1Y = Node.ReadFloat("GabaritY1", 70);
    Gab2X = Node.ReadFloat("GabaritX2", 195);
    Gab2Y = Node.ReadFloat("GabaritY2", 270);
    ValRazrab = Node.ReadString("Razrab");
    ValProveril = Node.ReadString("Proveril");
    ValT_Kontr = Node.ReadString("T_Kontr");
    ValN_Kontr = Node.ReadString("N_Kontr");
    ValUtv = Node.ReadString("Utv");
    ValFirm = Node.ReadString("Firm");
    MashFormat = Node.ReadInteger("MashFormat", 4);
    MashKratn = Node.ReadInteger("MashKratn", 1);
    MashOrientHoriz = Node.ReadBool("MashOrientHoriz", false);
}

void TCrDrawingShtamp::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    WriteEnum(n, "ShtampType", ShtampType);
    n.WriteString("UserFileName", UserFileName);
    n.WriteBool("WriteToGabarits", WriteToGabarits);
    n.WriteFloat("GabaritX1", Gab1X);
    n.WriteFloat("GabaritY1", Gab1Y);
    n.WriteFloat("GabaritX2", Gab2X);
    n.WriteFloat("GabaritY2", Gab2Y);
    n.WriteString("Razrab", ValRazrab);
    n.WriteString("Proveril", ValProveril);
    n.WriteString("T_Kontr", ValT_Kontr);
    n.WriteString("N_Kontr", ValN_Kontr);
    n.WriteString("Utv", ValUtv);
    n.WriteString("Firm", ValFirm);
    n.WriteInteger("MashFormat", MashFormat);
    n.WriteInteger("MashKratn", MashKratn);
    n.WriteBool("MashOrientHoriz", MashOrientHoriz);
}

// ---------------------------------------------------------------------------
// Specification

TCrDrawingParSpecif::TCrDrawingParSpecif() : ButtFilter("Butt", DefaultMask("Технологич")) {}

// The value in force, as opposed to the stored one: work on a selection switches model blocks off.
// SaveTo writes ModelBlocksValue, so such a run does not change the user's setting in the file.
bool TCrDrawingParSpecif::ModelBlocks() const
{
    return ModelBlocksValue && !CreateDrawingsParams().MakeForSelected;
}

void TCrDrawingParSpecif::LoadFrom(const TXmlNode &Node)
{
    ForAssembly = Node.ReadBool("ForAssembly", true);
    ForFastener = Node.ReadBool("ForFastener", true);
    ForAsmFast = Node.ReadBool("ForAsmFast", false);
    SortType = ReadEnum(Node, "SortType", sstPosit, ssMaterial);
    SortAssemblyType = ReadEnum(Node, "SortAssemblyType", sstPosit, ssMaterial);
    AddGOSTMater = Node.ReadBool("AddGOSTMater", true);
    TablesInBlocks = Node.ReadBool("TablesInBlocks", false);
    ModelBlocksValue = Node.ReadBool("ModelBlocks", false);
    HierarchyBlock = Node.ReadBool("HierarchyBlock", false);
    SeparatorBlocks = Node.ReadString("SeparatorBlocks", QStringLiteral("_"));
    // Field and key carry different names, and the value passes through unchanged. Existing files
    // depend on this key, so it has to stay as it is here and in SaveTo.
    IsTableSplitMaterial = Node.ReadBool("isTableWithoutSplitMaterial", false);
    OutPutXLSinOneSheet = Node.ReadBool("OutPutXLSinOneSheet", false);
    OutPutTXTinOneFile = Node.ReadBool("OutPutTXTinOneFile", false);
    OutPutLDWinOneFile = Node.ReadBool("OutPutLDWinOneFile", false);
    WriteMaterial = Node.ReadBool("WriteMaterial", false);
    StructureProject = Node.ReadBool("StructureProject", false);
    DraftBlockIsBlock = Node.ReadBool("DraftBlockIsBlock", false);
    DeliveryList = Node.ReadBool("DeliveryList", true);
    PlasticAutoRotate = ReadEnum(Node, "PlasticAutoRotate", prFromPanel, prFromPanel);
    SpecificForAllObjects = Node.ReadBool("SpecificForAllObjects", true);
    // One bit per file format, numbered by the enumerator; without a usable value only the ffLDW
    // bit is set.
    FileFormats = ReadByteSet(Node, "FileFormats", uint8_t(1u << ffLDW));
    OutInfoFormatPanel.LoadFrom(Node.FindNode("OutInfoFormatPanel"));
    OutInfoFormatAssembly.LoadFrom(Node.FindNode("OutInfoFormatAssembly"));
    OutInfoFormatSpecifButts.LoadFrom(Node.FindNode("OutInfoFormatSpecifButts"));
    // The filter has no node of its own here. It reads its "Butt..." keys from the specification
    // node, beside the plain values.
    ButtFilter.LoadFrom(Node);
}

void TCrDrawingParSpecif::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    // Clearing comes first because the three format blocks below are added with NodeNew. Without
    // it a repeated save would leave two nodes of the same name. It also means that nothing else
    // may be stored in this node before the call.
    n.DeleteAllNodes();
    n.WriteBool("ForAssembly", ForAssembly);
    n.WriteBool("ForFastener", ForFastener);
    n.WriteBool("ForAsmFast", ForAsmFast);
    WriteEnum(n, "SortType", SortType);
    WriteEnum(n, "SortAssemblyType", SortAssemblyType);
    n.WriteBool("AddGOSTMater", AddGOSTMater);
    n.WriteBool("TablesInBlocks", TablesInBlocks);
    n.WriteBool("ModelBlocks", ModelBlocksValue);
    n.WriteBool("HierarchyBlock", HierarchyBlock);
    n.WriteString("SeparatorBlocks", SeparatorBlocks);
    n.WriteBool("isTableWithoutSplitMaterial", IsTableSplitMaterial);
    n.WriteBool("OutPutXLSinOneSheet", OutPutXLSinOneSheet);
    n.WriteBool("OutPutTXTinOneFile", OutPutTXTinOneFile);
    n.WriteBool("OutPutLDWinOneFile", OutPutLDWinOneFile);
    n.WriteBool("WriteMaterial", WriteMaterial);
    n.WriteBool("StructureProject", StructureProject);
    n.WriteBool("DraftBlockIsBlock", DraftBlockIsBlock);
    n.WriteBool("DeliveryList", DeliveryList);
    WriteEnum(n, "PlasticAutoRotate", PlasticAutoRotate);
    n.WriteBool("SpecificForAllObjects", SpecificForAllObjects);
    WriteByteSet(n, "FileFormats", FileFormats);
    OutInfoFormatPanel.SaveTo(n.NodeNew("OutInfoFormatPanel"));
    OutInfoFormatAssembly.SaveTo(n.NodeNew("OutInfoFormatAssembly"));
    OutInfoFormatSpecifButts.SaveTo(n.NodeNew("OutInfoFormatSpecifButts"));
    // Writes into the same node, so it has to come after the clearing at the top.
    ButtFilter.SaveTo(n);
}

// ---------------------------------------------------------------------------
// Assemblies

namespace {
// One bit per view, with the enumerator as bit number. The set is a single byte in memory and in
// the file, so the enumerators of the views must stay below 8.
constexpr uint8_t DefaultAsmViews = (1u << avFront) | (1u << avLeft) | (1u << avTop) | (1u << avStandart);
}

TCrDrawingParAssembly::TCrDrawingParAssembly()
{
    // Gives a set that was never loaded the overall sizes in its views. LoadFrom later hands the
    // same object to LoadFromXml.
    ModelViewParams.ShowGabaritSizes = true;
}

TCrDrawingParAssembly::~TCrDrawingParAssembly() = default;

void TCrDrawingParAssembly::LoadFrom(const TXmlNode &Node)
{
    AssemblyCreate = Node.ReadBool("AssemblyCreate", true);
    AssemblyForAllObjects = Node.ReadBool("AssemblyForAllObjects", true);
    // The spelling of this key is part of the file format: changing it in one place only would
    // make the stored value fall back to 40.
    AsseblyType = Node.ReadInteger("AsseblyType", 40);
    AsmViews = ReadByteSet(Node, "SelectedViews", DefaultAsmViews);
    ViewOffset = Node.ReadFloat("ViewOffset", 10);
    ModelViewParams.LoadFromXml(Node.FindNode("ModelViewParams"));
}

void TCrDrawingParAssembly::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    n.WriteBool("AssemblyCreate", AssemblyCreate);
    n.WriteBool("AssemblyForAllObjects", AssemblyForAllObjects);
    n.WriteInteger("AsseblyType", AsseblyType);
    WriteByteSet(n, "SelectedViews", AsmViews);
    n.WriteFloat("ViewOffset", ViewOffset);
    ModelViewParams.SaveToXml(n.NodeFindOrCreate("ModelViewParams"));
}

void TCrDrawingParAssemblyOnBlock::LoadFrom(const TXmlNode &Node)
{
    // The base part shares this XML node, so the keys added below must differ from those of
    // TCrDrawingParAssembly.
    TCrDrawingParAssembly::LoadFrom(Node);
    SpecificOnPanels = Node.ReadBool("SpecificOnPanels", true);
    SpecificOnProfiles = Node.ReadBool("SpecificOnProfiles", true);
    SpecificOnAsmFast = Node.ReadBool("SpecificOnAsmFast", true);
    SpecifFormatPanels.LoadFrom(Node.FindNode("SpecifFormatPanels"));
    SpecifFormatProfiles.LoadFrom(Node.FindNode("SpecifFormatProfiles"));
    // The key turns round the last two words of the field's name. SaveTo uses the same key, and
    // both have to change together.
    SpecifFormatFurnAsm.LoadFrom(Node.FindNode("SpecifFormatAsmFurn"));
}

void TCrDrawingParAssemblyOnBlock::SaveTo(const TXmlNode &Node) const
{
    TCrDrawingParAssembly::SaveTo(Node);
    TXmlNode n = Node;
    n.WriteBool("SpecificOnPanels", SpecificOnPanels);
    n.WriteBool("SpecificOnProfiles", SpecificOnProfiles);
    n.WriteBool("SpecificOnAsmFast", SpecificOnAsmFast);
    SpecifFormatPanels.SaveTo(n.NodeFindOrCreate("SpecifFormatPanels"));
    SpecifFormatProfiles.SaveTo(n.NodeFindOrCreate("SpecifFormatProfiles"));
    SpecifFormatFurnAsm.SaveTo(n.NodeFindOrCreate("SpecifFormatAsmFurn"));
}

TSchemeAssemblyParams::TSchemeAssemblyParams() : FastFilter("Fastener", DefaultMask("Гвоздь")) {}

void TSchemeAssemblyParams::LoadFrom(const TXmlNode &Node)
{
    SchemeForBlocks = Node.ReadBool("SchemeForBlocks", false);
    SaveToLibrary = Node.ReadBool("SaveToLibrary", false);
    SpreadX = Node.ReadFloat("SpreadX", 0.5);
    SpreadY = Node.ReadFloat("SpreadY", 0.3);
    SpreadZ = Node.ReadFloat("SpreadZ", 1.0);
    MoveBlocks = Node.ReadBool("MoveBlocks", false);
    MoveExpandedBlocks = Node.ReadBool("MoveExpandedBlocks", true);
    DrawLinkLines = Node.ReadBool("DrawLinkLines", true);
    // This filter sits in a node of its own, unlike the filters of the advanced drawing settings
    // and the specification, which write beside their owner's keys.
    FastFilter.LoadFrom(Node.FindNode("FastFilter"));
    SaveInLines = Node.ReadBool("SaveInLines", true);
    SaveInLinesType = Node.ReadInteger("SaveInLinesType", 0);
    MakeFastTable = Node.ReadBool("MakeFastTable", true);
    ModelViewParams.LoadFromXml(Node.FindNode("ModelViewParams"));
}

void TSchemeAssemblyParams::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    n.WriteBool("SchemeForBlocks", SchemeForBlocks);
    n.WriteBool("SaveToLibrary", SaveToLibrary);
    n.WriteFloat("SpreadX", SpreadX);
    n.WriteFloat("SpreadY", SpreadY);
    n.WriteFloat("SpreadZ", SpreadZ);
    n.WriteBool("MoveBlocks", MoveBlocks);
    n.WriteBool("MoveExpandedBlocks", MoveExpandedBlocks);
    n.WriteBool("DrawLinkLines", DrawLinkLines);
    FastFilter.SaveTo(n.NodeFindOrCreate("FastFilter"));
    n.WriteBool("SaveInLines", SaveInLines);
    n.WriteInteger("SaveInLinesType", SaveInLinesType);
    n.WriteBool("MakeFastTable", MakeFastTable);
    ModelViewParams.SaveToXml(n.NodeFindOrCreate("ModelViewParams"));
}

void TFastenerTableParams::LoadFrom(const TXmlNode &Node)
{
    CellWidth = Node.ReadFloat("CellWidth", 30);
    CellHeight = Node.ReadFloat("CellHeight", 30);
}

void TFastenerTableParams::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    n.WriteFloat("CellWidth", CellWidth);
    n.WriteFloat("CellHeight", CellHeight);
}

// ---------------------------------------------------------------------------
// Title page, advanced drawing settings, layouts, second page

void TCreateDrawingsParamsTitlePage::LoadFrom(const TXmlNode &Node)
{
    Make = Node.ReadBool("Make", false);
    FragmentFileName = Node.ReadString("FragmentFileName");
}

void TCreateDrawingsParamsTitlePage::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    n.WriteBool("Make", Make);
    n.WriteString("FragmentFileName", FragmentFileName);
}

// Both filters are stored in the same XML node, so their first arguments must differ: they become
// the prefixes of the keys.
TCreateDrawingsParamsDrawingAdvanced::TCreateDrawingsParamsDrawingAdvanced()
    : FastFilter("Fastener", DefaultMask("Гвоздь")), ButtFilter("Butt", DefaultMask("Технологич"))
{
}

void TCreateDrawingsParamsDrawingAdvanced::SetPreviewParams(TDrawingMode Mode)
{
    // Any other mode keeps its settings untouched, the text formats at the end included.
    if (Mode != dmPreview && Mode != dmContourEditor && Mode != dmCuttingBirka)
        return;
    // Exactly one of the three is true from here on, which lets each line below state its value
    // for all three modes at once: "= p" is on for the preview only, "= !b" is on for the preview
    // and the contour editor.
    const bool p = Mode == dmPreview, c = Mode == dmContourEditor, b = Mode == dmCuttingBirka;
    FastFilter.DrawUnChecked = true;
    ButtFilter.DrawUnChecked = true;
    FirstViewMirror = fvmNone;
    SecondViewDraw = svdNone;
    RotatePanel = rpModel;
    ContourBlankType = b ? cbtNotDraw : cbtDraw;
    DrawTexturDirection = p;
    PanelBentAddTopView = c;
    DrawSizesForArcCircle = c;
    DrawSideText = c;
    // Only the contour editor fixes these three; the other two modes keep the values the object
    // already had.
    if (c) {
        DrawTorecViews = true;
        DrawTorecViewsForHolesNotCenterOnly = true;
        DrawTorecViewsProjection = false;
    }
    HoleAxisDraw = !b;
    HoleAxisLength = 2.0;
    HoleSpecznaksDraw = hsdNone;
    HoleDeleteDuplicates = true;
    SizesHolesInfoDraw = false;
    // The contour editor gets 999, the other two modes 5; a file without the key gives 3 in
    // LoadFrom.
    SizesHolesInfoCountSym = c ? 999 : 5;
    SizesHelpSizeDraw = !b;
    SizesHelpSizeStar = true;
    HolesFRGDraw = false;
    HolesFRGTableDraw = false;
    TableHolesCoordDraw = c;
    TableHolesCoordGroup = c;
    TableHolesCoordSortByType = false;
    TableHolesCoordDrawHoleNumbers = c;
    CutsDrawSpecznak = p;
    CutsViewDraw = false;
    CutsUseFragmets = false;
    // For the preview the 3 is only a starting value: SetMode(dmPreview) replaces it with the line
    // type of the user's active set.
    ButtsLineType = b ? 1 : 3;
    // Gives bdFull for the preview, bdShort for the contour editor and bdNone for dmCuttingBirka.
    // TFurnPanelButtsDrawer puts its own bdFull over this while it draws and then restores it.
    ButtsDrawType = p ? bdFull : c ? bdShort : bdNone;
    ButtsSPCPositionForDrawing = !b;
    PlasticsTableDraw = c;
    TableOperCreate = false;
    OutInfoFormatButts.SetPreviewParams(Mode);
    OutInfoFormatPlastics.SetPreviewParams(Mode);
}

void TCreateDrawingsParamsDrawingAdvanced::LoadFrom(const TXmlNode &Node)
{
    FirstViewMirror = ReadEnum(Node, "FirstViewMirror", fvmMaxBackHoles, fvmMinBackHoles);
    SecondViewDraw = ReadEnum(Node, "SecondViewDraw", svdHolesFrontAndBack, svdHolesFrontAndBack);
    SecondViewPosition = ReadEnum(Node, "SecondViewPosition", svpAuto, svpBottom);
    // Older files have a yes/no key instead of the enumeration: true becomes rpAuto and false
    // rpModel. It counts only while "RotatePanel" is absent; SaveTo writes the new key, after
    // which the old one has no effect.
    if (!Node.FindNode("RotatePanel") && Node.FindNode("AllowRotateContour"))
        RotatePanel = Node.ReadBool("AllowRotateContour", true) ? rpAuto : rpModel;
    else
        RotatePanel = ReadEnum(Node, "RotatePanel", rpAuto, rpTextureAxisY);
    ContourBlankType = ReadEnum(Node, "ContourBlankType", cbtDraw, cbtDraw2Layer);
    DrawTexturDirection = Node.ReadBool("DrawTexturDirection", true);
    PanelBentAddTopView = Node.ReadBool("PanelBentAddTopView", true);
    DrawSideText = Node.ReadBool("DrawSideText", false);
    DrawTorecViews = Node.ReadBool("DrawTorecViews", false);
    DrawTorecViewsForHolesNotCenterOnly = Node.ReadBool("DrawTorecViewsForHolesNotCenterOnly", true);
    DrawTorecViewsProjection = Node.ReadBool("DrawTorecViewsProjection", false);
    SizesHolesInfoDraw = Node.ReadBool("SizesHolesInfoDraw", true);
    SizesHolesInfoCountSym = Node.ReadInteger("SizesHolesInfoCountSym", 3);
    SizesHelpSizeStar = Node.ReadBool("SizesHelpSizeStar", true);
    SizesHelpSizeDraw = Node.ReadBool("SizesHelpSizeDraw", true);
    TableHolesCoordDraw = Node.ReadBool("TableHolesCoordDraw", true);
    TableHolesCoordGroup = Node.ReadBool("TableHolesCoordGroup", true);
    TableHolesCoordSortByType = Node.ReadBool("TableHolesCoordSortByType", false);
    TableHolesCoordDrawHoleNumbers = Node.ReadBool("TableHolesCoordDrawHoleNumbers", true);
    HoleAxisLength = Node.ReadFloat("HoleAxisLength", 2.0);
    HoleSpecznaksDraw = ReadEnum(Node, "HoleSpecznaksDraw", hsdNone, hsdBoth);
    HoleAxisDraw = Node.ReadBool("HoleAxisDraw", true);
    HoleDeleteDuplicates = Node.ReadBool("HoleDeleteDuplicates", true);
    HolesFRGDraw = Node.ReadBool("HolesFRGDraw", true);
    HolesFRGTableDraw = Node.ReadBool("HolesFRGTableDraw", true);
    CutsDrawSpecznak = Node.ReadBool("CutsDrawSpecznak", true);
    CutsUseFragmets = Node.ReadBool("CutsUseFragmets", true);
    CutsViewDraw = Node.ReadBool("CutsViewDraw", true);
    // Line types pass through ReadLineType, so a number above 9 becomes 8 and does not fall back
    // to the default.
    ContourLineType = ReadLineType(Node, "ContourLineType", 1);
    ButtsLineType = ReadLineType(Node, "ButtsLineType", 5);
    ButtsDrawType = ReadEnum(Node, "ButtsDrawType", bdNone, bdShort);
    // Not part of the file: SaveTo does not write it, and each loaded set gets true. Only
    // SetPreviewParams can give another value, which is false for dmCuttingBirka.
    ButtsSPCPositionForDrawing = true;
    ButtsShowNumber = Node.ReadBool("ButtsShowNumber", false);
    PlasticsTableDraw = Node.ReadBool("PlasticsTableDraw", true);
    TableOperCreate = Node.ReadBool("TableOperCreate", false);
    OutInfoFormatButts.LoadFrom(Node.FindNode("OutInfoFormatButts"));
    OutInfoFormatPlastics.LoadFrom(Node.FindNode("OutInfoFormatPlastics"));
    // Both filters read from this very node; their prefixes keep the keys apart.
    FastFilter.LoadFrom(Node);
    ButtFilter.LoadFrom(Node);
}

void TCreateDrawingsParamsDrawingAdvanced::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    WriteEnum(n, "FirstViewMirror", FirstViewMirror);
    WriteEnum(n, "SecondViewDraw", SecondViewDraw);
    WriteEnum(n, "SecondViewPosition", SecondViewPosition);
    WriteEnum(n, "RotatePanel", RotatePanel);
    WriteEnum(n, "ContourBlankType", ContourBlankType);
    n.WriteBool("DrawTexturDirection", DrawTexturDirection);
    n.WriteBool("PanelBentAddTopView", PanelBentAddTopView);
    n.WriteBool("DrawSideText", DrawSideText);
    n.WriteBool("DrawTorecViews", DrawTorecViews);
    n.WriteBool("DrawTorecViewsForHolesNotCenterOnly", DrawTorecViewsForHolesNotCenterOnly);
    n.WriteBool("DrawTorecViewsProjection", DrawTorecViewsProjection);
    n.WriteBool("SizesHolesInfoDraw", SizesHolesInfoDraw);
    n.WriteInteger("SizesHolesInfoCountSym", SizesHolesInfoCountSym);
    n.WriteBool("SizesHelpSizeStar", SizesHelpSizeStar);
    n.WriteBool("SizesHelpSizeDraw", SizesHelpSizeDraw);
    n.WriteBool("TableHolesCoordDraw", TableHolesCoordDraw);
    n.WriteBool("TableHolesCoordGroup", TableHolesCoordGroup);
    n.WriteBool("TableHolesCoordSortByType", TableHolesCoordSortByType);
    n.WriteBool("TableHolesCoordDrawHoleNumbers", TableHolesCoordDrawHoleNumbers);
    n.WriteFloat("HoleAxisLength", HoleAxisLength);
    WriteEnum(n, "HoleSpecznaksDraw", HoleSpecznaksDraw);
    n.WriteBool("HoleAxisDraw", HoleAxisDraw);
    n.WriteBool("HoleDeleteDuplicates", HoleDeleteDuplicates);
    n.WriteBool("HolesFRGDraw", HolesFRGDraw);
    n.WriteBool("HolesFRGTableDraw", HolesFRGTableDraw);
    n.WriteBool("CutsDrawSpecznak", CutsDrawSpecznak);
    n.WriteBool("CutsUseFragmets", CutsUseFragmets);
    n.WriteBool("CutsViewDraw", CutsViewDraw);
    n.WriteInteger("ContourLineType", ContourLineType);
    n.WriteInteger("ButtsLineType", ButtsLineType);
    WriteEnum(n, "ButtsDrawType", ButtsDrawType);
    n.WriteBool("ButtsShowNumber", ButtsShowNumber);
    n.WriteBool("PlasticsTableDraw", PlasticsTableDraw);
    n.WriteBool("TableOperCreate", TableOperCreate);
    OutInfoFormatButts.SaveTo(n.NodeFindOrCreate("OutInfoFormatButts"));
    OutInfoFormatPlastics.SaveTo(n.NodeFindOrCreate("OutInfoFormatPlastics"));
    FastFilter.SaveTo(n);
    ButtFilter.SaveTo(n);
}

namespace {

// The two page lists are filled in step, so the same index in both means the same template.
// Clearing destroys the old items, and pointers obtained earlier from GetPage1 or GetPage2 are no
// longer valid after this.
void ResetPresets(TAlignViewsModelsParams &Page1, TAlignViewsModelsParams &Page2, bool BothTemplates)
{
    Page1.Items.clear();
    Page2.Items.clear();
    Page1.Items.push_back(std::make_unique<TAlignViewsTemplate1::TPage1>());
    Page2.Items.push_back(std::make_unique<TAlignViewsTemplate1::TPage2>());
    if (BothTemplates) {
        Page1.Items.push_back(std::make_unique<TAlignViewsTemplate2::TPage1>());
        Page2.Items.push_back(std::make_unique<TAlignViewsTemplate2::TPage2>());
    }
}

// Gives null only for an empty list. An index out of range gives the last item: with two items
// both 5 and -1 lead to item 1. The list keeps ownership of the result.
TAlignViewsModelParams *PageAt(const TAlignViewsModelsParams &List, int Index)
{
    if (List.Count() == 0)
        return nullptr;
    return List.Item(Index >= 0 && Index < List.Count() ? Index : List.Count() - 1);
}

} // namespace

TCreateDrawingsParamsDrawingAlignViews::TCreateDrawingsParamsDrawingAlignViews()
{
    // A set that was never loaded already has both templates, so GetPage1 and GetPage2 have
    // something to return.
    ResetPresets(Page1Items, Page2Items, true);
}

TAlignViewsModelParams *TCreateDrawingsParamsDrawingAlignViews::GetPage1() const noexcept
{
    return PageAt(Page1Items, Page1Index);
}

TAlignViewsModelParams *TCreateDrawingsParamsDrawingAlignViews::GetPage2() const noexcept
{
    return PageAt(Page2Items, Page2Index);
}

void TCreateDrawingsParamsDrawingAlignViews::SetPreviewParams(TDrawingMode Mode)
{
    if (Mode != dmPreview && Mode != dmContourEditor && Mode != dmCuttingBirka)
        return;
    // The indexes go back to 0 together with the lists, as only the first template remains for
    // these modes.
    Page1Index = Page2Index = 0;
    ResetPresets(Page1Items, Page2Items, false);
}

void TCreateDrawingsParamsDrawingAlignViews::LoadFrom(const TXmlNode &Node)
{
    Page1Index = Node.ReadInteger("Page1Index", 0);
    Page2Index = Node.ReadInteger("Page2Index", 0);
    Page1Items.LoadFrom(Node.FindNode("Page1Items"));
    Page2Items.LoadFrom(Node.FindNode("Page2Items"));
    // The stored indexes are kept in the file only; the lists are the presets.
    Page1Index = Page2Index = 0;
    ResetPresets(Page1Items, Page2Items, true);
}

void TCreateDrawingsParamsDrawingAlignViews::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    n.WriteInteger("Page1Index", Page1Index);
    Page1Items.SaveTo(n.NodeFindOrCreate("Page1Items"));
    n.WriteInteger("Page2Index", Page2Index);
    Page2Items.SaveTo(n.NodeFindOrCreate("Page2Items"));
}

void TCreateDrawingsParamsDrawingElemsPage::SetPreviewParams(TDrawingMode Mode)
{
    if (Mode != dmPreview && Mode != dmContourEditor && Mode != dmCuttingBirka)
        return;
    // With no element sent to the next sheet, these modes keep everything on the first page.
    PanelBentNextList = HolesFRGTableNextList = TableHolesCoordNextList = CutsNextList = ButtsNextList =
        PlasticsTableNextList = TableOperNextList = false;
}

void TCreateDrawingsParamsDrawingElemsPage::LoadFrom(const TXmlNode &Node)
{
    PanelBentNextList = Node.ReadBool("PanelBentNextList", false);
    TableHolesCoordNextList = Node.ReadBool("TableHolesCoordNextList", false);
    HolesFRGTableNextList = Node.ReadBool("HolesFRGTableNextList", false);
    CutsNextList = Node.ReadBool("CutsNextList", false);
    ButtsNextList = Node.ReadBool("ButtsNextList", false);
    PlasticsTableNextList = Node.ReadBool("PlasticsTableNextList", false);
    // The only one of the seven that defaults to true: without a stored value the operations table
    // goes to the second page.
    TableOperNextList = Node.ReadBool("TableOperNextList", true);
}

void TCreateDrawingsParamsDrawingElemsPage::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    n.WriteBool("PanelBentNextList", PanelBentNextList);
    n.WriteBool("TableHolesCoordNextList", TableHolesCoordNextList);
    n.WriteBool("HolesFRGTableNextList", HolesFRGTableNextList);
    n.WriteBool("CutsNextList", CutsNextList);
    n.WriteBool("ButtsNextList", ButtsNextList);
    n.WriteBool("PlasticsTableNextList", PlasticsTableNextList);
    n.WriteBool("TableOperNextList", TableOperNextList);
}

// ---------------------------------------------------------------------------
// Part drawings

TCreateDrawingsParamsDrawing::TCreateDrawingsParamsDrawing()
    : AdvParams(std::make_unique<TCreateDrawingsParamsDrawingAdvanced>()),
      AlignViews(std::make_unique<TCreateDrawingsParamsDrawingAlignViews>()),
      ElemsPage(std::make_unique<TCreateDrawingsParamsDrawingElemsPage>())
{
}

// The negated process-wide flag, independent of any set. The DraftBlockIsBlock value stored with
// the specification is not consulted here.
bool TCreateDrawingsParamsDrawing::DraftBlockIsAsm()
{
    return !DraftBlocksAsBlocks();
}

void TCreateDrawingsParamsDrawing::SetPreviewParams(TDrawingMode Mode)
{
    if (Mode == dmPreview || Mode == dmContourEditor || Mode == dmCuttingBirka) {
        CurrentBase = bt2DLeftBottom;
        GabaritSize = Mode == dmCuttingBirka ? gsNone : gsDetail;
        DrawFastSizes = Mode == dmContourEditor;
        // The contour editor works at a fixed scale. With AutoMstbDraw off and an empty table,
        // GetMstbDrawing returns MstbDrawing, that is 0.1, for any size.
        if (Mode == dmContourEditor) {
            DrawFastImmediate = AutoArrageSizes = DrawFastOtKromki = true;
            HoleGroupStyle = hgsFastener;
            FastSizeType = fstCepnoy;
            SymmetrBaseType = sbtNone;
            AutoMstbDraw = false;
            MstbDrawing = 0.1;
            MstbList.Items.clear();
        } else {
            // Here the scale follows the size through the default table: a part of 1150 takes the
            // row for 1200, which is 300 / 1200 = 0.25. The 1.0 would count only with an empty
            // table.
            AutoMstbDraw = true;
            MstbDrawing = 1.0;
            MstbList.FillDefaults();
        }
    }
    // Called for every mode, as each of these objects checks the mode for itself.
    AdvParams->SetPreviewParams(Mode);
    AlignViews->SetPreviewParams(Mode);
    ElemsPage->SetPreviewParams(Mode);
}

void TCreateDrawingsParamsDrawing::LoadFrom(const TXmlNode &Node)
{
    GabaritSize = ReadEnum(Node, "GabaritSize", gsBlank, gsDetail);
    CurrentBase = ReadEnum(Node, "CurrentBase", btBackBottomLeft, bt2DRightBottom);
    BaseCloneForPanelSecondView = Node.ReadBool("BaseCloneForPanelSecondView", false);
    SymmetrBaseType = ReadEnum(Node, "SymmetrBaseType", sbtNone, sbtCenter);
    SymmetrBaseValue = Node.ReadFloat("SymmetrBaseValue", 0);
    // Older files kept the product name's prefix as two keys of their own.
    QString prefix = QStringLiteral("%I.");
    // The prefix only builds the defaults of the formats below, so a stored format always wins
    // over it. With the old name key on and "-" as separator the drawing name becomes "%I-%P
    // (%N)"; without the old keys it is "%I.%P (%N)".
    if (Node.FindNode("AddNameToPozic"))
        prefix = (Node.ReadBool("AddNameToPozic", true) ? QStringLiteral("%I") : QString())
                 + Node.ReadString("NamePozicSeparator", QStringLiteral("."));
    FormatNameDrawing = Node.ReadString("FormatNameDrawing", prefix + QStringLiteral("%P (%N)"));
    FormatNameAssembly = Node.ReadString("FormatNameAssembly", prefix + QStringLiteral("%P_%N"));
    FormatNameSpecif = Node.ReadString("FormatNameSpecif", prefix + QStringLiteral("%P_%N"));
    FormatNameStamp = Node.ReadString("FormatNameStamp", prefix + QStringLiteral("%P"));
    FormatCodeNameSpecif = Node.ReadString("FormatCodeNameSpecif", prefix + QStringLiteral("%P"));
    // The library name has a default of its own and takes no prefix.
    FormatNameLibrary = Node.ReadString("FormatNameLibrary", QStringLiteral("%I"));
    // A name is padded to its width: a width beyond the window's range would
    // build names of gigabytes.
    auto width = [&Node](const char *Name, int Default) {
        // A width outside the range becomes the nearer limit, not the default; the default is used
        // only when there is no readable value.
        return std::clamp(Node.ReadInteger(Name, Default), MinFormatLength, MaxFormatLength);
    };
    FormatLengthArtikul = width("FormatLengthArtikul", 5);
    FormatLengthZakaz = width("FormatLengthZakaz", 10);
    FormatLengthIzdelie = width("FormatLengthIzdelie", 10);
    FormatLengthPosition = width("FormatLengthPosition", 3);
    FormatTransLiter = Node.ReadBool("FormatTransLiter", false);
    // The XML reader drops texts of blanks only, so the stored single blank
    // (the default) comes back empty; an empty value is therefore the blank.
    SpaceSymbol = Node.ReadString("SpaceSymbol", QStringLiteral(" "));
    if (SpaceSymbol.isEmpty())
        SpaceSymbol = QStringLiteral(" ");
    FormatUseLength = Node.ReadBool("FormatUseLength", false);
    DrawFastSizes = Node.ReadBool("DrawFastSizes", true);
    DrawFastImmediate = Node.ReadBool("DrawFastImmediate", true);
    HoleGroupStyle = ReadEnum(Node, "HoleGroupStyle", hgsFastener, hgsHole);
    AutoArrageSizes = Node.ReadBool("AutoArrageSizes", true);
    DrawFastOtKromki = Node.ReadBool("DrawFastOtKromki", true);
    FastSizeType = ReadEnum(Node, "FastSizeType", fstCepnoy, fstCepnoy);
    AutoMstbDraw = Node.ReadBool("AutoMstbDraw", true);
    // The check that follows is written as !(value > 0) so that NaN, for which every comparison is
    // false, is caught together with zero and negative values. Infinity needs the second test.
    MstbDrawing = Node.ReadFloat("MstbDrawing", 1.0);
    // Every paper size is divided by the scale.
    if (!(MstbDrawing > 0) || !std::isfinite(MstbDrawing))
        MstbDrawing = 1.0;
    // AdvParams is filled from a child of this node. TCreateDrawingsParams::LoadFrom counts on
    // that when it converts older files and loads AdvParams once more afterwards.
    AdvParams->LoadFrom(Node.FindNode("AdvancedParams"));
    // Without a "Scopes" node the list ends up empty and fills itself with the default table.
    MstbList.LoadFrom(Node.FindNode("Scopes"));
    AlignViews->LoadFrom(Node.FindNode("AlignViews"));
    ElemsPage->LoadFrom(Node.FindNode("ElemsPage"));
}

void TCreateDrawingsParamsDrawing::SaveTo(const TXmlNode &Node) const
{
    // The two old prefix keys that LoadFrom understands are not written again, as the formats now
    // carry the prefix in their own text.
    TXmlNode n = Node;
    WriteEnum(n, "GabaritSize", GabaritSize);
    WriteEnum(n, "CurrentBase", CurrentBase);
    n.WriteBool("BaseCloneForPanelSecondView", BaseCloneForPanelSecondView);
    WriteEnum(n, "SymmetrBaseType", SymmetrBaseType);
    n.WriteFloat("SymmetrBaseValue", SymmetrBaseValue);
    n.WriteString("FormatNameDrawing", FormatNameDrawing);
    n.WriteString("FormatNameAssembly", FormatNameAssembly);
    n.WriteString("FormatNameSpecif", FormatNameSpecif);
    n.WriteString("FormatNameStamp", FormatNameStamp);
    n.WriteString("FormatCodeNameSpecif", FormatCodeNameSpecif);
    n.WriteString("FormatNameLibrary", FormatNameLibrary);
    n.WriteInteger("FormatLengthArtikul", FormatLengthArtikul);
    n.WriteInteger("FormatLengthZakaz", FormatLengthZakaz);
    n.WriteInteger("FormatLengthIzdelie", FormatLengthIzdelie);
    n.WriteInteger("FormatLengthPosition", FormatLengthPosition);
    n.WriteBool("FormatTransLiter", FormatTransLiter);
    n.WriteString("SpaceSymbol", SpaceSymbol);
    n.WriteBool("FormatUseLength", FormatUseLength);
    n.WriteBool("DrawFastSizes", DrawFastSizes);
    n.WriteBool("DrawFastImmediate", DrawFastImmediate);
    WriteEnum(n, "HoleGroupStyle", HoleGroupStyle);
    n.WriteBool("AutoArrageSizes", AutoArrageSizes);
    n.WriteBool("DrawFastOtKromki", DrawFastOtKromki);
    WriteEnum(n, "FastSizeType", FastSizeType);
    n.WriteBool("AutoMstbDraw", AutoMstbDraw);
    n.WriteFloat("MstbDrawing", MstbDrawing);
    AdvParams->SaveTo(n.NodeFindOrCreate("AdvancedParams"));
    MstbList.SaveTo(n.NodeFindOrCreate("Scopes"));
    AlignViews->SaveTo(n.NodeFindOrCreate("AlignViews"));
    ElemsPage->SaveTo(n.NodeFindOrCreate("ElemsPage"));
}

// ---------------------------------------------------------------------------
// A set

TCreateDrawingsParamsSet::TCreateDrawingsParamsSet()
    : Shtamp(std::make_unique<TCrDrawingShtamp>()), TitlePage(std::make_unique<TCreateDrawingsParamsTitlePage>()),
      Drawing(std::make_unique<TCreateDrawingsParamsDrawing>()), Assembly(std::make_unique<TCrDrawingParAssembly>()),
      AssemblyOnDoors(std::make_unique<TCrDrawingParAssemblyOnBlock>()),
      AssemblyOnBoxes(std::make_unique<TCrDrawingParAssemblyOnBlock>()),
      AssemblyOnBlocks(std::make_unique<TCrDrawingParAssemblyOnBlock>()),
      Specif(std::make_unique<TCrDrawingParSpecif>())
{
}

TCreateDrawingsParamsSet::~TCreateDrawingsParamsSet() = default;

void TCreateDrawingsParamsSet::SetPreviewParams(TDrawingMode Mode)
{
    // The assembly and specification settings are not touched by the special modes; only the title
    // block, title page and part drawing take part below.
    if (Mode == dmPreview || Mode == dmContourEditor || Mode == dmCuttingBirka) {
        SaveToLibrary = false;
        TxtSaveMode = txtsmToDisk;
    }
    Shtamp->SetPreviewParams(Mode);
    TitlePage->SetPreviewParams(Mode);
    Drawing->SetPreviewParams(Mode);
}

void TCreateDrawingsParamsSet::LoadFrom(const TXmlNode &Node)
{
    // The parts are loaded from the result of FindNode without a check. This relies on reads from
    // an absent node giving the defaults, and it is what lets an empty document produce a complete
    // set.
    SaveToLibrary = Node.ReadBool("SaveToLibrary", false);
    TxtSaveMode = ReadEnum(Node, "TxtSaveMode", txtsmToDisk, txtsmToAll);
    Name = Node.ReadString("Name", TranslateText(StandardSetName));
    Shtamp->LoadFrom(Node.FindNode("Shtamp"));
    TitlePage->LoadFrom(Node.FindNode("TitlePage"));
    Drawing->LoadFrom(Node.FindNode("Drawing"));
    Assembly->LoadFrom(Node.FindNode("Assembly"));
    // A file without door settings takes them from "AssemblyOnBlocks". That plural key is not the
    // one of the AssemblyOnBlocks member, which lives under the singular "AssemblyOnBlock" below.
    const TXmlNode doors = Node.FindNode("AssemblyOnDoors");
    AssemblyOnDoors->LoadFrom(doors ? doors : Node.FindNode("AssemblyOnBlocks"));
    AssemblyOnBoxes->LoadFrom(Node.FindNode("AssemblyOnBoxes"));
    AssemblyOnBlocks->LoadFrom(Node.FindNode("AssemblyOnBlock"));
    Specif->LoadFrom(Node.FindNode("Specification"));
}

void TCreateDrawingsParamsSet::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    n.WriteBool("SaveToLibrary", SaveToLibrary);
    WriteEnum(n, "TxtSaveMode", TxtSaveMode);
    n.WriteString("Name", Name);
    Shtamp->SaveTo(n.NodeFindOrCreate("Shtamp"));
    TitlePage->SaveTo(n.NodeFindOrCreate("TitlePage"));
    Drawing->SaveTo(n.NodeFindOrCreate("Drawing"));
    Assembly->SaveTo(n.NodeFindOrCreate("Assembly"));
    AssemblyOnDoors->SaveTo(n.NodeFindOrCreate("AssemblyOnDoors"));
    AssemblyOnBoxes->SaveTo(n.NodeFindOrCreate("AssemblyOnBoxes"));
    // The key is singular although the member is plural. Writing it as "AssemblyOnBlocks" would
    // put it where LoadFrom looks for door settings.
    AssemblyOnBlocks->SaveTo(n.NodeFindOrCreate("AssemblyOnBlock"));
    Specif->SaveTo(n.NodeFindOrCreate("Specification"));
}

// ---------------------------------------------------------------------------
// The set list

TCreateDrawingsParamsSet *TCreateDrawingsParamsSetList::Add()
{
    // The list owns the set. The returned pointer stays valid while more sets are added, since
    // only the owning pointers move, and ends with the removal of the set or a reload.
    Items.push_back(std::make_unique<TCreateDrawingsParamsSet>());
    return Items.back().get();
}

// Repairs the index as a side effect: a value out of range, for instance from a file, becomes 0.
// Null comes back only while the list is empty, which is the state before the first load.
TCreateDrawingsParamsSet *TCreateDrawingsParamsSetList::ActiveSet()
{
    if (ActiveSetIndex < 0 || ActiveSetIndex >= Count())
        ActiveSetIndex = 0;
    return Items.empty() ? nullptr : Items[size_t(ActiveSetIndex)].get();
}

// Copies by writing the active set to XML and reading it into a new one, so the copy has exactly
// what SaveTo and LoadFrom carry, the name included. A new field reaches the copy only after it is
// added to both. The copy goes to the end of the list and becomes active.
void TCreateDrawingsParamsSetList::CloneActiveParams()
{
    TCreateDrawingsParamsSet *active = ActiveSet();
    if (!active)
        return;
    TNativeXml xml;
    active->SaveTo(xml.Root());
    TCreateDrawingsParamsSet *copy = Add();
    copy->LoadFrom(xml.Root());
    ActiveSetIndex = Count() - 1;
}

void TCreateDrawingsParamsSetList::DeleteActiveParams()
{
    // The returned owner is dropped at once, which destroys the set. With a single set left
    // nothing happens.
    TakeActiveParams();
}

// Hands the active set over to the caller, who then owns it. Null means that it was the last one
// and stays in the list.
std::unique_ptr<TCreateDrawingsParamsSet> TCreateDrawingsParamsSetList::TakeActiveParams()
{
    // The last set stays, so that there is always a set to draw with.
    if (Count() <= 1)
        return nullptr;
    // Called only for its side effect: it brings ActiveSetIndex into range before the index is
    // used directly below.
    ActiveSet();
    std::unique_ptr<TCreateDrawingsParamsSet> taken = std::move(Items[size_t(ActiveSetIndex)]);
    Items.erase(Items.begin() + ActiveSetIndex);
    // The set before the removed one becomes active. Taking index 2 of three sets leaves 1; taking
    // index 0 leaves 0, now the former second set.
    ActiveSetIndex = std::max(ActiveSetIndex - 1, 0);
    return taken;
}

void TCreateDrawingsParamsSetList::GetSetList(QStringList &List) const
{
    List.clear();
    for (const auto &s : Items)
        List.append(s->Name);
}

// Takes the first set whose name matches exactly, case included. Without a match the index stays
// as it was.
void TCreateDrawingsParamsSetList::SetIndexByName(const QString &AName)
{
    for (int i = 0; i < Count(); ++i)
        if (Items[size_t(i)]->Name == AName) {
            ActiveSetIndex = i;
            return;
        }
}

void TCreateDrawingsParamsSetList::LoadFrom(const TXmlNode &Node)
{
    // Destroys all sets, so pointers held from before a reload must not be used afterwards.
    Items.clear();
    // Taken over unchecked, since the sets are not read yet; ActiveSet() brings a bad value into
    // range on its first call.
    ActiveSetIndex = Node.ReadInteger("ActiveSetIndex", 0);
    for (TXmlNode child : Node)
        if (child.Name() == "CreateDrawingsSet")
            Add()->LoadFrom(child);
    // Keeps the list from ever being empty after a load: one set is read from an empty document
    // and so has the default for every value.
    if (Items.empty()) {
        TNativeXml empty;
        Add()->LoadFrom(empty.Root());
        Items.back()->Name = TranslateText(StandardSetName);
    }
}

void TCreateDrawingsParamsSetList::SaveTo(const TXmlNode &Node) const
{
    // The sets are appended with NodeNew, so the caller has to pass a fresh node. Their order in
    // the file is the order in the list, which gives the stored index its meaning.
    TXmlNode n = Node;
    for (const auto &s : Items)
        s->SaveTo(n.NodeNew("CreateDrawingsSet"));
    n.WriteInteger("ActiveSetIndex", ActiveSetIndex);
}

// ---------------------------------------------------------------------------
// TCreateDrawingsParams

TCreateDrawingsParams::TCreateDrawingsParams()
    : FPreviewSet(std::make_unique<TCreateDrawingsParamsSet>()),
      FContourEditorSet(std::make_unique<TCreateDrawingsParamsSet>()),
      FSpecifProjectSet(std::make_unique<TCreateDrawingsParamsSet>()),
      FCuttingBirkaSet(std::make_unique<TCreateDrawingsParamsSet>())
{
    // The fixed sets of the special modes are made once here. Three of them are not stored in the
    // file; the one for dmSpecifProject is loaded and saved under "SpecifProjectSet".
    FPreviewSet->SetPreviewParams(dmPreview);
    FContourEditorSet->SetPreviewParams(dmContourEditor);
    FSpecifProjectSet->SetPreviewParams(dmSpecifProject);
    FCuttingBirkaSet->SetPreviewParams(dmCuttingBirka);
}

TCreateDrawingsParams::~TCreateDrawingsParams() = default;

void TCreateDrawingsParams::SetMode(TDrawingMode Value)
{
    // The preview borrows the band line type from the user's active set. It is copied at this
    // moment, so a later change or another active set shows only after the next
    // SetMode(dmPreview). The list is asked directly because the mode is already switched and this
    // object's own ActiveSet() would return the preview set.
    FMode = Value;
    if (Value == dmPreview)
        if (TCreateDrawingsParamsSet *named = ParamsSetList.ActiveSet())
            FPreviewSet->Drawing->AdvParams->ButtsLineType = named->Drawing->AdvParams->ButtsLineType;
}

// The one place where the mode turns into a set. The special modes give their fixed sets, all
// others the user's choice, which is null only while no settings are loaded. Code that changes the
// result changes the set itself, not a copy.
TCreateDrawingsParamsSet *TCreateDrawingsParams::ActiveSet()
{
    switch (FMode) {
    case dmPreview: return FPreviewSet.get();
    case dmContourEditor: return FContourEditorSet.get();
    case dmSpecifProject: return FSpecifProjectSet.get();
    case dmCuttingBirka: return FCuttingBirkaSet.get();
    default: return ParamsSetList.ActiveSet();
    }
}

QString TCreateDrawingsParams::DefaultFileName()
{
    return QDir(DocSetFolder()).filePath(QStringLiteral("CreateDrawings.xml"));
}

void TCreateDrawingsParams::LoadFromFile(const QString &FileName)
{
    // An empty name stands for the default file, in loading as well as in saving.
    const QString name = FileName.isEmpty() ? DefaultFileName() : FileName;
    TNativeXml xml("Vorta_Create_Drawings");
    try {
        // Only stream errors mean "use the defaults"; other exceptions reach the caller. The
        // document is cleared in the handler so that nothing from a failed read is taken for
        // settings.
        xml.LoadFromFile(name);
    } catch (const EStreamError &) {
        // A missing or unreadable file: every value takes its default.
        xml.Clear();
    }
    LoadFrom(xml.Root());
}

void TCreateDrawingsParams::LoadFrom(const TXmlNode &Node)
{
    // A file without a version counts as a current one, so the conversion below does not run on an
    // empty document.
    FReadVersion = Node.ReadInteger("Version", FileVersion);
    ShowParams = Node.ReadBool("ShowFormParams", true);
    ProjectDrawings = Node.ReadBool("ProjectDrawings", false);
    ParamsSetList.LoadFrom(Node.FindNode("CreateDrawingsSets"));
    if (FReadVersion < 9) {
        // Older files: the active set by name, and each set's name and
        // drawing settings under keys of their own.
        const TXmlNode sets = Node.FindNode("CreateDrawingsSets");
        int i = 0;
        for (TXmlNode child : sets) {
            if (child.Name() != "CreateDrawingsSet")
                continue;
            // ParamsSetList.LoadFrom has just made one set for each "CreateDrawingsSet" child in
            // the same order, so the running index pairs the nodes with their sets. The name test
            // has to stay the same in both loops, and the list has to be loaded first. Without
            // such children the single default set stays as it is.
            TCreateDrawingsParamsSet &set = *ParamsSetList.Items[size_t(i++)];
            set.Name = child.ReadString("SetName", TranslateText(StandardSetName));
            // Loading the drawing settings also loads AdvParams from a child of "MainParams". The
            // older layout keeps them beside that node, so they are read again on the next line;
            // in reverse order they would be overwritten.
            set.Drawing->LoadFrom(child.FindNode("MainParams"));
            set.Drawing->AdvParams->LoadFrom(child.FindNode("AdvancedParams"));
        }
        // Runs after the loop because the sets get their names there. It replaces the index read
        // by the list, unless no set has that name.
        ParamsSetList.SetIndexByName(Node.ReadString("ActiveSet", TranslateText(StandardSetName)));
    }
    // Both symbol lists are emptied first, so loading a second time into the same object starts
    // from nothing.
    FastSymbols.Clear();
    CutSymbols.Clear();
    FastSymbols.LoadFrom(Node.FindNode("FastSymbols"));
    CutSymbols.LoadFrom(Node.FindNode("CutSymbols"));
    SchemeAssembly.LoadFrom(Node.FindNode("SchemeAssembly"));
    FastenerTable.LoadFrom(Node.FindNode("FastenerTable"));
    FSpecifProjectSet->LoadFrom(Node.FindNode("SpecifProjectSet"));
}

void TCreateDrawingsParams::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    // Everything below is added with NodeNew, so the node has to be empty. This also removes the
    // keys of older file layouts.
    n.DeleteAllNodes();
    n.WriteBool("ShowFormParams", ShowParams);
    n.WriteBool("ProjectDrawings", ProjectDrawings);
    // The current version is written, not the one that was read: the values were converted on
    // loading, and the next load must not convert them again.
    n.WriteInteger("Version", FileVersion);
    ParamsSetList.SaveTo(n.NodeNew("CreateDrawingsSets"));
    FastSymbols.SaveTo(n.NodeNew("FastSymbols"));
    CutSymbols.SaveTo(n.NodeNew("CutSymbols"));
    SchemeAssembly.SaveTo(n.NodeNew("SchemeAssembly"));
    FastenerTable.SaveTo(n.NodeNew("FastenerTable"));
    FSpecifProjectSet->SaveTo(n.NodeNew("SpecifProjectSet"));
}

QByteArray TCreateDrawingsParams::SaveToBytes() const
{
    TNativeXml xml("Vorta_Create_Drawings");
    // The same steps as in SaveToFile, so the bytes hold the settings in the file's own layout and
    // can be read back through LoadFrom.
    xml.SetXmlFormat(xfReadable);
    SaveTo(xml.Root());
    return xml.SaveToBytes();
}

void TCreateDrawingsParams::SaveToFile(const QString &FileName) const
{
    TNativeXml xml("Vorta_Create_Drawings");
    xml.SetXmlFormat(xfReadable);
    SaveTo(xml.Root());
    xml.SaveToFile(FileName.isEmpty() ? DefaultFileName() : FileName);
}

// ---------------------------------------------------------------------------
// The program's instance

namespace {
// Owns the settings used by the whole program; null until the first call of CreateDrawingsParams
// and again after FreeCreateDrawingsParams.
std::unique_ptr<TCreateDrawingsParams> GParams;
}

// FileName matters only for the call that creates the instance. Later calls return the existing
// settings whatever name they pass.
TCreateDrawingsParams &CreateDrawingsParams(const QString &FileName)
{
    if (!GParams) {
        // The object is loaded before it becomes the shared instance, so an exception leaves
        // GParams null and the next call tries again. For the same reason the loading code must
        // not call CreateDrawingsParams() itself: it would still find null and start another load.
        auto params = std::make_unique<TCreateDrawingsParams>();
        params->LoadFromFile(FileName);
        GParams = std::move(params);
    }
    return *GParams;
}

// References to the settings and pointers to their sets end here. Changes that were not saved are
// lost, and the next CreateDrawingsParams() reads from the file again.
void FreeCreateDrawingsParams()
{
    GParams.reset();
}

// Takes ownership and destroys the former settings, so references to them must not be kept. A null
// Value has the same effect as FreeCreateDrawingsParams.
void ReplaceCreateDrawingsParams(std::unique_ptr<TCreateDrawingsParams> Value)
{
    GParams = std::move(Value);
}

} // namespace drawings
