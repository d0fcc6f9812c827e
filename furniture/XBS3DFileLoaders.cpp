/*
 * Turns a stream into a fastener or a block. CheckHeader picks the route: a stream it rejects goes
 * to the XML reader, any other is loaded as a native document. When a fragment is acceptable, the
 * article node is read first, because it decides between returning the first listed fitting and
 * loading the model into a new block. Such a block is stripped of auxiliary lines, has its limits
 * adjusted and is labelled from the article.
 */
#include "furniture/XBS3DFileLoaders.h"

#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "kernel3d/FileFormatX3D.h"
#include "kernel3d/Plane3D.h"
#include "geometry/Geometry3DStorage.h"
#include "kernel3d/XBS3DFile.h"


namespace {

T3DPtr<TFastener> FastenerFrom(const TXBSNode *Node, TDesigner3D *Designer)
{
    T3DPtr<TFastener> f = TObject3D::Create<TFastener>(Designer);
    f->LoadFurnitureXBS(Node, true);
    f->SetName(Node->ReadString("Name"));
    return f;
}

// The fitting of a model XML stream.
T3DPtr<TFastener> XmlFastener(TStream &Stream, TDesigner3D *Designer)
{
    FileFormatX3D::TXml3D xml(Designer);
    xml.LoadFromStream(Stream);
    TXmlNode list = xml.Root().FindNode("FurnList");
    if (list.NodeCount() == 0)
        throw E3DError(QStringLiteral("Furniture not found"));
    const TXmlNode node = list.Nodes(0);
    T3DPtr<TFastener> f = TObject3D::Create<TFastener>(Designer);
    f->LoadFurniture(node, true);
    f->SetName(node.ReadString("Name"));
    return f;
}

// A type without a case of its own maps to latNone, so a new TLumetFastType value gets no
// animation until it is added here.
TLumetAnimType AnimTypeOf(TLumetFastType Type) noexcept
{
    switch (Type) {
    case lftCustom: return latCustom;
    case lftHandle: return latFurnHandle;
    case lftLeg: return latFurnSupport;
    default: return latNone;
    }
}

bool IsAuxLine(const TObject3D *Obj) noexcept
{
    return Obj->InheritsFrom(TAuxLine3D::StaticClass());
}

// Construction lines go at every depth; at the top, limits too when the
// fragment is not mounted between faces.
void RemoveAuxiliary(T3DObjectList *List, bool TopLevel, bool Limits)
{
    // Runs from the end because Detach takes the object out of the list; the indexes still to be
    // visited do not shift.
    for (int i = List->Count() - 1; i >= 0; --i) {
        TObject3D *o = List->GetObjectByIndex(i);
        // Lines match with their derived classes, but limits only by exact class, so an object of
        // a class derived from TModelLimits stays.
        if (IsAuxLine(o) ||
            (TopLevel && Limits && o->ClassType() == TModelLimits::StaticClass())) {
            o->Detach();
            continue;
        }
        // Both flags are false for children, so limits nested below the top level stay whatever
        // the datum mode is.
        if (o->List())
            RemoveAuxiliary(static_cast<T3DObjectList *>(o), false, false);
    }
}

} // namespace

T3DPtr<TFastener> LoadFastener(const QString &FileName, TDesigner3D *Designer)
{
    std::unique_ptr<TStream> s = OpenModelFileStream(FileName);
    if (!TXBS3DFile::CheckHeader(*s))
        return XmlFastener(*s, Designer);
    TXBS3DFile doc(Designer);
    doc.LoadFromStream(*s);
    const TXBSNode *list = doc.FurnListNode();
    if (list->Count() == 0)
        throw E3DError(QStringLiteral("Furniture not found"));
    return FastenerFrom(list->GetNode(0), Designer);
}

