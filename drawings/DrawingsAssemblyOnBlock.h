// The assembly drawing of one block of a model (a door, a drawer box or
// another block): its views with door or box sizes, position leaders and
// overall dimensions, and up to three specification tables below them.
#pragma once

#include "drawings/DrawingsAssembly.h"

#include <memory>

class T3DObjectList;
class THoleDrilling;
class TList3D;

namespace drawings {

class TCrDrawingParAssemblyOnBlock;
class TSpecificTable;

class TDrawingAssemblyOnBlock : public TCustomDrawing, public TAssemblyViews
{
public:
    // ADrawingObj's object must be a list; EInvalidOperation otherwise.
    explicit TDrawingAssemblyOnBlock(TDrawingObj *ADrawingObj);
    ~TDrawingAssemblyOnBlock() override;

    T3DObjectList *Block() const noexcept { return FBlock; }
    // The settings of this kind of block (not owned); the active set's
    // block settings until given.
    TCrDrawingParAssemblyOnBlock &Params() const;
    void SetParams(TCrDrawingParAssemblyOnBlock *Value) noexcept { FParams = Value; }
    // The drilling of the whole model (not owned, may be null).
    THoleDrilling *HoleDrilling() const noexcept { return FHoleDrilling; }
    void SetHoleDrilling(THoleDrilling *Value) noexcept { FHoleDrilling = Value; }

    std::unique_ptr<TSpecificTable> SpecificTablePanels, SpecificTableProfiles, SpecificTableAsmFast;

    // Its title block is the assembly's.
    bool IsAssemblySheet() const override { return true; }
    double CalcMstb() override;
    void DrawViews() override;
    // Fills and draws the three tables from the block's objects.
    void DrawSpecifTables();

    // The blocks of AModel that get drawings of their own, by kind.
    static void GetBlockList(T3DObjectList *AModel, TList3D *ADoorList, TList3D *ABoxList, TList3D *ABlockList);

protected:
    // The three tables, filled and drawn.
    std::vector<TPaperItem> DrawPaperItems() override;
    // The gap between the views.
    double PaperItemsGap() const override;
    int ViewArrangements() const override;

private:
    void DrawAssembly();
    T3DObjectList *FBlock;
    TCrDrawingParAssemblyOnBlock *FParams = nullptr;
    THoleDrilling *FHoleDrilling = nullptr;
};

} // namespace drawings
