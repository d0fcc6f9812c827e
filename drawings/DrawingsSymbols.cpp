/*
 * Keeps lists of symbols for fasteners, their holes and grooves, filled from the fastener library
 * or the model and stored as XML. An import looks each fastener up by name and each round hole by
 * kind, and adds just what is missing, so labels and fragments already entered survive. The
 * InModel flags tell which entries the last model import met; they are not written to XML, so the
 * Assign methods of holes and fasteners, which copy through a temporary XML tree, carry them over
 * separately. Lists own their items, and clearing, loading or assigning destroys the old ones
 * along with any pointers handed out earlier.
 */
#include "drawings/DrawingsSymbols.h"

#include "drawings/DrawingsLinks.h"
#include "drawings/DrawingsParams.h"

#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "furniture/Fasteners.h"
#include "kernel3d/Enumerators3D.h"
#include "platform/NativeXml.h"

#include <cmath>

namespace drawings {

namespace {

// The comparison is strict: diameters 8 and 8.0005 are one kind, 8 and 8.002 are two.
constexpr double SymbolAccuracy = 0.001;

void WriteIfAny(TXmlNode &Node, const char *Name, const QString &Value)
{
    if (!Value.isEmpty())
        Node.WriteString(Name, Value);
}

} // namespace

// ---------------------------------------------------------------------------
// TVtHoleSymbol

void TVtHoleSymbol::Assign(const TVtHoleSymbol &Source)
{
    // Parent is left alone, so a copied hole still belongs to the fastener it was added to.
    TNativeXml xml;
    Source.SaveTo(xml.Root());
    LoadFrom(xml.Root());
    InModel = Source.InModel;
}

// With a limit of 3, "Screw\r4x16" gives "Scr", or "Scr." with AddDot, while "Pin" stays "Pin"
// since nothing was cut. The limit is read from the active parameter set at each call, so derived
// labels change with it.
QString TVtHoleSymbol::GetShortNameExt(const QString &FastName, bool AddDot)
{
    const qsizetype cr = FastName.indexOf(QChar('\r'));
    const QString name = (cr >= 0 ? FastName.left(cr) : FastName).trimmed();
    const int n = CreateDrawingsParams().ActiveSet()->Drawing->AdvParams->SizesHolesInfoCountSym;
    // A negative limit is taken as zero and gives an empty label before the dot is considered.
    QString result = name.left(std::max(n, 0));
    if (AddDot && n < name.size())
        result += QChar('.');
    return result;
}

QString TVtHoleSymbol::GetShortName() const
{
    if (!ShortName.isEmpty())
        return ShortName;
    return Parent ? GetShortNameExt(Parent->Name, false) : QString();
}

bool TVtHoleSymbol::IsEmpty() const
{
    if (!FrontFragment.isEmpty() || !BackFragment.isEmpty() || !TorecFragment.isEmpty())
        return false;
    // A stored label equal to the derived one counts as no user data, so the answer can change
    // with the active set's label length.
    return ShortName.isEmpty() || (Parent && ShortName == GetShortNameExt(Parent->Name, false));
}

void TVtHoleSymbol::LoadFrom(const TXmlNode &Node)
{
    Diameter = Node.ReadFloat("Diameter", 0);
    Depth = Node.ReadFloat("Depth", 0);
    Blind = Node.ReadBool("Blind", false);
    FrontFragment = Node.ReadString("FrontFragment");
    BackFragment = Node.ReadString("BackFragment");
    TorecFragment = Node.ReadString("TorecFragment");
    ShortName = Node.ReadString("ShortName");
}

void TVtHoleSymbol::SaveTo(const TXmlNode &Node) const
{
    // The copy is a handle to the same node, which is why the Assign methods can read back from
    // the root what was written here.
    TXmlNode n = Node;
    n.WriteFloat("Diameter", Diameter);
    n.WriteFloat("Depth", Depth);
    n.WriteBool("Blind", Blind);
    WriteIfAny(n, "FrontFragment", FrontFragment);
    WriteIfAny(n, "BackFragment", BackFragment);
    WriteIfAny(n, "TorecFragment", TorecFragment);
    n.WriteString("ShortName", ShortName);
}

// ---------------------------------------------------------------------------
// TVtFastSymbol

TVtHoleSymbol *TVtFastSymbol::Add()
{
    FItems.push_back(std::make_unique<TVtHoleSymbol>(this));
    return FItems.back().get();
}

void TVtFastSymbol::Assign(const TVtFastSymbol &Source)
{
    // Reloading rebuilds the holes with InModel false, so assigning to itself would lose their
    // flags.
    if (&Source == this)
        return;
    TNativeXml xml;
    Source.SaveTo(xml.Root());
    LoadFrom(xml.Root());
    InModel = Source.InModel;
    // Holes are saved and reloaded in list order, so equal indexes mean the same hole.
    for (int i = 0; i < Count() && i < Source.Count(); ++i)
        Items(i)->InModel = Source.Items(i)->InModel;
}

TVtHoleSymbol *TVtFastSymbol::FindHole(bool ABlind, double ADepth, double ADiameter) const noexcept
{
    // Depth is ignored for through holes: a 5 mm hole through 16 mm and one through 18 mm share a
    // symbol, while blind holes 12 and 14 deep get one each.
    for (const auto &h : FItems)
        if (std::abs(h->Diameter - ADiameter) < SymbolAccuracy && h->Blind == ABlind
            && (!ABlind || std::abs(h->Depth - ADepth) < SymbolAccuracy))
            return h.get();
    return nullptr;
}

// A fastener without holes counts as empty too.
bool TVtFastSymbol::IsEmpty() const
{
    for (const auto &h : FItems)
        if (!h->IsEmpty())
            return false;
    return true;
}

void TVtFastSymbol::SetNotInModel() noexcept
{
    InModel = false;
    for (const auto &h : FItems)
        h->InModel = false;
}

void TVtFastSymbol::LoadFrom(const TXmlNode &Node)
{
    Name = Node.ReadString("Name");
    FragmentFileName = Node.ReadString("FragmentFileName");
    FItems.clear();
    // Children with other names are skipped; Add sets the parent of each hole before its data is
    // read.
    for (TXmlNode child : Node)
        if (child.Name() == "HoleSymbol")
            Add()->LoadFrom(child);
}

void TVtFastSymbol::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    // Clears the node first, so holes from an earlier save do not pile up beside the new ones.
    n.DeleteAllNodes();
    n.WriteString("Name", Name);
    n.WriteString("FragmentFileName", FragmentFileName);
    for (const auto &h : FItems)
        h->SaveTo(n.NodeNew("HoleSymbol"));
}

