// The model inspector: its settings and findings in their stored forms, and
// each check on a small model, with a fake stock library.
#include "FurnTestUtil.h"

#include "core/XBSFormat.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/ModelInspector.h"
#include "kernel3d/ContourExtrusion.h"

#include <functional>
#include <map>

using furntest::Dump;
using furntest::Keys;

namespace {

// Zero sheet sizes, the default here, stand for a material with no size given, which the panel
// check treats as no limit.
struct FakeMaterial : IStockMaterial
{
    bool Stock = true;
    double D1 = 0, D2 = 0;
    bool InStock() const override { return Stock; }
    double SheetSize1() const override { return D1; }
    double SheetSize2() const override { return D2; }
};

// An unknown name gives a null material, the same answer a real miss would give the inspector.
// OnLookUp runs before the search, so a test can look at the model in the middle of a run, or
// throw out of it.
struct FakeStock : IStockLibrary
{
    std::map<QString, std::shared_ptr<FakeMaterial>> Known;
    std::function<void()> OnLookUp;
    std::shared_ptr<IStockMaterial> FindMaterial(const QString &Material) override
    {
        if (OnLookUp)
            OnLookUp();
        auto it = Known.find(Material);
        return it == Known.end() ? nullptr : it->second;
    }
    // The returned reference points into the shared object held by Known. Adding the same name
    // again replaces that object, so a reference from the earlier call must not be used after it.
    FakeMaterial &Add(const QString &Name, double D1, double D2, bool Stock = true)
    {
        auto m = std::make_shared<FakeMaterial>();
        m->D1 = D1;
        m->D2 = D2;
        m->Stock = Stock;
        Known[Name] = m;
        return *m;
    }
};

struct InspectorTest : FurnTest
{
    // Without an owner the panel comes from NewPanel, which takes the sizes itself. With one, the
    // contour and the thickness of 16 have to be set here. Build comes last in both cases, after
    // the material name is set.
    TFurnPanel *Panel(double W, double H, const QString &Material = QStringLiteral("ДСП"),
                      T3DObjectList *Owner = nullptr)
    {
        TFurnPanel *p = Owner ? TObject3D::CreateOwned<TFurnPanel>(Owner) : NewPanel(W, H);
        if (Owner) {
            p->MakeRectangleContour(W, H);
            p->SetThickness(16);
        }
        p->SetMaterialName(Material);
        p->Build();
        return p;
    }
    // A fitting over the panel's top face with one hole down into it at (x, y).
    TFastener *Screw(T3DObjectList *Owner, double X, double Y, double Z = 16)
    {
        auto *f = TObject3D::CreateOwned<TFastener>(Owner);
        f->SetName(QStringLiteral("Шуруп\rпоз. 3"));
        // The hole runs 10 down from the fitting. At the default Z of 16 it covers 16 to 6 and so
        // ends inside a 16 thick panel lying at zero.
        THole *h = f->Holes().NewHole();
        h->Direction = TVector3d(0, 0, -1);
        h->Radius = 2;
        h->Depth = 10;
        f->MakeFromHoles();
        f->SetPosition(TVector3d(X, Y, Z));
        f->Build();
        return f;
    }
    // Returns the types in the order of the error list, so a comparison with a QList checks order
    // and count as well. Without a root the whole test model is inspected.
    QList<int> Run(TModelInspector &I, T3DObjectList *Root = nullptr)
    {
        I.Run(Root ? Root : M);
        QList<int> types;
        for (int i = 0; i < I.ErrorList().Count(); ++i)
            types << I.ErrorList()[i]->ErrorType();
        return types;
    }
};

} // namespace

