// Specification rows made from model objects: merging, facings, band strips,
// fastener elements, bands by side, the texture turn, sorting and the XML text.
#include "DrawingsTestSupport.h"

#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsSpecificClasses.h"

#include "core/XBSFormat.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <QRegularExpression>

using namespace drawings;

namespace {

// Each test gets a fresh fixture and so a fresh designer model. The helpers put furniture objects
// into that model, Add hands them to a row list one at a time, and the test reads the rows back
// from the list.
class SpecifRows : public DrawingsTest
{
protected:
    SpecifRows() { RegisterFurnitureClasses(); }

    // A panel made without a name is called "Полка", so two such panels share a name and can merge
    // by name. The default contour is 600 x 400 and every panel is 16 thick; expected strip
    // heights and sizes further down rest on these numbers.
    TFurnPanel *Panel(const QString &Pos, double W = 600, double H = 400, const QString &Name = QString())
    {
        auto *p = TObject3D::CreateOwned<TFurnPanel>(FDesigner.Model());
        p->MakeRectangleContour(W, H);
        p->SetThickness(16);
        p->SetArtPos(Pos);
        p->SetName(Name.isEmpty() ? QStringLiteral("Полка") : Name);
        p->Build();
        return p;
    }
    // Elem is the index of a contour element, counted from 0, so a rectangle has elements 0 to 3.
    // The new band is returned so that a test can go on to set its cut index or overhang.
    static TFurnButt *Band(TFurnPanel *P, int Elem, const QString &Material, TFurnButtType Type = fbtTape)
    {
        TFurnButt *b = P->Butts().Add();
        b->SetElemIndex(Elem);
        b->SetThickness(2);
        b->SetMaterial(Material);
        b->SetButtType(Type);
        return b;
    }
    static TFurnPlastic *Facing(TFurnPanel *P, const QString &Material, TFurnPanelFaceType Side, double Thick = 0.8)
    {
        TFurnPlastic *f = P->Plastics().Add();
        f->SetMaterial(Material);
        f->SetThickness(Thick);
        f->SetSide(Side);
        return f;
    }
    // The "Elements" node is made only when there are names to put in it. Each name becomes a
    // child node "E", and an empty list leaves the fastener without that node, which is what makes
    // it a row of its own.
    TFastener *Fastener(const QString &Name, const QStringList &Elements)
    {
        auto *f = TObject3D::CreateOwned<TFastener>(FDesigner.Model());
        f->SetName(Name);
        if (!Elements.isEmpty()) {
            TXBSNode *el = f->GetParams()->NodeNew("Elements");
            for (const QString &e : Elements)
                el->NodeNew("E")->SetAsString(e);
        }
        return f;
    }
    // The result may be null even when rows were added, as it is for a fastener with elements.
    // Tests that chain a call on the result rely on the object giving a row of its own.
    static TCustomSpecifObj *Add(TSpecifObjList &L, TObject3D *Obj, bool ByArtPos = true)
    {
        TSpecifObjData d;
        d.Obj = Obj;
        d.ByArtPos = ByArtPos;
        return L.AddObject(d);
    }
    // Field is a pointer to member, so one helper can read the names or the positions of the rows
    // in list order.
    static std::vector<QString> Column(const TSpecifObjList &L, QString TCustomSpecifObj::*Field)
    {
        std::vector<QString> r;
        for (int i = 0; i < L.Count(); ++i)
            r.push_back(L[i]->*Field);
        return r;
    }

    TDesigner3D FDesigner;
};

} // namespace