TObject3DPtr LoadFastenerOrFragement(TStream &Stream, TDesigner3D *Designer, TFurnArticle *Article)
{
    if (!TXBS3DFile::CheckHeader(Stream))
        return XmlFastener(Stream, Designer);
    // Keeps the temporary article alive until the function returns, since Article is read down to
    // the last setters.
    T3DPtr<TFurnArticle> own;
    if (!Article) {
        own = TObject3D::CreateTemp<TFurnArticle>(Designer);
        Article = own.get();
    }
    TXBS3DFile doc(Designer);
    doc.LayerReplacementClass = TFurnBlock::StaticClass();
    doc.LoadFromStream(Stream);
    Article->LoadFromXBS(doc.ArticleNode());

    const TXBSNode *list = doc.FurnListNode();
    // An article that claims to be a fitting but comes with an empty list falls through to the
    // block; it does not raise the error LoadFastener would.
    if ((Article->Furniture() || Article->FileType() == fftFurniture) && list->Count() > 0)
        return FastenerFrom(list->GetNode(0), Designer);

    T3DPtr<TFurnBlock> block = TObject3D::Create<TFurnBlock>(Designer);
    block->SetFragment(Article->FileType() == fftFragment);
    block->SetSymmetrize(Article->AllowSymmetry());
    if (const TXBSNode *params = doc.ModelParNode()->FindNode("Params"))
        block->SetParams(params);
    doc.LoadList(doc.ModelNode(), block.get());
    // Relies on the order of the datum mode values: limits at the top go for modes before
    // fdmParallelFaces and stay for that mode and later ones.
    RemoveAuxiliary(block.get(), true, Article->DatumMode() < fdmParallelFaces);
    AdjustRailsLimits(block.get());
    block->SetName(Article->NameWithCode());
    block->SetDatumMode(Article->DatumMode());
    block->SetLumetType(AnimTypeOf(Article->LumetType()));
    block->SetFurnType(Article->FurnType());
    return TObject3DPtr(block.release());
}

TObject3DPtr LoadFastenerOrFragement(const QString &FileName, TDesigner3D *Designer, TFurnArticle *Article)
{
    std::unique_ptr<TStream> s = OpenModelFileStream(FileName);
    return LoadFastenerOrFragement(*s, Designer, Article);
}

void AdjustRailsLimits(T3DObjectList *List)
{
    TModelLimits *limits = nullptr;
    for (int i = 0; i < List->Count(); ++i) {
        // If several limits match, the last one in the list is the one adjusted.
        auto *l = dynamic_cast<TModelLimits *>(List->GetObjectByIndex(i));
        if (l && l->DatumMode() == fdmParallelFaces)
            limits = l;
    }
    T3DPtr<TModelLimits> held;
    if (!limits) {
        auto *block = dynamic_cast<TFurnBlock *>(List);
        // Without matching limits only a TFurnBlock in this mode goes on; any other list is left
        // untouched, not even built.
        if (!block || block->DatumMode() != fdmParallelFaces)
            return;
        held = TObject3D::Create<TModelLimits>(List->DS());
    }
    List->Build();
    // From here held owns the object in both cases, detached or newly made, and the final Add
    // hands it to List.
    if (limits)
        held.reset(static_cast<TModelLimits *>(limits->Detach().release()));
    held->SetDatumMode(fdmBox);
    TVector3d min = List->GMin(), max = List->GMax();
    if (const TXBSNode *elastic = List->ParamSectionNode("Elastic", false)) {
        TVector3d offMin, offMax;
        ReadVectorXBS(elastic, "OffsetMin", offMin);
        ReadVectorXBS(elastic, "OffsetMax", offMax);
        // The offsets shrink the box from both ends: an axis from 0 to 600 with OffsetMin 20 and
        // OffsetMax 30 becomes 20 to 570, a size of 550.
        min = min + offMin;
        max = max - offMax;
    }
    held->SetThickness1(0);
    held->SetThickness2(0);
    held->SetPosition(min);
    held->SetLimitSize(max - min);
    held->Build();
    List->Add(std::move(held));
}