TEST_F(InspectorTest, SettingsStoreTheirChecksAndBandMargin)
{
    TInspectorSettings s;
    EXPECT_TRUE(s.IsEmpty());
    TXBSDoc doc;
    // This key belongs to no setting. Its absence from the next dump shows that SaveTo empties the
    // document before writing.
    doc.WriteString("Old", QStringLiteral("cleared"));
    s.SaveTo(&doc);
    // With no check set CheckTypes is left out, while the band margin is written even at its
    // default of 1. The key's spelling is part of the stored form, so changing it would break the
    // reading of saved settings.
    EXPECT_EQ(Dump(&doc), "MinButtWitdhDiff = 1\n");
    s.SetCheckType(ieFastIntersect, true);
    s.SetCheckType(ieButtWidth, true);
    s.MinDiffButtPanelWidth = 2.5;
    s.SaveTo(&doc);
    // The mask has one bit per error type. ieButtWidth is 9, which gives 512, and ieFastIntersect
    // adds 2, so 514.
    EXPECT_EQ(Dump(&doc), "CheckTypes = 514\nMinButtWitdhDiff = 2.5\n");
    TInspectorSettings back;
    back.LoadFrom(&doc);
    EXPECT_EQ(back.CheckTypes, 514);
    EXPECT_EQ(back.MinDiffButtPanelWidth, 2.5);
    TXBSDoc none;
    // LoadFrom replaces the whole state: keys that are absent put the mask back to empty and the
    // margin back to 1, instead of keeping 514 and 2.5.
    back.LoadFrom(&none);
    EXPECT_TRUE(back.IsEmpty());
    EXPECT_EQ(back.MinDiffButtPanelWidth, 1);

    // The data-string form: true keys add their checks to those set.
    TXBSDoc flags;
    flags.WriteBool("ObjInter", true);
    flags.WriteBool("PanelNotFixed", true);
    // A key stored as false adds nothing, so ieNoButts is not in the expected mask.
    flags.WriteBool("NoButts", false);
    TInspectorSettings fromData;
    // Set before loading to show the difference from LoadFrom: the data string adds to this bit
    // and does not replace it.
    fromData.SetCheckType(ieButtWidth, true);
    fromData.LoadFromDataString(flags.DataString());
    EXPECT_EQ(fromData.CheckTypes, InspectorTypeBit(ieObjIntersection) | InspectorTypeBit(iePanelNotFixed) |
                                       InspectorTypeBit(ieButtWidth));
    TInspectorSettings damaged;
    damaged.LoadFromDataString(QStringLiteral("XBS?"));
    EXPECT_TRUE(damaged.IsEmpty());
}

