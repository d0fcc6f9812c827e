// The readers of sheets, fragments and record streams.
#include "draft2d/model/RWFiles.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/gprdatSmeta.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeSplain.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include "core/Localization.h"
#include "core/VtReaderWriter.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <QImage>
#include <QtEndian>

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

// ---------------------------------------------------------------------------
// Header and record header

void TZagLdw::LoadFrom(TVtStreamWrapper &Stream, int Size)
{
    p.fill(0);
    const int n = std::min(std::max(Size, 0) / 8, 10);
    for (int i = 0; i < n; ++i)
        p[size_t(i)] = Stream.ReadDouble();
    if (Size > 80) {
        parol = Stream.ReadShortString();
        kodIzd = Stream.ReadShortString();
    }
}

void TZagLdw::SaveTo(TVtStreamWrapper &Stream, int) const
{
    for (double v : p)
        Stream.WriteDouble(v);
}

void TZapisFile::LoadFrom(TVtStreamWrapper &Stream, int Version)
{
    tip = Stream.ReadWord();
    dlina = Version > 80 ? Stream.ReadInteger() : int32_t(Stream.ReadWord());
}

void TZapisFile::SaveTo(TVtStreamWrapper &Stream) const
{
    Stream.WriteWord(tip);
    Stream.WriteInteger(dlina);
}

namespace {

// A damaged structure: ends the whole read with "Ошибка в структуре файла".
struct EStructure
{
};

QString StructureError()
{
    return TranslateText(QStringLiteral("Ошибка в структуре файла"));
}

// A header's scale: 0 (a short header holds none) reads as 1:1; no number,
// an infinite or a negative scale cannot come from a written file and would
// void every size drawn.
bool HeaderScaleSound(double Scale)
{
    return std::isfinite(Scale) && Scale >= 0;
}

double HeaderScale(double Scale)
{
    return Scale == 0 ? 1 : Scale;
}

int64_t Remaining(TVtStreamWrapper &S)
{
    TStream *st = S.Stream();
    return st->Size() - st->Position();
}

void Skip(TVtStreamWrapper &S, int64_t Count)
{
    if (Count > Remaining(S))
        throw EReadError(SysConst::SReadError);
    S.Seek(int32_t(S.Position() + Count));
}

// Pictures beyond this many pixels are refused: a damaged header must not
// make the image decoder allocate what it claims.
constexpr int64_t MaxRasterPixels = int64_t(1) << 26;

int32_t LeInt32(const QByteArray &B, int At)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(B[At + i]);
    return int32_t(v);
}

// A Windows bitmap file image of Size bytes.
QImage ReadPicture(TVtStreamWrapper &S, int64_t Size)
{
    if (Size < 0 || Size > Remaining(S))
        throw EStructure();
    QByteArray b(qsizetype(Size), Qt::Uninitialized);
    S.ReadBlock(b.data(), int32_t(Size));
    if (b.size() >= 26 && b.startsWith("BM")) {
        const int64_t w = std::abs(int64_t(LeInt32(b, 18)));
        const int64_t h = std::abs(int64_t(LeInt32(b, 22)));
        if (w * h > MaxRasterPixels)
            throw EStructure();
        // An uncompressed picture holds every row in its bytes: a cut one would
        // decode to all the pixels its header claims, however few bytes it has.
        if (b.size() >= 34 && LeInt32(b, 14) >= 40) {
            const int64_t bits = uint8_t(b[28]) | (uint8_t(b[29]) << 8);
            const int32_t compression = LeInt32(b, 30);
            if ((compression == 0 || compression == 3) && (w * bits + 31) / 32 * 4 * h > b.size())
                throw EStructure();
        }
    }
    return QImage::fromData(b, "BMP");
}

// Numbers that place or size what is drawn: no written file holds a NaN or
// an infinity there, and an element made of one would be lost or void the
// extent of everything drawn with it.
void Finite(std::initializer_list<double> Values)
{
    for (double v : Values)
        if (!std::isfinite(v))
            throw EStructure();
}

void Finite(const Pnt &P)
{
    Finite({P.xp, P.yp});
}

// Points an element is placed by: beyond the drawing's bound no element can
// hold them, so the record comes from no written file (NaN fails too).
void InDrawing(std::initializer_list<Pnt> Points)
{
    for (const Pnt &p : Points)
        if (!(std::fabs(p.xp) <= MaxDraftCoord && std::fabs(p.yp) <= MaxDraftCoord))
            throw EStructure();
}

// An element the record describes but no constructor makes (a circle of no
// radius, an arc of no chord): the record is damaged, and read on the file
// would lose the element without a word.
TElement *Made(TElement *E)
{
    if (!E)
        throw EStructure();
    return E;
}

// The kinds of record a sheet, fragment or record stream may hold: what the
// writers put, and the older kinds still read.
bool KnownTag(uint16_t Tag)
{
    switch (Tag) {
    case tagFiller:
    case tagLin:
    case tagOkr:
    case tagDug:
    case tagTextOld:
    case tagStrih:
    case tagSpecznak:
    case tagStamp:
    case tagRazmerOld:
    case tagLayerOld:
    case tagViewOld:
    case tagTextrb:
    case tagSplainRec:
    case tagBlockOld:
    case tagStampTable:
    case tagRastrOld:
    case tagStampCells:
    case tagBlokTxt:
    case tagPanel:
    case tagModelHeader:
    case tagFurniture:
    case tagSmeta:
    case tagRastr:
    case tagText:
    case tagRazmer:
    case tagSborka:
    case tagLight:
    case tagLayer:
    case tagViewMid:
    case tagBlock:
    case tagModelEnd:
    case tagView:
        return true;
    default:
        return false;
    }
}

