/*
 * Reads panels, their fasteners, bands, materials, grooves and facings, as well as furniture items
 * and assemblies, from a versioned binary stream into drawing elements. A fixed record comes first
 * and holds the counts of the nested elements behind it; the caller's Nested reader turns those
 * into elements. Because nothing marks where a part ends, the parts must be read in file order,
 * and even unwanted ones are read into a scratch buffer to move the stream on. ReadPanelRecord
 * drives the panel parts and decides at the end whether the panel stays in Target. Damaged counts
 * that are detected either leave a pending error text or raise EReadError.
 */
#include "draft2d/legacy/Unit3DDat.h"

#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include "core/Localization.h"
#include "core/VtReaderWriter.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Applied to a panel's position in the current layout: a coordinate beyond 1e20 in either
// direction, infinity included, becomes 0, while 1e20 itself is kept.
double ZeroBeyond(double V)
{
    return std::abs(V) > 1e20 ? 0 : V;
}

// |n| without overflow: the most negative number gives the largest.
int32_t AbsNumber(int32_t n)
{
    return n == INT32_MIN ? INT32_MAX : (n < 0 ? -n : n);
}

int64_t Remaining(TVtStreamWrapper &Stream)
{
    TStream *s = Stream.Stream();
    return s->Size() - s->Position();
}

// A count below 1 or an empty reader leaves both the stream and Target as they are, so callers
// pass counts from the file without testing them first.
void ReadInto(const TElemRecordReader &Nested, TVtStreamWrapper &Stream, TOblBufer &Target, int32_t Count)
{
    if (Count >= 1 && Nested)
        Nested(Stream, Target, Count);
}

// Only leaves the text behind and does not throw; the readers that call it return false and their
// callers stop reading the record there.
void SetStructureError()
{
    DraftState().PendingError = TranslateText("Ошибка в структуре файла");
}

// A fastener's holes are drilled and drawn from their numbers: values that
// are no numbers or infinite come from no written file.
bool HolesSound(const TmaspntOtw &Holes)
{
    for (int i = 0; i < Holes.Count(); ++i) {
        const TpntOtw &o = Holes.Items(i);
        for (double v : {o.tp2.xp, o.tp2.yp, o.diam, o.Gl, o.Ugolk, o.dx})
            if (!std::isfinite(v))
                return false;
    }
    return true;
}

int32_t MapDoorType(int32_t Tip)
{
    switch (Tip) {
    case 4:
        return 3;
    case 5:
        return 2;
    case 6:
        return 1;
    default:
        return Tip;
    }
}

std::unique_ptr<TBlockM> MakePanel(const TOblBufer &Target, int32_t Tip, const QString &Name)
{
    auto b = std::make_unique<TBlockM>(MapDoorType(Tip), LayerColor(Target));
    // The default name is looked up by Tip as stored, not by the mapped type: a stored 4 makes a
    // panel of type 3 but is named as 4.
    b->imjpaneli = Name.isEmpty() ? TranslateText(DefaultPanelName(Tip)) : Name;
    return b;
}

// Copies what both the fastener and the band readers need. The number and TipIz are left out
// because they go through the constructor, and the three dlOB counts because they only steer the
// reading.
void FillKrepeg(TKrepeg &K, const TKrepegFile &R)
{
    K.tp = R.tp;
    K.tp2 = R.tp2;
    K.Speredi = R.Speredi;
    K.Tipkr = R.Tipkr;
    K.Dlina = R.Dlina;
    K.Diam = R.Diam;
    K.txt = R.txt;
    K.Param1 = R.Param1;
    K.Param2 = R.Param2;
    K.ugol = R.ugol;
}

// The fasteners of the current layout; False when a parameter count was
// damaged (PendingError set).
// ---------------------------------------------------------------------------
// Names of the fasteners of panels below version 70, rebuilt from their kind

// " " + Name, nothing for no comment.
QString Suffix(const QString &Name)
{
    return Name.isEmpty() || Name == QStringLiteral("Без комментария") ? QString() : QLatin1Char(' ') + Name;
}

// Diameter first, then length: 8 and 30 give "8*30". The dowel branch of RebuildOldNames compares
// saved names with this text, so a change of format would stop it from finding old prefixes.
QString SizeText(const TKrepeg &K)
{
    return FloatToStrTrim(K.Diam) + QLatin1Char('*') + FloatToStrTrim(K.Dlina);
}

QString Word(const char *W)
{
    return TranslateText(QString::fromUtf8(W));
}