// Whatever the reader of the document raises for a damaged data string (a
// short read, an index or count out of range), the checks stay as they were.
TEST_F(InspectorTest, DamagedDataStringsLeaveTheChecksAsTheyWere)
{
    TXBSDoc flags;
    flags.WriteBool("ObjInter", true);
    flags.WriteBool("PanelNotFixed", true);
    const QByteArray good = UnicodeToAnsi(flags.DataString());
    // The cases below splice bytes in at fixed offsets: five bytes of head, then a four byte count
    // of names, which is why the first case goes on at byte 9. If the head changed or the data
    // were compressed, they would damage something other than what they say.
    ASSERT_EQ(good.left(5), QByteArray("\x01\x00\x00\xff\x00", 5));   // plain, not compressed
    // Copies the integer's four bytes in the machine's own byte order.
    const auto i32 = [](int32_t V) { return QByteArray(reinterpret_cast<const char *>(&V), 4); };
    const QByteArray head = good.left(5);
    // Each of the first three cases keeps the valid head and spoils one number after it. In the
    // second, for example, the table holds 0 names and the next index is 7. The last two cases
    // spoil the length and the whole content.
    const struct
    {
        const char *What;
        QByteArray Bytes;
    } cases[] = {
        {"negative count of names", head + i32(-1) + good.mid(9)},
        {"name index past the table", head + i32(0) + i32(7) + i32(0) + QByteArray(1, '\x01')},
        {"child name index past the table", head + i32(0) + i32(-1) + i32(1) + QByteArray(1, '\0') + i32(3) +
                                                i32(0) + QByteArray(1, '\x02')},
        {"cut short", good.left(good.size() - 3)},
        {"not a document", QByteArray("XBS?")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TInspectorSettings s;
        // One check is set beforehand, so that a mask left alone can be told from one that was
        // cleared, and from one that took over some of the flags before the reading failed.
        s.SetCheckType(ieButtWidth, true);
        EXPECT_NO_THROW(s.LoadFromDataString(AnsiToUnicode(c.Bytes)));
        EXPECT_EQ(s.CheckTypes, InspectorTypeBit(ieButtWidth));
    }
    // The undamaged bytes take the same way through AnsiToUnicode and do load. This shows that the
    // cases above fail because of their damage and not because of the conversion.
    TInspectorSettings s;
    s.LoadFromDataString(AnsiToUnicode(good));
    EXPECT_EQ(s.CheckTypes, InspectorTypeBit(ieObjIntersection) | InspectorTypeBit(iePanelNotFixed));
}

TEST_F(InspectorTest, ErrorListsKeepTypesAndObjectsByIdentity)
{
    TFurnPanel *a = Panel(100, 100), *b = Panel(100, 100);
    // The line break and the outer spaces are there for ObjectsNames, which uses the trimmed first
    // line of a name.
    b->SetName(QStringLiteral(" Боковина \nлевая"));
    a->SetName(QStringLiteral("Полка"));
    TInspectorErrorList list(M);
    TInspectorError *e0 = list.AddNew(ieObjIntersection);
    e0->AddObject(a);
    e0->AddObject(b);
    e0->AddObject(a);   // once
    // Null is ignored, as is the repeated panel above: the saved form below lists two objects for
    // this error.
    e0->AddObject(nullptr);
    TInspectorError *e1 = list.AddNew(ieButtWidth);
    e1->AddObject(b);
    EXPECT_EQ(e1->ErrorMessage(), QStringLiteral("Ширина облицовки меньше толщины панели:"));
    // Each name is followed by a space, the last one too. Only the part of b's name before the
    // line break appears.
    EXPECT_EQ(e0->ObjectsNames(), QStringLiteral("Полка Боковина "));

    TXBSDoc doc;
    list.SaveToXBS(&doc);
    // Objects are stored by UID, so loading needs the model that holds them. The first entry has
    // no ErrType line, and its absence reads back as ieObjIntersection, as the Equals check below
    // confirms.
    EXPECT_EQ(Dump(&doc), Format("\n  Objects\n     = %d\n     = %d\n\n  ErrType = 9\n  Objects\n     = %d\n", a->UID(),
                                 b->UID(), b->UID())
                              .toStdString());
    TInspectorErrorList back(M);
    back.LoadFromXBS(&doc);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back[1]->ErrorType(), ieButtWidth);
    EXPECT_EQ(back[1]->ErrorMessage(), e1->ErrorMessage());
    EXPECT_EQ(back[0]->ErrObjects(1), b);
    EXPECT_TRUE(back[0]->Equals(*e0));
    // The match goes by type and objects, not by address: e1 belongs to the other list.
    EXPECT_EQ(back.FindMatch(*e1), 1);

    // A removed object drops out of the names and resolves to none.
    b->Free();
    // The entry itself stays in the list after its object is gone. A caller therefore has to
    // expect null from ErrObjects even at an index that was filled before.
    EXPECT_EQ(back[1]->ErrObjects(0), nullptr);
    EXPECT_EQ(back[0]->ObjectsNames(), QStringLiteral("Полка "));
    EXPECT_EQ(back[0]->ErrorObjectsCount(), 1);

    // This removes e0 from the list, so e0 must not be used from here on.
    list.DeleteAllErrorsByType(ieObjIntersection);
    EXPECT_EQ(list.Count(), 1);
    // Only the ieButtWidth entry is left in list, so only its counterpart goes from back. The two
    // still match although their panel has been freed.
    back.DeleteMatches(list);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back[0]->ErrorType(), ieObjIntersection);
}

TEST_F(InspectorTest, SheetFitFollowsTheGrain)
{
    // The sheet is d1 by d2 and the part x by y. With horizontal grain x is held against d2 and y
    // against d1: 2000 by 2700 fits 2800 by 2070, while 2700 by 2000 fails because 2700 is over
    // 2070. Vertical grain swaps the pairs. Without a fixed grain either way round will do, so
    // 2900 fails only because it exceeds both sides.
    struct Case
    {
        double d1, d2, x, y;
        TFurnTextureOrientation o;
        bool fits;
    } cases[] = {
        {2800, 2070, 2000, 2700, ftoHorizontal, true},   // x against D2, y against D1
        {2800, 2070, 2700, 2000, ftoHorizontal, false},
        {2800, 2070, 2700, 2000, ftoVertical, true},
        {2800, 2070, 2000, 2700, ftoVertical, false},
        {2800, 2070, 2700, 2000, ftoNone, true},           // either way round
        {2800, 2070, 2000, 2700, ftoCustom, true},
        {2800, 2070, 2900, 100, ftoNone, false},
        {2800, 2070, 2070.0005, 2800, ftoHorizontal, true},   // within the tolerance
        {0, 0, 1e6, 1e6, ftoHorizontal, true},                 // unset sides: no limit
    };
    for (const Case &c : cases)
        EXPECT_EQ(TModelInspector::SheetFits(c.d1, c.d2, c.x, c.y, c.o), c.fits) << c.x << " " << int(c.o);
}