// Kinds whose count is the number of nested records that follow.
bool CompositeTag(uint16_t Tag)
{
    switch (Tag) {
    case tagStrih:
    case tagSpecznak:
    case tagStamp:
    case tagRazmerOld:
    case tagTextrb:
    case tagSplainRec:
    case tagBlockOld:
    case tagBlokTxt:
    case tagRazmer:
    case tagSborka:
    case tagBlock:
        return true;
    default:
        return false;
    }
}

// Records of the sheet's own structure: written only at the top level, so
// met inside a composite they are a count that ran past its block.
bool SheetStructureTag(uint16_t Tag)
{
    switch (Tag) {
    case tagLayerOld:
    case tagViewOld:
    case tagStampTable:
    case tagStampCells:
    case tagLayer:
    case tagViewMid:
    case tagView:
        return true;
    default:
        return false;
    }
}

// The count every writer of Int32 counts puts for a kind whose count is no
// number of records; -1 where it varies (composites, the title-block cells,
// furniture items and the older kinds those writers never put).
int32_t WrittenCount(uint16_t Tag)
{
    switch (Tag) {
    case tagLin:
        return 51;
    case tagOkr:
        return 39;
    case tagDug:
        return 68;
    case tagText:
        return 83;
    case tagModelHeader:
        return 44;
    case tagFiller:
    case tagSmeta:
    case tagRastr:
    case tagLayer:
    case tagModelEnd:
    case tagView:
        return 0;
    default:
        return -1;
    }
}

// The bytes of a title-block cell as written.
constexpr int64_t StampCellBytes = 181;

// The colour of an element coloured by its layer: the target's colour.
TPColor ByLayer(TPColor C, const TOblBufer &Target)
{
    if (C.PoSloy)
        C.Color = Target.Color;
    return C;
}

// Takes E out of B and frees it.
void FreeElement(TOblBufer &B, const TElement *E)
{
    for (int i = B.Count() - 1; i >= 0; --i)
        if (B.Items(i) == E) {
            B.TakeOut(i);
            return;
        }
}

// A construction line, circle or arc read takes no width of its own.
void NoWidthIfConstruction(TElement *E, uint16_t tl, double Width)
{
    if (E && tl == 0 && Width >= 0)
        E->tolst = -1;
}

// One run of the record loop over a stream: everything a read needs besides
// the stream lives here or in the calling thread's drafting state.
//
// The records are read straight from the stream's memory, each in whole:
// the cursor Pos walks the bytes, and the records read by other parts
// (texts, panels, assemblies, estimates...) get the stream set to Pos and
// hand it back. Within Records the cursor is the position; outside it (and
// whenever other code reads) the stream's position is.
class TReadRun
{
public:
    TReadRun(TVtStreamWrapper &S, TCustomMemoryStream &Bytes, int Version, bool NotDrawVspom, TOblOkn *Sheet)
        : S(S), Data(reinterpret_cast<const uint8_t *>(Bytes.Memory())), Size(Bytes.Size()), Version(Version),
          NotDrawVspom(NotDrawVspom), LdwOkn(Sheet), St(DraftState())
    {
    }

    // Reads records into Target; Limit < 0: to the end of the stream.
    void Records(TOblBufer *Target, int64_t Limit);

private:
    struct TLevel
    {
        TOblBufer *Target;
        bool NewPanelLayout = true;
        TPColor Slot;
    };

    // A header that no writer puts: an unknown kind, a count that is not
    // the one its kind is written with, a negative one, one that needs more
    // records than the bytes left can hold, or a record of the sheet's
    // structure inside a composite.
    void CheckHeader(const TZapisFile &Z) const;
    // Nested records of the record just read, into the current nested buffer.
    void Nested(int32_t Count);
    // Nested records read and dropped.
    void NestedInto(TOblBufer &Buf, int32_t Count);
    // False: this level ends.
    bool Record(TLevel &L, const TZapisFile &Z);

    // The next N bytes of the current record (EReadError when the stream
    // ends before them); the cursor moves past them.
    const uint8_t *Take(int64_t N)
    {
        if (N > Size - Pos)
            throw EReadError(QString::fromLatin1(SysConst::SReadError));
        const uint8_t *p = Data + Pos;
        Pos += N;
        return p;
    }
    // The stream takes over at the cursor, and hands it back.
    void ToStream() { S.Stream()->SetPosition(Pos); }
    void FromStream() { Pos = S.Stream()->Position(); }

    void Line(TLevel &L, const uint8_t *R);
    void Circle(TLevel &L, const uint8_t *R);
    void Arc(TLevel &L, const uint8_t *R);
    void Text(TLevel &L, bool Old);
    void Layer(TLevel &L, bool Old);
    void View(bool Old);
    void Stamp(int32_t Count);
    void Razmer(TLevel &L, int32_t Count, bool Old);
    void StampTable();
    void StampCells(int32_t Count);
    void ModelHeader(TLevel &L);
    void Smeta();
    bool Panel(TLevel &L);
    void Light(TLevel &L);

    TVtStreamWrapper &S;
    const uint8_t *const Data;   // the stream's bytes
    const int64_t Size;
    int64_t Pos = 0;
    const int Version;
    const bool NotDrawVspom;
    TOblOkn *const LdwOkn;   // the sheet being read; null for fragments and streams
    TDraftState &St;
    TOblWid *LdwWid = nullptr;
    TOblBufer Scratch{TempLayerNumber};
    int ViewCounter = 0;
    int Depth = 0;
};

// Little-endian fields of a record at byte offset At.
template <class T>
T Field(const uint8_t *R, int At)
{
    return qFromLittleEndian<T>(R + At);
}