void RebuildOldNames(TBlockM &B, int Version)
{
    // Up to version 60 the stored text is only a comment and each name is rebuilt around it; in
    // later versions a text already there counts as the name and just the empty ones are rebuilt.
    const bool old = Version <= 60;
    auto rebuild = [&](const TKrepeg &K) { return old || K.txt.isEmpty(); };
    for (int i = 0; i < B.OblUgol1.Count(); ++i) {
        TKrepeg &k = *B.OblUgol1.Items(i);
        if (rebuild(k) && k.TipIz <= 1)
            k.txt = Word("Уголки") + Suffix(k.txt);
    }
    for (int i = 0; i < B.OblPetli1.Count(); ++i) {
        TKrepeg &k = *B.OblPetli1.Items(i);
        if (!rebuild(k))
            continue;
        // Both words mean that no special hinge was chosen, so they are dropped and the kinds 10,
        // 20 and 30 below put in their own default ending instead.
        const bool plain = k.txt == QStringLiteral("обычные") || k.txt == QStringLiteral("По умолчанию");
        const QString s = plain ? QString() : Suffix(k.txt);
        const QString door = Word("Петли дверные");
        switch (k.TipIz) {
        case 1:
            k.txt = door + s;
            break;
        case 10:
            k.txt = door + (s.isEmpty() ? QStringLiteral(" наружные") : s);
            break;
        case 20:
            k.txt = door + (s.isEmpty() ? QStringLiteral(" 1/2") : s);
            break;
        case 30:
            k.txt = door + (s.isEmpty() ? QStringLiteral(" внутренние") : s);
            break;
        case 2:
            // The older program prefixed the blank twice here, and its
            // sheets carry the names so made.
            k.txt = Word("Петли рояльные") + Suffix(s);
            break;
        default:
            break;
        }
    }
    for (int i = 0; i < B.OblVint1.Count(); ++i) {
        TKrepeg &k = *B.OblVint1.Items(i);
        if (!rebuild(k))
            continue;
        // Stays empty for a TipIz above 5, which leaves the stored text alone. Kinds up to 1 are
        // told apart by tp2: the origin means nails, any other point means euro screws.
        QString w;
        if (k.TipIz <= 1)
            w = RealEqual(k.tp2.xp, 0) && RealEqual(k.tp2.yp, 0) ? Word("Гвозди") : Word("Евровинты");
        else if (k.TipIz <= 3)
            w = Word("Шурупы");
        else if (k.TipIz <= 5)
            w = Word("Гвозди");
        if (!w.isEmpty())
            k.txt = w + QLatin1Char(' ') + SizeText(k) + Suffix(k.txt);
    }
    for (int i = 0; i < B.OblSkant1.Count(); ++i) {
        TKrepeg &k = *B.OblSkant1.Items(i);
        // Built from the present diameter and length, so it serves both to make a new name and to
        // recognise one saved earlier with the same sizes.
        const QString prefix = Word("Шканты") + QLatin1Char(' ') + SizeText(k);
        if (rebuild(k)) {
            if (k.TipIz <= 3)
                k.txt = prefix + Suffix(k.txt);
            else if (k.TipIz == 5 || k.TipIz == 6)
                k.txt = Word("Эксцентрики") + Suffix(k.txt);
            else if (k.TipIz == 7 || k.TipIz == 8)
                k.txt = Word("Стяжки") + Suffix(k.txt);
        } else if (k.TipIz <= 3) {
            // A name saved with its automatic prefix, perhaps more than once.
            QString rest = k.txt.trimmed();
            // With a prefix "Шканты 8*30" the name "Шканты 8*30 Шканты 8*30 A" shrinks to "A". A
            // name that is the prefix alone has no blank after it once trimmed, so it is kept
            // whole.
            while (rest.startsWith(prefix + QLatin1Char(' ')))
                rest = rest.mid(prefix.size() + 1);
            if (!rest.isEmpty())
                k.txt = rest;
        }
    }
    for (int i = 0; i < B.OblPolkoder1.Count(); ++i) {
        TKrepeg &k = *B.OblPolkoder1.Items(i);
        if (!rebuild(k))
            continue;
        // Kinds 1 and 2 treat the text as an optional comment. Kind 3 puts it in as it stands and
        // adds the length, since guides are told apart by it.
        if (k.TipIz == 1 || k.TipIz == 2)
            k.txt = Word("Полкодержатели") + Suffix(k.txt);
        else if (k.TipIz == 3)
            k.txt = Word("Направляющие") + QLatin1Char(' ') + k.txt + QLatin1Char(' ') + FloatToStrTrim(k.Dlina);
    }
}

// A circle of radius R at C with its two centre lines reaching 2 / mstb
// beyond it.
void AddCentredCircle(TOblBufer *Buf, const Pnt &C, double R)
{
    const TDraftState &st = DraftState();
    AddOkr(Buf, st.LineTypeColors[2], 2, -1, OKR{C, R});
    // With R = 5 and mstb = 0.5 the lines reach 5 + 4 = 9 from the centre, 18 in full length. A
    // larger mstb shortens the overhang, not the circle.
    const double e = R + 2 / st.mstb;
    AddLin(Buf, st.LineTypeColors[4], 4, 0, 0, -1, LIN{{C.xp - e, C.yp}, {C.xp + e, C.yp}});
    AddLin(Buf, st.LineTypeColors[4], 4, 0, 0, -1, LIN{{C.xp, C.yp - e}, {C.xp, C.yp + e}});
}

// The symbol of a hinge that came without a drawing: its cups from the
// parameters, placed at tp2 turned by ugol. Fewer than 12 parameters give
// no symbol.
void BuildHingeSymbol(TKrepeg &K)
{
    // Places used here: m[5] is the distance of the cups from the origin, m[4] the spacing of the
    // outer pair, m[9] the diameter, and m[11] asks for a middle cup. A zero m[5] gives no symbol
    // either.
    const std::vector<double> &m = K.MasParamKr;
    if (m.size() < 12 || RealEqual(m[5], 0))
        return;
    TDraftState &st = DraftState();
    TOblBufer layer(TempLayerNumber);
    layer.Color = st.LineTypeColors[3].Color;
    // Entered with its own value: the scope is there to put OutBufer back on leaving, after it has
    // been pointed at K.OB below.
    TDraftValueScope<TOblBufer *> out(st.OutBufer, st.OutBufer);
    TBlock *block = AddBlock(layer, QStringLiteral("Petli"), false);
    TOblBufer *sym = &block->Structur;
    const double r = m[9] / 2;
    // With m[4] = 50, m[5] = 20 and m[9] = 35 the pair gets radius 17.5 at (20, -25) and (20, 25).
    if (!RealEqual(m[4], 0)) {
        AddCentredCircle(sym, Pnt{m[5], -m[4] / 2}, r);
        AddCentredCircle(sym, Pnt{m[5], m[4] / 2}, r);
    }
    // The middle cup is left out only when there is a pair and m[11] is 0. Without a pair it is
    // the only cup and is drawn whatever m[11] says; a pair with a nonzero m[11] makes three.
    if (!(RealEqual(m[11], 0) && !RealEqual(m[4], 0)))
        AddCentredCircle(sym, Pnt{m[5], 0}, r);
    // The block itself belongs to the local layer and goes away with it, so the placed symbol has
    // to be put out into the fastener's own buffer.
    st.OutBufer = &K.OB;
    block->Affin(false, K.ugol, K.tp2.xp, K.tp2.yp, 1, Pnt{0, 0}, true);
}