TEST_F(InspectorTest, DefaultsFindNothing)
{
    Panel(600, 400);
    Panel(600, 400);   // the two overlap wholly and hold no fitting
    FakeStock stock;
    // Out of stock and with a sheet of 10 by 10, this material would give findings for both panels
    // if the checks were on. An empty result therefore shows that a new inspector has every one of
    // these checks off.
    stock.Add(QStringLiteral("ДСП"), 10, 10, false);
    TModelInspector inspector(&stock);
    EXPECT_TRUE(Run(inspector).isEmpty());
}

TEST_F(InspectorTest, BodiesThatRunIntoEachOtherAreReported)
{
    TFurnPanel *a = Panel(600, 400);
    TFurnPanel *b = Panel(600, 400);
    TFurnPanel *apart = Panel(600, 400);
    apart->SetPosition(TVector3d(0, 0, 16));   // touches a's face only
    apart->Build();
    // The panel inside lies exactly where a and b lie, so any look into the assembly would add
    // findings to the single one expected.
    auto *assembly = TObject3D::CreateOwned<TFurnAsm>(M);
    Panel(600, 400, QStringLiteral("ДСП"), assembly);   // an assembly is one bought item
    TModelInspector inspector;
    inspector.Options().SetCheckType(ieObjIntersection, true);
    // The pair is reported once, not once from each side, with the objects in model order.
    ASSERT_EQ(Run(inspector), QList<int>({ieObjIntersection}));
    EXPECT_EQ(inspector.ErrorList()[0]->ErrObjects(0), a);
    EXPECT_EQ(inspector.ErrorList()[0]->ErrObjects(1), b);
    // The inspector lets go of the model when the run ends, while its findings stay readable.
    EXPECT_EQ(inspector.Root(), nullptr);
}

// Only a common part deeper than 0.1 on every axis counts, whichever way
// the panels run into each other (pairs whose boxes share less are never
// handed to the boolean test).
TEST_F(InspectorTest, ShallowOverlapsAreNotIntersections)
{
    // The common depth on an axis is the panel's size less the shift. A shift of 599.95 leaves
    // 0.05 of 600 and is ignored, 599.8 leaves 0.2 and is reported. One shallow axis is enough to
    // drop the pair.
    struct Case
    {
        TVector3d Shift;   // of the second 600 x 400 x 16 panel
        bool Reported;
    };
    const Case cases[] = {
        {{599.95, 0, 0}, false}, {{599.8, 0, 0}, true},   // side by side, 0.05 / 0.2 deep
        {{0, 399.95, 0}, false}, {{0, 399.8, 0}, true},   // one above the other
        {{0, 0, 15.95}, false},  {{0, 0, 15.8}, true},    // face to face
        {{599.95, 399.8, 15.8}, false},                   // deep on two axes only
        {{100, 100, 4}, true},                            // well into each other
    };
    for (const Case &c : cases) {
        // Each case needs a model with just its own two panels, since those of the case before
        // would overlap them.
        M->Clear();
        Panel(600, 400);
        TFurnPanel *b = Panel(600, 400);
        b->SetPosition(c.Shift);
        b->Build();
        TModelInspector inspector;
        inspector.Options().SetCheckType(ieObjIntersection, true);
        EXPECT_EQ(Run(inspector).size(), c.Reported ? 1 : 0) << c.Shift.x << " " << c.Shift.y << " " << c.Shift.z;
    }
}

