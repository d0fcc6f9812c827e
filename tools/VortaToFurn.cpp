/*
 * Turns an old 2D furniture drawing into a tree of 3D objects. The Convert overloads gather the
 * layers to read and ConvertLayers drives the work: ConvertList walks each layer recursively and
 * makes blocks, assemblies, panels and lights, then the tree is built, the fasteners are converted
 * and default animations are set. Each panel is remembered with its source at the same index of
 * FPanelList and FBlockMList, whose pointers are borrowed from the drawing and the model. An
 * E3DError ends the conversion with a message in FLastError and leaves the objects made so far in
 * place.
 */
#include "tools/VortaToFurn.h"

#include "tools/ImportOldSmeta.h"
#include "tools/VorFastenerImport.h"

#include "draft2d/legacy/UnitMebD.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdatSmeta.h"
#include "draft2d/model/typeStruct.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnEps.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Kernel3DIDs.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Model3D.h"
#include "platform/Variants.h"

#include <QElapsedTimer>

#include <cmath>
#include <numbers>

namespace {

// Values of TElement::nom that the conversion acts on. The estimate is looked for in Convert; the
// others are handled by ConvertList, which passes over elements of any other number.
enum : uint8_t { kBlock = 15, kPanel = 20, kFurniture = 22, kSmeta = 23, kSborka = 30, kLight = 31 };

enum TFamily { famVertical, famHorizontal, famFrontal };

// Tip 1 to 9 is three families in three ranges: ConvertPanel makes doors of 4 to 6, and 7 to 9 go
// to ConvertBentPanel. Any other value throws, which ends the whole conversion in ConvertLayers.
TFamily FamilyOf(int32_t Tip)
{
    switch (Tip) {
    case 1: case 6: case 9: return famVertical;
    case 2: case 5: case 8: return famHorizontal;
    case 3: case 4: case 7: return famFrontal;
    default: throw E3DError(QStringLiteral("Invalid panel type"));
    }
}

// What is added to every sheet point of a panel's drawings.
T2DPoint FamilyOffset(const TBlockM &M)
{
    // Brings the panel's origin on the sheet to (0, 0), as PlacePanel later puts the origin back
    // in space. A frontal panel with zp 100 and yp 50 gets (-100, -50). The horizontal family adds
    // xp, so there the sheet point (zp, -xp) becomes the origin.
    switch (FamilyOf(M.Tip)) {
    case famVertical: return T2DPoint{-M.p.xp, -M.p.yp};
    case famHorizontal: return T2DPoint{-M.p.zp, M.p.xp};
    case famFrontal: break;
    }
    return T2DPoint{-M.p.zp, -M.p.yp};
}

uint32_t ElementColor(const TPColor &C)
{
    // System colour codes of the old program have no RGB of their own here.
    return (C.Color & 0xFF000000u) ? 0u : C.Color;
}

QString JoinedMaterial(const gprdatMater::TMaterial &M)
{
    return JoinNameArticle(M.imjM, M.kodM);
}

// Missing, non-numeric and unreadable values all give 0, which the caller treats as "not set".
// Text may use a decimal comma: "1,5" is read as 1.5.
double ParamAsDouble(const TSPM &S, int I)
{
    if (I < 0 || I >= S.Count())
        return 0;
    const Variant v = S.GetZna(I);
    if (v.IsNumeric())
        return v.AsDouble();
    if (v.IsString()) {
        bool ok = false;
        const double d = v.AsString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? d : 0;
    }
    return 0;
}

// A drafting layer as 2D elements moved by Offset.
void LayerToElems(const TOblBufer &Buf, T2DElemList &List, const T2DPoint &Offset)
{
    // Converted into a list of its own first, so that the move does not touch elements already in
    // List.
    T2DElemList tmp;
    OblToElemList(Buf, tmp, false, false);
    tmp.Move(Offset);
    List.AddList(tmp, true);
}

// Four lines forming a closed outline from (X1, Y1) by way of (X2, Y1). The corners may come in
// any order, which changes only the direction: with X1 below X2 and Y2 below Y1 it runs clockwise.
void AddRect(T2DElemList &L, double X1, double Y1, double X2, double Y2)
{
    L.Add(std::make_unique<T2DLine>(T2DPoint{X1, Y1}, T2DPoint{X2, Y1}));
    L.Add(std::make_unique<T2DLine>(T2DPoint{X2, Y1}, T2DPoint{X2, Y2}));
    L.Add(std::make_unique<T2DLine>(T2DPoint{X2, Y2}, T2DPoint{X1, Y2}));
    L.Add(std::make_unique<T2DLine>(T2DPoint{X1, Y2}, T2DPoint{X1, Y1}));
}

// The legacy placement: the origin, the three turns, then the family's turn.
void PlacePanel(TObject3D &Obj, const TBlockM &M, double Thickness)
{
    // The drawing's axes are swapped on the way: zp becomes the model's x, yp stays y and xp
    // becomes z. Each later turn acts on the result of the previous ones, so the order of the
    // calls is part of the placement.
    Obj.SetDefaultTransform();
    Obj.Translate(M.p.zp, M.p.yp, M.p.xp);
    Obj.RotateGCS(TVector3d(1, 0, 0), -M.fiz);
    Obj.RotateInCurSys(TVector3d(0, 1, 0), M.fiy);
    Obj.RotateInCurSys(TVector3d(0, 0, 1), M.fix);
    switch (FamilyOf(M.Tip)) {
    case famVertical:
        Obj.RotateInCurSys(TVector3d(0, 1, 0), -std::numbers::pi / 2);
        // Comes after the family's turn, so it runs along the panel's own thickness axis. A panel
        // 16 thick is moved by 16; before the turn the same call would move it along another axis.
        Obj.TranslateInCurSys(0, 0, -Thickness);
        break;
    case famHorizontal:
        Obj.RotateInCurSys(TVector3d(1, 0, 0), -std::numbers::pi / 2);
        break;
    case famFrontal:
        break;
    }
}

// Switches the drawing of drafting elements off and back.
struct TDrawingSuspended
{
    // The former state is kept and put back, also when an exception leaves the scope, so nested
    // use does not switch drawing on too early.
    bool Old;
    TDrawingSuspended() : Old(DraftState().DrawOff) { DraftState().DrawOff = true; }
    ~TDrawingSuspended() { DraftState().DrawOff = Old; }
};

// Pairs BeginUpdate with EndUpdate even when a conversion throws. The object must outlive the
// bracket.
struct TUpdateBracket
{
    TObject3D *Obj;
    explicit TUpdateBracket(TObject3D *O) : Obj(O) { Obj->BeginUpdate(); }
    ~TUpdateBracket() { Obj->EndUpdate(); }
};

// The two tests are independent on purpose of the types: an animated block is itself a list, so it
// gets its own animation and is then searched for blocks inside it.
void ApplyDefaultAnimations(T3DObjectList *List)
{
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *o = List->GetObjectByIndex(i);
        if (auto *b = dynamic_cast<TAnimBlock3D *>(o))
            if (b->HasAnimation())
                b->ApplyVorta7DefaultAnimation();
        if (auto *l = dynamic_cast<T3DObjectList *>(o))
            ApplyDefaultAnimations(l);
    }
}

} // namespace

