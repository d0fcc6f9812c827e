// Clean-up of the lines of a hidden-line view before they go on a sheet:
// overlapping collinear pieces fused into long lines, chains of equal chords
// turned into arcs and circles, hidden pieces under visible lines dropped.
// Everything works on the x and y of the lines; fused lines get z = 0. The
// neighbour searches go through spatial trees (end points by a 2D kd-tree,
// directions and offsets by two nested binary trees) so that the pairwise
// fusion only runs inside small groups.
#pragma once

#include "drawings/HiddenLineRemoval.h"
#include "geometry/Geometry2D.h"

#include <functional>
#include <memory>
#include <vector>

class T2DElemList;

namespace drawings {

// A list of lines that does not own them: fusing changes the surviving line
// in place and only drops the others from the list.
class THLLines
{
public:
    std::vector<THLLine *> Items;

    int Count() const noexcept { return int(Items.size()); }
    THLLine *operator[](int Index) const noexcept { return Items[size_t(Index)]; }
    void Add(THLLine *L) { Items.push_back(L); }
    void Clear() noexcept { Items.clear(); }
    auto begin() const noexcept { return Items.begin(); }
    auto end() const noexcept { return Items.end(); }

    // The 2D box of the lines; (0, 0) twice for an empty list.
    void Gabarits(T2DPoint &Min, T2DPoint &Max) const noexcept;
    // Pairwise fusion of the whole list.
    void FuseContour();
    // Fusion among lines that share end points.
    void FuseByPointKD(const THLProgressEvent &OnProgress);
    // Fusion among lines of equal direction and offset.
    void FuseByLinesKD(const THLProgressEvent &OnProgress);
    // Chains of more than six equal chords on one circle become arcs and
    // circles appended to OutContour (their Data: the first chord's owner).
    void FuseLinesToArcsAndCircles(const THLProgressEvent &OnProgress, T2DElemList &OutContour);
    // Called on the visible lines: drops from Hidden the lines that lie within
    // a collinear visible line.
    void RemoveInvisibleUnderVisible(THLLines &Hidden) const;
};

// The union of A with the collinear B (B's line the reference), when they
// are parallel within 1e-6 of the cosine, on one line within 0.001 and
// overlap or meet within 0.001.
bool HLCollinearUnion(const THLLine &A, const THLLine &B, TVector3d &Pos1, TVector3d &Pos2) noexcept;

class TDrHLTreePointNode;

// One end point of a line.
class TDrHLTreePoint
{
public:
    double x = 0, y = 0;
    THLLine *Line = nullptr;   // null once the line was fused into another
    TDrHLTreePointNode *Node = nullptr;
    TDrHLTreePoint *SecondPoint = nullptr;

    // x for 0, y for 1; "Invalid axis" otherwise.
    double GetVal(int Axis) const;
    void SetVal(int Axis, double Value);
};

using TDrHLTreePoints = std::vector<TDrHLTreePoint *>;

class TDrHLTreePointNode
{
public:
    explicit TDrHLTreePointNode(TDrHLTreePointNode *AOwner = nullptr);
    ~TDrHLTreePointNode();
    TDrHLTreePointNode(const TDrHLTreePointNode &) = delete;
    TDrHLTreePointNode &operator=(const TDrHLTreePointNode &) = delete;

    TDrHLTreePoints FPoints;
    T2DPoint FGMin{0, 0}, FGMax{0, 0};
    int FLevel = 0;
    bool FSplitted = false;
    double FSplitPos = 0;
    int FSplitAxis = 0;
    std::unique_ptr<TDrHLTreePointNode> FChildL, FChildR;
    bool FCalced = false;
    THLProgressEvent FOnProgress;

    void Split();
    // Fuses the lines whose end points meet, node by node.
    void Optimize();
    // The lines of the live records, each once.
    void GetLines(THLLines &List) const;
    // The lines other than X with an end point at P whose length differs
    // from Length by less than 0.001, each once, in tree order.
    void FindCandidates(const T2DPoint &P, const THLLine *X, double Length, std::vector<THLLine *> &Out) const;
};

// Line -> its normalised 2D direction, in the order the lines came (each
// line once), so that every run fuses in the same order.
using TDrHLTreeLines = std::vector<std::pair<THLLine *, T2DPoint>>;
// Line -> its offset, the same way.
using TDrHLTreeLinesPar = std::vector<std::pair<THLLine *, double>>;
// Works on the lines of one leaf; may change the list.
using TDrHLTreeLinesNodeAction = std::function<void(THLLines &List)>;

class TDrHLTreeLinesAngleNode
{
public:
    explicit TDrHLTreeLinesAngleNode(TDrHLTreeLinesAngleNode *AOwner = nullptr);
    ~TDrHLTreeLinesAngleNode();
    TDrHLTreeLinesAngleNode(const TDrHLTreeLinesAngleNode &) = delete;
    TDrHLTreeLinesAngleNode &operator=(const TDrHLTreeLinesAngleNode &) = delete;

    TDrHLTreeLines FLines;
    int FLevel = 0;
    bool FSplitted = false;
    std::unique_ptr<TDrHLTreeLinesAngleNode> FChildL, FChildR;
    bool FCalced = false;
    THLProgressEvent FOnProgress;

    void Split();
    void Optimize(const TDrHLTreeLinesNodeAction &Action);
    void GetLines(THLLines &List) const;
};

class TDrHLTreeLinesParallelNode
{
public:
    explicit TDrHLTreeLinesParallelNode(TDrHLTreeLinesParallelNode *AOwner = nullptr);
    ~TDrHLTreeLinesParallelNode();
    TDrHLTreeLinesParallelNode(const TDrHLTreeLinesParallelNode &) = delete;
    TDrHLTreeLinesParallelNode &operator=(const TDrHLTreeLinesParallelNode &) = delete;

    TDrHLTreeLinesPar FLines;
    int FLevel = 0;
    bool FSplitted = false;
    std::unique_ptr<TDrHLTreeLinesParallelNode> FChildL, FChildR;
    bool FCalced = false;
    THLProgressEvent FOnProgress;

    void Split();
    void Optimize(const TDrHLTreeLinesNodeAction &Action);
    void GetLines(TDrHLTreeLines &List) const;
};

} // namespace drawings