TEST_F(InspectorTest, PanelsNeedTwoHolesAndFittingsAllTheirs)
{
    // This panel gets one screw, at (100, 100), which is one too few. The panel called two spans x
    // 1000 to 1300 and gets two, at 1100 and 1200.
    TFurnPanel *one = Panel(300, 300);
    TFurnPanel *two = Panel(300, 300);
    two->SetPosition(TVector3d(1000, 0, 0));
    two->Build();
    auto *assembly = TObject3D::CreateOwned<TFurnAsm>(M);
    // It has no fitting at all and yet is not expected among the findings, because it sits inside
    // an assembly.
    TFurnPanel *held = Panel(300, 300, QStringLiteral("ДСП"), assembly);
    held->SetPosition(TVector3d(2000, 0, 0));
    held->Build();
    Screw(M, 100, 100);
    Screw(M, 1100, 100);
    Screw(M, 1200, 100);
    TFastener *loose = Screw(M, 500, 100);   // over nothing
    TModelInspector inspector;
    inspector.Options().SetCheckTypes(InspectorTypeBit(iePanelNotFixed) | InspectorTypeBit(ieFastIncorrect));
    Run(inspector);
    // Findings are split by type, so the test does not depend on the order in which the two checks
    // run.
    QList<TObject3D *> fixedless, incorrect;
    for (int i = 0; i < inspector.ErrorList().Count(); ++i)
        (inspector.ErrorList()[i]->ErrorType() == iePanelNotFixed ? fixedless : incorrect)
            << inspector.ErrorList()[i]->ErrObjects(0);
    EXPECT_EQ(fixedless, QList<TObject3D *>({one}));
    EXPECT_EQ(incorrect, QList<TObject3D *>({loose}));
}

TEST_F(InspectorTest, MaterialsStockAndSheets)
{
    FakeStock stock;
    stock.Add(QStringLiteral("ДСП"), 2800, 2070);
    stock.Add(QStringLiteral("Нет"), 2800, 2070, false);
    stock.Add(QStringLiteral("Без размеров"), 0, 0);
    stock.Add(QStringLiteral("Пластик"), 1000, 1000);
    // 3000 is longer than both sides of the 2800 by 2070 sheet, so turning the panel does not
    // help.
    TFurnPanel *large = Panel(3000, 400);
    Panel(2700, 400);   // fits
    TFurnPanel *out = Panel(100, 100, QStringLiteral("Нет"));
    Panel(9000, 9000, QStringLiteral("Без размеров"));   // no sheet size: no limit
    // The library returns null for this name. Such a material counts neither as out of stock nor
    // as too small.
    Panel(9000, 9000, QStringLiteral("Неизвестный"));
    // The panel itself fits its sheet, but 1500 is more than the 1000 by 1000 of the plastic, so
    // only the facing is reported.
    TFurnPanel *faced = Panel(1500, 400);
    faced->Plastics().Add()->SetMaterial(QStringLiteral("Пластик"));
    auto *profile = TObject3D::CreateOwned<TExtrusionBody>(M);
    profile->Contour().AddRectangle(0, 0, 20, 20);
    // The profile is reported for its length of 3000 although its material has no sheet sizes. For
    // extrusions, unlike panels, zero sizes do not lift the limit.
    profile->SetThickness(3000);
    profile->SetMaterialName(QStringLiteral("Без размеров"));
    profile->Build();

    TModelInspector inspector(&stock);
    inspector.Options().SetCheckTypes(InspectorTypeBit(iePanelTooLarge) | InspectorTypeBit(ieMatNotExist) |
                                      InspectorTypeBit(iePlasticTooLarge) | InspectorTypeBit(ieExtrusionTooLarge));
    Run(inspector);
    // Sorted by type, the comparison ignores the order of the checks but still fails on an extra,
    // missing or repeated finding.
    std::multimap<int, TObject3D *> found;
    for (int i = 0; i < inspector.ErrorList().Count(); ++i)
        found.emplace(inspector.ErrorList()[i]->ErrorType(), inspector.ErrorList()[i]->ErrObjects(0));
    const std::multimap<int, TObject3D *> expected = {{iePanelTooLarge, large},
                                                     {ieMatNotExist, out},
                                                     {iePlasticTooLarge, faced},
                                                     {ieExtrusionTooLarge, profile}};
    EXPECT_EQ(found, expected);

    // Without library the material checks are skipped.
    TModelInspector blind;
    // The same checks are switched on, so the empty result comes from the absent library alone.
    blind.Options().CheckTypes = inspector.Options().CheckTypes;
    EXPECT_TRUE(Run(blind).isEmpty());
}