// Two panels are added to one list, and the key decides whether the second raises the first row's
// count or starts a new row. When rows merge by name but have different positions, no single
// position is right for both, so the merged row's position becomes empty.
TEST_F(SpecifRows, PanelsMergeByPositionOrByNameClearingThePosition)
{
    // Pos2 and Name2 describe the second panel; the first is always position "1" with the default
    // name. Count and Position are what the first row must hold after both were added.
    struct
    {
        bool ByArtPos;
        QString Pos2, Name2;
        int Rows, Count;
        QString Position;
    } cases[] = {
        {true, "1", "Другая", 1, 2, "1"},    // same position, other name
        {true, "2", "Полка", 2, 1, "1"},     // other position, same name
        {false, "2", "Полка", 1, 2, ""},     // by name: the positions differ
        {false, "1", "Другая", 2, 1, "1"},   // by name: other name
    };
    for (const auto &c : cases) {
        // Panels of earlier cases stay in the model. They don't disturb the counts, because a list
        // holds only the objects handed to it.
        TSpecifObjList list;
        Add(list, Panel("1"), c.ByArtPos);
        Add(list, Panel(c.Pos2, 600, 400, c.Name2), c.ByArtPos);
        ASSERT_EQ(list.Count(), c.Rows) << c.ByArtPos << c.Pos2.toStdString();
        EXPECT_EQ(list[0]->Count, c.Count);
        EXPECT_EQ(list[0]->Position, c.Position);
    }
}

// The rows stand for the elements, not for the fasteners that contain them: "Петля накладная"
// occurs in two fasteners and is one row with count 2, "Планка" occurs once. Adding such a
// fastener returns null, since no single row represents it.
TEST_F(SpecifRows, FastenerElementsAreCountedAcrossFasteners)
{
    TSpecifObjList list;
    EXPECT_EQ(Add(list, Fastener("Петля", {"Петля накладная", "Планка"})), nullptr);
    EXPECT_EQ(Add(list, Fastener("Петля", {"Петля накладная"})), nullptr);
    // A fastener without elements is a row of its own.
    TFastener *handle = Fastener("Ручка", {});
    handle->SetArtPos(QStringLiteral("9"));
    ASSERT_NE(Add(list, handle), nullptr);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(Column(list, &TCustomSpecifObj::Name),
              (std::vector<QString>{"Петля накладная", "Планка", "Ручка"}));
    EXPECT_EQ(list[0]->Count, 2);
    EXPECT_EQ(list[1]->Count, 1);
    // Only the two element rows are checked here; the third row is the handle, which was given a
    // position.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list[i]->ObjType, otFastener);
        EXPECT_TRUE(list[i]->Position.isEmpty());
    }
}

TEST_F(SpecifRows, BandsOnTwoClosedContoursGivePlaceholdersUnlessKeptForPartnerSoft)
{
    // A frame: the outer rectangle and a cut-out, banded on both.
    T2DElemList contour;
    // The outer rectangle is drawn one way round and the cut-out the other. Elements 0 to 3 are
    // the outer edges and 4 to 7 the inner ones, so band 0 lies on the 600 long edge at y = 0 and
    // band 4 on the inner edge from (100, 100) to (100, 300), which is 200 long.
    const T2DPoint outer[4] = {{0, 0}, {600, 0}, {600, 400}, {0, 400}};
    const T2DPoint inner[4] = {{100, 100}, {100, 300}, {500, 300}, {500, 100}};
    for (const auto *pts : {outer, inner})
        for (int i = 0; i < 4; ++i)
            contour.Add(std::make_unique<T2DLine>(pts[i], pts[(i + 1) % 4]));
    for (const bool keep : {false, true}) {
        TFurnPanel *p = Panel("1");
        p->SetContour(contour);
        Band(p, 0, QStringLiteral("ПВХ"));
        Band(p, 4, QStringLiteral("ПВХ"));
        p->Build();
        TSpecifObjList list;
        // This must be set before the panel is added, because the row and its band lists are made
        // during the add.
        list.SaveButtsForPartnerSoft = keep;
        auto &row = Add(list, p)->AsCustomPanel();
        if (!keep) {
            // Without the flag every side list holds a single placeholder that is not on a side
            // and has tag 0, and the real bands are not sorted into sides at all.
            for (const TSpecifButtList *l : {&row.ButtsLeft, &row.ButtsRight, &row.ButtsTop, &row.ButtsBottom}) {
                ASSERT_EQ(l->Count(), 1);
                EXPECT_FALSE((*l)[0]->OnSide);
                EXPECT_EQ((*l)[0]->Tag(), 0);
            }
            EXPECT_EQ(row.ButtsOther.Count(), 0);
        } else {
            // The outer bottom edge becomes the top side; the cut-out's band
            // is another edge.
            ASSERT_EQ(row.ButtsTop.Count(), 1);
            EXPECT_TRUE(row.ButtsTop[0]->OnSide);
            EXPECT_DOUBLE_EQ(row.ButtsTop[0]->Length, 600);
            // The fill type is kept apart from the entries: a banded side says lftYes, while a
            // side without bands says lftNo and has an empty list.
            EXPECT_EQ(row.ButtsTop.ListFillType, TSpecifButtList::lftYes);
            EXPECT_EQ(row.ButtsLeft.ListFillType, TSpecifButtList::lftNo);
            EXPECT_EQ(row.ButtsLeft.Count(), 0);
            ASSERT_EQ(row.ButtsOther.Count(), 1);
            EXPECT_FALSE(row.ButtsOther[0]->OnSide);
            EXPECT_DOUBLE_EQ(row.ButtsOther[0]->Length, 200);
        }
    }
}