double DoubleAt(const uint8_t *R, int At)
{
    const uint64_t bits = qFromLittleEndian<uint64_t>(R + At);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

TPColor ColorAt(const uint8_t *R, int At)
{
    return TPColor{Field<uint32_t>(R, At), R[At + 4] != 0};
}

Pnt PntAt(const uint8_t *R, int At)
{
    return Pnt{DoubleAt(R, At), DoubleAt(R, At + 8)};
}

// Bytes of the record bodies read here in whole.
constexpr int LinBytes = 51, OkrBytes = 39, DugBytes = 68;

void TReadRun::Records(TOblBufer *Target, int64_t Limit)
{
    if (++Depth > MaxRecordDepth)
        throw EStructure();
    FromStream();
    TDraftValueScope<TOblBufer *> out(St.OutBufer, St.OutBufer);
    TLevel L{Target, true, St.LineTypeColors[1]};
    const int hs = TZapisFile::Size(Version);
    for (int64_t done = 0; Limit < 0 || done < Limit; ++done) {
        if (Size - Pos < hs) {
            // The bytes end inside a record's header, or before a level has
            // all the records its count announced: a cut or damaged file,
            // which read this far would lose the rest without a word. Only
            // a cut between two records of the top level reads as whole, and
            // so do zero bytes after the last one (fillers of a payload that
            // its carrier rounded up to whole blocks).
            if (Limit >= 0)
                throw EStructure();
            const int64_t rest = Size - Pos;
            const uint8_t *tail = rest > 0 ? Take(int(rest)) : nullptr;
            for (int64_t i = 0; i < rest; ++i)
                if (tail[i] != 0)
                    throw EStructure();
            break;
        }
        TZapisFile z;
        const uint8_t *h = Take(hs);
        z.tip = Field<uint16_t>(h, 0);
        z.dlina = hs == 6 ? Field<int32_t>(h, 2) : int32_t(Field<uint16_t>(h, 2));
        CheckHeader(z);
        switch (z.tip) {
        case tagFiller:
        case tagModelEnd:
            break;
        case tagLin:
            Line(L, Take(LinBytes));
            break;
        case tagOkr:
            Circle(L, Take(OkrBytes));
            break;
        case tagDug:
            Arc(L, Take(DugBytes));
            break;
        default: {
            ToStream();
            const bool more = Record(L, z);
            FromStream();
            if (!more) {
                ToStream();
                --Depth;
                return;
            }
        }
        }
        if (Size - Pos <= 0) {
            if (Limit >= 0 && done + 1 < Limit)
                throw EStructure();
            break;
        }
    }
    ToStream();
    --Depth;
}

void TReadRun::CheckHeader(const TZapisFile &Z) const
{
    // Lines, circles and arcs, most of what a sheet holds, take only their
    // count's check: every other rule passes them.
    static_assert(tagLin + 1 == tagOkr && tagOkr + 1 == tagDug);
    if (Z.tip >= tagLin && Z.tip <= tagDug) {
        static constexpr int32_t PlainCounts[] = {LinBytes, OkrBytes, DugBytes};
        if (Version >= LdwInt32Counts && Z.dlina != PlainCounts[Z.tip - tagLin])
            throw EStructure();
        return;
    }
    if (!KnownTag(Z.tip))
        throw EStructure();
    if (Depth > 1 && SheetStructureTag(Z.tip))
        throw EStructure();
    const int64_t left = Size - Pos;
    if (CompositeTag(Z.tip)) {
        if (Z.dlina < 0 || int64_t(Z.dlina) * TZapisFile::Size(Version) > left)
            throw EStructure();
    } else if (Z.tip == tagStampCells) {
        if (Z.dlina < 0 || (int64_t(Z.dlina) + 1) * StampCellBytes > left)
            throw EStructure();
    }
    // Word counts come from the older writers, whose counts are not known.
    if (Version >= LdwInt32Counts) {
        const int32_t written = WrittenCount(Z.tip);
        if (written >= 0 && Z.dlina != written)
            throw EStructure();
    }
}

void TReadRun::Nested(int32_t Count)
{
    if (Count >= 1)
        Records(DraftState().OutBufer, Count);
}

void TReadRun::NestedInto(TOblBufer &Buf, int32_t Count)
{
    if (Count < 1)
        return;
    TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, &Buf);
    Records(&Buf, Count);
}

