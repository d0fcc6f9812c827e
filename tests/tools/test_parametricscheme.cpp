// Parametric boxes: the count a row length takes, the three layouts, the
// direction from the high end, centring and the filler, reuse of fittings,
// the scheme's stored keys, and rows a damaged scheme would never end.
#include "ElasticTestSupport.h"

#include "furniture/Fasteners.h"
#include "furniture/FurnClasses.h"
#include "furniture/FurnitureSchemes.h"
#include "furniture/ParamFastenerKinds.h"
#include "kernel3d/XBS3DFile.h"
#include "tools/ParametricScheme.h"

#include <QTemporaryDir>

#include <algorithm>
#include <set>

namespace {

// A test writes library files with Item or Fitting, hands them to Scheme, lets Remount lay them
// into Box and reads the result back through Items. Scheme and Box live for the whole test, so
// every setting and every laid item carries over to the next Remount unless it is replaced.
struct ParametricBoxes : ElasticFixture
{
    QTemporaryDir Dir;
    TFurnBlock *Box = nullptr;
    TParametricScheme Scheme;

    ParametricBoxes()
    {
        Box = TObject3D::CreateOwned<TFurnBlock>(M);
        // The elastic section has to exist in the block: TParametricBox throws for a block without
        // it, as the test of the stored keys shows.
        Box->ParamSectionNode("Elastic", true);
        Scheme.SetDS(&DS);
        // Rows run along X unless a test sets another direction, so Items, Start and Length
        // default to axis 0.
        Scheme.SetMountDirection(bmdLeftToRight);
    }

    // A library block of one W x H panel; Elastic: stretchable along X and Y.
    QString Item(const QString &Name, double W, double H, bool Elastic)
    {
        const QString file = Dir.filePath(Name + QStringLiteral(".fr3d"));
        // The library block is built in a designer of its own, so that writing the file leaves the
        // model around Box untouched.
        TDesigner3D ds;
        TXBS3DFile doc(&ds);
        doc.WriteHeader();
        auto article = TObject3D::CreateTemp<TFurnArticle>(&ds);
        article->SetName(Name);
        article->SetFileType(fftBlockFurn);
        article->SaveToXBS(doc.ArticleNode());
        auto panel = TObject3D::Create<TFurnPanel>(&ds);
        panel->MakeRectangleContour(W, H);
        panel->SetThickness(16);
        doc.SaveObj(panel.get(), doc.ModelNode()->NodeNew("Obj"));
        if (Elastic) {
            TElasticBlockTransformer t;
            // One plane through the middle of each axis: a 100 x 300 panel gets them at X 50 and Y
            // 150. Without the planes the block keeps its size when it is laid.
            t.AddPlane(0, W / 2);
            t.AddPlane(1, H / 2);
            t.SaveTo(doc.ModelParNode()->FindOrCreate("Params")->NodeNew("Elastic"));
        }
        doc.SaveToFile(file);
        return file;
    }
    void Primary(const QString &File) { Scheme.SetPrimaryObject(std::make_unique<TFurnitureInfo>(&DS, File)); }
    // Each pair is a row length and the number of items that goes with it. The whole table is
    // replaced, so an empty list leaves no relations at all.
    void Relations(std::initializer_list<std::pair<double, int>> Rows)
    {
        auto r = std::make_unique<TFurnInstallRelations>();
        for (const auto &row : Rows)
            r->AddNewRelation(row.first, row.second);
        Scheme.SetRelations(std::move(r));
    }
    // Every call makes a new TParametricBox, so fittings that survive a remount cannot depend on
    // one box object staying alive. Tests that change the primary or additional object between
    // remounts pass DisableCache, so that no item of the earlier layout is taken again.
    void Remount(const TVector3d &Size, bool DisableCache = false)
    {
        TParametricBox box(Box, &Scheme);
        box.SetDisableCache(DisableCache);
        box.Remount(Size);
    }
    // The items laid, by their place along X (or Axis).
    std::vector<TObject3D *> Items(int Axis = 0) const
    {
        std::vector<TObject3D *> r;
        for (int i = 0; i < Box->Count(); ++i)
            if (Box->GetObjectByIndex(i)->ClassType() != TModelLimits::StaticClass())
                r.push_back(Box->GetObjectByIndex(i));
        std::sort(r.begin(), r.end(), [Axis](TObject3D *a, TObject3D *b) { return a->Position()[Axis] < b->Position()[Axis]; });
        return r;
    }
    // A fitting file as the fastener editor writes it: one fitting, one hole.
    QString Fitting(const QString &Name)
    {
        const QString file = Dir.filePath(Name + QStringLiteral(".q3d"));
        TDesigner3D ds;
        TXBS3DFile doc(&ds);
        doc.WriteHeader();
        auto article = TObject3D::CreateTemp<TFurnArticle>(&ds);
        article->SetName(Name);
        article->SetFileType(fftFurniture);
        article->SetFurniture(true);
        article->SaveToXBS(doc.ArticleNode());
        TXBSNode *furn = doc.FurnListNode()->NodeNew("F3");
        furn->WriteString("Name", Name);
        THole hole;
        hole.Direction = TVector3d(0, 0, -1);
        hole.SetDiameter(8);
        hole.Depth = 30;
        hole.SaveToXBS(furn->FindOrCreate("Holes")->NodeNew("Hole"));
        doc.SaveToFile(file);
        return file;
    }
    // Object ids show identity: equal sets mean that the same fittings were reused, and sets
    // without a common member mean that all were made anew.
    std::set<int> Uids() const
    {
        std::set<int> r;
        for (TObject3D *o : Items())
            r.insert(o->UID());
        return r;
    }
    static double Start(const TObject3D *Item, int Axis = 0) { return WorldMin(Item)[Axis]; }
    static double Length(TObject3D *Item, int Axis = 0) { return TElasticBlockTransformer::CalcBlockArea(Item)[Axis]; }
};

} // namespace

