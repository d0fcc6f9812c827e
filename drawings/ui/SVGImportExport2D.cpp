#include "SVGImportExport2D.h"

#include "draft2d/editor/DraftPasteServices.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typeStruct.h"
#include "platform/SysUtils.h"

#include <cmath>

namespace {

// The elements of one item, before any transform; degenerate ones left out.
void SvgImpItemElements(const TSVGCustomObject &Item, std::vector<std::unique_ptr<T2DElement>> &Out)
{
    auto add = [&](std::unique_ptr<T2DElement> E) {
        if (E->ObjLength() > 0)
            Out.push_back(std::move(E));
    };
    // A line has a length when its ends differ.
    auto line = [&](double x1, double y1, double x2, double y2) {
        if (x1 != x2 || y1 != y2)
            Out.push_back(std::make_unique<T2DLine>(T2DPoint{x1, y1}, T2DPoint{x2, y2}));
    };
    if (const auto *l = dynamic_cast<const TSVGLine *>(&Item)) {
        line(l->x1, l->y1, l->x2, l->y2);
        return;
    }
    if (const auto *c = dynamic_cast<const TSVGCircle *>(&Item)) {
        add(std::make_unique<T2DCircle>(T2DPoint{c->x, c->y}, c->r));
    } else if (const auto *r = dynamic_cast<const TSVGRect *>(&Item)) {
        line(r->x, r->y, r->x, r->y + r->height);
        line(r->x, r->y + r->height, r->x + r->width, r->y + r->height);
        line(r->x + r->width, r->y + r->height, r->x + r->width, r->y);
        line(r->x + r->width, r->y, r->x, r->y);
    } else if (const auto *a = dynamic_cast<const TSVGArc *>(&Item)) {
        const T2DPoint s = a->StartP, e = a->EndP;
        const double rx = std::abs(a->rx), ry = std::abs(a->ry);
        // A radius of 0 draws the chord.
        if (rx == 0 || ry == 0) {
            line(s.x, s.y, e.x, e.y);
            return;
        }
        const bool dir = a->sweep_flag == 1;
        // The centre lies left of the chord (seen from start to end) when the
        // large-arc flag and the direction differ, right otherwise.
        const bool left = (a->large_arc_flag == 1) != dir;
        T2DPoint p1{0, 0}, p2{0, 0}, centre{0, 0};
        const int n = IntersectCircles2D(s, e, rx, ry, p1, p2);
        if (n == 2) {
            const T2DPoint ch = Sub2D(e, s);
            const double side = ch.x * (p1.y - s.y) - ch.y * (p1.x - s.x);
            centre = (side > 0) == left ? p1 : p2;
        } else if (n == 1)
            centre = p1;
        else
            // Radii too small for the circles to meet: a half circle about
            // the chord's middle.
            centre = Middle2D(s, e);
        add(std::make_unique<T2DArc>(s, e, centre, dir));
    }
}

} // namespace

// ---------------------------------------------------------------------------
// TSVGCustomImporter

TSVGCustomImporter::TSVGCustomImporter() : FDoc("svg"), FSVGRoot(std::make_unique<TSVGRoot>())
{
}

TSVGCustomImporter::~TSVGCustomImporter() = default;

bool TSVGCustomImporter::LoadFromFile(const QString &AFileName)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    try {
        FList.Clear();
        FSVGRoot = std::make_unique<TSVGRoot>();
        FDoc.LoadFromFile(AFileName);
        TSVGReadContext context;
        context.Quality = FQuality;
        FSVGRoot->LoadFrom(FDoc.Root(), context);
        BeginImport();
        try {
            Import();
        } catch (...) {
            AbortImport();
            throw;
        }
        return true;
    } catch (const std::exception &) {
        FList.Clear();
        return false;
    }
}

void TSVGCustomImporter::Import()
{
    FList.Clear();
    const double k = 1 / FSVGRoot->Scale;
    const T2DMatrix map = Multiply2DMatrix(Make2DScale(k, -k), FSVGRoot->Transform);
    ImportContainer(*FSVGRoot, map, FList);
}