// Axis lines of a groove of an older panel, between the parallel sides of
// its trace: from the middle of the starts to the middle of the ends.
void BuildGrooveAxes(TPazPanel &P)
{
    if (P.OB.Count() == 0)
        return;
    // Only the first element of the trace is looked at, and it must hold more than three nested
    // elements, as a closed four-sided outline does.
    const TOblBufer *nested = P.OB.Items(0)->NestedBufer();
    if (!nested || nested->Count() <= 3)
        return;
    std::vector<LIN> lines;
    for (int i = 0; i < nested->Count(); ++i)
        if (const auto *l = dynamic_cast<const TLin *>(nested->Items(i)))
            lines.push_back(l->Tli);
    if (lines.empty())
        return;
    auto length = [](const LIN &L) { return std::hypot(L.xl2() - L.xl1(), L.yl2() - L.yl1()); };
    // The longest line stands for one long side of the groove; of equally long ones the first is
    // taken because the comparison is strict.
    size_t longest = 0;
    for (size_t i = 1; i < lines.size(); ++i)
        if (length(lines[i]) > length(lines[longest]))
            longest = i;
    const LIN &l1 = lines[longest];
    const TDraftState &st = DraftState();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == longest)
            continue;
        LIN q = lines[i];
        int n = IntersectLines;
        Pnt x;
        LinLinIntersect(l1, q, n, x);
        // Leaves out lines that are not parallel to the longest one, and a parallel one with the
        // same start, which would give an axis on the side itself.
        if (n != IntersectParallel || q.pl1.Equals(l1.pl1))
            continue;
        // A negative dot product means that the two sides run in opposite directions, as they do
        // around an outline. For (0,0)-(100,0) and (100,10)-(0,10) it is -10000; after the swap
        // the axis is (0,5)-(100,5). Without the swap both middles would fall on (50,5).
        if ((q.xl2() - q.xl1()) * (l1.xl2() - l1.xl1()) + (q.yl2() - q.yl1()) * (l1.yl2() - l1.yl1()) < 0)
            std::swap(q.pl1, q.pl2);
        AddLin(&P.OBSL, st.LineTypeColors[2], 2, 0, 0, -1,
               LIN{(l1.pl1 + q.pl1) * 0.5, (l1.pl2 + q.pl2) * 0.5});
    }
}

// The texts of a band's sign: its height and the name of its condition.
void TakeBandTexts(TKrepeg &K)
{
    // The caller must make sure that K.OB is not empty. A sign without nested elements or texts
    // leaves Uslimj as it was.
    const TOblBufer *nested = K.OB.Items(0)->NestedBufer();
    if (!nested)
        return;
    std::vector<QString> texts;
    for (int i = 0; i < nested->Count(); ++i)
        if (const auto *t = dynamic_cast<const TText *>(nested->Items(i))) {
            // Set for each text, so the last one decides the height, although only the first four
            // texts are kept for the name.
            K.hsum = t->Tte.hsim;
            if (texts.size() < 4)
                texts.push_back(t->Tte.txt);
        }
    if (texts.empty())
        return;
    // A 1-based place: TipIz 1 has one more text before the name, and so does a nonzero Param1.
    // TipIz 1 with Param1 = 0.4 gives place 3. When that text is missing or empty the first one is
    // used.
    const size_t k = (K.TipIz == 1 ? 2 : 1) + (RealEqual(K.Param1, 0) ? 0 : 1);
    QString u = k <= texts.size() && !texts[k - 1].isEmpty() ? texts[k - 1] : texts[0];
    const int dollar = u.indexOf(QLatin1Char('$'));
    // Cuts the dollar sign and up to nine characters after it; remove stops at the end of a
    // shorter text.
    if (dollar >= 0)
        u.remove(dollar, 10);
    K.Uslimj = u;
}

bool ReadFasteners(TVtStreamWrapper &Stream, TBlockM &B, const TblockMFile &H, int Version,
                   const TElemRecordReader &Nested)
{
    // Takes the nested drawings that are not kept. They still have to be read, or the next record
    // would start in the middle of them.
    TOblBufer scratch(TempLayerNumber);
    if (Version < lvNewFasteners) {
        // Before lvNewFasteners the five kinds lie one after another with their counts in dlina[4]
        // to dlina[8], in this order. OblKrepOld owns the fasteners; the groups only refer to
        // them.
        TOblKrepRef *groups[] = {&B.OblUgol1, &B.OblVint1, &B.OblSkant1, &B.OblPetli1, &B.OblPolkoder1};
        for (int g = 0; g < 5; ++g)
            for (int32_t i = 0; i < H.dlina[size_t(4 + g)]; ++i) {
                TKrepegFile r;
                r.LoadFrom(Stream);
                auto k = std::make_unique<TKrepeg>(AbsNumber(r.nom), r.TipIz);
                FillKrepeg(*k, r);
                // Takes the unit out of names that end a size in brackets: "(16мм)" becomes
                // "(16)". The two characters removed are the unit, the bracket stays.
                if ((r.Tipkr == 8 || r.Tipkr == 9) && k->txt.contains(QStringLiteral("мм)")))
                    k->txt.remove(k->txt.indexOf(QStringLiteral("мм)")), 2);
                ReadInto(Nested, Stream, k->OB, r.dlOB);
                ReadInto(Nested, Stream, scratch, r.dlOB1);
                ReadInto(Nested, Stream, scratch, r.dlOB2);
                scratch.AllClear();
                groups[g]->Add(B.OblKrepOld.Add(std::move(k)));
            }
        // Runs once all five groups are read, so it sees each fastener with the text, sizes and
        // kind from the file.
        RebuildOldNames(B, Version);
        return true;
    }
    // From lvNewFasteners on there is a single list counted by dlina[4], and each fastener carries
    // its holes and parameters behind its drawings.
    for (int32_t i = 0; i < H.dlina[4]; ++i) {
        TKrepegFile r;
        r.LoadFrom(Stream);
        auto k = std::make_unique<TKrepeg>(AbsNumber(r.nom), r.TipIz);
        FillKrepeg(*k, r);
        ReadInto(Nested, Stream, k->OB, r.dlOB);
        ReadInto(Nested, Stream, scratch, r.dlOB1);
        ReadInto(Nested, Stream, scratch, r.dlOB2);
        scratch.AllClear();
        k->MasOtw.LoadFile(Stream, k->txt);
        const int32_t n = Stream.ReadInteger();
        // The count is tested before it sizes the array, so a damaged one cannot ask for a huge
        // block. On failure this fastener is dropped while those added before it stay in the
        // panel.
        if (n < 1 || n > 20 || !HolesSound(k->MasOtw)) {
            SetStructureError();
            return false;
        }
        k->MasCount = n;
        k->MasParamKr.resize(size_t(n));
        Stream.ReadDoubleArray(k->MasParamKr);
        // The list takes ownership here; kr is the address to use from now on, because k is empty
        // after the move.
        TKrepeg *kr = B.OblKrepPanel.Add(std::move(k));
        for (int h = 0; h < kr->MasOtw.Count(); ++h)
            B.MakeOtwBody(*kr, h);
        if (kr->Tipkr == 10 && kr->TipIz == 0 && kr->OB.Count() == 0)
            BuildHingeSymbol(*kr);
    }
    return true;
}

