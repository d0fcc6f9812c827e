// Grooves of a panel drawing: each groove seen from the front (and, on the
// mirrored view, from the back) as the visible and hidden lines of the panel
// cut by it, with a cutting-plane mark and a leader note naming it, and in
// the sheet's view of sections as a hatched section of the panel across the
// groove under the label "А-А".
//
// A groove is a channel (a section outline swept along a path in the panel
// plane; the outline's x runs across the path and its y is the height in the
// panel's thickness) or a pocket (an outline in the panel plane cut to a
// depth whose sign tells the face).
#pragma once

#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsDrawers.h"

#include <memory>
#include <vector>

class T2DElemList;
class TFurnCut;
class TFurnPanel;
class TOblBufer;
struct T2DMatrix;

namespace drawings {

class THLLine;

// The visible and hidden lines of one groove view.
class TDrHLLines
{
public:
    TDrHLLines();
    ~TDrHLLines();
    TDrHLLines(const TDrHLLines &) = delete;
    TDrHLLines &operator=(const TDrHLLines &) = delete;

    std::unique_ptr<T2DElemList> FVisibleLines;
    std::unique_ptr<T2DElemList> FHiddenLines;

    void Assign(const TDrHLLines &Src);
    void Transform(const T2DMatrix &Mt);
    // The line's x and y as a 2D line, unless its ends coincide.
    void AddHLLine(const THLLine &Line, bool Visible);
    // The hidden lines dashed (line type 3), then the visible ones solid
    // (line type 1), all in Color.
    void Draw(TOblBufer &Layer, uint32_t Color) const;
    // The lines come fused already.
    void OptimizeLines() {}
};

class TDrCut : public TCustomItemDrawer
{
public:
    TDrCut();
    ~TDrCut() override;

    std::unique_ptr<TFurnCut> FCut;
    std::unique_ptr<TDrHLLines> FFrontCut;
    std::unique_ptr<TDrHLLines> FBackCut;
    int FNumber = 0;
    std::unique_ptr<T2DElemList> FPanelContour;
    double FPanelHighZ = 0;
    double FPanelLowZ = 0;
    bool FDrawSPC = true;
    bool FNotMakeSeparateLines = false;
    std::unique_ptr<T2DElemList> FProfile;
    bool FAddSymRotate = false;

    // The groove, the profile, both views, the number, the outline, the
    // faces and the two flags of another groove drawer.
    void Assign(const TCustomItemDrawer &Src) override;
    // A copy of ACut with its path ordered into connected chains.
    void AssignCut(const TFurnCut &ACut);
    // The front and back views of the groove by hidden-line removal on the
    // panel cut by the groove; the bodies made for it are freed before the
    // call returns, whatever fails.
    void MakeFromPanel(TFurnPanel &APanel);
    // The views, the path and the outlines transformed as the panel's view
    // is; a mirror shows the groove from the other face.
    void Transform(const T2DMatrix &Mt, TSortAxis MirrorAxis);
    // The groove's front lines in a block "Траектория паза "name"", then its
    // cutting mark and note.
    void Draw(uint32_t Color);
    // The groove works from the front face.
    bool FrontSide() const;

    // A pocket: an extruded outline.
    bool IsPocket() const;
    // The caption of the groove: its sign, else its name.
    QString Caption() const;
    // The text of the groove's note: its sign on one line, else its name,
    // else "Паз" and its number.
    QString NoteText() const;
    // The section is drawn mirrored (read from the longest path element).
    bool SectionMirrored() const;

private:
    void DrawSpecznaks();
};

class TDrCutList
{
public:
    TDrCutList();
    ~TDrCutList();
    TDrCutList(const TDrCutList &) = delete;
    TDrCutList &operator=(const TDrCutList &) = delete;

    int Count() const noexcept { return int(FItems.size()); }
    TDrCut *Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    TDrCut *operator[](int Index) const { return Items(Index); }
    void Clear() noexcept { FItems.clear(); }

    // A groove drawer for ACut when it is a channel with a path and a
    // section or a pocket with an outline and a depth, else null.
    // AOutline (null: none) is the panel outline with its bands.
    TDrCut *AddNew(const TFurnCut &ACut, TFurnPanel &APanel, const T2DElemList *AOutline);
    // A groove per profiled band of the panel; bands that share a cut index
    // join the first one's path.
    void AddButts(TFurnPanel &APanel, const T2DElemList *AOutline);
    // Copies of Source's grooves appended.
    void AddList(const TDrCutList &Source);
    // A groove drawer made elsewhere, taken over.
    TDrCut *Add(std::unique_ptr<TDrCut> ACut);
    void Transform(const T2DMatrix &Mt, TSortAxis MirrorAxis);

private:
    TDrCut *AddItem(TFurnPanel &APanel, const T2DElemList *AOutline);
    std::vector<std::unique_ptr<TDrCut>> FItems;
};

// The section of one groove.
class TCutViewDrawer : public TCustomItemDrawer
{
public:
    void Draw(TDrCut &ACut);
    // The groove's section with the panel around it: the section outline's
    // pieces inside the panel section, then the panel section's pieces
    // inside the outline.
    static void GetSubContourForDrawings(TDrCut &ACut, T2DElemList &Out);
    static void GetSubContour(TFurnPanel &APanel, const TFurnCut &ACut, T2DElemList &Out);
};

// The sections of all grooves of a view, stacked.
class TCutsViewDrawer : public TCustomItemsDrawer
{
public:
    TCutsViewDrawer() : TCustomItemsDrawer(true) {}
    void Draw(TDrCutList &ACuts);

private:
    using TCustomItemsDrawer::Draw;
};

} // namespace drawings
