// Composite drafting elements: an element that owns a layer buffer of
// ordinary elements (its nested elements) and applies every element
// operation to them. Hatches, special signs, dimensions, title blocks and
// splines derive from TStructurs; TTextrb (a group of text lines), TBlokTxt
// (a text block) and TBlock (a named block, the sheet frame among them) are
// the plain composites. TVtLight is the light source kept in sheets.
//
// Transforms into a new element follow one copy protocol: the composite
// appends a copy of itself without nested elements to its own layer (gde)
// or to the result buffer, makes the copy's nested buffer the result buffer,
// transforms each nested element into it, and puts the result buffer back,
// whether the operation ends normally or by an exception.
#pragma once

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"

#include <memory>

// The nearest answer of the nested elements asked by a composite's Find:
// each starts from the best distance so far; the best replaces the caller's
// only when it is smaller than the distance the caller came with.
struct TNearest
{
    explicit TNearest(double Bound) : Dist(Bound), FBound(Bound) {}
    void Ask(TElement &E, const TElemKinds &Kinds, const Pnt &P, int I);
    void Report(double &ADist, Pnt &AFoot, int &AIndex) const;

    double Dist;
    Pnt Foot;
    int Index = -1;

private:
    double FBound;
};

// Tags of the records of the composites.
enum : uint16_t {
    tagFiller = 0,
    tagStrih = 6,
    tagSpecznak = 7,
    tagStamp = 8,
    tagTextrb = 12,
    tagBlokTxt = 19,
    tagRastr = 24,
    tagRazmer = 29,
    tagBlock = 115,
};

class TStructurs : public TElement
{
public:
    // Kind n coloured cl: line type 0, no end types, no width; the nested
    // buffer takes the current layer number and the composite's colour.
    TStructurs(uint8_t n, const TPColor &cl);
    ~TStructurs() override;

    TOblBufer *NestedBufer() const override { return const_cast<TOblBufer *>(&Structur); }

    void Copy(std::unique_ptr<TElement> &p1) const override;
    void Draw() override;
    void Zaswet(bool es) override;
    void Delete() override;
    void DaiPnt(double m) override;
    bool ReplaceText(TReplaceTextData &Data, bool Replace) override;
    void SaveToFile(TVtStreamWrapper &Stream, int AVersion) override;
    void Sdwig(double dx, double dy) override;
    void Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris) override;
    void Summet(bool gde, const LIN &l, bool ris) override;
    void LinRN(bool gde, double dx, double dy) override;
    void PntRN(bool gde, double dx, double dy) override;
    void UglRN(const Pnt &pc, double fi, bool vs_lin) override;
    void RadRN(const Pnt &pc, double dr) override;
    void Find(const TElemKinds &Kinds, const Pnt &P, double &Dist, Pnt &Foot, int &Index) override;
    void Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us) override;
    void Gabarit(Pnt &p1, Pnt &p2) override;

    TOblBufer Structur;

protected:
    // A new instance of the own class with the own fields and an empty
    // nested buffer (null: this composite is never copied).
    virtual std::unique_ptr<TStructurs> CopyShell() const = 0;
    // The record of the own fields: header and body (nothing for a
    // composite without a record of its own).
    virtual void SaveRecord(TVtStreamWrapper &Stream, int AVersion, int32_t Count) const;
    // The nested records; the filler record alone when there are none.
    void SaveNested(TVtStreamWrapper &Stream, int AVersion, int32_t Count) const;

    // The copy protocol: a shell appended to Target, Fn run on every nested
    // element while the shell's nested buffer is the result buffer, then
    // ImageMade. Null when no copy was made (no target, the sheet frame).
    template <class Op>
    TStructurs *CopyProtocol(TOblBufer *Target, Op &&Fn)
    {
        TStructurs *c = AppendShell(Target);
        if (c) {
            TransformNestedInto(*c, Fn);
            ImageMade(*c);
        }
        return c;
    }
    // What a kind does with a new image made by a transform.
    virtual void ImageMade(TStructurs &) {}
    // CopyShell with the fields every composite shares.
    std::unique_ptr<TStructurs> MakeShell() const;
    // What a kind changes in every copy of itself, after the base copy.
    virtual void AfterCopy(TElement &) const {}
    // MakeShell, base copy and AfterCopy, appended to Target.
    TStructurs *AppendShell(TOblBufer *Target) const;
    // The stretch (Points False) or point move of LinRN and PntRN; the image
    // made with gde, else null.
    TStructurs *Stretch(bool Points, bool gde, double dx, double dy);
    template <class Op>
    void TransformNestedInto(TStructurs &Target, Op &&Fn)
    {
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, &Target.Structur);
        // A nested element may add to this buffer only through the result
        // buffer, which is the target's: the count stays.
        for (int i = 0; i < Structur.Count(); ++i)
            Fn(*Structur.Items(i));
    }
    // Runs Fn with the stretch window (command points 1 and 2) widened to
    // the whole plane unless the kind stretches only where it is covered.
    template <class Op>
    void WithWholeWindow(bool Whole, Op &&Fn)
    {
        auto &k = DraftState().KomPoints;
        if (!Whole) {
            Fn();
            return;
        }
        TDraftValueScope<Pnt> w1(k[1], Pnt{-1e10, -1e10});
        TDraftValueScope<Pnt> w2(k[2], Pnt{1e10, 1e10});
        Fn();
    }
    // The nested elements that write a record of their own.
    int32_t RecordCount() const;
    // A line-type and colour change offered to every nested element (Every),
    // or to the nested texts (TextsAlways) and the nested elements of line
    // type tl (all of them for tl = -1); True when any changed.
    bool NewTL_ColorNested(int tl, const TPColor &Cl, bool TextsAlways, bool Every = false);
    // The nested texts searched as if texts were asked for too.
    bool ReplaceNestedTexts(TReplaceTextData &Data, bool Replace);
};