bool TReadRun::Record(TLevel &L, const TZapisFile &Z)
{
    TOblBufer &T = *L.Target;
    const int32_t count = Z.dlina;
    switch (Z.tip) {
    case tagTextOld:
    case tagText:
        Text(L, Z.tip == tagTextOld);
        return true;
    case tagStrih: {
        const uint16_t tips = S.ReadWord();
        const double steps = S.ReadDouble();
        TPColor c;
        c.LoadFrom(S);
        const int16_t naks = S.ReadSmallInt();
        Finite({steps});
        if (count != 0) {
            AddStrih(T, ByLayer(c, T), tips, steps, naks);
            Nested(count);
        }
        return true;
    }
    case tagSpecznak: {
        const uint16_t n = S.ReadWord();
        Pnt tp;
        tp.LoadFrom(S);
        Finite(tp);
        if (count != 0) {
            AddSpecznak(T, n, tp);
            Nested(count);
        }
        return true;
    }
    case tagStamp:
        Stamp(count);
        return true;
    case tagRazmerOld:
    case tagRazmer:
        Razmer(L, count, Z.tip == tagRazmerOld);
        return true;
    case tagLayerOld:
    case tagLayer:
        Layer(L, Z.tip == tagLayerOld);
        return true;
    case tagViewOld:
    case tagViewMid:
    case tagView:
        View(Z.tip == tagViewOld);
        return true;
    case tagTextrb:
        if (count != 0) {
            // A multi-line text belongs to the sheet's view 0; outside a
            // sheet read there is none, and its lines are dropped.
            if (LdwOkn) {
                AddTextrb(*LdwOkn->Items(0)->Items(1));
                Nested(count);
            } else
                NestedInto(Scratch, count);
        }
        return true;
    case tagSplainRec: {
        const uint16_t tl = S.ReadWord();
        S.ReadDouble();   // the width is the element's line type's
        TPColor c;
        c.LoadFrom(S);
        const uint16_t tip = S.ReadWord();
        const uint16_t n = S.ReadWord();
        std::array<double, 50> x{}, y{};
        S.ReadDoubleArray(x);
        S.ReadDoubleArray(y);
        // The points past the count are not used.
        for (size_t i = 0; i < std::min<size_t>(n, x.size()); ++i)
            Finite({x[i], y[i]});
        if (count != 0) {
            AddSplain(&T, ByLayer(c, T), tl, tip, n, x, y);   // the nested records are its segments
            Nested(count);
        }
        return true;
    }
    case tagBlockOld:
    case tagBlock: {
        const QString name = Z.tip == tagBlockOld ? S.ReadAlfOld() : S.ReadShortString();
        if (count != 0) {
            AddBlock(T, name, false);
            Nested(count);
        }
        return true;
    }
    case tagStampTable:
        StampTable();
        return true;
    case tagRastrOld: {
        Pnt tp;
        tp.LoadFrom(S);
        InDrawing({tp});
        S.ReadInteger();
        // The picture carries its own size in its file header.
        if (Remaining(S) < 6)
            throw EReadError(SysConst::SReadError);
        const int32_t at = S.Position();
        S.ReadWord();
        const int64_t size = S.ReadInteger();
        S.Seek(at);
        const QImage pic = ReadPicture(S, size);
        AddRastr(T, tp, pic, 1, 1);
        return true;
    }
    case tagStampCells:
        StampCells(count);
        return true;
    case tagBlokTxt: {
        Pnt tp, tk;
        tp.LoadFrom(S);
        tk.LoadFrom(S);
        const double step = S.ReadDouble();
        Finite({tp.xp, tp.yp, tk.xp, tk.yp, step});
        if (count != 0) {
            TBlokTxt *b = AddBlokTxt(T, tp, tk, step);
            Nested(count);
            if (b->Structur.Count() > 0) {
                b->ColorEl = b->Structur.Items(b->Structur.Count() - 1)->ColorEl;
                b->Structur.Color = b->ColorEl.Color;
            }
        }
        return true;
    }
    case tagPanel:
        return Panel(L);
    case tagModelHeader:
        ModelHeader(L);
        return true;
    case tagFurniture: {
        const int32_t at = S.Position();
        LegacyHooks().ReadFurnitureRecord(S, T, Version);
        // Without the legacy model nothing reads the record: its layout is
        // unknown here, so the level ends.
        return S.Position() != at;
    }
    case tagSmeta:
        Smeta();
        return true;
    case tagRastr: {
        Pnt tp;
        tp.LoadFrom(S);
        const int32_t size = S.ReadInteger();
        const double kx = S.ReadDouble();
        const double ky = S.ReadDouble();
        Finite({kx, ky});
        InDrawing({tp});
        if (size >= 1)
            AddRastr(T, tp, ReadPicture(S, size), kx, ky);
        return true;
    }
    case tagSborka: {
        if (count == 0) {
            Skip(S, 600);   // the assembly's own fields: nothing is made of them
            return true;
        }
        const int32_t at = S.Position();
        auto reader = [this](TVtStreamWrapper &, TOblBufer &Into, int32_t n) { NestedInto(Into, n); };
        LegacyHooks().ReadSborkaRecord(S, T, Version, count, reader);
        // A damaged extra-parameter list does not end the loop.
        if (S.Position() == at)
            return false;
        return true;
    }
    case tagLight:
        Light(L);
        return true;
    default:
        return false;
    }
}

void TReadRun::Line(TLevel &L, const uint8_t *R)
{
    TOblBufer &T = *L.Target;
    const uint16_t tl = Field<uint16_t>(R, 0), tns = Field<uint16_t>(R, 2), tks = Field<uint16_t>(R, 4);
    const double w = DoubleAt(R, 6);
    const TPColor c = ColorAt(R, 14);
    const LIN l{PntAt(R, 19), PntAt(R, 35)};
    Finite({w});
    const double tol = St.DraftTolerance;
    if ((std::fabs(l.pl1.xp - l.pl2.xp) < tol && std::fabs(l.pl1.yp - l.pl2.yp) < tol) || (NotDrawVspom && tl == 0)) {
        InDrawing({l.pl1, l.pl2});
        return;
    }
    // The constructor refuses a point beyond the drawing, which Made turns
    // into the structure error.
    NoWidthIfConstruction(Made(AppendLin(T, ByLayer(c, T), tl, tns, tks, w, l)), tl, w);
}

void TReadRun::Circle(TLevel &L, const uint8_t *R)
{
    TOblBufer &T = *L.Target;
    const uint16_t tl = Field<uint16_t>(R, 0);
    const double w = DoubleAt(R, 2);
    const TPColor c = ColorAt(R, 10);
    const OKR o{PntAt(R, 15), DoubleAt(R, 31)};
    Finite({w, o.RO});
    if (NotDrawVspom && tl == 0) {
        InDrawing({o.pl1});
        return;
    }
    NoWidthIfConstruction(Made(AppendOkr(T, ByLayer(c, T), tl, w, o)), tl, w);
}

void TReadRun::Arc(TLevel &L, const uint8_t *R)
{
    TOblBufer &T = *L.Target;
    const uint16_t tl = Field<uint16_t>(R, 0), tns = Field<uint16_t>(R, 2), tks = Field<uint16_t>(R, 4);
    const double w = DoubleAt(R, 6);
    const TPColor c = ColorAt(R, 14);
    DUGA d;
    d.ORN = R[19] != 0;
    d.pl1 = PntAt(R, 20);
    d.pl2 = PntAt(R, 36);
    d.pl3 = PntAt(R, 52);
    Finite({w});
    InDrawing({d.pl1, d.pl2, d.pl3});
    if (NotDrawVspom && tl == 0)
        return;
    NoWidthIfConstruction(Made(AppendDug(T, ByLayer(c, T), tl, tns, tks, w, d)), tl, w);
}

