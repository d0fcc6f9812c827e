/*
 * Builds the assembly sheet of one block, door or drawer box. DrawViews projects the chosen views,
 * decides which objects get leaders, adds dimensions, arranges the views and copies them to the
 * sheet layer. DrawSpecifTables sorts the block's contents into panels, profiles and other items
 * and fills a table for each; the tables then go below the views, or are handed over by
 * DrawPaperItems when the sheet's fitting places them. A cancel in the progress window is kept in
 * FCancel and stops the remaining steps. GetBlockList needs no sheet: it picks the blocks of a
 * model that get one.
 */
#include "drawings/DrawingsAssemblyOnBlock.h"
#include "drawings/DrawingsAssemblyImpl.h"

#include "core/Localization.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingSpecif.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSpecifExport.h"
#include "drawings/DrawingsSpecificClasses.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/ImportedMesh.h"
#include "kernel3d/Model3D.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace drawings {

namespace {

T3DObjectList *BlockOf(TDrawingObj *ADrawingObj)
{
    // The cast below relies on this check: only an object with a list counts as a block. It runs
    // while the constructor initialises FBlock, so a drawing without a block is never completed.
    TObject3D *obj = ADrawingObj ? ADrawingObj->Obj() : nullptr;
    if (!obj || !obj->List())
        throw EInvalidOperation(QStringLiteral("A block drawing needs a block"));
    return static_cast<T3DObjectList *>(obj);
}

bool Is(const TObject3D *Obj, const T3DObjectClass *Cls)
{
    return Obj && Obj->InheritsFrom(Cls);
}

// Emptied: the layer, the cells, the merged ranges and the text lines.
void EmptyTable(TSpecificTable &T)
{
    T.Clear();
    T.MergedCells().Clear();
    T.SetRowCount(0);
    T.SetColCount(0);
    T.ColKinds.clear();
    T.Caption.clear();
    T.Header.clear();
    T.Footer.clear();
}

} // namespace

TDrawingAssemblyOnBlock::TDrawingAssemblyOnBlock(TDrawingObj *ADrawingObj)
    : TCustomDrawing(ADrawingObj), SpecificTablePanels(std::make_unique<TSpecificTable>()),
      SpecificTableProfiles(std::make_unique<TSpecificTable>()),
      SpecificTableAsmFast(std::make_unique<TSpecificTable>()), FBlock(BlockOf(ADrawingObj))
{
}

// Defined here because the header only declares TSpecificTable, and unique_ptr needs the complete
// type to delete it.
TDrawingAssemblyOnBlock::~TDrawingAssemblyOnBlock() = default;

TCrDrawingParAssemblyOnBlock &TDrawingAssemblyOnBlock::Params() const
{
    // Settings given through SetParams win over the active set. Otherwise the set is looked up on
    // each call, and a missing drawing object falls to the block settings through dotNone.
    if (FParams)
        return *FParams;
    TCreateDrawingsParamsSet &set = *CreateDrawingsParams().ActiveSet();
    switch (DrawingObj ? DrawingObj->DrawingObjType : dotNone) {
    case dotAssemblyOnDoor: return *set.AssemblyOnDoors;
    case dotAssemblyOnBox: return *set.AssemblyOnBoxes;
    default: return *set.AssemblyOnBlocks;
    }
}

int TDrawingAssemblyOnBlock::ViewArrangements() const
{
    return AssemblyArrangements(Params().AsmViews);
}

double TDrawingAssemblyOnBlock::CalcMstb()
{
    return Params().ModelViewParams.DrawMstb;
}

void TDrawingAssemblyOnBlock::DrawViews()
{
    DrawAssembly();
    if (FCancel)
        return;
    // The title block goes below what is already in the layer, so it has to wait for the views and
    // tables.
    if (IsShtampOnSheet())
        PlaceShtampBelow(*this, *OblOkn().TekBufer());
}