TEST_F(SpecifRows, FrontalPanelListsItsMinYBandsAsTop)
{
    TFurnPanel *p = Panel("5");   // own axes are the world's: a frontal panel seen from the front
    // With a horizontal texture the row is not turned, so the sides checked below are those of the
    // panel as drawn. The two bands have different materials, which makes an exchange of top and
    // bottom visible.
    p->SetTextureOrientation(ftoHorizontal);
    Band(p, 0, QStringLiteral("Кромка A\r100"));   // the y = 0 edge
    Band(p, 2, QStringLiteral("Кромка B\r200"));   // the y = 400 edge
    p->Build();
    TSpecifObjList list;
    auto &row = Add(list, p)->AsCustomPanel();
    EXPECT_EQ(row.PanelType, ptFrontal);
    EXPECT_FALSE(row.IsRotated);
    ASSERT_EQ(row.ButtsTop.Count(), 1);
    EXPECT_EQ(row.ButtsTop[0]->Material(), QStringLiteral("Кромка A\r100"));
    ASSERT_EQ(row.ButtsBottom.Count(), 1);
    EXPECT_EQ(row.ButtsBottom[0]->Material(), QStringLiteral("Кромка B\r200"));
    EXPECT_EQ(row.ButtsLeft.ListFillType, TSpecifButtList::lftNo);
}

// Cutting sizes are given along the texture. A 600 x 400 panel with vertical texture is turned to
// 400 x 600 and then reported as horizontal; with horizontal texture, or none, it stays as it is.
TEST_F(SpecifRows, VerticalTextureExchangesTheSizes)
{
    const struct
    {
        TFurnTextureOrientation Texture;
        bool Rotated;
        TFurnTextureOrientation Reported;
        double Width, Height;
    } cases[] = {
        {ftoVertical, true, ftoHorizontal, 400, 600},
        {ftoHorizontal, false, ftoHorizontal, 600, 400},
        {ftoNone, false, ftoNone, 600, 400},
    };
    for (const auto &c : cases) {
        TFurnPanel *p = Panel("1");
        p->SetTextureOrientation(c.Texture);
        TSpecifObjList list;
        auto &row = Add(list, p)->AsCustomPanel();
        EXPECT_EQ(row.IsRotated, c.Rotated) << int(c.Texture);
        EXPECT_EQ(row.TextureOrientation, c.Reported);
        EXPECT_NEAR(row.GabRaspilWidth, c.Width, 1e-6);
        EXPECT_NEAR(row.GabRaspilHeight, c.Height, 1e-6);
        EXPECT_NEAR(row.GabDetailWidth, c.Width, 1e-6);
        // A one-panel list turns it back to the drawing.
        list.FixForOnePanel();
        // FixForOnePanel changes the row in place, so the reference taken before the call sees the
        // result. All three cases end at the drawn width of 600, whether or not they had been
        // turned.
        EXPECT_FALSE(row.IsRotated);
        EXPECT_NEAR(row.GabRaspilWidth, 600, 1e-6);
    }
    // A tall panel without texture is turned too.
    TSpecifObjList list;
    // 300 x 700 is turned so that the longer size becomes the width, whereas the 600 x 400 panel
    // without texture above was already wider than high and stayed.
    auto &tall = Add(list, Panel("2", 300, 700))->AsCustomPanel();
    EXPECT_TRUE(tall.IsRotated);
    EXPECT_NEAR(tall.GabRaspilWidth, 700, 1e-6);
}