void TReadRun::Text(TLevel &L, bool Old)
{
    TOblBufer &T = *L.Target;
    TPColor c;
    c.LoadFrom(S);
    StrTxtNew t;
    t.LoadFrom(S, Old, Version);
    Finite({t.nakstr, t.hsim, t.sug});
    InDrawing({t.tp});
    // A height no text can have would be made 5 without a word.
    if (!(std::fabs(t.hsim) <= MaxTextLineHeight))
        throw EStructure();
    if (!AddText(T, ByLayer(c, T), t.FontName, t.Italic, t.nakstr, t.hsim, t.sug, t.gde_tp, t.zerk, t.tp, t.txt))
        return;
    // The length and end point were measured at the scale the text was made
    // at, which a file does not keep for each element: the stored ones are
    // kept when they are sound (a length in range whose end point lies where
    // it says from the start), so that a sheet read and written again keeps
    // its bytes; damaged ones are measured again.
    // Texts of older records and files were measured with other fonts and
    // units: always measured again. So are a fragment's, which go into a
    // drawing of the current scale rather than into the views they were
    // made in.
    auto *made = T.Count() > 0 ? dynamic_cast<TText *>(T.Items(T.Count() - 1)) : nullptr;
    if (!made || Old || Version < DraftUtf8TextVersion || !LdwOkn)
        return;
    StrTxtNew &m = made->Tte;
    // The drawing's coordinate bound (the text constructors refuse beyond it).
    constexpr double MaxLength = 1e11;
    if (!(t.dlina >= 0 && t.dlina <= MaxLength) || !std::isfinite(t.tk.xp) || !std::isfinite(t.tk.yp))
        return;
    Pnt end;
    PolarPnt(t.tp, end, t.nakstr, t.dlina);
    const double tol = 1e-6 * std::max(1.0, t.dlina);
    if (std::fabs(end.xp - t.tk.xp) <= tol && std::fabs(end.yp - t.tk.yp) <= tol) {
        m.dlina = t.dlina;
        m.tk = t.tk;
    }
}

void TReadRun::Layer(TLevel &L, bool Old)
{
    const uint16_t n = S.ReadWord();
    const uint16_t sost = S.ReadWord();
    const uint32_t color = S.ReadColor();
    const QString name = Old ? S.ReadAlfOld() : S.ReadShortString();
    if (n == 255 || n == 254) {
        L.Target = &Scratch;
        return;
    }
    if (!LdwWid)
        return;
    if (sost > 255)
        throw EStructure();
    int index = n;
    if (index > LdwWid->Count() - 1) {
        // Layers are numbered by their place; a view holds at most 256.
        if (LdwWid->Count() >= 256)
            throw EStructure();
        LdwWid->AddNS(LdwWid->Count(), name);
        index = LdwWid->Count() - 1;
    }
    TOblBufer *layer = LdwWid->Items(index);
    L.Target = layer;
    layer->SostS = uint8_t(sost);
    layer->Color = index == 0 ? DraftState().LineTypeColors[0].Color : color;
    layer->ImjS = name.trimmed().isEmpty() ? TranslateText(QStringLiteral("Слой")) + QString::number(index) : name;
}

void TReadRun::View(bool Old)
{
    S.ReadWord();   // the number: views follow in order
    const uint8_t state = S.ReadByte();
    const double ms = S.ReadDouble();
    const double xsk = S.ReadDouble();
    const double ysk = S.ReadDouble();
    S.ReadDouble();   // angle
    S.ReadColor();
    Skip(S, 257);     // layer states, not used
    const QString name = Old ? S.ReadAlfOld() : S.ReadShortString();
    // A view's scale and origin place everything drawn in it.
    if (!std::isfinite(ms) || !std::isfinite(xsk) || !std::isfinite(ysk))
        throw EStructure();
    if (!LdwOkn)
        return;
    const int c = ViewCounter;
    if (c > 1)
        LdwOkn->AddWid(ms);
    if (c >= LdwOkn->Count())
        throw EStructure();
    LdwWid = LdwOkn->Items(c);
    LdwWid->SetParamWid(ms, xsk, ysk, name, state);
    // The view's texts and annotations were measured at its scale when they
    // were made: read at the sheet's scale, a text's length and end point
    // came back different from those written (every text of a view at 1:2
    // half as long as drawn).
    if (ms > 0)
        DraftState().mstb = ms;
    if (state == 1 && c > 0)
        LdwOkn->Vtekwid = uint16_t(c);
    ++ViewCounter;
}

void TReadRun::Stamp(int32_t Count)
{
    uint8_t b[6];
    for (uint8_t &v : b)
        v = S.ReadByte();
    const bool wsp = S.ReadBoolean();
    if (Count == 0)
        return;
    if (!LdwOkn) {
        NestedInto(Scratch, Count);
        return;
    }
    const uint8_t nomf = b[1], nstamp = b[2], kratf = b[4], orienf = b[5];
    const uint8_t forma = b[3] == 0 ? 1 : (b[3] > 1 ? 2 : 1);
    static const char *const Names[2][2] = {
        {"Машиностроительный для чертежей и схем первый лист", "Машиностроительный для чертежей и схем второй лист"},
        {"Машиностроительный для текстовых документов первый лист",
         "Машиностроительный для текстовых документов второй лист"}};
    TListStamp &list = *LdwOkn->ListStampOkn;
    list.SetNom(TranslateText(QString::fromUtf8(Names[forma - 1][nstamp == 1 ? 0 : 1])));
    list.Nomf = nomf == 5 ? 0 : nomf;
    list.Kratf = kratf;
    list.Orienf = orienf;
    list.wsp_graf = wsp;
    list.es_zona = false;
    AddStamp(*LdwOkn->Items(0)->Items(1), list);
    list.Clear();
    Nested(Count);
}