void ReadBands(TVtStreamWrapper &Stream, TBlockM &B, int32_t Count, const TElemRecordReader &Nested)
{
    TOblBufer scratch(TempLayerNumber);
    for (int32_t i = 0; i < Count; ++i) {
        TKrepegFile r;
        r.LoadFrom(Stream);
        // A band without a drawing is not added, but its two other drawings are still read past
        // before the next record.
        if (r.dlOB == 0) {
            ReadInto(Nested, Stream, scratch, r.dlOB1);
            ReadInto(Nested, Stream, scratch, r.dlOB2);
            scratch.AllClear();
            continue;
        }
        auto k = std::make_unique<TKrepeg>(1, r.TipIz);
        FillKrepeg(*k, r);
        // Lengths above 1000 are taken as not given; exactly 1000 stays.
        if (k->Dlina > 1000)
            k->Dlina = 0;
        const int bar = k->txt.indexOf(QLatin1Char('|'));
        if (bar >= 0)
            k->txt[bar] = QLatin1Char(' ');
        ReadInto(Nested, Stream, k->OB, r.dlOB);
        if (k->OB.Count() > 0 && k->OB.Items(0)->nom == ekSpecznak) {
            // The cast rests on the element number tested just above. The sign's own point becomes
            // tp2; tp22 is the end of the sign's first line, or tp2 again when the sign does not
            // begin with a line.
            const auto &sign = static_cast<const TSpecznak &>(*k->OB.Items(0));
            k->tp2 = sign.Tp;
            k->tp22 = k->tp2;
            if (sign.Structur.Count() > 0 && sign.Structur.Items(0)->nom == ekLin)
                k->tp22 = static_cast<const TLin &>(*sign.Structur.Items(0)).Tli.pl2;
        }
        if (k->OB.Count() > 0)
            TakeBandTexts(*k);
        ReadInto(Nested, Stream, scratch, r.dlOB1);
        ReadInto(Nested, Stream, scratch, r.dlOB2);
        scratch.AllClear();
        B.OblRasklad.Add(std::move(k));
    }
}

void ReadMaterials(TVtStreamWrapper &Stream, TBlockM &B, int32_t Count, int Version)
{
    // Later steps look at the first material, so a panel without any gets a placeholder of
    // thickness 16 and type 1. Nothing is read from the stream in this case.
    if (Count < 1) {
        B.ParamM.AddNew(TranslateText("МАТЕРИАЛ НЕ ОПРЕДЕЛЕН"), QString(), 16, 0, 1);
        return;
    }
    for (int32_t i = 0; i < Count; ++i) {
        TParamM m;
        m.LoadFrom(Stream);
        const int32_t type = Version >= lvMaterialType ? Stream.ReadInteger() : 1;
        QString name = m.imj;
        // Up to and including lvMaterialType the name, comment and thickness are joined: "ДСП",
        // "белая" and 16 give "ДСП белая 16". At exactly that version the type is already in the
        // file as well, hence >= above and <= here.
        if (Version <= lvMaterialType)
            name = m.imj + QLatin1Char(' ') + m.komment + QLatin1Char(' ') + FloatToStrTrim(m.tl);
        B.ParamM.AddNew(name, m.komment, m.tl, 0, type);
    }
}

void ReadGrooves(TVtStreamWrapper &Stream, TBlockM &B, int Version, const TElemRecordReader &Nested)
{
    const int32_t n = Stream.ReadInteger();
    for (int32_t i = 0; i < n; ++i) {
        auto g = std::make_unique<TPazPanel>();
        g->Param.LoadFrom(Stream);
        // One stored text can hold two names: "A=B" leaves "A" in ImjP and puts "B" into imjO. The
        // right part must be taken before the text is cut.
        const int eq = g->Param.ImjP.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            g->imjO = g->Param.ImjP.mid(eq + 1);
            g->Param.ImjP.truncate(eq);
        }
        if (Version >= lvFilenka)
            g->Filenka = Stream.ReadInteger();
        // The count stands directly before its elements: it is read as the argument, before
        // ReadInto starts on the elements.
        ReadInto(Nested, Stream, g->OB, Stream.ReadInteger());
        TPazPanel *p = B.OblPaz.Add(std::move(g));
        // Older files hold only the trace, so the axes and the symbol are made from it here. At
        // lvNewFasteners the symbol's elements are in the file, and above that version a further
        // list follows for OBLFR.
        if (Version < lvNewFasteners) {
            BuildGrooveAxes(*p);
            BuildPazSymbol(*p, DraftState().TekParamPaz);
        } else {
            ReadInto(Nested, Stream, p->OBSL, Stream.ReadInteger());
            if (Version > lvNewFasteners)
                ReadInto(Nested, Stream, p->OBLFR, Stream.ReadInteger());
        }
    }
}