// A group of text lines.
class TTextrb : public TStructurs
{
public:
    explicit TTextrb(const TPColor &cl) : TStructurs(ekTextrb, cl) {}
    bool NewTL_Color(int tl, const TPColor &Cl) override;
    bool ReplaceText(TReplaceTextData &Data, bool Replace) override;
    void Summet(bool, const LIN &, bool) override {}

protected:
    std::unique_ptr<TStructurs> CopyShell() const override;
    void SaveRecord(TVtStreamWrapper &Stream, int AVersion, int32_t Count) const override;
};

// A text block from Tp to tk, its lines step apart.
class TBlokTxt : public TStructurs
{
public:
    explicit TBlokTxt(const TPColor &cl) : TStructurs(ekBlokTxt, cl) {}
    bool NewTL_Color(int tl, const TPColor &Cl) override;
    bool ReplaceText(TReplaceTextData &Data, bool Replace) override;
    void Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris) override;
    void Sdwig(double dx, double dy) override;
    void Summet(bool gde, const LIN &l, bool ris) override;
    void LinRN(bool gde, double dx, double dy) override;
    void PntRN(bool gde, double dx, double dy) override;

    Pnt Tp;
    Pnt tk;
    double step = 0;

private:
    // The points of a stretched image follow the stretch.
    static void MoveImage(TStructurs *Image, double dx, double dy);

protected:
    std::unique_ptr<TStructurs> CopyShell() const override;
    void SaveRecord(TVtStreamWrapper &Stream, int AVersion, int32_t Count) const override;
};

// A named block. "$$$Ramka" is the sheet frame, regenerated by the editor:
// never copied, transformed, found or written; names beginning with "$$$"
// are service blocks, never caught by a window nor highlighted.
class TBlock : public TStructurs
{
public:
    TBlock(const TPColor &cl, const QString &Name, bool Fixed);
    QString BlockName() const override { return zagolowok; }
    bool IsFrame() const;
    bool IsService() const;

    bool NewTL_Color(int tl, const TPColor &Cl) override;
    void Draw() override;
    void Zaswet(bool es) override;
    void Find(const TElemKinds &Kinds, const Pnt &P, double &Dist, Pnt &Foot, int &Index) override;
    void Sdwig(double dx, double dy) override;
    void Summet(bool gde, const LIN &l, bool ris) override;
    void Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris) override;
    void LinRN(bool gde, double dx, double dy) override;
    void PntRN(bool gde, double dx, double dy) override;
    void UglRN(const Pnt &pc, double fi, bool vs_lin) override;
    void RadRN(const Pnt &pc, double dr) override;
    void SaveToFile(TVtStreamWrapper &Stream, int AVersion) override;
    void Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us) override;
    void Gabarit(Pnt &p1, Pnt &p2) override;

    QString zagolowok;
    bool fix = false;

protected:
    std::unique_ptr<TStructurs> CopyShell() const override;
    void SaveRecord(TVtStreamWrapper &Stream, int AVersion, int32_t Count) const override;
};

// A light source of the 3D side, kept in sheets: never drawn, found,
// selected or transformed, and written by no element writer.
class TVtLight : public TElement
{
public:
    TVtLight();
    void Copy(std::unique_ptr<TElement> &p1) const override;

    QString Name;
    uint8_t LightStyle = 0;
    double PosX = 0, PosY = 0, PosZ = 0;
    double DirX = 0, DirY = 0, DirZ = 0;
};

// The creation procedures: an empty composite coloured by the buffer's
// layer, appended to Buffer; its nested buffer becomes the result buffer so
// that the caller's next additions fill it. Each returns the new composite.
TTextrb *AddTextrb(TOblBufer &Buffer);
TBlokTxt *AddBlokTxt(TOblBufer &Buffer, const Pnt &Start, const Pnt &End, double Step);
TBlock *AddBlock(TOblBufer &Buffer, const QString &Name, bool Fixed);

// The colour of an element coloured by the layer of Buffer.
TPColor LayerColor(const TOblBufer &Buffer);