void TDrawingAssemblyOnBlock::DrawAssembly()
{
    const TCrDrawingParAssemblyOnBlock &params = Params();
    const TDrawingObjType kind = DrawingObj ? DrawingObj->DrawingObjType : dotNone;
    const bool door = kind == dotAssemblyOnDoor, box = kind == dotAssemblyOnBox;
    TDrawerListPositions list;
    ListViews(list, params.AsmViews);
    // One step for each view projected, one for choosing the leaders and one left for each view
    // placed: three views give 2 * 3 + 1 = 7.
    TViewsProgressScope scope(list, OpenProgress(2 * list.Count() + 1));

    // Another scale of the same fitting: the views' projection is kept.
    const bool again = ViewsKept();
    TList3D objects;
    objects.Add(FBlock);
    for (int i = 0; i < list.Count(); ++i) {
        TObjViewDrawer &d = *list.Item(i);
        d.SetParams(params.ModelViewParams);
        d.SetOnProgress(scope.Handler());
        if (again)
            d.DrawAgain();
        else
            d.Draw(*FBlock->DS(), objects);
        // Door and box sizes are worked out on every run, even when the projection is reused, and
        // before the leaders are chosen; they are drawn further down.
        NoteViewModelSize(d);
        if (door)
            d.CalcDoorsSizes();
        else if (box)
            d.CalcBoxesSizes();
        scope.Window().NextProgress();
        FCancel = scope.Window().Cancel();
        if (FCancel)
            return;
    }
    list.SetOnProgress(scope.Handler());
    list.SetParams(params.ModelViewParams);
    // Which objects get a leader, and in which view, was decided with the
    // projection and is kept with it.
    const bool decided = again || list.CheckNeededPositions();
    // A false answer from CheckNeededPositions is handled as a cancel. With kept views the check
    // is not called at all.
    FCancel = !decided || scope.Window().Cancel();
    if (FCancel)
        return;
    scope.Window().NextProgress();
    // Marked only here, after the last view is projected and the leaders are chosen. Set any
    // earlier, a cancelled run could leave half-made views to be reused at the next scale.
    SetViewsKept();
    list.SetOnProgress(nullptr);

    // Dimensions first: the leaders' numbers go outside them.
    if (door && list.IndexOf(FrontViewDrawer.get()) >= 0)
        FrontViewDrawer->DrawDoorsSizes();
    const QString placing = PlacingText();
    // ViewOffset is a distance on the sheet, and dividing by the scale turns it into drawing
    // units: 10 at a scale of 0.1 gives 100. PaperItemsGap returns the same setting undivided.
    const double gap = params.ViewOffset / DraftState().mstb;
    for (int i = 0; i < list.Count(); ++i) {
        TObjViewDrawer &d = *list.Item(i);
        FCancel = scope.Placing(placing);
        if (FCancel)
            return;
        // Doors and boxes have their own form of overall dimensions; the avStandart view gets none
        // whatever the setting says.
        if (d.Params().ShowGabaritSizes && d.ViewType() != avStandart) {
            if (door || box)
                d.DrawCustomGabaritSizes();
            else
                d.DrawGabaritSizes(d.OblBufer());
        }
        d.AlignAndDrawSPC(true);
        FCrowdedPositions += d.CrowdedPositions();
        // The view is moved after its dimensions and leaders are drawn. Arrangement 1 is the
        // stacked one, offered by ViewArrangements.
        PlaceAssemblyView(*this, list, d, gap, true, ViewArrangement() == 1);
        FCancel = scope.Placed();
        if (FCancel)
            return;
    }
    scope.Close();
    TOblBufer &layer = *OblOkn().TekBufer();
    // The views are copied in a loop of their own, after the last cancel check, so a cancelled run
    // copies none of them to the sheet layer.
    for (int i = 0; i < list.Count(); ++i)
        list.Item(i)->DrawTo(layer);

    // A sheet fitted into a format gets its tables placed by the fitting.
    if (PaperItemsApart())
        return;
    DrawSpecifTables();
    for (TSpecificTable *t : {SpecificTablePanels.get(), SpecificTableProfiles.get(), SpecificTableAsmFast.get()}) {
        if (t->RowCount() == 0 || !t->Visible())
            continue;
        // The layer's box is measured anew for each table, because the table before it has pushed
        // the bottom down. With the layer's bottom at -300, a gap of 100 and the table's own top
        // at 20, the shift is -420 and the top lands at -400. Left edges are aligned.
        const TBoundRect2P g = LayerGabarits(layer);
        const TBoundRect2P own = t->Gabarits();
        t->OblBufer().Sdwig(g.BottomLeft.xp - own.BottomLeft.xp, g.BottomLeft.yp - gap - own.TopRight.yp);
        t->DrawTo(layer);
    }
}

std::vector<TCustomDrawing::TPaperItem> TDrawingAssemblyOnBlock::DrawPaperItems()
{
    DrawSpecifTables();
    std::vector<TPaperItem> items;
    // The items hold plain pointers to tables owned by this drawing, so they must not outlive it.
    // The redraw names the base class's Clear on purpose and then draws again from the filled
    // table, without collecting the objects a second time.
    for (TSpecificTable *t : {SpecificTablePanels.get(), SpecificTableProfiles.get(), SpecificTableAsmFast.get()})
        if (t->RowCount() > 0 && t->Visible())
            items.push_back({t, [t] {
                                 t->TCustomItemDrawer::Clear();
                                 t->Draw();
                             }});
    return items;
}