void ReadFacings(TVtStreamWrapper &Stream, TBlockM &B, int Version, const TElemRecordReader &Nested)
{
    // The tag is a 4-character field with its length byte: 5 bytes.
    const int32_t at = Stream.Position();
    // The facings are optional and known by their tag alone. The length test comes first, so that
    // a stream ending here is not read past its end; on another tag the position is put back and
    // the next reader finds its data untouched.
    if (Remaining(Stream) < 5 || Stream.ReadAlf4() != QStringLiteral("QVPL")) {
        Stream.Seek(at);
        return;
    }
    const int32_t n = Stream.ReadInteger();
    for (int32_t i = 0; i < n; ++i) {
        const bool side = Stream.ReadBoolean();
        Pnt3 tp;
        tp.LoadFrom(Stream);
        TParamM m;
        m.LoadFrom(Stream);
        const int32_t type = Stream.ReadInteger();
        // Before lvFacingOrient a facing has no direction in the file and takes the panel's own.
        const QString orient = Version >= lvFacingOrient ? Stream.ReadShortString() : B.GetOrient();
        auto pl = std::make_unique<TPlastik>(side);
        pl->Mpl = std::make_unique<gprdatMater::TMaterial>(m.imj, QString(), m.tl, 0, type);
        if (Version >= lvNewFasteners)
            ReadInto(Nested, Stream, pl->OB, Stream.ReadInteger());
        // Needed because pl gives up the facing in the next call, while its point and direction
        // are still to be set.
        TPlastik *raw = pl.get();
        B.AddNewPL(std::move(pl));
        // The stored point stays: a record read and written again keeps its bytes.
        raw->tp = tp;
        if (raw->MBP) {
            raw->MBP->p = tp;
            raw->MBP->SetOrient(orient);
        }
    }
}

// The position steps after the extra parameters.
TSPM &DopParams(TBlockM &E)
{
    // Two overloads under one name let the template below work on panels and assemblies alike,
    // though their lists are named differently.
    return E.DopParamPanel;
}

TSPM &DopParams(TSborkaM &E)
{
    return E.DopParamSborka;
}

template <class T>
void AfterDopParams(T &E, int Version)
{
    // The position is a text: a damaged record that calls it a number keeps
    // its stored text, and the steps below can write an empty one into it.
    TSPM &params = DopParams(E);
    if (params.Count() > dpPozicij && params.Items(dpPozicij).tip != TPM::tipText) {
        TPM p = params.Items(dpPozicij);
        p.tip = TPM::tipText;
        params.SetItem(dpPozicij, p);
    }
    // SbrosPozicij runs for an empty position or "0", and below lvVisibleCount whatever the
    // position is. The retyping above must come first, since it decides what GetPozicij finds.
    const QString pos = E.GetPozicij();
    if (pos.isEmpty() || pos == QStringLiteral("0"))
        E.SbrosPozicij();
    if (Version >= lvVisibleCount)
        E.CountVidim = E.GetCountVidim();
    else
        E.SbrosPozicij();
}

// A panel stays only if its record counted some contour elements and reading them did not leave an
// empty own contour. Having no contour buffer at all does not count against it.
bool KeptPanel(const TBlockM &B, bool HadContour)
{
    if (!HadContour)
        return false;
    const TOblBufer *own = B.KonturPaneli();
    return !own || own->Count() > 0;
}

void TakeColour(TBlockM &B)
{
    // The colour of line type 1 is the fallback; the first element of the panel's own contour
    // overrides it. Needs the contours to be read already.
    TPColor c = DraftState().LineTypeColors[1];
    if (const TOblBufer *own = B.KonturPaneli(); own && own->Count() > 0)
        c = own->Items(0)->ColorEl;
    B.ColorEl = c;
    B.Structur.Color = c.Color;
}

void SheetWidthRules(TBlockM &B)
{
    if (B.ParamM.Count() == 0)
        return;
    // Only the first material counts. A sheet material, type 2, without a width gets Y when the
    // direction is "W" and X otherwise, so the direction must be settled before this runs.
    gprdatMater::TMaterial &m = B.ParamM.Items(0);
    if (m.tipM == 2 && RealEqual(m.whM, 0))
        m.whM = B.GetOrient() == QStringLiteral("W") ? B.Y : B.X;
}

bool IsSheetMaterial(const TBlockM &B)
{
    return B.ParamM.Count() > 0 && B.ParamM.Items(0).tipM == 2;
}

// Takes B out of Target again (freed).
void DropPanel(TOblBufer &Target, TBlockM *B)
{
    // Searches from the end, where a panel just read is found first. The comparison is by address;
    // a panel that is not in Target changes nothing.
    for (int i = Target.Count() - 1; i >= 0; --i)
        if (Target.Items(i) == B) {
            Target.Extract(i);
            return;
        }
}

} // namespace

// ---------------------------------------------------------------------------
// Records

void TblockMFile::LoadFrom(TVtStreamWrapper &Stream)
{
    // The order and width of these reads are the file layout. A field added, dropped or moved here
    // needs the same change in SaveTo, and a version test for files already written.
    Nomer = Stream.ReadInteger();
    Tip = Stream.ReadInteger();
    p.LoadFrom(Stream);
    X = Stream.ReadDouble();
    Y = Stream.ReadDouble();
    Z = Stream.ReadDouble();
    Rkr1 = Stream.ReadDouble();
    fix = Stream.ReadDouble();
    fiy = Stream.ReadDouble();
    fiz = Stream.ReadDouble();
    Par4 = Stream.ReadDouble();
    edt = Stream.ReadBoolean();
    // As ReadPanelRecord uses them: 0 counts the materials, 1 to 3 the contour elements, 4 to 8
    // the fasteners and 9 the bands.
    for (int32_t &d : dlina)
        d = Stream.ReadInteger();
}