void TReadRun::Razmer(TLevel &L, int32_t Count, bool Old)
{
    const uint8_t gde = S.ReadByte();
    const double strmm = S.ReadDouble();
    const uint8_t tip = S.ReadByte();
    const uint8_t podtip = S.ReadByte();
    const bool paral = S.ReadBoolean();
    const uint8_t atr = S.ReadByte();
    const bool pdop = S.ReadBoolean();
    const int8_t nzw = S.ReadShortInt();
    const int16_t kak = S.ReadSmallInt();
    const QString kw = S.ReadAlf4();
    const double zna = S.ReadDouble(), vd = S.ReadDouble(), nd = S.ReadDouble();
    QString t[3];
    for (QString &s : t)
        s = Old ? S.ReadAlfOld() : S.ReadShortString();
    Finite({strmm, zna, vd, nd});
    if (Count == 0)
        return;
    TOblBufer &T = *L.Target;
    TRazmer *r = AddRazmer(T);
    SetRazmerParams(*r, tip, atr, pdop, nzw, uint8_t(kak), kw, zna, vd, nd, t[0], t[1], t[2]);
    r->gde_nadp = gde;
    r->podtip = podtip;
    r->paral = paral;
    r->strmm = strmm > 0 ? strmm : DraftState().ParRazmer80.strrazmm;
    Nested(Count);
    if (r->Structur.Count() == 0)
        FreeElement(T, r);
}

void TReadRun::StampTable()
{
    const uint16_t n = S.ReadWord();
    int32_t b[10];
    for (int32_t &v : b)
        v = S.ReadInteger();
    if (n < 1 || n > 9)
        throw EStructure();
    const int64_t cells = int64_t(b[n]) - b[n - 1];
    for (int64_t i = 0; i < cells; ++i) {
        TMasStamp m;
        m.LoadFrom(S);
        Finite({m.h1, m.h2, m.h3});
        if (LdwOkn)
            LdwOkn->ListStampOkn->Add(m);
    }
}

void TReadRun::StampCells(int32_t Count)
{
    const QString name = S.ReadShortString();
    if (LdwOkn)
        LdwOkn->ListStampOkn->SetNom(name);
    for (int64_t i = 0, n = int64_t(Count) + 1; i < n; ++i) {
        TMasStamp m;
        m.LoadFrom(S);
        Finite({m.h1, m.h2, m.h3});
        if (LdwOkn)
            LdwOkn->ListStampOkn->Add(m);
    }
}

void TReadRun::ModelHeader(TLevel &L)
{
    if (!LdwOkn) {
        // As written: four Doubles and three Int32.
        Skip(S, 44);
        return;
    }
    const double g[4] = {S.ReadDouble(), S.ReadDouble(), S.ReadDouble(), S.ReadDouble()};
    Finite({g[0], g[1], g[2], g[3]});
    LdwOkn->GabX = g[0];
    LdwOkn->GabY = g[1];
    LdwOkn->GabZ = g[2];
    LdwOkn->GabS = g[3];
    S.ReadInteger();
    S.ReadInteger();
    const int32_t third = S.ReadInteger();
    LdwOkn->NomPa = third;
    // What follows tells the panel layout: the current one is announced by
    // a panel record or the end record, the older one by material items.
    bool current = false;
    if (Remaining(S) >= TZapisFile::Size(Version)) {
        const int32_t at = S.Position();
        TZapisFile z;
        z.LoadFrom(S, Version);
        S.Seek(at);
        current = z.tip == tagPanel || z.tip == tagModelEnd;
    }
    L.NewPanelLayout = current;
    if (!current)
        for (int32_t i = 0; i < third; ++i) {
            S.ReadShortString();
            S.ReadDouble();
        }
}

void TReadRun::Smeta()
{
    if (!LdwOkn) {
        TSmeta dropped;
        ReadSmetaRecord(S, dropped);
        return;
    }
    TOblBufer &layer = *LdwOkn->Items(0)->Items(1);
    TSmeta *e = nullptr;
    for (int i = layer.Count() - 1; i >= 0 && !e; --i)
        if (layer.Items(i)->nom == ekSmeta)
            e = static_cast<TSmeta *>(layer.Items(i));
    if (!e)
        e = static_cast<TSmeta *>(layer.Items(layer.Add(std::make_unique<TSmeta>())));
    ReadSmetaRecord(S, *e);
    LdwOkn->SaveNameIzdelie = e->ImjIzd;
    LdwOkn->SaveNameZakaz = e->ImjZak;
    if (!e->DaiSm())
        FreeElement(layer, e);
}

bool TReadRun::Panel(TLevel &L)
{
    const int32_t at = S.Position();
    auto reader = [this](TVtStreamWrapper &, TOblBufer &Into, int32_t n) { NestedInto(Into, n); };
    TElement *p = LegacyHooks().ReadPanelRecord(S, *L.Target, Version, !L.NewPanelLayout, reader);
    if (S.Position() == at)
        return false;   // no legacy model to read it: the layout is unknown here
    if (p)
        L.Slot = p->ColorEl;
    // A damaged fastener or parameter list ends the level; the read reports it.
    return DraftState().PendingError.isEmpty();
}

void TReadRun::Light(TLevel &L)
{
    auto e = std::make_unique<TVtLight>();
    e->LightStyle = S.ReadByte();
    e->Name = S.ReadShortString();
    e->PosX = S.ReadDouble();
    e->PosY = S.ReadDouble();
    e->PosZ = S.ReadDouble();
    Skip(S, 6 * 8);
    e->DirX = S.ReadDouble();
    e->DirY = S.ReadDouble();
    e->DirZ = S.ReadDouble();
    Skip(S, 4 * 4 + 6 * 8);
    Finite({e->PosX, e->PosY, e->PosZ, e->DirX, e->DirY, e->DirZ});
    e->ColorEl = L.Slot;
    L.Target->Add(std::move(e));
}