// ---------------------------------------------------------------------------

TCachedFastener::TCachedFastener() = default;
TCachedFastener::~TCachedFastener() = default;

void TCachedFastener::SetData(std::unique_ptr<TKrepeg> AValue)
{
    FData = std::move(AValue);
}

TFastenersCache::TFastenersCache() = default;
TFastenersCache::~TFastenersCache() = default;

// The cache keeps the item, and the caller gets a plain pointer to it. No check for an equal entry
// is made here; Find returns the first match.
TCachedFastener *TFastenersCache::Add(T3DPtr<TCachedFastener> Item)
{
    FItems.push_back(std::move(Item));
    return FItems.back().get();
}

// A linear search for a fastener with the same text, type, count and parameters. Other fields of
// TKrepeg do not take part, so sources differing just in those share one entry. Null when nothing
// matches; lookups and hits are counted even though the method is const.
TCachedFastener *TFastenersCache::Find(const TKrepeg &Src) const
{
    ++FLookups;
    for (const auto &f : FItems) {
        const TKrepeg *d = f->Data();
        // An item whose data has not been set cannot match.
        if (!d || d->txt != Src.txt || d->Tipkr != Src.Tipkr || d->MasCount != Src.MasCount)
            continue;
        const size_t n = std::min(d->MasParamKr.size(), Src.MasParamKr.size());
        if (d->MasParamKr.size() != Src.MasParamKr.size())
            continue;
        bool same = true;
        // Parameters are compared within Eps, as they are floating-point values. Two empty sets
        // count as equal, and a NaN matches nothing.
        for (size_t i = 0; i < n && same; ++i)
            same = std::fabs(d->MasParamKr[i] - Src.MasParamKr[i]) < Eps;
        if (same) {
            ++FHits;
            return f.get();
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

TLDWImporter::TLDWImporter() : FFastenerImp(std::make_unique<TFastenerImporter>()), FFastCache(std::make_unique<TFastenersCache>())
{
    FFastenerImp->SetLDWMode(true);
}

TLDWImporter::~TLDWImporter() = default;

bool TLDWImporter::Convert(TOblOkn &Src, TModel3D *Model)
{
    // The cast selects the overload for lists; without it this method would call itself without
    // end.
    return Convert(Src, static_cast<T3DObjectList *>(Model));
}

bool TLDWImporter::Convert(TOblOkn &Src, T3DObjectList *Dest)
{
    FDest = Dest;
    TDrawingSuspended off;
    // The estimate is taken from the second layer of the first view. If several elements qualify,
    // the last one stays in FEstimateData.
    if (Src.Count() > 0 && Src.Items(0)->Count() > 1) {
        const TOblBufer &work = *Src.Items(0)->Items(1);
        for (int i = 0; i < work.Count(); ++i)
            if (const auto *sm = dynamic_cast<const TSmeta *>(work.Items(i)); sm && sm->nom == kSmeta)
                FEstimateData = OldSmetaToEstimate(*sm);
    }
    std::vector<TOblBufer *> layers;
    // View 0, and layer 0 of every other view, are left out of the model.
    for (int v = 1; v < Src.Count(); ++v) {
        TOblWid *view = Src.Items(v);
        for (int l = 1; l < view->Count(); ++l) {
            TOblBufer *layer = view->Items(l);
            // The view's name is put in front to tell equal layer names apart: view "A" with layer
            // "B" gives "A B". This writes into the source drawing, so converting the same drawing
            // again would add the prefix once more.
            layer->ImjS = view->ImjW + QLatin1Char(' ') + layer->ImjS;
            layers.push_back(layer);
        }
    }
    return ConvertLayers(layers);
}

bool TLDWImporter::Convert(TOblBufer &Src, T3DObjectList *Dest)
{
    FDest = Dest;
    TDrawingSuspended off;
    // A single layer, so its objects go straight into Dest without a TLayer3D around them.
    std::vector<TOblBufer *> layers{&Src};
    return ConvertLayers(layers);
}

// Without layers it returns false and leaves FLastError empty. Exceptions other than E3DError pass
// on to the caller.
bool TLDWImporter::ConvertLayers(std::vector<TOblBufer *> &Layers)
{
    FLastError.clear();
    if (Layers.empty())
        return false;
    QElapsedTimer timer;
    timer.start();
    try {
        if (Layers.size() == 1) {
            ConvertList(*Layers.front(), FDest);
        } else {
            // A layer in the model's own line colour is marked as having no colour. Without a DS
            // the comparison value is 0, so a layer of colour 0 is treated that way.
            const uint32_t lines = FDest->DS() ? FDest->DS()->LinesColor() : 0;
            for (TOblBufer *layer : Layers) {
                auto *l3 = TObject3D::CreateOwned<TLayer3D>(FDest);
                l3->SetName(layer->ImjS);
                l3->SetColor(layer->Color == lines ? clNoColor3D : layer->Color);
                ConvertList(*layer, l3);
            }
        }
        // Panels from all the layers are in the tree and built before the fasteners are started.
        // The timer is restarted between the two stages, so each is measured by itself.
        FDest->Build();
        FPanelSeconds = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        ConvertFasteners();
        FFastenerSeconds = double(timer.nsecsElapsed()) / 1e9;
        ApplyDefaultAnimations(FDest);
    } catch (const E3DError &e) {
        // What was made stays; the caller learns why the rest did not come.
        FLastError = e.Message();
        return false;
    }
    return true;
}

// Converts the elements of one list into children of Dest and calls itself for the contents of
// blocks and assemblies. An element whose class does not fit its number is skipped.
void TLDWImporter::ConvertList(TOblBufer &Src, T3DObjectList *Dest)
{
    TUpdateBracket upd(Dest);
    // The block or assembly made last in this list, to which a following furniture element may be
    // attached. Each level of the recursion has its own.
    T3DObjectList *current = nullptr;
    // An element coloured by its layer gets no colour of its own.
    const auto colourOf = [](TObject3D *O, const TElement &E) {
        if (!E.ColorEl.PoSloy)
            O->SetColor(ElementColor(E.ColorEl));
    };
    for (int i = 0; i < Src.Count(); ++i) {
        TElement *e = Src.Items(i);
        if (e->TmpNotWidim)
            continue;
        switch (e->nom) {
        case kBlock: {
            auto *b = dynamic_cast<TBlock *>(e);
            if (!b)
                break;
            auto *fb = TObject3D::CreateOwned<TFurnBlock>(Dest);
            fb->SetName(b->zagolowok);
            colourOf(fb, *e);
            ConvertList(b->Structur, fb);
            current = fb;
            break;
        }
        case kPanel: {
            auto *m = dynamic_cast<TBlockM *>(e);
            if (!m)
                break;
            if (m->Tip >= 7 && m->Tip <= 9)
                ConvertBentPanel(*m, Dest);
            else
                ConvertPanel(*m, Dest);
            break;
        }
        case kFurniture: {
            auto *f = dynamic_cast<TVtFurniture *>(e);
            if (!f)
                break;
            auto *a = TObject3D::CreateOwned<TFurnAsm>(Dest);
            a->SetName(f->imjf);
            // Furniture is moved into the preceding object unless that is a TFurnAsm. It then
            // becomes current itself, so of two furniture elements after a block the first goes
            // into the block and the second stays in Dest.
            if (current && !dynamic_cast<TFurnAsm *>(current))
                a->SetOwner(current);
            current = a;
            break;
        }
        case kSborka: {
            auto *s = dynamic_cast<TSborkaM *>(e);
            if (!s)
                break;
            const double p4 = ParamAsDouble(s->DopParamSborka, 4);
            const double p5 = ParamAsDouble(s->DopParamSborka, 5);
            const double p6 = ParamAsDouble(s->DopParamSborka, 6);
            if (p6 == 1 || p6 == 2)
                FAllowedReflection = true;
            // This is the block-or-assembly choice before the switch, which can override it. With
            // parameter 4 equal to 1 and parameter 5 equal to 3 the result is still a TFurnAsm, of
            // type latFurnSupport; 100 and 101 force a block without a type. An unlisted value,
            // including a missing one read as 0, gives latCustom for a block and no type
            // otherwise.
            const bool isBlock = p4 == 1 || p6 == 3;
            bool block = isBlock;
            TLumetAnimType type = latNone;
            switch (int(p5)) {
            case 1: case 5: type = latDoorLeft; break;
            case 2: type = latBox; break;
            case 3: type = latFurnSupport; block = false; break;
            case 4: type = latFurnHandle; block = false; break;
            case 6: type = latDoorRight; break;
            case 7: type = latDoorFlap; break;
            case 8: type = latDoorLift; break;
            case 9: type = latSDoorLeft; break;
            case 10: type = latSDoorRight; break;
            case 100: case 101: block = true; type = latNone; break;
            default: type = isBlock ? latCustom : latNone; break;
            }
            const int sel = int(p5);
            if (sel == 1 || sel == 2 || (sel >= 5 && sel <= 10))
                block = isBlock;
            // The casts give both branches the common base type that the conditional expression
            // needs.
            TAnimBlock3D *obj = block ? static_cast<TAnimBlock3D *>(TObject3D::CreateOwned<TFurnBlock>(Dest))
                                      : static_cast<TAnimBlock3D *>(TObject3D::CreateOwned<TFurnAsm>(Dest));
            obj->SetName(s->imj);
            colourOf(obj, *e);
            if (type != latNone)
                obj->SetLumetType(type);
            ConvertList(s->Structur, obj);
            current = obj;
            break;
        }
        case kLight: {
            auto *l = dynamic_cast<TVtLight *>(e);
            if (!l)
                break;
            auto *ls = TObject3D::CreateOwned<TLightSource>(Dest);
            ls->SetName(l->Name);
            ls->SetLightStyle(l->LightStyle == 0 ? lsSpot : lsOmni);
            ls->SetPosition(TVector3d(l->PosX, l->PosY, l->PosZ));
            const TVector3d dir(l->DirX, l->DirY, l->DirZ);
            // A light without a direction cannot be aimed, so it becomes an omni light even if its
            // style said spot.
            if (std::fabs(dir.x) < Eps && std::fabs(dir.y) < Eps && std::fabs(dir.z) < Eps)
                ls->SetLightStyle(lsOmni);
            else
                ls->SetDirection(dir);
            break;
        }
        default:
            break;
        }
    }
}

// Makes a flat panel with its coverings, edge bands and cuts, and a separate body for each
// filling. Coverings must be handled before cuts, whose profiles start at the outer faces, and the
// panel must be placed before a filling copies its matrix.
void TLDWImporter::ConvertPanel(TBlockM &M, T3DObjectList *Dest)
{
    const T2DPoint offset = FamilyOffset(M);   // raises for an unknown type first
    auto *panel = TObject3D::CreateOwned<TFurnPanel>(Dest);
    // Both lists grow together, here and in ConvertBentPanel; adding to one alone would pair
    // panels with the wrong sources.
    FBlockMList.push_back(&M);
    FPanelList.push_back(panel);
    TUpdateBracket upd(panel);
    if (!M.ColorEl.PoSloy)
        panel->SetColor(ElementColor(M.ColorEl));
    panel->SetName(M.imjpaneli);
    panel->SetArtPos(M.GetPozicij());
    if (M.Tip >= 4 && M.Tip <= 6)
        panel->SetKind(fpkDoor);

    // Stays null when the source yields no contour; the panel then gets an empty one and no bands.
    TOblBufer *contour = nullptr;
    M.Dai_KonturPaneli(contour);
    T2DElemList elems;
    if (contour)
        LayerToElems(*contour, elems, offset);
    panel->SetContour(elems);

    QString material;
    if (M.ParamM.Count() > 0) {
        // The last entry names the panel's material, unlike in a bent panel, where the first one
        // does.
        const gprdatMater::TMaterial &last = M.ParamM.Items(M.ParamM.Count() - 1);
        material = JoinedMaterial(last);
        if (last.tipM == 2)
            panel->SetMaterialWidth(last.whM);
    }
    if (material.isEmpty())
        material = QStringLiteral("Unknown");
    panel->SetMaterialName(material);

    const QString orient = M.GetOrient();
    panel->SetTextureOrientation(orient == QLatin1String("W")   ? ftoHorizontal
                                 : orient == QLatin1String("H") ? ftoVertical
                                                                : ftoNone);
    panel->SetThickness(M.Z);
    // Heights of the two outer faces in the panel's own system, pushed outwards by the coverings.
    // A panel of 16 with 0.8 in front and 0.5 behind ends with front 16.8 and back -0.5.
    double front = M.Z, back = 0;

    for (int i = 0; i < M.OblPlastik.Count(); ++i) {
        const TPlastik &pl = *M.OblPlastik.Items(i);
        // A covering without material is left out and does not move a face.
        if (!pl.Mpl)
            continue;
        TFurnPlastic *c = panel->Plastics().Add();
        c->SetMaterial(JoinedMaterial(*pl.Mpl));
        c->SetThickness(pl.Mpl->tlM);
        if (pl.Mpl->tipM == 2)
            c->SetMaterialWidth(pl.Mpl->whM);
        if (pl.Speredi) {
            c->SetSide(fpfFront);
            front += pl.Mpl->tlM;
        } else {
            c->SetSide(fpfBack);
            back -= pl.Mpl->tlM;
        }
    }

    // Bands by contour element, in the order of the panel's contour layer.
    if (contour)
        for (int i = 0; i < contour->Count(); ++i)
            for (const TKrepegPtr &k : contour->Items(i)->MasKromka) {
                // Bands with no name, or with a zero character in it, are not taken over.
                if (!k || k->txt.isEmpty() || k->txt.contains(QChar(0)))
                    continue;
                TFurnButt *b = panel->Butts().Add();
                b->SetElemIndex(i);
                b->SetMaterial(k->txt);
                b->SetThickness(k->Dlina);
                b->SetOverhung(k->Diam);
                b->SetAllowance(k->Param1);
                // 0 stands for no cut and becomes -1; other values are rounded, so 1.6 gives index
                // 2.
                b->SetCutIndex(k->Param2 == 0 ? -1 : int(std::lround(k->Param2)));
                b->SetSign(k->Uslimj);
                b->SetButtType(k->Tipkr != 0 ? fbtSheet : fbtTape);
                b->SetClipPanel(k->TipIz == 1);
            }

    PlacePanel(*panel, M, M.Z);

    int cuts = 0;
    for (int i = 0; i < M.OblPaz.Count(); ++i) {
        TPazPanel &pz = *M.OblPaz.Items(i);
        const TParamPazPanel &P = pz.Param;
        // 0 makes a cut in the panel and 1 a separate body; entries with other values are ignored.
        if (pz.Filenka == 0) {
            auto *cut = new TFurnCut(panel);
            cut->SetName(P.ImjP);
            cut->SetSign(P.Obozn);
            cut->SetMaterial(material);
            LayerToElems(pz.OBSL, cut->Trajectory(), offset);
            ++cuts;
            // A limit of 0 or less means none. With a limit of 3, the third and later cuts still
            // get their name, material and path, but no profile.
            if (FMaxCuts > 0 && cuts >= FMaxCuts)
                continue;
            if (P.tipPz == 3) {
                // Here depth and width change places: the profile is Glubina wide and Width high,
                // and starts Otstup inside the face. With front 16, Otstup 5, Width 4 and Glubina
                // 10 it covers -5 to 5 across and 11 down to 7.
                const double x = P.Glubina / 2;
                if (P.Speredi)
                    AddRect(cut->Contour(), -x, front - P.Otstup, x, front - P.Otstup - P.Width);
                else
                    AddRect(cut->Contour(), -x, back + P.Otstup, x, back + P.Otstup + P.Width);
            } else {
                // The profile starts at the face and goes Glubina into the panel, centred on the
                // path. With Width 4, Glubina 8 and front 16 it covers -2 to 2 across and 16 down
                // to 8; from the back it grows upwards.
                const double x = P.Width / 2;
                if (P.Speredi)
                    AddRect(cut->Contour(), -x, front, x, front - P.Glubina);
                else
                    AddRect(cut->Contour(), -x, back, x, back + P.Glubina);
            }
        } else if (pz.Filenka == 1) {
            auto *body = TObject3D::CreateOwned<T2DTrajectoryBody>(Dest);
            body->SetName(P.ImjP);
            body->SetMaterialName(P.ImjP);
            // The body is a child of Dest, beside the panel, so it needs a copy of the placement
            // to lie where the panel does.
            body->SetLocalMatrix(panel->LocalMatrix());
            LayerToElems(pz.OBSL, body->Trajectory2D(), offset);
            // The profile is raised by the panel's thickness when it belongs to the front, and
            // otherwise stays at the back face.
            LayerToElems(pz.OBLFR, body->Contour2D(), P.Speredi ? T2DPoint{0, M.Z} : T2DPoint{0, 0});
        }
    }
}

// The bent counterpart of ConvertPanel: the first material is the base with its own thickness, and
// each further one becomes a layer. Contour offset and placement follow the same three families.
void TLDWImporter::ConvertBentPanel(TBlockM &M, T3DObjectList *Dest)
{
    const T2DPoint offset = FamilyOffset(M);
    auto *panel = TObject3D::CreateOwned<TObsoleteBentPanel>(Dest);
    FBlockMList.push_back(&M);
    FPanelList.push_back(panel);
    TUpdateBracket upd(panel);
    if (!M.ColorEl.PoSloy)
        panel->SetColor(M.ColorEl.Color);
    panel->SetName(M.imjpaneli);
    panel->SetArtPos(M.GetPozicij());
    TOblBufer *contour = nullptr;
    M.Dai_KonturPaneli(contour);
    if (contour)
        LayerToElems(*contour, panel->Contour(), offset);
    QString material;
    for (int i = 0; i < M.ParamM.Count(); ++i) {
        const gprdatMater::TMaterial &m = M.ParamM.Items(i);
        if (i == 0) {
            material = JoinedMaterial(m);
            panel->SetMaterialThickness(m.tlM);
            if (m.tipM == 2)
                panel->SetMaterialWidth(m.whM);
            continue;
        }
        TFurnPlastic *layer = panel->BentMaterials().Add();
        layer->SetMaterial(JoinedMaterial(m));
        layer->SetThickness(m.tlM);
        // A layer's material is made at least as wide as M.Z: a width of 300 with M.Z 600 is
        // stored as 600.
        if (m.tipM == 2)
            layer->SetMaterialWidth(m.whM > M.Z ? m.whM : M.Z);
    }
    if (material.isEmpty())
        material = QStringLiteral("Unknown");
    panel->SetMaterialName(material);
    panel->SetThickness(M.Z);
    PlacePanel(*panel, M, M.Z);
}

// A one-off conversion with a temporary importer. Its estimate, timings and error text are lost
// with it, so the caller learns only whether it succeeded; on false, Dest may hold part of the
// model.
bool LDWToQ3D(TOblOkn &Src, T3DObjectList *Dest)
{
    TLDWImporter imp;
    return imp.Convert(Src, Dest);
}

// The caller owns the importer and can use it through the interface alone.
std::unique_ptr<ILDWImporter> CreateLDWImporter()
{
    return std::make_unique<TLDWImporter>();
}