TEST_F(ParametricBoxes, TheCountOfARowLength)
{
    // The count comes from the first row whose length reaches the asked one: 500 takes the 600 row
    // and gives 3, 601 takes the 1200 row and gives 4. Beyond the last row its count stays, so
    // 2000 gives 4. An excess of 0.0005 still counts as 600, and a length that small counts as
    // none.
    Relations({{0, 2}, {600, 3}, {1200, 4}});
    TParametricBox box(Box, &Scheme);
    struct
    {
        double L;
        int Count;
    } cases[] = {{500, 3}, {600, 3}, {600.0005, 3}, {601, 4}, {2000, 4}, {0.0005, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(box.CountForLength(c.L), c.Count) << c.L;
    // The table is replaced after the box was made, and the box answers from the new one, so it
    // reads the scheme at each call.
    Relations({});
    EXPECT_EQ(box.CountForLength(500), 0);
}

TEST_F(ParametricBoxes, StretchedItemsFillTheRow)
{
    Primary(Item(QStringLiteral("Полка"), 100, 300, true));
    // Any real length lies past this single row, so the count is 3 whatever the size.
    Relations({{0, 3}});
    Scheme.SetPrimStep(32);
    // Two steps of 32 leave 592 - 64 = 528 for three items, 176 each. The starts are therefore 176
    // + 32 = 208 apart.
    Remount(TVector3d(592, 300, 16));
    const auto items = Items();
    ASSERT_EQ(items.size(), 3u);
    const double starts[] = {0, 208, 416};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(Start(items[i]), starts[i], 1e-6);
        EXPECT_NEAR(Length(items[i]), 176, 1e-6);
        EXPECT_NEAR(Length(items[i], 1), 300, 1e-6);
    }
}

TEST_F(ParametricBoxes, SpreadItemsLeaveEqualGapsInWholeSteps)
{
    Primary(Item(QStringLiteral("Ящик"), 100, 300, false));
    Relations({{0, 3}});
    Scheme.SetPrimStep(32);
    // Adds a gap before the first item and one after the last, which makes four gaps for three
    // items instead of two.
    Scheme.SetStepAround(true);
    Scheme.SetSizeParamIndex(1);
    Remount(TVector3d(600, 300, 16));
    const auto items = Items();
    ASSERT_EQ(items.size(), 3u);
    // (600 - 3 * 100) / 4 = 75, rounded down to whole steps: 64.
    EXPECT_NEAR(Start(items[0]), 64, 1e-6);
    EXPECT_NEAR(Start(items[1]) - (Start(items[0]) + 100), 64, 1e-6);
    EXPECT_NEAR(Start(items[2]) - (Start(items[1]) + 100), 64, 1e-6);
}

TEST_F(ParametricBoxes, ARowStopsBeforeItsEnd)
{
    Primary(Item(QStringLiteral("Ящик"), 100, 300, false));
    Scheme.SetPrimStep(32);
    // In this mode neither the item nor the step changes, and the row length alone decides the
    // count, so no relations are set.
    Scheme.SetSizeParamIndex(2);
    Remount(TVector3d(600, 300, 16));
    auto items = Items();
    // Items start at 0, 132, 264 and 396, and the last ends at 496. A fifth would run from 528 to
    // 628, past the 600 of the row.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_NEAR(Start(items[3]), 396, 1e-6);

    // From the high end of Y: the first item sits StartIndent below the top.
    Primary(Item(QStringLiteral("Квадрат"), 100, 100, false));
    Scheme.SetMountDirection(bmdUpToDown);
    Scheme.SetStartIndent(50);
    Remount(TVector3d(300, 600, 16), true);
    items = Items(1);
    ASSERT_EQ(items.size(), 4u);
    // The list ascends along Y, so the last entry is the item laid first, with its top at 600 - 50
    // = 550. The fourth item ends at 54, which leaves no room for a fifth.
    EXPECT_NEAR(WorldMax(items.back()).y, 550, 1e-6);
    EXPECT_NEAR(WorldMin(items.front()).y, 550 - 4 * 100 - 3 * 32, 1e-6);
}

TEST_F(ParametricBoxes, ARowThatDoesNotAdvanceEnds)
{
    // A damaged scheme steps back further than an item is long.
    Primary(Item(QStringLiteral("Ящик"), 100, 300, false));
    // After an item of 100 the next start would be 100 - 200 = -100. The row would never come
    // nearer to its end, so it has to stop after the first item.
    Scheme.SetPrimStep(-200);
    Scheme.SetSizeParamIndex(2);
    Remount(TVector3d(600, 300, 16));
    EXPECT_EQ(Items().size(), 1u);
}

TEST_F(ParametricBoxes, CentredRowOrAFillerTakesTheRest)
{
    Primary(Item(QStringLiteral("Ящик"), 100, 300, false));
    Scheme.SetPrimStep(32);
    Scheme.SetSizeParamIndex(2);
    Scheme.SetSymmetrize(true);
    Remount(TVector3d(600, 300, 16));
    auto items = Items();
    ASSERT_EQ(items.size(), 4u);
    // 4 items end at 496: 104 left, half of it before the row.
    EXPECT_NEAR(Start(items[0]), 52, 1e-6);

    // The filler is elastic so that it can stretch over the rest of the row.
    Scheme.SetAdditionalObject(std::make_unique<TFurnitureInfo>(&DS, Item(QStringLiteral("Вставка"), 50, 300, true)));
    Remount(TVector3d(600, 300, 16), true);
    items = Items();
    ASSERT_EQ(items.size(), 5u);
    // Symmetrize is still on, but with a filler nothing is left to centre: the row starts at 0,
    // and the filler takes 496 to 600, straight after the fourth item and without a step.
    EXPECT_NEAR(Start(items[0]), 0, 1e-6);
    EXPECT_NEAR(Start(items[4]), 496, 1e-6);
    EXPECT_NEAR(Length(items[4]), 104, 1e-6);
}

TEST_F(ParametricBoxes, NoItemsLeaveTheWholeRowToTheFiller)
{
    Primary(Item(QStringLiteral("Полка"), 100, 300, true));
    Scheme.SetAdditionalObject(std::make_unique<TFurnitureInfo>(&DS, Item(QStringLiteral("Вставка"), 50, 300, true)));
    // Both modes below take their count from the relations, so this row makes it 0 for every
    // length.
    Relations({{0, 0}});
    for (int mode : {0, 1}) {
        Scheme.SetSizeParamIndex(mode);
        Scheme.SetStartIndent(20);
        // Without the cache, so that the filler found for the second mode cannot be the one laid
        // for the first. It fills the row from the indent of 20 to 600.
        Remount(TVector3d(600, 300, 16), true);
        const auto items = Items();
        ASSERT_EQ(items.size(), 1u) << mode;
        EXPECT_NEAR(Start(items[0]), 20, 1e-6) << mode;
        EXPECT_NEAR(Length(items[0]), 580, 1e-6) << mode;
    }
}

TEST_F(ParametricBoxes, RemountsReuseTheFittingsUnlessTheCacheIsOff)
{
    Primary(Item(QStringLiteral("Ящик"), 100, 300, false));
    Scheme.SetSizeParamIndex(2);
    // Created before the first remount, so it is the block's first child. The check at the end
    // finds it still there, although the items around it were replaced.
    auto *limits = TObject3D::CreateOwned<TModelLimits>(Box);
    limits->SetLimitSize(TVector3d(600, 300, 16));
    limits->Build();
    Remount(TVector3d(600, 300, 16));
    const std::set<int> first = Uids();
    ASSERT_EQ(first.size(), 4u);
    Remount(TVector3d(600, 300, 16));
    EXPECT_EQ(Uids(), first);
    Remount(TVector3d(600, 300, 16), true);
    const std::set<int> fresh = Uids();
    EXPECT_EQ(fresh.size(), 4u);
    // Not one id of the earlier layout may return, so a partly reused row fails as well.
    for (int u : fresh)
        EXPECT_EQ(first.count(u), 0u);
    // The limits box stayed and took the size.
    EXPECT_EQ(Box->GetObjectByIndex(0), limits);
    ExpectNear(limits->LimitSize(), TVector3d(600, 300, 16));
}

TEST_F(ParametricBoxes, EveryKindOfPrimaryObjectIsLaidResizedAndReused)
{
    // A block file, a fitting file (one fitting, no list), a description and
    // an unnamed hole (its fitting named after its size).
    enum TKind { kBlock, kFitting, kDescription, kUnnamedHole };
    // The trace prints the enum value, not the turn of the loop, so 2 (the description) appears
    // before 1 (the fitting file).
    for (TKind kind : {kBlock, kDescription, kFitting, kUnnamedHole}) {
        SCOPED_TRACE(int(kind));
        // Drops what the previous kind laid, so that its items are neither counted nor reused
        // here.
        Box->Clear();
        switch (kind) {
        case kBlock:
            Primary(Item(QStringLiteral("Ящик"), 100, 300, false));
            break;
        case kFitting:
            Primary(Fitting(QStringLiteral("Стяжка")));
            break;
        case kDescription: {
            auto dowel = std::make_unique<TPinFastener>();
            dowel->SetName(QStringLiteral("Шкант"));
            dowel->d = 8;
            dowel->h = 30;
            auto info = std::make_unique<TFurnitureInfo>(&DS);
            info->SetParams(dowel.get());
            Scheme.SetPrimaryObject(std::move(info));
            break;
        }
        case kUnnamedHole: {
            TBlindHoleFastener hole;
            hole.d = 5;
            hole.h = 10;
            auto info = std::make_unique<TFurnitureInfo>(&DS);
            info->SetParams(&hole);
            Scheme.SetPrimaryObject(std::move(info));
            break;
        }
        }
        Relations({{0, 3}});
        Scheme.SetSizeParamIndex(1);
        Remount(TVector3d(600, 300, 16));
        const std::set<int> first = Uids();
        ASSERT_EQ(first.size(), 3u);
        Remount(TVector3d(600, 300, 16));
        EXPECT_EQ(Uids(), first);

        // Stretching the block along its row remounts it through its stored scheme.
        TParametricBox(Box, &Scheme).Save();
        EXPECT_NO_THROW(TElasticBlockTransformer::ResizeBlock(Box, TVector3d(700, 300, 16), nullptr, true));
        // 700 still takes the only relation row, so the longer block keeps three items.
        EXPECT_EQ(Items().size(), 3u);
    }
}

TEST_F(ParametricBoxes, TheSchemeKeepsItsStoredKeys)
{
    // These names are only stored and compared, so no such files have to exist.
    Primary(QStringLiteral("a.fr3d"));
    Scheme.SetName(QStringLiteral("Ряд"));
    Scheme.SetAdditionalObject(std::make_unique<TFurnitureInfo>(&DS, QStringLiteral("b.fr3d")));
    Scheme.SetAlternativeObject(std::make_unique<TFurnitureInfo>(&DS, QStringLiteral("c.fr3d")));
    Relations({{0, 2}, {700, 5}});
    Scheme.SetPrimStep(20);
    Scheme.SetStepAround(true);
    Scheme.SetStartIndent(7);
    Scheme.SetEndIndent(9);
    Scheme.SetMountDirection(bmdRearToForward);
    Scheme.SetSizeParamIndex(2);
    Scheme.SetSymmetrize(true);
    Scheme.SetBoxSize(TVector3d(1, 2, 3));
    std::unique_ptr<TParametricScheme> copy = Scheme.MakeCopy();
    EXPECT_EQ(copy->DS(), &DS);
    EXPECT_EQ(copy->Name(), QStringLiteral("Ряд"));
    EXPECT_EQ(copy->PrimaryObject()->FileName(), QStringLiteral("a.fr3d"));
    EXPECT_EQ(copy->AdditionalObject()->FileName(), QStringLiteral("b.fr3d"));
    // The alternative object is set above but does not travel with the copy, unlike the primary
    // and additional ones.
    EXPECT_FALSE(copy->AlternativeObject()->Exists());
    ASSERT_EQ(copy->Relations()->Count(), 2);
    EXPECT_EQ(copy->Relations()->Items(1).Count, 5);
    EXPECT_DOUBLE_EQ(copy->PrimStep(), 20);
    EXPECT_TRUE(copy->StepAround());
    EXPECT_DOUBLE_EQ(copy->StartIndent(), 7);
    EXPECT_DOUBLE_EQ(copy->EndIndent(), 9);
    EXPECT_EQ(copy->MountDirection(), bmdRearToForward);
    // Follows from the direction: rear to forward runs along Z, which is axis 2.
    EXPECT_EQ(copy->MountAxis(), 2);
    EXPECT_EQ(copy->SizeParamIndex(), 2);
    // Neither of these two flags was set directly; both follow from size parameter index 2.
    EXPECT_TRUE(copy->FixPrimObject());
    EXPECT_TRUE(copy->FixStep());
    EXPECT_TRUE(copy->Symmetrize());
    // The 1, 2, 3 set above does not come through: the copy reports 300 on every axis.
    ExpectNear(copy->BoxSize(), TVector3d(300, 300, 300), 0);
    EXPECT_TRUE(copy->IsValid());
    EXPECT_FALSE(copy->IsEmpty());
    EXPECT_TRUE(TParametricScheme().IsEmpty());

    // Through the block: saved, then read back by a box of its own.
    TParametricBox(Box, &Scheme).Save();
    TParametricBox own(Box);
    EXPECT_EQ(own.Scheme()->Name(), QStringLiteral("Ряд"));
    EXPECT_EQ(own.Scheme()->MountDirection(), bmdRearToForward);
    // A block without elastic data carries no scheme.
    auto *plain = TObject3D::CreateOwned<TFurnBlock>(M);
    // The braces matter: with round brackets the statement would declare a variable named plain
    // instead of building a box from the block.
    EXPECT_THROW(TParametricBox{plain}, E3DError);
}

TEST_F(ParametricBoxes, ASchemeMakesABoxFitting)
{
    Scheme.SetName(QStringLiteral("Полки"));
    TObject3DPtr f = Scheme.MakeFastener(&DS);
    // Borrowed from f, so block and the limits below are valid only while f lives.
    auto *block = dynamic_cast<TFurnBlock *>(f.get());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Name(), QStringLiteral("Полки"));
    EXPECT_EQ(block->DatumMode(), fdmBox);
    // The scheme has no primary object, so the limits box is the only child and no item is laid.
    ASSERT_EQ(block->Count(), 1);
    auto *limits = dynamic_cast<TModelLimits *>(block->GetObjectByIndex(0));
    ASSERT_NE(limits, nullptr);
    ExpectNear(limits->LimitSize(), TVector3d(1000, 1000, 1000), 0);
    // The new block is already recognised as parametric, without a Save or a Remount.
    EXPECT_TRUE(TElasticBlockTransformer::IsParamtericBlock(block));
}
