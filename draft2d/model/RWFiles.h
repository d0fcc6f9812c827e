// Sheet (.ldw) and fragment (.frw) files and the bare record stream of the
// private clipboard: the header, the record framing, the record loop that
// turns records into drafting elements, the writers, and previews of drawing
// files drawn offscreen.
//
// A read keeps its whole state (the sheet and view being read, the scratch
// layer, the nesting of composites) on its own stack and in the calling
// thread's drafting state, so reads on several threads at once give each the
// result of a read made alone; nothing here takes a lock.
//
// Nothing read is trusted: counts only bound the record loop, nesting stops
// at MaxRecordDepth, and a damaged stream gives "Ошибка в структуре файла"
// rather than a crash or an allocation of the size a count claims.
#pragma once

#include "draft2d/model/gprdat.h"

#include <QString>

#include <array>
#include <cstdint>

class QImage;
class QPicture;
class TOblBufer;
class TOblOkn;
class TStream;
class TVtStreamWrapper;

// Versions the sheet format knows.
enum : int {
    LdwMinVersion = 35,       // below: not readable
    LdwInt32Counts = 81,      // from here record counts are Int32; the previous generation
    LdwCurrentVersion = 100,  // UTF-8 texts with font and italic flag
};

// Record tags (the composites' own are in typeStruct.h).
enum : uint16_t {
    tagLin = 1,
    tagOkr = 2,
    tagDug = 3,
    tagTextOld = 5,
    tagRazmerOld = 9,
    tagLayerOld = 10,
    tagViewOld = 11,
    tagSplainRec = 13,
    tagBlockOld = 15,
    tagStampTable = 16,
    tagRastrOld = 17,
    tagStampCells = 18,
    tagPanel = 20,
    tagModelHeader = 21,
    tagFurniture = 22,
    tagSmeta = 23,
    tagText = 25,
    tagSborka = 30,
    tagLight = 31,
    tagLayer = 110,
    tagViewMid = 111,
    tagModelEnd = 200,
    tagView = 1111,
};

// Nesting of composite records beyond this is a damaged file.
inline constexpr int MaxRecordDepth = 1000;

inline const char *const LdwMagic = "*VORTA*LDW*";
inline const char *const FrwMagic = "*VORTA*FRW*";

// The header's numbers after magic, description and version: the length
// field counts the bytes of p; above 80 two strings follow.
struct TZagLdw
{
    static constexpr int Size = 80;
    std::array<double, 10> p{};   // p[0] is the format's p[1]
    QString parol;
    QString kodIzd;

    // min(Size div 8, 10) Doubles (the rest 0), then the two strings when
    // Size is above 80.
    void LoadFrom(TVtStreamWrapper &Stream, int Size);
    // Always the ten Doubles, never the strings.
    void SaveTo(TVtStreamWrapper &Stream, int Size) const;
};

// A record header: the tag and the count (Int32 above version 80, else Word).
struct TZapisFile
{
    uint16_t tip = 0;
    int32_t dlina = 0;

    static int Size(int Version) { return Version > 80 ? 6 : 4; }
    void LoadFrom(TVtStreamWrapper &Stream, int Version);
    void SaveTo(TVtStreamWrapper &Stream) const;   // the Int32 form
};

// While a preview is drawn on this thread, lines are hairlines: one pixel
// wide however the picture is scaled when shown.
bool PreviewHairlines();

class T2DElemList;

class TRWFiles
{
public:
    // Sheets. False for a wrong magic or a version below 35 (the document
    // cleared, no message) and for a structural error (PendingError set,
    // what was read kept). A stream that ends inside a record raises
    // EReadError to the caller.
    static bool ReadLDWFromFile(const QString &FileName, TOblOkn *AOknObl);
    static bool ReadLDWFromStream(TStream &Stream, TOblOkn *AOblOkn);
    // NotDrawVspom drops construction lines, circles and arcs (line type 0).
    static bool ReadLDWFile(const QString &FileName, TOblOkn *AOknObl, bool NotDrawVspom);

    // Fragments into AOblBufer (emptied first). A stream whose magic is not
    // the fragment's is an empty fragment and a success; a version below 35
    // or a damaged stream gives False with "Ошибка в структуре файла" in
    // PendingError. mm receives the fragment's scale (1 for 0), the base
    // point goes to KomPoints entry 3.
    static bool ReadFrgFromStream(TStream &Stream, TOblBufer &AOblBufer);
    static bool ReadFrgFromStreamMstb(TStream &Stream, TOblBufer &AOblBufer, double &mm);
    static bool ReadFrgFromFileMstb(const QString &FileName, TOblBufer &AOblBufer, double &mm);
    // The editor's insertion into the temporary buffer of the current
    // document's current layer: errors shown (ShowReadErrors) and the
    // annotations rescaled to the sheet's scale.
    static bool ReadFrgFromFile(const QString &FileName, TOblBufer &AOblBufer, bool ShowReadErrors = true);
    // Records without a header from the stream's position, read as AVersion.
    static bool ReadOblFromStream(TVtStreamWrapper &Stream, TOblBufer &AOblBufer, int AVersion);

    // Sheets as AVersion (100, or 81 for the previous generation); hidden
    // elements only when SaveHideElems. Files go through the safe save.
    static void WriteOblToFile(TOblOkn &AOblOkn, const QString &FileName, int AVersion = LdwCurrentVersion,
                               bool SaveHideElems = false);
    static void WriteOblToStream(TOblOkn &AOblOkn, TVtStreamWrapper &Stream, int AVersion = LdwCurrentVersion,
                                 bool SaveHideElems = false);
    // Fragments: nothing at all for an empty buffer.
    static void WriteFrgToFile(const TOblBufer &AOblBufer, const QString &FileName);
    static void WriteFrgToStream(const TOblBufer &AOblBufer, TVtStreamWrapper &Stream);
    // Records alone (the clipboard's payload after its base point and scale).
    static void WriteOblRecords(const TOblBufer &AOblBufer, TVtStreamWrapper &Stream, int AVersion);
    static void WriteModelHeader(const TOblOkn &AOblOkn, TVtStreamWrapper &Stream);

    // Previews. The picture is 2000 units on its longer side; an empty
    // document or one whose extent is a point gives an empty picture. The
    // drafting state the drawing changes is restored on every path.
    static void DrawOblOknToWMF(TOblOkn &AOblOkn, QPicture &MetaFile);
    static void DrawOblBuferToWMF(const TOblBufer &AOblBufer, QPicture &MetaFile);
    // A contour drawn as drafting lines of type 1 in the line-type colours,
    // on a scratch layer.
    static void DrawContourToWMF(const T2DElemList &AContour, QPicture &MetaFile);
    // ".ldw", ".frw", ".bmp", ".jpg"; False for anything else or a file
    // that does not read (the picture then as it was).
    static bool GetFilePreviewWMF(const QString &FileName, QPicture &MetaFile);
    static bool GetFilePreviewBMP(const QString &FileName, QImage &Bitmap);
    // The document without construction elements, the region between
    // KomPoints entries 1 and 2 at the top left of a picture of the paint
    // box's size, saved as ".bmp" or ".jpg"/".jpeg".
    static void SaveScreenImage(const QString &FileName, TOblOkn &AOblOkn);
};
