// The panel routines that lie beyond the panel's data: drawing and edge
// banding of its picture, its transformations, the one-panel wireframe
// routines (3D points of the picture and of the facing planes, the bodies of
// edge holes), the note frame of fastener symbols and the fragment reader of
// groove profiles. They are registered per thread; until then the stand-ins
// below draw and build nothing, so a panel keeps its data, copies, deletes
// and stores its records alone.
#pragma once

#include "draft2d/model/gprdat.h"

#include <QString>

#include <memory>

class TBlockM;
class TElement;
class TOblBufer;

class ILegacyPanelHooks
{
public:
    virtual ~ILegacyPanelHooks();

    // Rebuilds the panel's picture (nested buffer); the rotated picture only.
    virtual void NewDraw(TBlockM &Panel);
    virtual void NewDrawP(TBlockM &Panel);
    // Rebuilds the edge banding of the contour from the band list.
    virtual void NewKromka(TBlockM &Panel);
    // The panel's own transforms; False: the composite behaviour applies.
    virtual bool Affin(TBlockM &Panel, bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov,
                       bool ris);
    virtual bool LinRN(TBlockM &Panel, bool gde, double dx, double dy);
    // The engine's 3D point (x and z as the engine has them) of a point of
    // the picture at depth Depth; the stand-in gives the origin.
    virtual Pnt3 PanelDrawingPoint3D(const TBlockM &Panel, const Pnt &P, double Depth);
    // The engine's point of the facing plane at distance Dist from the base plane.
    virtual Pnt3 PanelPlastikPoint(const TBlockM &Panel, double Dist);
    // The body of an edge hole at P, depth position S (null: none).
    virtual std::unique_ptr<TElement> PanelEdgeHoleBody(const TBlockM &Panel, const Pnt &P, double S, double Angle,
                                                        double Depth, double Diam);
    // The note frame of a sign at At along Dir, its texts Height high, into
    // the result buffer.
    virtual void BuildNoteSign(int Number, const Pnt &At, const Pnt &Dir, double Height, const QString &Marker,
                               const QString &Count, const QString &Text, const QString &Third);
    // A fragment file into Buffer, its base point in Base; False: not read or
    // empty (the stand-in reads it with the sheet and fragment reader).
    virtual bool ReadFragment(const QString &FileName, TOblBufer &Buffer, Pnt &Base);
};

// The calling thread's panel routines: the registered ones, else the stand-ins.
ILegacyPanelHooks &PanelHooks();
// Registers Hooks for the calling thread (null: the stand-ins); returns the
// ones before. The caller keeps ownership.
ILegacyPanelHooks *SetPanelHooks(ILegacyPanelHooks *Hooks) noexcept;

// Registers the legacy panel model with the drafting model of the calling
// thread (fastener copies and releases, record readers, panel rebuilds).
void RegisterLegacyPanelModel();