void TblockMFile::SaveTo(TVtStreamWrapper &Stream) const
{
    Stream.WriteInteger(Nomer);
    Stream.WriteInteger(Tip);
    p.SaveTo(Stream);
    for (double v : {X, Y, Z, Rkr1, fix, fiy, fiz, Par4})
        Stream.WriteDouble(v);
    Stream.WriteBoolean(edt);
    for (int32_t d : dlina)
        Stream.WriteInteger(d);
}

void TblockMFileO::LoadFrom(TVtStreamWrapper &Stream)
{
    // The older layout has a single material, given by name and thickness inside the record, and
    // no rotation angles.
    Nomer = Stream.ReadInteger();
    Tip = Stream.ReadInteger();
    p.LoadFrom(Stream);
    X = Stream.ReadDouble();
    Y = Stream.ReadDouble();
    Z = Stream.ReadDouble();
    imj = Stream.ReadShortString();
    tl = Stream.ReadDouble();
    edt = Stream.ReadBoolean();
    // Three contour counts, then the six fastener groups; ReadPanelRecord goes through the groups
    // in this same order.
    for (int32_t *d : {&dlina0, &dlina1, &dlina2, &dlOblUgol, &dlOblVint, &dlOblSkant, &dlOblPetli, &dlOblPolkoder,
                       &dlOblRasklad})
        *d = Stream.ReadInteger();
}

void TblockMFileO::SaveTo(TVtStreamWrapper &Stream) const
{
    Stream.WriteInteger(Nomer);
    Stream.WriteInteger(Tip);
    p.SaveTo(Stream);
    for (double v : {X, Y, Z})
        Stream.WriteDouble(v);
    Stream.WriteShortString(imj);
    Stream.WriteDouble(tl);
    Stream.WriteBoolean(edt);
    for (int32_t d : {dlina0, dlina1, dlina2, dlOblUgol, dlOblVint, dlOblSkant, dlOblPetli, dlOblPolkoder,
                      dlOblRasklad})
        Stream.WriteInteger(d);
}

namespace {

// The fields both fastener layouts begin with.
template <class R>
void LoadKrepegHead(R &Rec, TVtStreamWrapper &Stream)
{
    Rec.nom = Stream.ReadInteger();
    Rec.tp.LoadFrom(Stream);
    Rec.tp2.LoadFrom(Stream);
    Rec.TipIz = Stream.ReadInteger();
    Rec.Speredi = Stream.ReadBoolean();
}

template <class R>
void SaveKrepegHead(const R &Rec, TVtStreamWrapper &Stream)
{
    Stream.WriteInteger(Rec.nom);
    Rec.tp.SaveTo(Stream);
    Rec.tp2.SaveTo(Stream);
    Stream.WriteInteger(Rec.TipIz);
    Stream.WriteBoolean(Rec.Speredi);
}

} // namespace

void TKrepegFile::LoadFrom(TVtStreamWrapper &Stream)
{
    LoadKrepegHead(*this, Stream);
    Tipkr = Stream.ReadInteger();
    Dlina = Stream.ReadDouble();
    Diam = Stream.ReadDouble();
    txt = Stream.ReadShortString();
    Param1 = Stream.ReadDouble();
    Param2 = Stream.ReadDouble();
    ugol = Stream.ReadDouble();
    // The numbers of nested elements that follow this record, to be read in this order before the
    // next fastener.
    dlOB = Stream.ReadInteger();
    dlOB1 = Stream.ReadInteger();
    dlOB2 = Stream.ReadInteger();
}

void TKrepegFile::SaveTo(TVtStreamWrapper &Stream) const
{
    SaveKrepegHead(*this, Stream);
    Stream.WriteInteger(Tipkr);
    Stream.WriteDouble(Dlina);
    Stream.WriteDouble(Diam);
    Stream.WriteShortString(txt);
    for (double v : {Param1, Param2, ugol})
        Stream.WriteDouble(v);
    for (int32_t d : {dlOB, dlOB1, dlOB2})
        Stream.WriteInteger(d);
}

void TKrepegFileOld::LoadFrom(TVtStreamWrapper &Stream)
{
    // After the common head this layout has just the length, the angle and the counts;
    // ReadKrepegFileOld leaves the other fields of the fastener as constructed.
    LoadKrepegHead(*this, Stream);
    Dlina = Stream.ReadDouble();
    ugol = Stream.ReadDouble();
    dlOB = Stream.ReadInteger();
    dlOB1 = Stream.ReadInteger();
    dlOB2 = Stream.ReadInteger();
}

void TKrepegFileOld::SaveTo(TVtStreamWrapper &Stream) const
{
    SaveKrepegHead(*this, Stream);
    Stream.WriteDouble(Dlina);
    Stream.WriteDouble(ugol);
    for (int32_t d : {dlOB, dlOB1, dlOB2})
        Stream.WriteInteger(d);
}

void TSborkaMFile::LoadFrom(TVtStreamWrapper &Stream)
{
    vers = Stream.ReadInteger();
    imj = Stream.ReadShortString();
    kod = Stream.ReadShortString();
    s = Stream.ReadDouble();
    dl = Stream.ReadDouble();
    kol = Stream.ReadInteger();
    t3.LoadFrom(Stream);
    t2.LoadFrom(Stream);
    fix = Stream.ReadDouble();
    fiy = Stream.ReadDouble();
    fiz = Stream.ReadDouble();
}

void TSborkaMFile::SaveTo(TVtStreamWrapper &Stream) const
{
    Stream.WriteInteger(vers);
    Stream.WriteShortString(imj);
    Stream.WriteShortString(kod);
    Stream.WriteDouble(s);
    Stream.WriteDouble(dl);
    Stream.WriteInteger(kol);
    t3.SaveTo(Stream);
    t2.SaveTo(Stream);
    Stream.WriteDouble(fix);
    Stream.WriteDouble(fiy);
    Stream.WriteDouble(fiz);
}

// ---------------------------------------------------------------------------
// Readers