double TDrawingAssemblyOnBlock::PaperItemsGap() const
{
    return Params().ViewOffset;
}

void TDrawingAssemblyOnBlock::DrawSpecifTables()
{
    const TCrDrawingParAssemblyOnBlock &params = Params();
    TCreateDrawingsParamsSet &set = *CreateDrawingsParams().ActiveSet();
    const bool draftBlocks = DraftBlocksAsBlocks();
    TDrawingObjects objs;
    objs.AddObjects(*FBlock, draftBlocks, false);
    // The working copies go on every way out.
    struct TCopies
    {
        // Declared after objs and before the lists below, so on leaving, the lists that point at
        // the copies go first, then the copies, then objs itself.
        TDrawingObjects &Objs;
        ~TCopies()
        {
            for (int i = 0; i < Objs.Count(); ++i)
                Objs.Items(i)->DeleteCopy();
        }
    } copies{objs};
    // The list is used only for AddObjAndUnCheck, so its filter must be set before the first
    // object is added.
    TButtList butts;
    butts.ButtFilter = &set.Specif->ButtFilter;

    TSpecifObjList panels, profiles, asmFast;
    for (TSpecifObjList *l : {&panels, &profiles, &asmFast})
        l->DraftBlockIsBlock = draftBlocks;
    for (int i = 0; i < objs.Count(); ++i) {
        TDrawingObj &d = *objs.Items(i);
        d.MakeCopy();
        TObject3D *obj = d.Obj();
        // The panel test comes first, so an object that passes both tests is listed as a panel.
        // Objects that pass neither are skipped here; collect looks for the rest below.
        TSpecifObjList *rows = Is(obj, TFurnPanel::StaticClass())       ? &panels
                               : Is(obj, TExtrusionBody::StaticClass()) ? &profiles
                                                                        : nullptr;
        if (!rows)
            continue;
        butts.AddObjAndUnCheck(obj);
        TSpecifObjData data;
        data.Obj = obj;
        data.Count = d.Count;
        data.ByArtPos = !obj->ArtPos().isEmpty();
        // The drilling is looked up by the original object, while the row itself uses Obj(). The
        // row only borrows the hole list, so the drilling must stay alive until the tables are
        // filled.
        if (FHoleDrilling)
            if (TBodyDrillInfo *info = FHoleDrilling->Bodies.FindBodyInfo(d.OriginalObj()); info && info->Holes.Count())
                data.Holes = &info->Holes;
        rows->AddObject(data);
    }

    // Fittings for the estimate through lists that are not assemblies, then
    // the assemblies themselves, then imported meshes.
    const bool hidden = set.AddHiddenObjects;
    const auto isAssembly = [&](const TObject3D *o) {
        return Is(o, TFurnAsm::StaticClass()) || IsDraftBlockAsAssembly(o, draftBlocks);
    };
    const auto addRow = [&](TObject3D *o) {
        butts.AddObjAndUnCheck(o);
        TSpecifObjData data;
        data.Obj = o;
        data.ByArtPos = !o->ArtPos().isEmpty();
        asmFast.AddObject(data);
    };
    const std::function<void(const T3DObjectList &, int)> collect = [&](const T3DObjectList &L, int Pass) {
        for (int i = 0; i < L.Count(); ++i) {
            TObject3D *o = L.GetObjectByIndex(i);
            // A hidden object takes its whole subtree with it unless the set adds hidden objects.
            if (!o || (!o->Visible() && !hidden))
                continue;
            // Every pass stops at an assembly, whether or not it lists it, so a fastener inside an
            // assembly gets no row of its own.
            if (isAssembly(o)) {
                if (Pass == 1)
                    addRow(o);
                continue;
            }
            if (Pass == 0 && Is(o, TFastener::StaticClass())) {
                if (static_cast<TFastener *>(o)->ForEstimate())
                    addRow(o);
                continue;
            }
            if (Pass == 2 && Is(o, TImportedMesh::StaticClass())) {
                addRow(o);
                continue;
            }
            if (o->List())
                collect(static_cast<const T3DObjectList &>(*o), Pass);
        }
    };
    // The walk starts with the block's children; the block's own visibility and class are not
    // tested. Three full passes keep the rows grouped by kind as they are added, ahead of the
    // sort.
    for (int pass = 0; pass < 3; ++pass)
        collect(*FBlock, pass);

    panels.SortList(set.Specif->SortType);
    profiles.SortList(set.Specif->SortType);
    asmFast.SortList(set.Specif->SortAssemblyType);

    // All three are emptied even when their option is off: a row count of 0 is what keeps a table
    // off the sheet, and rows from an earlier run would bring it back.
    for (TSpecificTable *t : {SpecificTablePanels.get(), SpecificTableProfiles.get(), SpecificTableAsmFast.get()})
        EmptyTable(*t);
    if (params.SpecificOnPanels && panels.Count() > 0) {
        SpecificTablePanels->AddCaptionLine(TranslateText("Спецификация на панели"));
        TTableSpecifExport::FillTable(*SpecificTablePanels, panels, ffLDW,
                                      const_cast<TOutInfoFormatAssemblyOnBlock &>(params.SpecifFormatPanels), false);
        SpecificTablePanels->Draw();
    }
    if (params.SpecificOnProfiles && profiles.Count() > 0) {
        SpecificTableProfiles->AddCaptionLine(TranslateText("Спецификация на профили"));
        TTableSpecifExport::FillTable(*SpecificTableProfiles, profiles, ffLDW,
                                      const_cast<TOutInfoFormatAssemblyOnBlock &>(params.SpecifFormatProfiles), false);
        SpecificTableProfiles->Draw();
    }
    if (params.SpecificOnAsmFast && asmFast.Count() > 0) {
        SpecificTableAsmFast->AddCaptionLine(TranslateText("Спецификация на крепеж, фурнитуру, сборки"));
        TTableSpecifExport::FillTableAssembly(*SpecificTableAsmFast, asmFast,
                                              const_cast<TOutInfoFormatAssembly &>(params.SpecifFormatFurnAsm));
        SpecificTableAsmFast->Draw();
    }
}

