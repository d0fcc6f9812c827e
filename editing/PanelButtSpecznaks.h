// The band signs and the drawing view of the panel editor. Both are drawn by
// the drawing generator on a temporary copy of the panel that carries the
// edited contour and bands, as drafting elements, and turned here into 2D
// elements the editor draws and picks: one nested list per band sign, in
// band order (the index of a sign is its band's number), and the flat
// elements of the whole panel drawing.
//
// The drawing generator is reached through IPanelDrawingGenerator, which the
// drawing module installs at start-up; without it nothing is drawn. Main
// thread: the drafting state is the thread's, and every rebuild restores what
// it changes of it.
#pragma once

#include "geometry/Geometry2D.h"
#include "geometry/Geometry3D.h"

#include <functional>
#include <memory>
#include <vector>

class T2DElemList;
class TDesigner3D;
class TFurnPanel;
class TOblBufer;
class TOblOkn;

enum TDrawingMode { dmDefault, dmContourEditor };
// How a panel drawing is turned: mirrored about its X or its Y axis.
enum TDrawingSymmetry { sNone, sAxisX, sAxisY };

// A hole drilled into the panel, in the panel's coordinates. A hole without
// a depth is a place on the panel, drawn as a hole through it from its
// face; one with a depth goes from Z along Direction as its drilling does
// (blind or through, into a face or an edge).
struct TDrawingHole
{
    T2DPoint Pos;
    double Radius = 0;
    double Z = 0;
    TVector3d Direction{0, 0, -1};
    double Depth = 0;
    bool Through = true;
};

// One panel drawing: the panel, its holes, its orientation and its scale.
struct TPanelDrawingJob
{
    const TFurnPanel *Panel = nullptr;
    std::vector<TDrawingHole> Holes;
    ::TDrawingSymmetry Symmetry = ::sNone;
    double Angle = 0;   // radians, after the mirror
    double Scale = 1;   // the drawing's scale
};

// The drawing generator's services the editor uses.
class IPanelDrawingGenerator
{
public:
    virtual ~IPanelDrawingGenerator();
    virtual void SetMode(::TDrawingMode Mode) = 0;
    virtual ::TDrawingMode Mode() const = 0;
    // The band-number flag of the active drawing settings.
    virtual bool ButtsShowNumber() const = 0;
    virtual void SetButtsShowNumber(bool Value) = 0;
    // The scale of the settings' scale list for a largest extent and a
    // coefficient.
    virtual double CalcMstbDrawing(double MaxGabarit, double AKoef) = 0;
    // The band-sign scale of a panel: 300 over its largest extent.
    virtual double GetDrawMstb(const TFurnPanel &Panel) = 0;
    // The band signs of Panel into Layer.
    virtual void DrawButtsSpecznaks(const TFurnPanel &Panel, TOblBufer &Layer) = 0;
    // The drawing sheet of a panel (views from 1 on; view 0 is the format).
    virtual void DrawPanel(const TPanelDrawingJob &Job, TOblOkn &Sheet) = 0;
};

// The installed generator (one that keeps the settings and draws nothing
// until one is installed; null puts it back). The caller keeps ownership.
IPanelDrawingGenerator &PanelDrawingGenerator();
void SetPanelDrawingGenerator(IPanelDrawingGenerator *Value) noexcept;

// What a rebuild takes from the editor.
struct TButtSignsSource
{
    const TFurnPanel *Panel = nullptr;        // the edited panel
    const T2DElemList *Contour = nullptr;     // the edited contour (contour coordinates)
    T2DMatrix ContMatrix = Identity2DMatrix;  // panel XY to contour coordinates
    // Writes the editor's bands and grooves into the copy.
    std::function<void(TFurnPanel &Copy)> WriteBack;
    // The holes drilled into the copy; when not given, DrilledHoles of the
    // edited panel.
    std::function<void(const TFurnPanel &Copy, std::vector<TDrawingHole> &Holes)> CollectHoles;
    bool DrawingMode = false;       // "Режим чертежа"
    bool ShowButtsNumbers = false;  // band numbers on the signs
    bool DrawSpecznaks = false;     // set after the first camera set-up
};

// The holes of the fittings of Panel's model that drill into it, in the
// panel's coordinates (the fittings' holes are not changed).
void DrilledHoles(const TFurnPanel &Panel, std::vector<TDrawingHole> &Holes);

// ButtData: one nested list per band sign, empty in drawing mode, without
// bands and grooves, and before DrawSpecznaks; InfoData as BuildFullInfo.
void UpdateButtsSpecznaks(const TButtSignsSource &Src, T2DElemList &ButtData, T2DElemList &InfoData);
// InfoData: the panel drawing in contour coordinates, oriented as the
// contour plane; empty outside drawing mode.
void BuildFullInfo(const TButtSignsSource &Src, T2DElemList &InfoData);

// Appends the drafting elements of Elements to Dest in order:
//   - special signs, dimensions, splines and blocks as one nested list each,
//     filled the same way from their nested layer;
//   - lines as lines, with their end decorations (arrows, ticks) drawn at
//     the drafting scale times Scale and added flat;
//   - circles and arcs as such;
//   - texts as one list each of stroke-font lines and the lines the text
//     draws itself;
//   - anything else passed over.
void ConvertOblBufer(const TOblBufer &Elements, T2DElemList &Dest, double Scale);
// Every layer but layer 0 of every view but view 0 of Sheet, converted at
// its view's scale and brought to DrawingScale, appended to Dest.
void ConvertSheet(const TOblOkn &Sheet, T2DElemList &Dest, double DrawingScale);

// Keeps the thread's drafting values a drawing changes (the drafting scale,
// the dimension text options with their font and arrow size, the drawing
// flag, the text-run hook) and puts them back when it ends, also when an
// exception passes. While it lives, texts are set in the drafting font with
// arrows of 5 mm and nothing is drawn on screen.
class TDraftDrawingScope
{
public:
    TDraftDrawingScope();
    ~TDraftDrawingScope();
    TDraftDrawingScope(const TDraftDrawingScope &) = delete;
    TDraftDrawingScope &operator=(const TDraftDrawingScope &) = delete;

private:
    struct TSaved;
    std::unique_ptr<TSaved> FSaved;
};