// There are 26 usable letters. Value 8 gives "и" and not "з", because "з" is left out. After the
// last letter the alphabet starts again with a number behind it: 27 is "а1" and 53, which is 2 x
// 26 + 1, is "а2". Zero and negative values give an empty text.
TEST_F(SpecifRows, SubPositionLetters)
{
    const struct
    {
        int Val;
        bool Upper;
        const char16_t *Text;
    } cases[] = {
        {1, false, u"а"}, {7, false, u"ж"}, {8, false, u"и"}, {26, false, u"я"}, {27, false, u"а1"},
        {53, false, u"а2"}, {1, true, u"А"}, {26, true, u"Я"}, {0, false, u""}, {-5, true, u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TDrawingCalc::GetSymbolAlfavit(c.Val, c.Upper), QString::fromUtf16(c.Text)) << c.Val;
    QString all;
    for (int i = 1; i <= 26; ++i)
        all += TDrawingCalc::GetSymbolAlfavit(i, false) + TDrawingCalc::GetSymbolAlfavit(i, true);
    for (const char16_t *gone : {u"з", u"й", u"З", u"Й", u"ё", u"о", u"ъ", u"ы", u"ь"})
        EXPECT_FALSE(all.contains(QString::fromUtf16(gone)));
    // 26 values in two cases make 52 characters, which also proves that none of these values gets
    // a number behind its letter.
    EXPECT_EQ(all.size(), 52);
}

TEST_F(SpecifRows, FacingsOfBothFacesMergeWithTwiceTheCount)
{
    TFurnPanel *p = Panel("3");
    Facing(p, QStringLiteral("Пластик\rP1"), fpfFront);
    Facing(p, QStringLiteral("Пластик\rP1"), fpfBack);
    Facing(p, QStringLiteral("Шпон"), fpfBack, 0.6);
    TSpecifObjList list;
    TSpecifObjData d;
    d.Obj = p;
    // The count goes in through the data record, so AddObject is called directly; the Add helper
    // has no parameter for it.
    d.Count = 3;
    list.AddObject(d);
    // One call adds the panel's row and a row for each different facing. The "P1" facing lies on
    // both faces of three panels, which gives 2 x 3 = 6, and the veneer on one face gives 3. The
    // letters behind the panel's position number the facings.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[1]->ObjType, otPlastic);
    EXPECT_EQ(list[1]->Position, QStringLiteral("3а"));
    EXPECT_EQ(list[1]->Count, 6);
    EXPECT_EQ(list[1]->MaterialType, 1);
    EXPECT_EQ(list[2]->Position, QStringLiteral("3б"));
    EXPECT_EQ(list[2]->Count, 3);
    EXPECT_DOUBLE_EQ(list[2]->AsPlstic().Thickness, 0.6);
    // A facing row has its panel's sizes.
    const TSpecifPlstic &f = list[1]->AsPlstic();
    // The larger and the smaller size are compared, so the check holds whichever way the facing
    // row is turned.
    EXPECT_NEAR(std::max(f.GabRaspilWidth, f.GabRaspilHeight), 600, 1e-6);
    EXPECT_NEAR(std::min(f.GabRaspilWidth, f.GabRaspilHeight), 400, 1e-6);
    // The row's data link knows the faces' materials.
    const auto *data = dynamic_cast<const TSpecifDataObject *>(list[0]->Data.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->PlasticTop, QStringList{"Пластик\rP1"});
    EXPECT_EQ(data->PlasticBottom, (QStringList{"Пластик\rP1", "Шпон"}));
    // The facing table's lookup by the panel's facing.
    EXPECT_EQ(list.FindPlastic(*p->Plastics()[2]), list[2]);
}

// Sheet bands with the same cut index on neighbouring edges form one strip: elements 0 and 1 are
// 600 and 400 long and give a strip of 1000. Its height is the panel's thickness, and its position
// is the panel's with the strip's number in brackets.
TEST_F(SpecifRows, SheetBandsBecomeStripsOfTheirRun)
{
    TFurnPanel *p = Panel("4");
    Band(p, 0, QStringLiteral("Кромка"), fbtSheet)->SetCutIndex(1);
    Band(p, 1, QStringLiteral("Кромка"), fbtSheet)->SetCutIndex(1);
    // The overhang counts at both ends, so the 600 long edge gives a strip of 600 + 5 + 5 = 610.
    Band(p, 2, QStringLiteral("Кромка 2"), fbtSheet)->SetOverhung(5);
    Band(p, 3, QStringLiteral("Лента"), fbtTape);
    Band(p, 9, QStringLiteral("Нет"), fbtSheet);   // no such element
    for (const bool tape : {false, true}) {
        TSpecifObjList list;
        list.MakeButtsTapeObjects = tape;
        Add(list, p);
        // The panel and two strips make three rows. The tape band adds a fourth only when tape
        // rows are asked for, and the band on the missing element adds none in either pass.
        ASSERT_EQ(list.Count(), tape ? 4 : 3);
        const auto &a = list[1]->AsKromka();
        EXPECT_EQ(a.Position, QStringLiteral("4(1)"));
        EXPECT_NEAR(a.GabRaspilWidth, 1000, 1e-6);   // two elements of one run
        EXPECT_NEAR(a.GabRaspilHeight, 16, 1e-6);
        EXPECT_EQ(a.MaterialType, 1);
        EXPECT_EQ(a.ButtsTop.Count() + a.ButtsLeft.Count() + a.CutCount(), 0);
        EXPECT_NEAR(list[2]->AsKromka().GabRaspilWidth, 610, 1e-6);
        EXPECT_EQ(list[2]->Position, QStringLiteral("4(2)"));
    }
}

TEST_F(SpecifRows, SortingOrdersAndKeepsEqualRowsInPlace)
{
    // Builds a fresh list for every case, because SortList reorders the list in place. Solid items
    // become panels with a width; the others become assemblies, for which the width in the tuple
    // is ignored.
    auto rows = [](std::initializer_list<std::tuple<const char *, int, double, bool>> Items) {
        auto l = std::make_unique<TSpecifObjList>();
        for (const auto &[pos, count, width, solid] : Items) {
            std::unique_ptr<TCustomSpecifObj> r;
            if (solid) {
                auto s = std::make_unique<TSpecifPanel>();
                s->GabRaspilWidth = width;
                r = std::move(s);
            } else {
                r = std::make_unique<TSpecifAssembly>();
            }
            r->Position = QString::fromUtf8(pos);
            r->Count = count;
            l->Add(std::move(r));
        }
        return l;
    };
    // Counts sort downwards, so "b" with 5 leads, and the three rows with count 1 follow in the
    // order that sstPosit gives them. Positions compare as numbers, which puts "2" before "10",
    // with letters behind the numbers. Widths sort downwards too: 300 comes before 100.
    const struct
    {
        TSpecifSortType Sort;
        std::vector<QString> Order;
    } cases[] = {
        {sstCount, {"b", "2", "10", "a"}},
        {sstPosit, {"2", "10", "a", "b"}},
        {sstNone, {"10", "a", "2", "b"}},
        // Rows of other kinds stay where they are among the solids.
        {sstWidth, {"2", "10", "a", "b"}},
    };
    for (const auto &c : cases) {
        auto l = rows({{"10", 1, 100, true}, {"a", 1, 0, false}, {"2", 1, 300, true}, {"b", 5, 0, false}});
        l->SortList(c.Sort);
        EXPECT_EQ(Column(*l, &TCustomSpecifObj::Position), c.Order) << int(c.Sort);
    }
}

TEST_F(SpecifRows, TheListAsXmlTextAndBack)
{
    TFurnPanel *p = Panel("7");
    p->SetTextureOrientation(ftoVertical);
    Band(p, 0, QStringLiteral("Кромка"), fbtSheet);
    TFurnCut *cut = p->Cuts().Add();
    cut->SetName(QStringLiteral("Паз\r\n4"));
    Facing(p, QStringLiteral("Пластик"), fpfFront);
    TSpecifObjList list;
    Add(list, p);
    Add(list, Fastener("Ручка", {}));
    const QString text = list.AsString();
    EXPECT_TRUE(text.contains(QStringLiteral("<SpecifObjList>")));

    TSpecifObjList back;
    back.SetAsString(text);
    // Writing the read list again and comparing the texts covers every field the XML holds,
    // without naming each one.
    EXPECT_EQ(back.AsString(), text);
    ASSERT_EQ(back.Count(), list.Count());
    const auto &row = back[0]->AsPanel();
    // The line break inside the cut's name is dropped in the row, so "Паз", a break and "4" become
    // "Паз4".
    EXPECT_EQ(row.Cuts, QStringList{"Паз4"});
    EXPECT_TRUE(row.IsRotated);
    // The link to the model object is not part of the text, so a row read back has none. Code that
    // uses Data must expect null here.
    EXPECT_EQ(row.Data, nullptr);
    // The sum is checked because turning the panel may move its band to another side; it must be
    // on exactly one of them.
    ASSERT_EQ(row.ButtsRight.Count() + row.ButtsLeft.Count() + row.ButtsTop.Count() + row.ButtsBottom.Count(), 1);

    // Rows of unknown kinds are skipped.
    TSpecifObjList some;
    some.SetAsString(QStringLiteral("<SpecifObjList><Obj><ObjType>9</ObjType></Obj>"
                                    "<Obj><ObjType>5</ObjType><Name>Сборка</Name></Obj></SpecifObjList>"));
    ASSERT_EQ(some.Count(), 1);
    EXPECT_EQ(some[0]->Name, QStringLiteral("Сборка"));
    // Text that ends in the middle of an element raises an exception and is not taken as a shorter
    // list.
    EXPECT_THROW(some.SetAsString(QStringLiteral("<SpecifObjList><Obj>")), Exception);
}

TEST_F(SpecifRows, OrderQuantityMultipliesAndOverflowIsAnError)
{
    TSpecifObjList list;
    Add(list, Panel("1"));
    list.CountInZakaz(4);
    EXPECT_EQ(list[0]->Count, 4);
    // The count is 4 by now, and 4 x 2^30 = 2^32 does not fit a 32-bit integer. The range error
    // stands in place of a wrapped count.
    EXPECT_THROW(list.CountInZakaz(1 << 30), ERangeError);
    list[0]->Count = INT32_MAX;
    EXPECT_THROW(list[0]->IncCount(), ERangeError);
}

// An assembly gives a row with either setting. A draft block gives one only while it is not
// treated as a block, and a plain 3D object never does.
TEST_F(SpecifRows, RowClassesByObjectKind)
{
    auto *asmb = TObject3D::CreateOwned<TFurnAsm>(FDesigner.Model());
    auto *draft = TObject3D::CreateOwned<TDraftBlock>(FDesigner.Model());
    for (const bool asBlock : {false, true}) {
        TSpecifObjList list;
        list.DraftBlockIsBlock = asBlock;
        EXPECT_EQ(Add(list, asmb)->ObjType, otAssembly);
        EXPECT_EQ(Add(list, draft, false) != nullptr, !asBlock);
        EXPECT_EQ(Add(list, TObject3D::CreateOwned<TObject3D>(FDesigner.Model())), nullptr);
    }
    TSpecifObjList list;
    // The typed accessors check the row's kind: asking an assembly row for a panel throws and does
    // not return a wrong cast.
    EXPECT_THROW(Add(list, asmb)->AsPanel(), Exception);
}