// Bytes read from a file into pages of their own, which the system may back
// with large pages: a sheet of megabytes then costs a few page faults on its
// first read rather than one per 4 KiB. The pages of the last read are kept
// by the thread (up to KeepBytes) for its next one.
class TPageBytes
{
public:
    static constexpr int64_t Large = int64_t(2) << 20;
    static constexpr size_t KeepBytes = size_t(64) << 20;

    // Null when the pages cannot be had.
    static std::unique_ptr<TPageBytes> Get(int64_t Size)
    {
        std::unique_ptr<TPageBytes> &kept = Kept();
        if (kept && int64_t(kept->FLength) >= Size)
            return std::move(kept);
        const size_t len = size_t((Size + Large - 1) / Large * Large);
        void *p = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        madvise(p, len, MADV_HUGEPAGE);
        return std::unique_ptr<TPageBytes>(new TPageBytes(p, len));
    }
    static void Keep(std::unique_ptr<TPageBytes> Pages)
    {
        if (Pages && Pages->FLength <= KeepBytes)
            Kept() = std::move(Pages);
    }
    ~TPageBytes() { munmap(FData, FLength); }
    TPageBytes(const TPageBytes &) = delete;
    TPageBytes &operator=(const TPageBytes &) = delete;
    void *Data() const { return FData; }

private:
    TPageBytes(void *Data, size_t Length) : FData(Data), FLength(Length) {}
    static std::unique_ptr<TPageBytes> &Kept()
    {
        thread_local std::unique_ptr<TPageBytes> kept;
        return kept;
    }
    void *FData;
    size_t FLength;
};

// The whole stream from its start, without a copy when it is in memory.
class TWholeStream
{
public:
    explicit TWholeStream(TStream &Source)
    {
        if (auto *m = dynamic_cast<TCustomMemoryStream *>(&Source)) {
            FView = std::make_unique<TPointerStream>(m->Memory(), m->Size());
            return;
        }
        Source.SetPosition(0);
        const int64_t size = Source.Size();
        if (size >= TPageBytes::Large)
            FPages = TPageBytes::Get(size);
        if (FPages) {
            Source.ReadBuffer(FPages->Data(), size);
            FView = std::make_unique<TPointerStream>(FPages->Data(), size);
            return;
        }
        auto copy = std::make_unique<TMemoryStream>();
        copy->LoadFromStream(Source);
        FView = std::move(copy);
    }
    ~TWholeStream()
    {
        FView.reset();
        TPageBytes::Keep(std::move(FPages));
    }
    TWholeStream(const TWholeStream &) = delete;
    TWholeStream &operator=(const TWholeStream &) = delete;
    TCustomMemoryStream &Stream() { return *FView; }

private:
    std::unique_ptr<TPageBytes> FPages;
    std::unique_ptr<TCustomMemoryStream> FView;   // freed before the pages
};

// Runs the record loop over S, whose stream is Bytes; a damaged structure or
// (Catch) a stream error leaves the structure error in PendingError.
void RunRecordsIn(TVtStreamWrapper &S, TCustomMemoryStream &Bytes, TOblBufer &Target, int Version,
                  bool NotDrawVspom, TOblOkn *Sheet, bool CatchStreamErrors)
{
    TReadRun run(S, Bytes, Version, NotDrawVspom, Sheet);
    try {
        run.Records(&Target, -1);
    } catch (const EStructure &) {
        DraftState().PendingError = StructureError();
    } catch (const EStreamError &) {
        if (!CatchStreamErrors)
            throw;
        DraftState().PendingError = StructureError();
    } catch (const ERangeError &) {
        DraftState().PendingError = StructureError();
    } catch (const EListError &) {
        DraftState().PendingError = StructureError();
    }
}

// The same over any stream: one that is not in memory has the rest of its
// bytes read into memory, and is left where the records ended.
void RunRecords(TVtStreamWrapper &S, TOblBufer &Target, int Version, bool NotDrawVspom, TOblOkn *Sheet,
                bool CatchStreamErrors)
{
    if (auto *m = dynamic_cast<TCustomMemoryStream *>(S.Stream())) {
        RunRecordsIn(S, *m, Target, Version, NotDrawVspom, Sheet, CatchStreamErrors);
        return;
    }
    TStream &source = *S.Stream();
    const int64_t start = source.Position();
    TMemoryStream rest;
    rest.SetSize(std::max<int64_t>(source.Size() - start, 0));
    if (rest.Size() > 0)
        source.ReadBuffer(rest.Memory(), rest.Size());
    TVtStreamWrapper inner(&rest);
    RunRecordsIn(inner, rest, Target, Version, NotDrawVspom, Sheet, CatchStreamErrors);
    source.SetPosition(start + rest.Position());
}

bool ReadLDWData(TVtStreamWrapper &Reader, TOblOkn *Okn, bool NotDrawVspom)
{
    TDraftState &st = DraftState();
    st.PendingError.clear();
    if (!Okn)
        return false;
    TDraftValueScope<bool> off(st.DrawOff, true);
    TWholeStream whole(*Reader.Stream());
    TVtStreamWrapper S(&whole.Stream());
    S.Seek(0);
    if (S.ReadKommentF() != QLatin1String(LdwMagic)) {
        Okn->AllClear();
        return false;
    }
    Okn->AllClear();
    S.ReadKommentF();
    const int version = S.ReadWord();
    const int len = S.ReadWord();
    TZagLdw h;
    h.LoadFrom(S, len);
    const bool scaleSound = HeaderScaleSound(h.p[5]);
    if (scaleSound)
        st.mstb = HeaderScale(h.p[5]);
    Okn->EsRamka = h.p[7] >= 0;
    if (version < LdwMinVersion)
        return false;
    if (!scaleSound) {
        st.PendingError = StructureError();
        return false;
    }
    {
        // Each view is read at its own scale; the sheet's stays current.
        TDraftValueScope<double> sheetScale(st.mstb, st.mstb);
        RunRecords(S, *Okn->Items(1)->Items(1), version, NotDrawVspom, Okn, false);
    }
    int32_t counter = 0;
    DraftHooks().PostProcessSheet(Okn, nullptr, counter, version);
    if (!NotDrawVspom)
        DraftHooks().MergePanelHoles(version < 70, Okn, nullptr, version);
    return st.PendingError.isEmpty();
}

