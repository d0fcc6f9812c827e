// Parts lists and hole points of the legacy furniture panels.
//
// TMasDl collects per material the sizes, lengths and counts of panels and
// edge bands; Dai_Kol turns them into the quantity of a numbered measure, the
// numbering the price calculation uses. TmaspntOtw holds the holes of a panel,
// compares two such lists and stores them in sheet files. The editing flags
// and the default groove settings that go with them are part of the calling
// thread's drafting state (TDraftState).
#pragma once

#include "draft2d/model/gprdat.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// One record of a parts list; lengths in mm, areas in mm².
struct TZapdl
{
    int32_t tipP = 0;   // record type (for edge bands the band type)
    QString imj;        // material name, the key of every query
    QString kod;        // article code
    double tl = 0;      // thickness
    double s = 0;       // area
    double a = 0;       // first size
    double b = 0;       // second size
    double dl = 0;      // length accumulated by AddParAB
    double dl1 = 0;     // outline lengths
    double dl2 = 0;
    double dl3 = 0;
    double dlk1 = 0;    // straight edge band
    double dlk2 = 0;    // curved edge band
    int32_t CountOtwSk = 0;    // through holes
    int32_t CountOtwGl = 0;    // blind holes
    int32_t CountOtwTr = 0;    // holes in the edge
    int32_t CountKromka = 0;   // edge-band pieces
    int32_t CountPanel = 0;
    int32_t CountKr = 0;
    void *Panel = nullptr;     // the panel the record came from, not owned
    int32_t NomPaket = 0;      // pack number
    int32_t ParamFFF = 0;
    int32_t CountDwer = 0;     // doors
    bool Tmp = false;          // the filler's scratch flag
};

// The measures of Dai_Kol, numbered as the price calculation numbers them.
enum TMeasure : int32_t {
    msArea = 0,           // Σ s, m²
    msOutline1 = 1,       // Σ dl1, m
    msOutline2 = 2,
    msOutline3 = 3,
    msBand = 4,           // Σ dlk1 + dlk2, m
    msHoles = 5,          // holes of the material
    msAllHoles = 6,       // holes of every record, whatever the material
    msDoors = 8,
    msBandStraight = 12,
    msBandCurved = 13,
    msBandPieces = 22,
    msSizeA = 23,         // Σ a, m
    msBlindHoles = 25,
    msSizeB = 27,         // Σ b, m
    msPanels = 28,
    msEdgeHoles = 30,
    msThroughHoles = 31,
};

// A parts list.
class TMasDl
{
public:
    TMasDl();
    ~TMasDl();
    TMasDl(const TMasDl &) = delete;
    TMasDl &operator=(const TMasDl &) = delete;

    int Count() const { return int(FItems.size()); }
    // EListError when I is out of range.
    TZapdl &Items(int I) const;

    // A new record (CountPanel 1, CountKromka Kr); records are never merged.
    void AddPar(int32_t Type, const QString &Name, double Tl, double S, double Dl1, double Dl2, double Dl3,
                double Dlk1, double Dlk2, int32_t Kr);
    // Adds to the first record of that name; nothing when there is none.
    void AddParAB(const QString &Name, double A, double B, double Dl);
    // The same for the three hole counts. ERangeError when a count leaves the
    // 32-bit range; the counts added before stay.
    void AddParOtw(const QString &Name, int32_t Through, int32_t Blind, int32_t Edge);
    // A new record with the type, name, thickness, area, sizes, lengths, hole
    // counts and band pieces of Record.
    void Copy(const TZapdl &Record);
    // The quantity of measure N (TMeasure) for material Name; 0 for other N.
    // ERangeError when the count of msAllHoles leaves the 32-bit range.
    double Dai_Kol(const QString &Name, int32_t N) const;
    // The thickness of the last record of that name, 0 when there is none.
    double Dai_Tol(const QString &Name) const;
    void AllClear();

private:
    std::vector<std::unique_ptr<TZapdl>> FItems;
};

// One hole of a panel.
struct TpntOtw
{
    int32_t tipk = 0;    // fastener type
    int32_t indk = 0;    // fastener index
    Pnt tp2;             // position on the panel
    double diam = 0;
    double Gl = 0;       // depth
    double Ugolk = 0;    // angle
    double dx = 0;       // offset
    bool skw = false;    // through hole (never for an edge hole)
    bool torec = false;  // in the panel's edge
    bool speredi = false;   // on the front face
    QString imjk;        // fastener name
    // Kept for the legacy panel code.
    bool esr = false;
    bool nador = false;
    bool esSpc = false;
    bool esuslo = false;
    double dxuslo = 0;
    double dyuslo = 0;
    void *Dop = nullptr;     // not owned, as the three below
    void *OblKr = nullptr;
    void *B01 = nullptr;
    void *B02 = nullptr;
};

// The holes of a panel.
class TmaspntOtw
{
public:
    TmaspntOtw();
    ~TmaspntOtw();
    TmaspntOtw(const TmaspntOtw &) = delete;
    TmaspntOtw &operator=(const TmaspntOtw &) = delete;

    int Count() const { return int(FItems.size()); }
    // EListError when I is out of range.
    TpntOtw &Items(int I) const;

    void AddO(const Pnt &P, bool Through, double Diam, double Depth, bool Edge, bool Front, const QString &Name,
              int32_t Index, int32_t Type);
    // Also the angle and offset; an edge hole is never a through hole.
    void AddOK(const Pnt &P, bool Through, double Diam, double Depth, double Angle, double Dx, bool Edge, bool Front,
               const QString &Name, int32_t Index, int32_t Type);
    // Appends copies of Other's points (the fields AddOK takes).
    void Copy(const TmaspntOtw &Other);
    // True when the points pair off one to one: positions equal after taking
    // (Dx1, Dy1) from this list's and (Dx2, Dy2) from Other's, sizes equal,
    // side and edge equal unless this list's point is a through hole, names
    // equal when CompareNames.
    bool SrawniOtw(const TmaspntOtw &Other, bool CompareNames, double Dx1, double Dy1, double Dx2,
                   double Dy2) const;
    // Some point at P (within the tolerance).
    bool FindP(const Pnt &P) const;
    // EListError when I is out of range.
    void Delete(int I);
    // Removes the holes on that side that are not through holes.
    void DelOtw(bool Front);
    void AlClear();

    // Int32 count, then per point 59 bytes: Int32 tipk, Int32 indk, Double
    // x, y, diam, Gl, Ugolk, dx, then skw, torec, speredi as one byte each.
    void SaveToFile(TVtStreamWrapper &Stream) const;
    // Appends the stored points with the fastener name Name. A count of 0 or
    // less reads nothing more; a truncated stream raises EReadError, the
    // points read so far staying in the list.
    void LoadFile(TVtStreamWrapper &Stream, const QString &Name);

private:
    std::vector<std::unique_ptr<TpntOtw>> FItems;
};