TBlockM *ReadBlockMRecord(TVtStreamWrapper &Stream, TOblBufer &Target, TblockMFile &Record, int Version)
{
    Record.LoadFrom(Stream);
    // Read before the number is tested, so that the stream stands behind both record and name even
    // when no panel is made.
    const QString name = Version >= lvPanelName ? Stream.ReadShortString() : QString();
    // A negative number marks a record without a panel: null is returned and Target stays as it
    // was, but Record is filled and its counts still tell what follows.
    if (Record.Nomer < 0)
        return nullptr;
    std::unique_ptr<TBlockM> b = MakePanel(Target, Record.Tip, name);
    b->NomerPanel = Record.Nomer;
    b->edtP = Record.edt;
    b->p = {ZeroBeyond(Record.p.xp), ZeroBeyond(Record.p.yp), ZeroBeyond(Record.p.zp)};
    b->X = Record.X;
    b->Y = Record.Y;
    b->Z = Record.Z;
    b->Rkr1 = Record.Rkr1;
    b->fix = Record.fix;
    b->fiy = Record.fiy;
    b->fiz = Record.fiz;
    b->Par4 = Record.Par4;
    // Target owns the panel after Add; the returned pointer is good as long as the panel stays in
    // it.
    TBlockM *raw = b.get();
    Target.Add(std::move(b));
    return raw;
}

TBlockM *ReadBlockMRecordOld(TVtStreamWrapper &Stream, TOblBufer &Target, TblockMFileO &Record)
{
    Record.LoadFrom(Stream);
    if (Record.Nomer < 0)
        return nullptr;
    std::unique_ptr<TBlockM> b = MakePanel(Target, Record.Tip, QString());
    b->NomerPanel = Record.Nomer;
    b->edtP = Record.edt;
    b->p = Record.p;
    b->X = Record.X;
    b->Y = Record.Y;
    b->Z = Record.Z;
    // Makes a material list of one entry, type 1, from the fields of the record.
    b->ParamM.AddNew(Record.imj, QString(), Record.tl, 0, 1);
    TBlockM *raw = b.get();
    Target.Add(std::move(b));
    return raw;
}

TKrepeg *ReadKrepegFileOld(TVtStreamWrapper &Stream, TBlockM &Panel, int Group, const TElemRecordReader &Nested)
{
    TKrepegFileOld r;
    r.LoadFrom(Stream);
    // Bands are numbered 1 and owned by OblRasklad. The other groups keep their stored number
    // without its sign, are owned by OblKrepOld and only referred to by the group list.
    const bool band = Group == kgRasklad;
    auto k = std::make_unique<TKrepeg>(band ? 1 : AbsNumber(r.nom), r.TipIz);
    k->tp = r.tp;
    k->tp2 = r.tp2;
    k->Speredi = r.Speredi;
    k->Dlina = r.Dlina;
    k->ugol = r.ugol;
    if (band)
        k->txt = QStringLiteral("Кромка");
    TOblBufer scratch(TempLayerNumber);
    ReadInto(Nested, Stream, k->OB, r.dlOB);
    ReadInto(Nested, Stream, scratch, r.dlOB1);
    ReadInto(Nested, Stream, scratch, r.dlOB2);
    if (band)
        return Panel.OblRasklad.Add(std::move(k));
    TKrepeg *raw = Panel.OblKrepOld.Add(std::move(k));
    TOblKrepRef *groups[] = {&Panel.OblUgol1, &Panel.OblVint1, &Panel.OblSkant1, &Panel.OblPetli1,
                             &Panel.OblPolkoder1};
    // A group outside 0 to 4 lands in the nearest list, so the index stays inside the array.
    groups[std::clamp(Group, 0, 4)]->Add(raw);
    return raw;
}

bool ReadDopParamsRecord(TVtStreamWrapper &Stream, TSPM &List)
{
    const int32_t n = Stream.ReadInteger();
    // The test comes before any entry is read, so List is unchanged on failure. A count of zero or
    // less reads nothing and succeeds.
    if (n > 10) {
        SetStructureError();
        return false;
    }
    // Unlike a parameter list's own reading, the record gives each item its
    // type as well; entries past the list are read and dropped.
    for (int32_t k = 0; k < n; ++k) {
        TPM p;
        p.tip = Stream.ReadInteger();
        p.znar = Stream.ReadDouble();
        p.znas = Stream.ReadString40();
        if (k < List.Count())
            List.SetItem(k, p);
    }
    return true;
}