void TDrawingAssemblyOnBlock::GetBlockList(T3DObjectList *AModel, TList3D *ADoorList, TList3D *ABoxList,
                                           TList3D *ABlockList)
{
    if (!AModel)
        return;
    TCreateDrawingsParams &all = CreateDrawingsParams();
    TCreateDrawingsParamsSet &set = *all.ActiveSet();
    const bool draftBlocks = DraftBlocksAsBlocks();
    const bool hidden = set.AddHiddenObjects;
    struct TKind
    {
        const TCrDrawingParAssemblyOnBlock *Params;
        std::initializer_list<TLumetAnimType> Types;
        TList3D *List;
    };
    // Types refers to an array it does not own. Plain aggregate initialisation keeps those arrays
    // alive as long as kinds; giving TKind a constructor would end that.
    const TKind kinds[] = {
        {set.AssemblyOnDoors.get(),
         {latDoorLeft, latDoorRight, latDoorFlap, latDoorLift, latSDoorLeft, latSDoorRight},
         ADoorList},
        {set.AssemblyOnBoxes.get(), {latBox}, ABoxList},
        {set.AssemblyOnBlocks.get(), {latNone, latCustom, latFacade}, ABlockList},
    };
    for (const TKind &k : kinds) {
        // A null list means the caller does not want this kind.
        if (!k.List || !k.Params->AssemblyCreate)
            continue;
        const std::function<void(TObject3D *)> search = [&](TObject3D *o) {
            // A furniture block in fdmJoint mode gets no sheet itself, but its contents are still
            // searched.
            const bool block = (Is(o, TFurnBlock::StaticClass())
                                && static_cast<const TFurnBlock *>(o)->DatumMode() != fdmJoint)
                               || IsDraftBlockAsBlock(o, draftBlocks);
            if (block) {
                const TLumetAnimType t = static_cast<const TAnimBlock3D *>(o)->LumetType();
                if (std::find(k.Types.begin(), k.Types.end(), t) != k.Types.end() && (o->Visible() || hidden))
                    k.List->Add(o);
            }
            // A block that was just added is searched too, so a drawer box inside a listed cabinet
            // is found as well. Assemblies are not entered. Visibility is tested on the block
            // alone, so a hidden container does not hide the blocks in it, unlike in collect.
            if (!o->List() || Is(o, TFurnAsm::StaticClass()) || IsDraftBlockAsAssembly(o, draftBlocks))
                return;
            const auto &l = static_cast<const T3DObjectList &>(*o);
            for (int i = 0; i < l.Count(); ++i)
                if (TObject3D *c = l.GetObjectByIndex(i))
                    search(c);
        };
        // The selection counts only when AModel really is a TModel3D; for another list the cast
        // gives null and everything in it is searched.
        auto *model = dynamic_cast<TModel3D *>(AModel);
        if (all.MakeForSelected && !k.Params->AssemblyForAllObjects && model) {
            TList3D selected;
            model->GetSelectedObjects(&selected);
            for (TObject3D *o : selected)
                search(o);
        } else {
            search(AModel);
        }
    }
}

} // namespace drawings
