// The working drawing of one furniture panel: its outline as part and blank
// contour, optionally a mirrored second view of the back face, the holes,
// grooves, band signs and overall sizes (the contour drawers), the view of a
// bent panel and the tables of hole symbols, hole coordinates, bands,
// facings and labour operations. Two page layouts of the settings decide
// where each element goes; elements sent to the second page make a second
// document.
#pragma once

#include "drawings/DrawingsCustomDrawing.h"
#include "drawings/DrawingsDrawers.h"

#include <memory>
#include <vector>

class TDrilledHole;
class TFurnPanel;
class TOblOkn;

namespace drawings {

class TAlignViewsModel;
class TContourDrawer;
class TContourDrawers;
class TCutsViewDrawer;
class TPanelBentViewDrawer;
class TTableButtsListDrawer;
class TTableFGRDrawer;
class TTableHolesCoordTwoDrawer;
class TTablePlasticsListDrawer;
enum class TAlignObjectType : uint8_t;

class TDrawingPanel : public TCustomDrawing
{
public:
    // ADrawingObj's object is the panel's working copy (a TFurnPanelCrop,
    // else EInvalidCast) and its hole list the panel's drilled holes in the
    // panel's coordinates.
    explicit TDrawingPanel(TDrawingObj *ADrawingObj);
    ~TDrawingPanel() override;

    // Page 1 into the sheet's document, then page 2, when some element goes
    // there, into a document of its own.
    void DrawAction() override;
    // With page 2: two windows or entries named "<AName> Лист1" and
    // "<AName> Лист2"; else AName as it is.
    void CreateWindow(const QString &AName) override;
    void SaveToLibrary(ILibrary &Library, const QString &AName) override;
    // Page 1 only.
    void SaveToFile(const QString &FileName) override;

    void DrawShtamp(int ListIndex, int ListCount) override;
    // The blank contour's width and height, then the part contour's.
    TBoundRect2P GetObjGabarits() override;
    void DrawViews() override;
    void AfterPlace() override;
    // Page 2: 1. Page 1: the scale of the chosen arrangement (turn and place
    // of the second view), the views turned and refilled by it.
    double CalcMstb() override;
    TBoundRect2P GetDrawingArea() override;

    // The panel's data prepared into the prepared drawer and put into its
    // drawing position.
    virtual void AfterCreate();
    // Mirror (sNone, sAxisX, sAxisY), then turn by Angle radians of the
    // prepared data and the bent view.
    void TransformData(TSortAxis AMirrorAxis, double Angle);

    // A bore drilled from both ends becomes one hole (the larger radius),
    // duplicates go (with ADeleteDuplicates: a through hole wins over a
    // blind one at its place), end holes become blind. Holes with their own
    // outline are left as they are.
    static void MergeHoles(std::vector<std::unique_ptr<TDrilledHole>> &Holes, bool ADeleteDuplicates);
    // The holes of one view: all with one view; with two, the blind holes of
    // the front (main view) or the back (second view), then the end holes,
    // then the through holes.
    static std::vector<TDrilledHole *> GetHoles(const std::vector<TDrilledHole *> &AllHoles, int ViewCount,
                                                bool SecondView);
    // D copied into every drawer of C: the left one with the main view's
    // holes, the right one mirrored about sAxisX and the bottom one about
    // sAxisY with the second view's.
    void FillContourDrawers(TContourDrawer &D, TContourDrawers &C);
    // The index of the arrangement to take: of those that fit the area (all
    // when none fits) the one whose aspect differs least from the area's;
    // the earlier one on a tie. -1 for an empty list.
    static int ChooseAlignItem(const std::vector<TContoursAlingItem> &Items, const TBoundRect2P &Area);
    // Hole numbers, the views (page 1), the tables, the title block and the
    // operations table drawn for the active page, and its layout aligned.
    void PreparePage();