bool ReadFrgData(TVtStreamWrapper &Reader, TOblBufer &OblRead, double &mm)
{
    TDraftState &st = DraftState();
    OblRead.AllClear();
    st.PendingError.clear();
    {
        TDraftValueScope<bool> off(st.DrawOff, true);
        try {
            TWholeStream whole(*Reader.Stream());
            TVtStreamWrapper S(&whole.Stream());
            S.Seek(0);
            // A stream too short for the magic, or one of another kind, is no
            // fragment: taking it as an empty one would hide the damage.
            if (S.ReadKommentF() != QLatin1String(FrwMagic)) {
                st.PendingError = StructureError();
                return false;
            }
            S.ReadKommentF();
            const int version = S.ReadWord();
            const int len = S.ReadWord();
            TZagLdw h;
            h.LoadFrom(S, len);
            // The base point places and the scale sizes what is read; values
            // no written fragment holds make the file damaged.
            const bool sound = HeaderScaleSound(h.p[2]) && std::isfinite(h.p[0]) && std::isfinite(h.p[1]);
            if (sound) {
                st.KomPoints[3] = {h.p[0], h.p[1]};
                mm = HeaderScale(h.p[2]);
            }
            if (version < LdwMinVersion || !sound)
                st.PendingError = StructureError();
            else {
                RunRecords(S, OblRead, version, true, nullptr, true);
                DraftHooks().MergePanelHoles(version < 70, nullptr, &OblRead, version);
            }
        } catch (const EStreamError &) {
            st.PendingError = StructureError();
        }
    }
    if (!st.PendingError.isEmpty())
        return false;
    if (st.TekNomSl < st.LayerTable.size())
        if (TOblBufer *layer = st.LayerTable[st.TekNomSl]) {
            TOblBufer &tmp = TempBufer();
            for (int i = 0; i < tmp.Count(); ++i) {
                TElement *e = tmp.Items(i);
                e->AdresObl = layer;
                if (e->ColorEl.PoSloy)
                    e->ColorEl.Color = layer->Color;
            }
        }
    return true;
}

} // namespace

bool TRWFiles::ReadLDWFromStream(TStream &Stream, TOblOkn *AOblOkn)
{
    TVtFileReader r(&Stream);
    return ReadLDWData(r, AOblOkn, false);
}

bool TRWFiles::ReadLDWFromFile(const QString &FileName, TOblOkn *AOknObl)
{
    return ReadLDWFile(FileName, AOknObl, false);
}

bool TRWFiles::ReadLDWFile(const QString &FileName, TOblOkn *AOknObl, bool NotDrawVspom)
{
    TVtFileReader r(FileName);
    return ReadLDWData(r, AOknObl, NotDrawVspom);
}

bool TRWFiles::ReadFrgFromStream(TStream &Stream, TOblBufer &AOblBufer)
{
    double mm = 1;
    return ReadFrgFromStreamMstb(Stream, AOblBufer, mm);
}

bool TRWFiles::ReadFrgFromStreamMstb(TStream &Stream, TOblBufer &AOblBufer, double &mm)
{
    TVtFileReader r(&Stream);
    return ReadFrgData(r, AOblBufer, mm);
}

bool TRWFiles::ReadFrgFromFileMstb(const QString &FileName, TOblBufer &AOblBufer, double &mm)
{
    TVtFileReader r(FileName);
    return ReadFrgData(r, AOblBufer, mm);
}

bool TRWFiles::ReadFrgFromFile(const QString &FileName, TOblBufer &AOblBufer, bool ShowReadErrors)
{
    TDraftState &st = DraftState();
    if (!st.CurrentOblOkn)
        return false;
    if (st.TekNomSl >= st.LayerTable.size() || !st.LayerTable[st.TekNomSl])
        st.CurrentOblOkn->SetTekwid(1);
    if (st.TekNomSl < st.LayerTable.size() && st.LayerTable[st.TekNomSl])
        AOblBufer.Color = st.LayerTable[st.TekNomSl]->Color;
    double mm = 1;
    bool ok = false;
    try {
        ok = ReadFrgFromFileMstb(FileName, AOblBufer, mm);
    } catch (const EStreamError &E) {
        st.PendingError = E.Message();
    }
    if (!ok) {
        if (ShowReadErrors)
            TDialogs2D::MsgDlg(st.PendingError);
        TempBufer().AllClear();
        return false;
    }
    if (mm != st.mstb) {
        TDraftValueScope<Pnt> base(st.KomPoints[3], st.KomPoints[3]);
        TDraftValueScope<bool> off(st.DrawOff, true);
        DraftHooks().RescaleAnnotations(TempBufer(), mm);
    }
    return true;
}

bool TRWFiles::ReadOblFromStream(TVtStreamWrapper &Stream, TOblBufer &AOblBufer, int AVersion)
{
    TDraftState &st = DraftState();
    st.PendingError.clear();
    TDraftValueScope<bool> off(st.DrawOff, true);
    RunRecords(Stream, AOblBufer, AVersion, true, nullptr, true);
    return st.PendingError.isEmpty();
}