TEST_F(InspectorTest, EdgeBandsMustBeWiderThanThePanel)
{
    TModelInspector inspector;
    inspector.Options().SetCheckTypes(InspectorTypeBit(ieNoButts) | InspectorTypeBit(ieButtWidth));
    // The default margin of 1 applies: on a panel 16 thick a band needs at least 17, so 17 passes
    // and 16.5 does not. The last case has two narrow bands and still gives one finding.
    struct Case
    {
        std::vector<double> widths;
        QList<int> errors;
    } cases[] = {
        {{}, {ieNoButts}},
        {{17}, {}},
        {{16.5}, {ieButtWidth}},
        {{-1}, {ieButtWidth}},
        {{17, 16.5, 10}, {ieButtWidth}},   // one finding per panel
    };
    for (const Case &c : cases) {
        TFurnPanel *p = Panel(600, 400);
        for (size_t i = 0; i < c.widths.size(); ++i)
            AddButt(p, int(i), 1)->SetWidth(c.widths[i]);
        p->Build();
        EXPECT_EQ(Run(inspector), c.errors) << c.widths.size();
        // The inspector is reused, so the panel has to leave the model before the next case. The
        // expected lists also rely on Run starting with an empty error list.
        p->Free();
    }
}

TEST_F(InspectorTest, FittingsWhoseHolesMeetCollideUnlessTheirBlockAllowsIt)
{
    auto *block = TObject3D::CreateOwned<TFurnBlock>(M);
    // The holes have a radius of 2 and a depth of 10. This one runs from 0 to -10 and b's from -5
    // to -15 on the same axis. The third screw is 3.5 away, less than the 4 of two radii, so it
    // meets both. The one at 50 meets none.
    TFastener *a = Screw(block, 0, 0, 0);
    TFastener *b = Screw(block, 0, 0, -5);   // its hole starts inside a's
    Screw(M, 3.5, 0, -5);   // reached only by the rims of a and b
    Screw(M, 50, 0, 0);
    TModelInspector inspector;
    inspector.Options().SetCheckType(ieFastIntersect, true);
    Run(inspector);
    QStringList pairs;
    for (int i = 0; i < inspector.ErrorList().Count(); ++i) {
        const TInspectorError &e = *inspector.ErrorList()[i];
        // Writes each pair as two digits: 0 for a, 1 for b and 2 for another fitting.
        pairs << QString::number(e.ErrObjects(0) == a ? 0 : e.ErrObjects(0) == b ? 1 : 2) +
                     QString::number(e.ErrObjects(1) == a ? 0 : e.ErrObjects(1) == b ? 1 : 2);
    }
    EXPECT_EQ(pairs, QStringList({"01", "02", "12"})) << pairs.join(' ').toStdString();

    // The flag on the block also clears the pairs 02 and 12, in which only one fitting belongs to
    // the block.
    block->ParamSectionNode("AllowFurnIntersection", true)->SetAsBool(true);
    Run(inspector);
    EXPECT_EQ(inspector.ErrorList().Count(), 0);
}

TEST_F(InspectorTest, HiddenObjectsAreShownDuringTheRunAndHiddenAfterEvenOnFailure)
{
    TFurnPanel *hidden = Panel(600, 400);
    hidden->SetVisible(false);
    FakeStock stock;
    bool seenVisible = false;
    // The lookup is the test's way into the middle of a run. It takes place although no check is
    // switched on.
    stock.OnLookUp = [&] { seenVisible = hidden->Visible(); };
    TModelInspector inspector(&stock);
    Run(inspector);
    EXPECT_TRUE(seenVisible);
    EXPECT_FALSE(hidden->Visible());

    stock.OnLookUp = [] { throw Exception(QStringLiteral("library failed")); };
    // The exception reaches the caller, but the panel must be hidden again and the root dropped on
    // this way out too. Otherwise a failed run would leave the user's model changed.
    EXPECT_THROW(inspector.Run(M), Exception);
    EXPECT_FALSE(hidden->Visible());
    EXPECT_EQ(inspector.Root(), nullptr);
}