    TAlignViewsModel &AlignModelPage1() const noexcept { return *FAlignModelPage1; }
    TAlignViewsModel &AlignModelPage2() const noexcept { return *FAlignModelPage2; }
    TAlignViewsModel *PanelAlignViewsActive() const noexcept { return FPanelAlignViewsActive; }
    TContourDrawer &OrigContourDrawer() const noexcept { return *FOrigContourDrawer; }
    TContourDrawers &ContourDrawers() const noexcept { return *FContourDrawers; }
    TPanelBentViewDrawer &BentViewDrawer() const noexcept { return *FBentViewDrawer; }
    TTableFGRDrawer &TableFGR() const noexcept { return *FTableFGR; }
    TTableHolesCoordTwoDrawer &TableHolesCoord() const noexcept { return *FTableHolesCoord; }
    TTableButtsListDrawer &TableButtsList() const noexcept { return *FTableButtsList; }
    TTablePlasticsListDrawer &TablePlasticsList() const noexcept { return *FTablePlasticsList; }
    TCutsViewDrawer &CutsViewDrawer() const noexcept { return *FCutsViewDrawer; }
    int DrawContourCount() const noexcept { return FDrawContourCount; }
    bool SecondPageExist() const noexcept { return FSecondPageExist; }
    // Page 2's document; null with one page.
    TOblOkn *ChildOblOkn() const noexcept { return FChildOblOkn.get(); }
    // The arrangements the last CalcMstb of page 1 weighed, in their order.
    const std::vector<TContoursAlingItem> &AlignVariants() const noexcept { return FAlignVariants; }
    TFurnPanel &Panel() const noexcept { return *FPanel; }

protected:
    // The element of that type is on the active page and shown.
    bool ElemNeedDraw(TAlignObjectType AType) const;
    // Page 2 has something to show.
    bool NeedSecondPage();

private:
    void BindDrawers(TAlignViewsModel &Model);
    void ConvertContourHoles(std::vector<std::unique_ptr<TDrilledHole>> &Holes);
    void SetSizedBaseFrom2DBase();
    double CalcVariantMstb(double W, double H);
    // The prepared page's frame in the units of the drawing area.
    TBoundRect2P PreparedGabarits(double AMstb) const;
    void AddSingleVariants(double Phi, bool Auto);
    void AddPairVariants(double Phi, bool Auto);
    void DrawContours();
    void NumberHoles(TContourDrawer &D, class TTableHolesCoordDrawer &Table);
    void DrawCutsView();
    bool NeedButtsTable() const;
    bool NeedPlasticsTable() const;
    bool NeedHolesFRGTable();
    bool NeedHolesCoordTable() const;
    bool NeedCutsView() const;
    bool NeedBentView() const;
    void FillFRGTable();
    bool FirstPage() const noexcept;
    // Runs Action with page 2's document as the sheet's.
    template <class F>
    void WithPage2(F Action);

    TFurnPanel *FPanel = nullptr;   // the working copy, not owned
    std::unique_ptr<TAlignViewsModel> FAlignModelPage1;
    std::unique_ptr<TAlignViewsModel> FAlignModelPage2;
    TAlignViewsModel *FPanelAlignViewsActive = nullptr;
    std::unique_ptr<TContourDrawer> FOrigContourDrawer;
    std::unique_ptr<TContourDrawers> FContourDrawers;
    // The container the views are drawn from: the sheet's own, or a
    // temporary one while arrangements are weighed.
    TContourDrawers *FActiveContourDrawers = nullptr;
    std::unique_ptr<TPanelBentViewDrawer> FBentViewDrawer;
    std::unique_ptr<TTableFGRDrawer> FTableFGR;
    std::unique_ptr<TTableHolesCoordTwoDrawer> FTableHolesCoord;
    std::unique_ptr<TTableButtsListDrawer> FTableButtsList;
    std::unique_ptr<TTablePlasticsListDrawer> FTablePlasticsList;
    std::unique_ptr<TCutsViewDrawer> FCutsViewDrawer;
    int FDrawContourCount = 1;
    std::unique_ptr<TOblOkn> FChildOblOkn;
    bool FSecondPageExist = false;
    std::vector<TContoursAlingItem> FAlignVariants;
    double FAreaMstb = 1;   // the sheet scale the drawing area was asked at
};

} // namespace drawings
