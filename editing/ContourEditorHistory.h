// The contour a contour editor works on, with its own undo history of whole
// states (the contour and the editor's construction lines together), and the
// working record through which editing tools change one element.
//
// Snapshots share the elements that did not change since the previous one,
// in blocks, so that a long session on a large contour keeps a few copies of
// it rather than one per step. Each snapshot remembers the plane axes it was
// taken in, and is re-expressed when restored after the axes changed.
#pragma once

#include "geometry/Geometry2DElemList.h"

#include <memory>
#include <vector>

class TEditedContour : public T2DElemList
{
public:
    // Aux: the editor's construction lines (not owned), restored together.
    explicit TEditedContour(T2DElemList *Aux);
    ~TEditedContour() override;
    TEditedContour(const TEditedContour &) = delete;
    TEditedContour &operator=(const TEditedContour &) = delete;

    // Records the contour and the construction lines as the newest state.
    // After undos, the state undone to is appended first: every state the
    // user saw stays reachable.
    virtual void Changed();
    virtual void Undo();
    virtual void Redo();
    bool CanUndo() const noexcept { return FHistoryIndex > 0; }
    bool CanRedo() const noexcept { return FHistoryIndex < HistoryCount() - 1; }
    int HistoryCount() const noexcept { return int(FHistory.size()); }
    int HistoryIndex() const noexcept { return FHistoryIndex; }
    T2DElemList *Aux() const noexcept { return FAux; }

    // The map from object XY to the coordinates the contour is held in.
    const T2DMatrix &ContMatrix() const noexcept { return FContMatrix; }
    void SetContMatrix(const T2DMatrix &M) noexcept { FContMatrix = M; }

    // The bytes the history holds (snapshot tables and the distinct element
    // copies), for measuring.
    size_t HistoryBytes() const;
    // The bytes of one flat copy of a list's elements.
    static size_t ElementBytes(const T2DElement &E);

protected:
    // Puts state Index into the contour and the construction lines.
    virtual void Restore(int Index);

private:
    struct TState;
    std::vector<std::unique_ptr<TState>> FHistory;
    int FHistoryIndex = 0;
    T2DElemList *FAux;
    T2DMatrix FContMatrix = Identity2DMatrix;
};

enum TEditedPoint : uint8_t {
    epNone,
    epMove,
    epLine1,
    epLine2,
    epArc1,
    epArc2,
    epArcCenter,
    epCircleCenter,
    epCircleRadius
};

// A change of one element in progress: the source stays as it is until the
// tool writes the working copy back.
class TEditedObject : public TObject
{
public:
    explicit TEditedObject(T2DElement *Source);
    ~TEditedObject() override;
    TEditedObject(const TEditedObject &) = delete;
    TEditedObject &operator=(const TEditedObject &) = delete;
    // The working copy starts again from the source.
    void Revert();

    T2DElement *OrigObj;
    T2DElement *NewObj;
    TEditedPoint PointType = epNone;
    // An arc's sweep when the record was made (radians), else 0.
    double ArcAngle = 0;
};

// Whether two elements are the same: kind, geometry, colour and tags.
bool SameElement2D(const T2DElement &A, const T2DElement &B);
