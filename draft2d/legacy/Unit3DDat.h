// The records of the legacy furniture objects in sheet and fragment files:
// panel headers in the current and the old layout, fasteners in the current
// and the oldest layout, groove parameters, facing lists, furniture items
// (tag 22), assemblies (tag 30) and extra parameters, with their readers and
// writers. All little-endian through TVtStreamWrapper; 8-bit texts are
// Windows-1251.
//
// A panel record interleaves element records, which the sheet reader's own
// record loop reads: the readers here take that loop as a TElemRecordReader.
// No count from a file is trusted: element counts only drive that loop, and
// every list count is checked before anything is made for it.
#pragma once

#include "draft2d/model/DraftHooks.h"

#include <QString>

#include <array>
#include <cstdint>

class TBlockM;
class TKrepeg;
class TSborkaM;
class TSPM;
class TVtFurniture;
class TOblBufer;
class TVtStreamWrapper;

// The first sheet versions of the changes of the legacy records.
enum : int {
    lvMaterialType = 51,   // material records carry their type; older names carry the comment
    lvPanelName = 60,      // panel names after the header (above 59)
    lvGrooves = 61,        // grooves and facings; item quantities as Doubles
    lvNewFasteners = 70,   // fastener records, axis lines, facing pictures, extra parameters
    lvGrooveProfile = 71,  // groove profiles
    lvVisibleCount = 72,   // the visible count from the extra parameters
    lvFilenka = 75,        // the groove's panel-insert number
    lvFacingOrient = 76,   // the facing's orientation
};

// The panel header, current layout (141 bytes).
struct TblockMFile
{
    static constexpr int Size = 141;
    int32_t Nomer = 0;
    int32_t Tip = 0;
    Pnt3 p;
    double X = 0, Y = 0, Z = 0;
    double Rkr1 = 0;
    double fix = 0, fiy = 0, fiz = 0;
    double Par4 = 0;
    bool edt = false;
    std::array<int32_t, 11> dlina{};

    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;
};

// The panel header, old layout.
struct TblockMFileO
{
    int32_t Nomer = 0;
    int32_t Tip = 0;
    Pnt3 p;
    double X = 0, Y = 0, Z = 0;
    QString imj;   // the material name
    double tl = 0;
    bool edt = false;
    int32_t dlina0 = 0, dlina1 = 0, dlina2 = 0;
    int32_t dlOblUgol = 0, dlOblVint = 0, dlOblSkant = 0, dlOblPetli = 0, dlOblPolkoder = 0;
    int32_t dlOblRasklad = 0;

    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;
};

// The fastener record (from version 70).
struct TKrepegFile
{
    int32_t nom = 0;
    Pnt3 tp;
    Pnt tp2;
    int32_t TipIz = 0;
    bool Speredi = false;
    int32_t Tipkr = 0;
    double Dlina = 0;
    double Diam = 0;
    QString txt;
    double Param1 = 0, Param2 = 0, ugol = 0;
    int32_t dlOB = 0, dlOB1 = 0, dlOB2 = 0;

    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;
};

// The fastener record of the oldest layout.
struct TKrepegFileOld
{
    int32_t nom = 0;
    Pnt3 tp;
    Pnt tp2;
    int32_t TipIz = 0;
    bool Speredi = false;
    double Dlina = 0;
    double ugol = 0;
    int32_t dlOB = 0, dlOB1 = 0, dlOB2 = 0;

    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;
};

// The assembly record's own fields.
struct TSborkaMFile
{
    int32_t vers = 0;
    QString imj;
    QString kod;
    double s = 0, dl = 0;
    int32_t kol = 0;
    Pnt3 t3;
    Pnt t2;
    double fix = 0, fiy = 0, fiz = 0;

    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;
};

// A current-layout header and (version above 59) name: the panel appended
// to Target, or null for a negative number (the header is read either way).
TBlockM *ReadBlockMRecord(TVtStreamWrapper &Stream, TOblBufer &Target, TblockMFile &Record, int Version);
// An old-layout header: the panel with its one material, or null.
TBlockM *ReadBlockMRecordOld(TVtStreamWrapper &Stream, TOblBufer &Target, TblockMFileO &Record);
// An oldest-layout fastener into a group of Panel (the band group: number 1,
// name "Кромка"), its symbol records through Nested.
TKrepeg *ReadKrepegFileOld(TVtStreamWrapper &Stream, TBlockM &Panel, int Group, const TElemRecordReader &Nested);
// The extra parameters into List: False (PendingError set) for more than 10.
bool ReadDopParamsRecord(TVtStreamWrapper &Stream, TSPM &List);
// The whole panel record (header, contours, fasteners, bands, materials,
// grooves, facings, extra parameters) in the order of its version.
TBlockM *ReadPanelRecord(TVtStreamWrapper &Stream, TOblBufer &Target, int Version, bool OldLayout,
                         const TElemRecordReader &Nested);
// A furniture item record (after its header) appended to Target.
TVtFurniture *ReadFurnitureRecord(TVtStreamWrapper &Stream, TOblBufer &Target, int Version);
// An assembly record (after its header) of Count nested records.
TSborkaM *ReadSborkaRecord(TVtStreamWrapper &Stream, TOblBufer &Target, int Version, int32_t Count,
                           const TElemRecordReader &Nested);

// The old fastener groups by their place in the headers.
enum : int { kgUgol = 0, kgVint, kgSkant, kgPetli, kgPolkoder, kgRasklad };