// ---------------------------------------------------------------------------
// TVtFastSymbols

TVtFastSymbol *TVtFastSymbols::Add()
{
    FItems.push_back(std::make_unique<TVtFastSymbol>());
    return FItems.back().get();
}

void TVtFastSymbols::Delete(int Index)
{
    if (Index >= 0 && Index < Count())
        FItems.erase(FItems.begin() + Index);
}

void TVtFastSymbols::Assign(const TVtFastSymbols &Source)
{
    // Without this check the clear below would empty the source as well.
    if (&Source == this)
        return;
    FItems.clear();
    for (const auto &f : Source.FItems)
        Add()->Assign(*f);
}

TVtFastSymbol *TVtFastSymbols::FindFast(const QString &AName) const noexcept
{
    for (const auto &f : FItems)
        if (f->Name == AName)
            return f.get();
    return nullptr;
}

TVtHoleSymbol *TVtFastSymbols::FindHole(const QString &FastName, bool ABlind, double ADepth,
                                        double ADiameter) const noexcept
{
    // The search goes on past a fastener of that name lacking the hole, since loading does not
    // merge duplicate names.
    for (const auto &f : FItems)
        if (f->Name == FastName)
            if (TVtHoleSymbol *h = f->FindHole(ABlind, ADepth, ADiameter))
                return h;
    return nullptr;
}

TVtFastSymbol *TVtFastSymbols::AddFastener(const TFastener &Fastener, bool AInModel)
{
    TVtFastSymbol *symbol = FindFast(Fastener.Name());
    if (!symbol) {
        symbol = Add();
        symbol->Name = Fastener.Name();
    }
    // The flag is only ever raised here; a library import leaves symbols already marked by the
    // model as they are.
    if (AInModel)
        symbol->InModel = true;
    const THoleList &holes = Fastener.Holes();
    for (int i = 0; i < holes.Count(); ++i) {
        const THole *hole = holes[i];
        if (hole->Contour())
            continue;   // a shaped hole has no symbol
        const bool blind = hole->DrillMode == hdmBlind;
        // This also finds symbols added earlier in the loop, so four equal holes of one fastener
        // yield a single symbol.
        TVtHoleSymbol *h = symbol->FindHole(blind, hole->Depth, hole->Diameter());
        if (!h) {
            h = symbol->Add();
            h->Diameter = hole->Diameter();
            h->Depth = hole->Depth;
            h->Blind = blind;
            h->InModel = AInModel;
        } else if (AInModel) {
            h->InModel = true;
        }
    }
    return symbol;
}