void TSVGCustomImporter::ImportContainer(const TSVGGroup &Group, const T2DMatrix &Map, T2DElemList &Target)
{
    std::vector<std::unique_ptr<T2DElement>> elements;
    for (int i = 0; i < Group.Count(); ++i) {
        const TSVGCustomObject &item = *Group.Items(i);
        // The item's own transform acts first, then those of the containers
        // around it, innermost first, then the scale to millimetres.
        const T2DMatrix map = Multiply2DMatrix(Map, item.Transform);
        if (item.IsContainer()) {
            auto sub = std::make_unique<T2DElemList>();
            sub->Tag = Variant(item.Name);
            sub->SetColor(item.Color);
            ImportContainer(static_cast<const TSVGGroup &>(item), map, *sub);
            Target.Add(std::move(sub));
            continue;
        }
        elements.clear();
        SvgImpItemElements(item, elements);
        for (auto &e : elements) {
            e->Tag = Variant(item.Name);
            e->SetColor(item.Color);
            e->Transform(map);
            Target.Add(std::move(e));
        }
    }
}

// ---------------------------------------------------------------------------
// TSVGImporter2D

namespace {

// Writes List into Buf; a nested list becomes a block named after its tag,
// left out when nothing in it could be drawn.
void SvgImpWriteList(TOblBufer &Buf, const T2DElemList &List)
{
    for (int i = 0; i < List.Count(); ++i) {
        const T2DElement *e = List.Objects(i);
        if (!e)
            continue;
        if (e->IsList()) {
            // AddBlock makes the block the target of later additions.
            TDraftValueScope<TOblBufer *> target(DraftState().OutBufer, DraftState().OutBufer);
            const int at = Buf.Count();
            TBlock *block = AddBlock(Buf, e->Tag.AsString(), false);
            SvgImpWriteList(block->Structur, e->AsList());
            if (block->Structur.Count() == 0)
                Buf.TakeOut(at);
        } else if (e->IsLine())
            AddLinFromElem(&Buf, e->AsLine(), 1, e->Color());
        else if (e->IsCircle())
            AddOkrFromElem(&Buf, e->AsCircle(), 1, e->Color());
        else if (e->IsArc())
            AddDugFromElem(&Buf, e->AsArc(), 1, e->Color());
    }
}

} // namespace

TSVGImporter2D::TSVGImporter2D(TOblBufer *AList) : FOutList(AList)
{
}

void TSVGImporter2D::Import()
{
    TSVGCustomImporter::Import();
    if (FOutList)
        SvgImpWriteList(*FOutList, FList);
}

void TSVGImporter2D::BeginImport()
{
    FCountBefore = FOutList ? FOutList->Count() : 0;
}

void TSVGImporter2D::AbortImport()
{
    // Nothing of a failed import stays in the layer.
    if (FOutList && FOutList->Count() > FCountBefore)
        FOutList->TakeOutRange(FCountBefore, FOutList->Count() - FCountBefore);
}

// ---------------------------------------------------------------------------
// The editor's service

namespace {

class TSvgImpEditorImporter : public ISVGImporter2D
{
public:
    explicit TSvgImpEditorImporter(TOblBufer &Buffer) : FImporter(&Buffer) {}
    void SetAccuracy(double Value) override { FImporter.SetQuality(Value); }
    bool LoadFromFile(const QString &FileName) override { return FImporter.LoadFromFile(FileName); }

private:
    TSVGImporter2D FImporter;
};

class TSvgImpService : public ISVGImportService
{
public:
    std::unique_ptr<ISVGImporter2D> CreateSVGImporter(TOblBufer &Buffer) override
    {
        return std::make_unique<TSvgImpEditorImporter>(Buffer);
    }
};

} // namespace

ISVGImportService &SVGImportService()
{
    static TSvgImpService service;
    return service;
}