TBlockM *ReadPanelRecord(TVtStreamWrapper &Stream, TOblBufer &Target, int Version, bool OldLayout,
                         const TElemRecordReader &Nested)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    // A record that makes no panel is read into a scratch one and dropped,
    // so that its nested records never land in another element.
    TOblBufer scratch(TempLayerNumber);

    if (OldLayout) {
        TblockMFileO h;
        TBlockM *b = ReadBlockMRecordOld(Stream, Target, h);
        // home is the buffer that holds the panel, Target or scratch; DropPanel must later be
        // given this one to find it.
        TOblBufer &home = b ? Target : scratch;
        if (!b)
            b = static_cast<TBlockM *>(home.Items(home.Add(MakePanel(scratch, h.Tip, QString()))));
        ReadInto(Nested, Stream, b->WorkObl0, h.dlina0);
        ReadInto(Nested, Stream, b->WorkObl1, h.dlina1);
        ReadInto(Nested, Stream, b->WorkObl2, h.dlina2);
        TakeColour(*b);
        const int32_t counts[] = {h.dlOblUgol, h.dlOblVint, h.dlOblSkant, h.dlOblPetli, h.dlOblPolkoder,
                                  h.dlOblRasklad};
        for (int g = 0; g < 6; ++g)
            for (int32_t i = 0; i < counts[g]; ++i)
                ReadKrepegFileOld(Stream, *b, g, Nested);
        const bool had = h.dlina0 > 0 || h.dlina1 > 0 || h.dlina2 > 0;
        // Decided last: even a panel that will be dropped has to be read to its end, so that the
        // caller finds the next record.
        if (&home == &scratch || !KeptPanel(*b, had)) {
            DropPanel(home, b);
            return nullptr;
        }
        return b;
    }

    TblockMFile h;
    TBlockM *b = ReadBlockMRecord(Stream, Target, h, Version);
    TOblBufer &home = b ? Target : scratch;
    if (!b)
        b = static_cast<TBlockM *>(home.Items(home.Add(MakePanel(scratch, h.Tip, QString()))));
    ReadInto(Nested, Stream, b->WorkObl0, h.dlina[1]);
    ReadInto(Nested, Stream, b->WorkObl1, h.dlina[2]);
    ReadInto(Nested, Stream, b->WorkObl2, h.dlina[3]);
    // Depends only on the contours just read. Reading goes on either way; the answer is used by
    // finish.
    const bool kept = &home == &Target && KeptPanel(*b, h.dlina[1] > 0 || h.dlina[2] > 0 || h.dlina[3] > 0);
    TakeColour(*b);
    // The common way out. After a structure error it still returns a kept panel with the parts
    // read so far, and the pending error tells that it is incomplete.
    auto finish = [&]() -> TBlockM * {
        if (kept)
            return b;
        DropPanel(home, b);
        return nullptr;
    };

    if (!ReadFasteners(Stream, *b, h, Version, Nested))
        return finish();
    if (h.dlina[9] >= 1) {
        ReadBands(Stream, *b, h.dlina[9], Nested);
        // Called only when the record counts bands, and after all of them are in the panel.
        PanelHooks().NewKromka(*b);
    }
    ReadMaterials(Stream, *b, h.dlina[0], Version);
    if (Version >= lvGrooves) {
        ReadGrooves(Stream, *b, Version, Nested);
        ReadFacings(Stream, *b, Version, Nested);
    }
    if (Version >= lvNewFasteners) {
        if (!ReadDopParamsRecord(Stream, b->DopParamPanel))
            return finish();
        AfterDopParams(*b, Version);
        gprdatMater::TMaterial *m = b->ParamM.Count() > 0 ? &b->ParamM.Items(0) : nullptr;
        // A sheet material without a width takes it from the extra parameters if that entry is a
        // real number. If it is still 0 afterwards, SheetWidthRules uses the panel's size.
        if (m && m->tipM == 2 && RealEqual(m->whM, 0)) {
            const TSPM &d = b->DopParamPanel;
            m->whM = d.Count() > dpSheetWidth && d.Items(dpSheetWidth).tip == TPM::tipReal
                         ? d.Items(dpSheetWidth).znar
                         : 0;
        }
    } else if (kept && IsSheetMaterial(*b) && b->Tip >= 1 && b->Tip <= 3) {
        // Older files have no direction, so it follows from the shape: types 1 and 3 are turned to
        // "W" when lower than wide, type 2 when higher than wide. A type 1 panel 300 high and 600
        // wide becomes "W"; equal sides change nothing.
        double hgt, wid;
        b->Dai_HW(hgt, wid);
        if (((b->Tip == 1 || b->Tip == 3) && hgt < wid) || (b->Tip == 2 && hgt > wid))
            b->SetOrient(QStringLiteral("W"));
    }
    SheetWidthRules(*b);
    return finish();
}

TVtFurniture *ReadFurnitureRecord(TVtStreamWrapper &Stream, TOblBufer &Target, int Version)
{
    const uint16_t tip = Stream.ReadWord();
    const QString name = Stream.ReadShortString();
    const QString code = Stream.ReadShortString();
    double kol;
    int32_t n;
    if (Version < lvGrooves) {
        // Older items hold the quantity as an Int32 followed by the count.
        // Read as a Double, such a pair has the count in its upper half,
        // where any usual Double has its exponent: counts below 2^20 tell it.
        const int32_t at = Stream.Position();
        const int32_t lo = Stream.ReadInteger();
        const int32_t hi = Stream.ReadInteger();
        // Quantity 2 with 3 parameters gives hi = 3, so kol = 2 and n = 3. A Double of 1.0 has
        // 0x3FF00000 in its upper half, and the stream goes back to read it whole. The unsigned
        // comparison sends negative values the same way.
        if (uint32_t(hi) < 0x00100000u) {
            kol = lo;
            n = hi;
        } else {
            Stream.Seek(at);
            kol = Stream.ReadDouble();
            n = Stream.ReadInteger();
        }
    } else {
        kol = Stream.ReadDouble();
        n = Stream.ReadInteger();
    }
    // Tests the count against the bytes left before any memory is asked for. The product is made
    // in 64 bits, since a large n times 8 would not fit in 32.
    if (n > 0 && int64_t(n) * 8 > Remaining(Stream))
        throw EReadError(QStringLiteral("Stream read error"));
    auto f = std::make_unique<TVtFurniture>(0, 0, tip);
    f->imjf = name;
    f->kodf = code;
    f->kolf = kol;
    // One or two parameters go into MasParam as the constructor left it, which must therefore hold
    // at least two; the list is only resized for more.
    if (n > 2)
        f->MasParam.resize(size_t(n));
    if (n > 0)
        Stream.ReadDoubleArray(std::span<double>(f->MasParam.data(), size_t(n)));
    TVtFurniture *raw = f.get();
    Target.Add(std::move(f));
    return raw;
}

TSborkaM *ReadSborkaRecord(TVtStreamWrapper &Stream, TOblBufer &Target, int Version, int32_t Count,
                           const TElemRecordReader &Nested)
{
    TSborkaMFile r;
    r.LoadFrom(Stream);
    TSborkaM *a;
    {
        // Keeps the current output buffer and puts it back after the assembly and its nested
        // elements are made, so the caller goes on drawing where it was.
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, DraftState().OutBufer);
        a = NewSborkaM(Target, r.imj, r.kod, r.dl, r.s);
        ReadInto(Nested, Stream, a->Structur, Count);
    }
    // When the parameters are damaged the steps after them are skipped, but the assembly stays in
    // Target and is returned with the pending error set.
    if (Version >= lvNewFasteners && ReadDopParamsRecord(Stream, a->DopParamSborka))
        AfterDopParams(*a, Version);
    return a;
}