void TVtFastSymbols::ImportHolesFromFastDB()
{
    FastenerLibrary().ForEachFastener([this](const TFastener &F) { AddFastener(F, false); });
}

void TVtFastSymbols::ImportHolesFromFasteners(const T3DObjectList &Model)
{
    // Flags must be dropped before the pass that raises them, or fasteners since removed from the
    // model would stay marked. Their symbols remain in the list, with their labels and fragments.
    for (const auto &f : FItems)
        f->SetNotInModel();
    for (TObject3D *obj : Model.Enumerate(TFastener::StaticClass()))
        AddFastener(static_cast<const TFastener &>(*obj), true);
}

void TVtFastSymbols::LoadFrom(const TXmlNode &Node)
{
    // A null node keeps the current list, whereas a node without children empties it.
    if (!Node)
        return;
    FItems.clear();
    for (TXmlNode child : Node)
        Add()->LoadFrom(child);
}

void TVtFastSymbols::SaveTo(const TXmlNode &Node) const
{
    if (!Node)
        return;
    TXmlNode n = Node;
    // Removes every child, so the node must be used for this list alone.
    n.DeleteAllNodes();
    for (const auto &f : FItems)
        f->SaveTo(n.NodeNew("FastSymbol"));
}

// ---------------------------------------------------------------------------
// Grooves

void TVtCutSymbol::Assign(const TVtCutSymbol &Source)
{
    TNativeXml xml;
    Source.SaveTo(xml.Root());
    LoadFrom(xml.Root());
}

void TVtCutSymbol::LoadFrom(const TXmlNode &Node)
{
    Name = Node.ReadString("Name");
    Fragment = Node.ReadString("Fragment");
}

void TVtCutSymbol::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    n.WriteString("Name", Name);
    n.WriteString("Fragment", Fragment);
}

TVtCutSymbol *TVtCutSymbols::Add(const QString &AName)
{
    FItems.push_back(std::make_unique<TVtCutSymbol>());
    FItems.back()->Name = AName;
    return FItems.back().get();
}

void TVtCutSymbols::Assign(const TVtCutSymbols &Source)
{
    if (&Source == this)
        return;
    FItems.clear();
    // The empty name is a placeholder that Assign overwrites with the source's.
    for (const auto &c : Source.FItems)
        Add(QString())->Assign(*c);
}

TVtCutSymbol *TVtCutSymbols::FindSymbol(const QString &AName) const noexcept
{
    for (const auto &c : FItems)
        if (c->Name == AName)
            return c.get();
    return nullptr;
}

void TVtCutSymbols::AddCuts(const T3DObjectList &Model)
{
    for (TObject3D *obj : Model.Enumerate(TFurnPanel::StaticClass())) {
        // Names added from earlier panels are found too, so a groove used on three panels is
        // listed once.
        const TFurnCutList &cuts = static_cast<const TFurnPanel &>(*obj).Cuts();
        for (int i = 0; i < cuts.Count(); ++i)
            if (!FindSymbol(cuts[i]->Name()))
                Add(cuts[i]->Name());
    }
}

void TVtCutSymbols::LoadFrom(const TXmlNode &Node)
{
    if (!Node)
        return;
    FItems.clear();
    for (TXmlNode child : Node)
        Add(QString())->LoadFrom(child);
}

void TVtCutSymbols::SaveTo(const TXmlNode &Node) const
{
    if (!Node)
        return;
    TXmlNode n = Node;
    n.DeleteAllNodes();
    // Grooves left out here return with an empty fragment when AddCuts next meets their name in a
    // model.
    for (const auto &c : FItems)
        if (c->IsNeedSave())
            c->SaveTo(n.NodeNew("HoleSymbol"));
}

} // namespace drawings
