/*
 * Exercises the fittings' base class and their database: the table of kinds, creation by code, the
 * stored form, equality and copies, lists, the database file and building into 3D blocks. The
 * stored form ties these together, since copies, equality and the file all go by the same named
 * fields, and the FurnType code picks the class when a node is read. The database owns its
 * fittings and also holds the nodes it couldn't turn into fittings, so that a load followed by a
 * save loses neither. Flush writes to the file named by the last load and refuses while that file
 * is there but unreadable.
 */
#include "doors/ParamFurn.h"

#include <gtest/gtest.h>

#include "ParamFurnTestKinds.h"

#include "doors/ParamFurnSupports.h"

#include "core/AppEnvironment.h"
#include "core/XBSFormat.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/ObjectList3D.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <thread>

namespace {

using F = TParamFurnCustom;

class ParamFurn : public ::testing::Test
{
protected:
    // The framework calls this before each test, so registering has to bear being repeated within
    // one process.
    void SetUp() override { RegisterTestFurnKinds(); }
};

// Names come in the order the node holds them, so comparing whole lists also checks the order of
// the fields.
QStringList ChildNames(const TXBSNode *Node)
{
    QStringList names;
    for (int i = 0; i < Node->Count(); ++i)
        names << QString::fromUtf8(Node->GetNode(i)->Name());
    return names;
}

// An empty array stands both for an empty file and for one that can't be opened.
QByteArray FileBytes(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---------------------------------------------------------------------------

TEST_F(ParamFurn, CategoryTableKeepsItsCatalogueKeys)
{
    // These texts are catalogue keys, so they are compared exactly. They needn't be unique: two
    // castle kinds share one.
    EXPECT_STREQ(F::CategoryText(F::pftNone), "Лифт (Базовый класс)");
    EXPECT_STREQ(F::CategoryText(F::pftRailUnivers), "Направляющие универсальные");
    EXPECT_STREQ(F::CategoryText(F::pftSupportCustom), "Опора");
    EXPECT_STREQ(F::CategoryText(F::pftCastleCustom), "Замок");
    EXPECT_STREQ(F::CategoryText(F::pftCastleKey), "Замок");
    EXPECT_STREQ(F::CategoryText(F::pftCastleLock), "Задвижка");
    EXPECT_STREQ(F::CategoryText(F::pftProfileMask), "Профиль маскировочный");
    EXPECT_STREQ(F::CategoryText(F::LastType + 1), "");
    // Codes outside the table give an empty text here, while CategoryName throws for them. In the
    // literal below the "c" stands apart because it is a hex digit and would otherwise be read
    // into the escape before it.
    EXPECT_STREQ(F::CategoryText(-1), "");
    // The light's name holds a Latin "c" between Cyrillic letters.
    EXPECT_EQ(QByteArray(F::CategoryText(F::pftLight)), QByteArray("\xD0\x9F\xD0\xBE\xD0\xB4" "c"
                                                                    "\xD0\xB2\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB0"));
    EXPECT_EQ(F::CategoryName(F::pftHandleBracket), QStringLiteral("Ручка скоба"));
    EXPECT_EQ(F::CategoryName(F::pftRailTop), QStringLiteral("Направляющие верхние"));
}

TEST_F(ParamFurn, OnlyRegisteredCreatableCodesAreMade)
{
    // Codes on both sides of the table and codes within it that have no class to create; 13 is the
    // base of the supports.
    for (const int code : {0, 13, 17, 44, -1, 255}) {
        try {
            // Reaching the next line means nothing was thrown. The try block is there to look at
            // the message, which EXPECT_THROW alone doesn't give.
            F::CreateNew(code);
            ADD_FAILURE() << "code " << code;
        } catch (const E3DError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid param Furn type")) << code;
        }
        EXPECT_THROW(F::CategoryName(code), E3DError) << code;
    }
    const auto rail = F::CreateNew(F::pftRailTop);
    EXPECT_NE(dynamic_cast<TParamFurnRailTop *>(rail.get()), nullptr);
    EXPECT_EQ(rail->FurnType(), F::pftRailTop);
    // Material type, datum mode and colour come from the kind's constructor; 0x1FFFFFFF is the
    // value for no colour of its own.
    EXPECT_EQ(rail->MatType(), F::pfmtPogon);
    EXPECT_EQ(rail->DatumMode(), fdmFace);
    EXPECT_EQ(rail->Color(), 0x1FFFFFFF);
    // The base of the supports carries its code and saves it.
    TParamFurnSupport support;
    TXBSDoc doc;
    support.SaveTo(&doc);
    EXPECT_EQ(doc.ReadInteger("FurnType"), 13);
}

TEST_F(ParamFurn, StoredFormOwnClassFirstThenAncestorsThenCode)
{
    TParamFurnPlank h;
    // Material holds the name and the article in one string, parted by a carriage return.
    h.SetMaterial(QStringLiteral("Планка\rA-1"));
    h.Hole1()->SetX(5);
    h.Hole1()->Hole()->d = 4;
    TXBSDoc doc;
    h.SaveTo(&doc);
    // The order is part of the format: the plank's own fields, then Material and Color from the
    // base, then the code.
    EXPECT_EQ(ChildNames(&doc), (QStringList{"L", "B", "S1", "S2", "HoleCount", "Hole1", "Hole2", "Hole3", "Material",
                                             "Color", "FurnType"}));
    const TXBSNode *hole = doc.FindNode("Hole1");
    EXPECT_EQ(ChildNames(hole).mid(0, 3), (QStringList{"X", "Y", "Hole"}));
    EXPECT_DOUBLE_EQ(hole->FindNode("Hole")->ReadFloat("h"), 0.0);
    EXPECT_DOUBLE_EQ(hole->FindNode("Hole")->ReadFloat("d"), 4.0);
    EXPECT_EQ(doc.ReadInteger("Color"), 0x1FFFFFFF);
    EXPECT_EQ(doc.ReadInteger("FurnType"), F::pftPlank);

    TParamFurnRailTop top;
    TXBSDoc railDoc;
    top.SaveTo(&railDoc);
    // A rail adds its FragmentStream after the code, so FurnType isn't the last child for all
    // kinds.
    EXPECT_EQ(ChildNames(&railDoc), (QStringList{"b", "h", "x", "CutSetup", "Top", "Cut", "FragmentSelected",
                                                 "Material", "Color", "FurnType", "FragmentStream"}));

    const auto back = F::CreateFromNode(&doc);
    ASSERT_TRUE(back);
    auto *hb = dynamic_cast<TParamFurnPlank *>(back.get());
    ASSERT_TRUE(hb);
    EXPECT_EQ(hb->Material(), h.Material());
    EXPECT_DOUBLE_EQ(hb->Hole1()->X(), 5);
    EXPECT_DOUBLE_EQ(hb->Hole1()->Hole()->d, 4);
    EXPECT_TRUE(F::FurnEqual(&h, hb));
    // No node gives no fitting, whereas a node without a usable code is an error.
    EXPECT_EQ(F::CreateFromNode(nullptr), nullptr);
}

TEST_F(ParamFurn, ReadingKeepsWhatTheNodeLacks)
{
    // Only B is in the node, so L and the material must keep the values set before the load.
    TXBSDoc doc;
    doc.WriteFloat("B", 44);
    TParamFurnPlank h;
    h.L = 128;
    h.SetMaterial(QStringLiteral("kept"));
    h.LoadFrom(&doc);
    EXPECT_DOUBLE_EQ(h.B, 44);
    EXPECT_DOUBLE_EQ(h.L, 128);
    EXPECT_EQ(h.Material(), QStringLiteral("kept"));
    // Without a code the fitting keeps its own kind (else it saves as 0 and
    // the next load of the database drops it).
    EXPECT_EQ(h.FurnType(), F::pftPlank);
    // LoadFrom has an object to fill, but CreateFromNode has only the code to choose a class by,
    // and this node has none.
    EXPECT_THROW(F::CreateFromNode(&doc), E3DError);
}

TEST_F(ParamFurn, EqualityAndCopies)
{
    TParamFurnPlank a, b;
    EXPECT_TRUE(F::FurnEqual(&a, &b));
    // Colour belongs to the stored form, so a change of colour alone makes two fittings differ.
    b.SetColor(0xFF);
    EXPECT_FALSE(F::FurnEqual(&a, &b));
    EXPECT_FALSE(F::FurnEqual(&a, nullptr));
    EXPECT_TRUE(F::FurnEqual(nullptr, nullptr));

    a.L = 300;
    // Set to something other than the default to show that a copy doesn't carry it over, even
    // though the two still compare equal.
    a.SetDatumMode(fdmBox);
    const auto copy = a.MakeCopy();
    ASSERT_TRUE(dynamic_cast<TParamFurnPlank *>(copy.get()));
    EXPECT_TRUE(F::FurnEqual(&a, copy.get()));
    EXPECT_EQ(copy->DatumMode(), fdmFace);   // not part of the stored form
    // The copy has hole objects of its own, so changing a hole in one leaves the other as it was.
    EXPECT_NE(static_cast<TParamFurnPlank *>(copy.get())->Hole1(), a.Hole1());
    EXPECT_EQ(F::MakeCopy(nullptr), nullptr);
    // The created fitting is a temporary that lives to the end of the whole expression, long
    // enough to be copied.
    EXPECT_EQ(F::MakeCopy(F::CreateNew(F::pftRailTop).get())->MatType(), F::pfmtPogon);
}

TEST_F(ParamFurn, ListsByTypeShareTheirItems)
{
    TParamFurnDB db;
    // The database owns what AddNew returns; these pointers are only borrowed and hold until the
    // item is deleted or the list is emptied or reloaded.
    TParamFurnCustom *handle = db.AddNew(F::pftHandleBracket);
    TParamFurnCustom *rail = db.AddNew(F::pftRailUnivers);
    TParamFurnCustom *top = db.AddNew(F::pftRailTop);
    handle->SetMaterial(QStringLiteral("Скоба\r128"));
    rail->SetMaterial(QStringLiteral("Рельс"));
    top->SetMaterial(QStringLiteral("Верх\rB2"));

    // false makes a list that shares its items and doesn't free them, so the database has to
    // outlive it.
    TParamFurnList none(false);
    db.GetListByTypes(TParamFurnTypes(), none);
    EXPECT_EQ(none.Count(), 0);

    TParamFurnList rails(false);
    // Items come in database order and a kind with no fitting adds nothing: three kinds asked for,
    // two found.
    db.GetListByTypes({F::pftRailUnivers, F::pftRailTop, F::pftRailBottom}, rails);
    ASSERT_EQ(rails.Count(), 2);
    EXPECT_EQ(rails[0], rail);
    EXPECT_EQ(rails[1], top);

    QStringList lines;
    std::vector<TParamFurnCustom *> objects;
    // With true the article follows the name: "Скоба\r128" becomes "Скоба (Артикул 128)". Lines
    // and objects run in step, so an index in one serves the other.
    db.GetListByTypes({F::pftRailTop, F::pftHandleBracket}, lines, objects, true);
    EXPECT_EQ(lines, (QStringList{"Скоба (Артикул 128)", "Верх (Артикул B2)"}));
    EXPECT_EQ(objects, (std::vector<TParamFurnCustom *>{handle, top}));
    lines.clear();
    objects.clear();
    // With false the text is cut at the carriage return and only the name is left.
    db.FillStringList(lines, objects, false);
    EXPECT_EQ(lines, (QStringList{"Скоба", "Рельс", "Верх"}));

    // A fitting already in the list is found as its own duplicate; what counts is equal content,
    // not the same address.
    EXPECT_TRUE(db.FindDuplicate(top));
    const auto other = top->MakeCopy();
    EXPECT_TRUE(db.FindDuplicate(other.get()));
    other->SetColor(1);
    EXPECT_FALSE(db.FindDuplicate(other.get()));
    // The refused kind must leave nothing behind, so the count stays 3 and index 3 is the first
    // one past the end.
    EXPECT_THROW(db.AddNew(F::pftSuspensionCustom), E3DError);
    EXPECT_EQ(db.Count(), 3);
    EXPECT_THROW(db.Items(3), EListError);
}

// A list sharing its items can't take one over: it kept the pointer of a
// fitting freed as the call returned.
TEST_F(ParamFurn, SharingListRefusesToTakeAFittingOver)
{
    TParamFurnDB db;
    const TParamFurnCustom *rail = db.AddNew(F::pftRailUnivers);
    TParamFurnList shared(false);
    // Passing the copy hands over its ownership, which this list can't accept; the plain pointer
    // below leaves the owner as it is.
    EXPECT_THROW(shared.Add(rail->MakeCopy()), EListError);
    EXPECT_EQ(shared.Count(), 0);
    shared.Add(db[0]);
    ASSERT_EQ(shared.Count(), 1);
    EXPECT_EQ(shared[0]->Material(), rail->Material());
}

// ---------------------------------------------------------------------------
// The database file

class ParamFurnFile : public ParamFurn
{
protected:
    void SetUp() override
    {
        // The base set-up registers the kinds first. A failed ASSERT here keeps the test body from
        // running. FileName is only a path at this point, so each test starts without a file.
        ParamFurn::SetUp();
        ASSERT_TRUE(FDir.isValid());
        FileName = FDir.filePath(QStringLiteral("Furniture.config"));
    }
    // Removes the folder and the files in it when the fixture is destroyed.
    QTemporaryDir FDir;
    QString FileName;
};

// Fittings this program can't make (later kinds, the base codes, nodes that
// fail to read) are kept as stored, in their places, and written back; only
// nodes of other names are dropped.
TEST_F(ParamFurnFile, LoadKeepsWhatItCannotMakeAndSavesItBack)
{
    // Nine nodes go in: 0 and 7 can be made into fittings, 4 has another name and is dropped, and
    // the other six must be kept.
    TXBSDoc doc;
    TParamFurnPlank h;
    h.SetMaterial(QStringLiteral("first"));
    h.SaveTo(doc.NodeNew("Fastener"));
    doc.NodeNew("Fastener")->WriteString("Material", QStringLiteral("no code"));
    TTestFurnSupport().SaveTo(doc.NodeNew("Fastener"));
    TXBSNode *light = doc.NodeNew("Fastener");   // the hangers' base
    light->WriteString("Material", QStringLiteral("Лампа"));
    light->WriteInteger("FurnType", F::pftSuspensionCustom);
    // The zero byte in the middle shows that binary data is kept by its length and not cut like a
    // string.
    const char fragment[] = {1, 2, 0, 3};
    light->WriteData("FragmentStream", fragment, int(sizeof fragment));
    TParamFurnRailTop().SaveTo(doc.NodeNew("Other"));
    TXBSNode *damaged = doc.NodeNew("Fastener");   // a known kind, unreadable
    damaged->WriteString("L", QStringLiteral("not a length"));
    damaged->WriteInteger("FurnType", F::pftHandleBracket);
    // Here the code itself is text and can't be read as a number, so the node has no kind at all.
    doc.NodeNew("Fastener")->WriteString("FurnType", QStringLiteral("Rail"));
    TParamFurnRailTop top;
    top.SetMaterial(QStringLiteral("last"));
    top.SaveTo(doc.NodeNew("Fastener"));
    TXBSNode *later = doc.NodeNew("Fastener");   // a code past the table
    later->WriteFloat("Width", 12.5);
    later->WriteInteger("FurnType", 60);
    doc.SaveToFile(FileName);
    const int kept[] = {1, 2, 3, 5, 6, 8};   // the nodes kept, in file order

    TParamFurnDB db;
    // A successful load replaces what the list held, so this rail must not be among the two
    // fittings found below.
    db.AddNew(F::pftRailUnivers);
    db.LoadFromFile(FileName);
    EXPECT_EQ(db.FileName(), FileName);
    EXPECT_FALSE(db.LoadFailed());
    ASSERT_EQ(db.Count(), 2);
    EXPECT_EQ(db.KeptNodeCount(), 6);
    // Only the fitting of a known kind that failed to read is told; kinds of
    // a later version are no fault of the file.
    EXPECT_EQ(db.LeftOutMessage().count(QStringLiteral("«")), 1);
    EXPECT_TRUE(db.LeftOutMessage().contains(QStringLiteral("«без имени»: L = not a length")))
        << db.LeftOutMessage().toStdString();
    EXPECT_EQ(db[0]->Material(), QStringLiteral("first"));
    EXPECT_EQ(db[1]->FurnType(), F::pftRailTop);
    EXPECT_EQ(db[1]->Material(), QStringLiteral("last"));
    // Only fittings are offered, whatever the kinds asked for.
    TParamFurnList all(false);
    // Two of the kinds asked for are also codes of kept nodes, yet kept nodes have no object and
    // so can't be offered.
    db.GetListByTypes({F::pftNone, F::pftPlank, F::pftSupportCustom, F::pftSuspensionCustom, F::pftRailTop}, all);
    EXPECT_EQ(all.Count(), 2);
    QStringList lines;
    std::vector<TParamFurnCustom *> objects;
    db.FillStringList(lines, objects, false);
    EXPECT_EQ(lines, (QStringList{"first", "last"}));

    // Saved back in place, each kept node exactly as it was stored.
    const QString copy = FDir.filePath(QStringLiteral("Copy.config"));
    db.SaveToFile(copy);
    TXBSDoc stored, saved;
    stored.LoadFromFile(FileName);
    saved.LoadFromFile(copy);
    // Nine nodes less the dropped one.
    ASSERT_EQ(saved.Count(), 8);
    EXPECT_EQ(saved.GetNode(0)->ReadString("Material"), QStringLiteral("first"));
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // In the saved file "last" stands at 6, so the first five kept nodes are at 1 to 5 and the
        // sixth moves on by one: 5 + 1 + 1 = 7, compared with stored node 8.
        EXPECT_EQ(TXBSNode::Compare(saved.GetNode(i + 1 + (i > 4)), stored.GetNode(kept[i])), 0);
    }
    EXPECT_EQ(saved.GetNode(6)->ReadString("Material"), QStringLiteral("last"));

    // Deleting a fitting leaves the kept nodes where they stood among the
    // others; a new fitting comes after them. Flush writes them too.
    db.Delete(0);
    db.AddNew(F::pftHandleBracket)->SetMaterial(QStringLiteral("new"));
    // Writes to the file that was loaded; saving to the copy before didn't redirect it.
    db.Flush();
    TXBSDoc flushed;
    flushed.LoadFromFile(FileName);
    QStringList order;
    for (int i = 0; i < flushed.Count(); ++i) {
        const TXBSNode *n = flushed.GetNode(i);
        // "-" marks a node with no Material at all, as opposed to one whose Material is empty.
        order << (n->FindNode("Material") ? n->ReadString("Material") : QStringLiteral("-"));
    }
    EXPECT_EQ(order, (QStringList{"no code", "", "Лампа", "-", "-", "last", "-", "new"}));
    TParamFurnDB back;
    back.LoadFromFile(FileName);
    EXPECT_EQ(back.Count(), 2);
    EXPECT_EQ(back.KeptNodeCount(), 6);

    // A list that is emptied (another folder) drops them with its fittings.
    back.Clear();
    EXPECT_EQ(back.KeptNodeCount(), 0);
}

// A file written here with kept nodes in it reads and saves to the same bytes.
TEST_F(ParamFurnFile, KeptNodesRoundTripByteForByte)
{
    // The kept nodes stand first and last around a real fitting, so both ends of the order are
    // tried, and the last one has a nested node as well.
    TXBSDoc doc;
    TXBSNode *first = doc.NodeNew("Fastener");
    first->WriteInteger("FurnType", F::LastType + 7);   // a kind of a later version
    first->WriteString("Material", QStringLiteral("Маска\rM-1"));
    TParamFurnPlank().SaveTo(doc.NodeNew("Fastener"));
    TXBSNode *last = doc.NodeNew("Fastener");
    last->WriteFloat("h", 3.25);
    last->NodeNew("Hole")->WriteFloat("d", 5);
    last->WriteInteger("FurnType", F::pftSuspensionCustom);
    doc.SaveToFile(FileName);
    const QByteArray before = FileBytes(FileName);

    TParamFurnDB db;
    db.LoadFromFile(FileName);
    ASSERT_EQ(db.Count(), 1);
    ASSERT_EQ(db.KeptNodeCount(), 2);
    db.Flush();
    EXPECT_EQ(FileBytes(FileName), before);
}

// A size stored as NaN or an infinity is no size: the fitting is left out of
// the lists and kept as stored, and the warning quotes what the file holds.
TEST_F(ParamFurnFile, ASizeThatIsNoNumberIsLeftOutKeptAndTold)
{
    // HUGE_VAL is infinity in IEEE arithmetic, so the three values are NaN and both infinities.
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        SCOPED_TRACE(bad);
        TXBSDoc doc;
        TParamFurnPlank ok;
        ok.SetMaterial(QStringLiteral("Планка"));
        ok.SaveTo(doc.NodeNew("Fastener"));
        TParamFurnPlank damaged;
        damaged.SetMaterial(QStringLiteral("Планка-2"));
        TXBSNode *node = doc.NodeNew("Fastener");
        damaged.SaveTo(node);
        TXBSNode *size = nullptr;
        // Takes the first field stored as a double, whichever it is, so the test doesn't depend on
        // a field's name.
        for (int i = 0; i < node->Count() && !size; ++i)
            if (node->GetNode(i)->VarType() == varDouble)
                size = node->GetNode(i);
        ASSERT_TRUE(size);
        size->SetAsFloat(bad);
        doc.SaveToFile(FileName);
        const QByteArray stored = FileBytes(FileName);

        TParamFurnDB db;
        db.LoadFromFile(FileName);
        ASSERT_EQ(db.Count(), 1);
        EXPECT_EQ(db[0]->Material(), QStringLiteral("Планка"));
        EXPECT_EQ(db.KeptNodeCount(), 1);
        const QString told = db.LeftOutMessage();
        // The expected text is taken from the node itself, so it matches however NaN and infinity
        // are spelled.
        const QString field = QString::fromLatin1(size->Name()) + QStringLiteral(" = ") + size->AsString();
        EXPECT_TRUE(told.contains(QStringLiteral("Furniture.config")) &&
                    told.contains(QStringLiteral("«Планка-2»: ") + field))
            << told.toStdString();
        // The bad value must go back bit for bit. NaN is unequal to itself, so the bytes of the
        // files are compared and not the numbers.
        db.Flush();
        EXPECT_EQ(FileBytes(FileName), stored);

        // A base read whole says nothing.
        TParamFurnDB clean;
        // Add takes over the copy, so db and clean each free a fitting of their own. The file is
        // overwritten here, and the next round writes it anew.
        clean.Add(TParamFurnCustom::MakeCopy(db[0]));
        clean.SaveToFile(FileName);
        clean.LoadFromFile(FileName);
        EXPECT_TRUE(clean.LeftOutMessage().isEmpty());
    }
}

TEST_F(ParamFurnFile, SaveAndLoadKeepOrderAndForm)
{
    TParamFurnDB db;
    for (int i = 0; i < 5; ++i) {
        // The two kinds alternate and the material is the index, so a fitting that changes place
        // shows up in the comparison.
        TParamFurnCustom *f = db.AddNew(i % 2 ? F::pftRailTop : F::pftHandleBracket);
        f->SetMaterial(QString::number(i));
    }
    db.SaveToFile(FileName);
    TXBSDoc doc;
    doc.LoadFromFile(FileName);
    EXPECT_EQ(doc.Name(), QByteArray());
    EXPECT_EQ(ChildNames(&doc), QStringList(5, QStringLiteral("Fastener")));

    TParamFurnDB back;
    back.LoadFromFile(FileName);
    ASSERT_EQ(back.Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(F::FurnEqual(db[i], back[i])) << i;
}

TEST_F(ParamFurnFile, MissingFileKeepsTheListAndFlushWritesIt)
{
    TParamFurnDB db;
    db.AddNew(F::pftHandleBracket)->SetMaterial(QStringLiteral("kept"));
    // A file that doesn't exist is no failed load: the name is remembered, the list stays as it
    // was, and Flush can create the file.
    db.LoadFromFile(FileName);
    EXPECT_EQ(db.FileName(), FileName);
    EXPECT_FALSE(db.LoadFailed());
    ASSERT_EQ(db.Count(), 1);
    db.Flush();
    TParamFurnDB back;
    back.LoadFromFile(FileName);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back[0]->Material(), QStringLiteral("kept"));

    TParamFurnDB unnamed;
    unnamed.AddNew(F::pftRailTop);
    unnamed.Flush();   // no file: nothing
    EXPECT_TRUE(unnamed.FileName().isEmpty());
}

TEST_F(ParamFurnFile, UnreadableFileIsNeverWrittenOver)
{
    const QByteArray damaged("not a document at all");
    {
        // The inner block closes the file, so the bytes are on disk before the load reads them.
        QFile f(FileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    TParamFurnDB db;
    db.AddNew(F::pftHandleBracket);
    db.LoadFromFile(FileName);
    EXPECT_TRUE(db.LoadFailed());
    // A failed load leaves the list untouched, unlike a successful one, which replaces it.
    EXPECT_EQ(db.Count(), 1);
    try {
        // Writing now would destroy data that might still be recovered, so Flush has to throw and
        // name the file.
        db.Flush();
        ADD_FAILURE() << "flushed over an unreadable file";
    } catch (const EWriteError &e) {
        EXPECT_TRUE(e.Message().contains(FileName)) << e.Message().toStdString();
    }
    EXPECT_EQ(FileBytes(FileName), damaged);

    // Once the user removed the file, the list is saved again.
    ASSERT_TRUE(QFile::remove(FileName));
    // The same list recovers without another load: with the file gone there is nothing left to
    // protect, and Flush writes again.
    db.Flush();
    TParamFurnDB back;
    back.LoadFromFile(FileName);
    EXPECT_FALSE(back.LoadFailed());
    EXPECT_EQ(back.Count(), 1);
}

// ---------------------------------------------------------------------------
// Building

TEST_F(ParamFurn, BuildTakesOwnColourOverTheEnvironmentsAndBlackIsNone)
{
    struct Case {
        int own;
        int env;       // -1: no section
        uint32_t expected;
    };
    // A fitting's own colour wins, then the environment's, then 0x1FFFFFFF. Both 0x1FFFFFFF and 0
    // count as no own colour, and 0 in the environment counts as none too: own 0x1FFFFFFF with env
    // 0 stays 0x1FFFFFFF, while own 0x00FF00 beats 0x123456.
    const Case cases[] = {
        {0x1FFFFFFF, -1, 0x1FFFFFFF},
        {0, -1, 0x1FFFFFFF},
        {0x1FFFFFFF, 0x123456, 0x123456},
        {0x00FF00, 0x123456, 0x00FF00},
        {0x1FFFFFFF, 0, 0x1FFFFFFF},
    };
    for (const Case &c : cases) {
        TDesigner3D ds;
        if (c.env >= 0) {
            TXBSNode *s = ds.Environment()->Section("ParamFurn", true);
            // Both keys get the same value because the block and the extruded body are checked
            // against one expected colour.
            s->WriteInteger("ColorBlock", c.env);
            s->WriteInteger("ColorProfile", c.env);
        }
        TParamFurnPlank h;
        h.SetMaterial(QStringLiteral("Ручка"));
        h.SetColor(c.own);
        // The datum mode isn't stored with the fitting, but a build must still pass it on to the
        // block.
        h.SetDatumMode(fdmFaceEdge);
        const T3DPtr<TFurnBlock> block = h.MakeFurn(&ds);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->Color(), c.expected) << c.own << " " << c.env;
        EXPECT_EQ(block->Name(), QStringLiteral("Ручка"));
        EXPECT_EQ(block->DatumMode(), fdmFaceEdge);
        const T3DPtr<TExtrusionBody> body = h.MakeExtrusion(&ds);
        EXPECT_EQ(body->Color(), c.expected);
        EXPECT_EQ(body->MaterialName(), QStringLiteral("Ручка"));
        EXPECT_DOUBLE_EQ(body->MaterialWidth(), 100.0);
        // Reading the colours never adds the section to the environment.
        if (c.env < 0) {
            // Asking with false only looks the section up, where true would create it and spoil
            // the check.
            EXPECT_EQ(ds.Environment()->Section("ParamFurn", false), nullptr);
        }
    }
}

TEST_F(ParamFurn, PlaceHoleDrillsOnlyHolesWithADiameter)
{
    TDesigner3D ds;
    const T3DPtr<TFurnBlock> block = TObject3D::Create<TFurnBlock>(&ds);
    // A new hole has no diameter, and that means no hole: nothing is added to the block.
    TParamFurnHole zero;
    TParamFurnCustom::PlaceHole(block.get(), zero.Hole(), TVector3d(1, 2, 3), TVector3d(0, 0, -1));
    EXPECT_EQ(block->Count(), 0);

    TParamFurnHole blind;
    blind.Hole()->d = 5;
    blind.Hole()->h = 12;
    // The last argument is the panel thickness, 16. A hole with its own depth ignores it and stays
    // 12 deep.
    TParamFurnCustom::PlaceHole(block.get(), blind.Hole(), TVector3d(1, 2, 3), TVector3d(0, 0, -1), 16);
    ASSERT_EQ(block->Count(), 1);
    auto *fast = dynamic_cast<TFastener *>(block->GetObjectByIndex(0));
    ASSERT_TRUE(fast);
    EXPECT_EQ(fast->Position(), TVector3d(1, 2, 3));
    ASSERT_EQ(fast->Holes().Count(), 1);
    EXPECT_EQ(fast->Holes()[0]->Direction, TVector3d(0, 0, -1));
    EXPECT_DOUBLE_EQ(fast->Holes()[0]->Depth, 12);   // blind: its own depth

    // Only a diameter is set. Without a depth the hole goes through, so its depth is the thickness
    // passed in, 16.
    THoleFastener through;
    through.d = 8;
    TParamFurnCustom::PlaceHole(block.get(), &through, TVector3d(0, 0, 0), TVector3d(1, 0, 0), 16);
    ASSERT_EQ(block->Count(), 2);
    auto *f2 = dynamic_cast<TFastener *>(block->GetObjectByIndex(1));
    ASSERT_TRUE(f2);
    ASSERT_EQ(f2->Holes().Count(), 1);
    EXPECT_EQ(f2->Holes()[0]->DrillMode, hdmThrough);
    EXPECT_DOUBLE_EQ(f2->Holes()[0]->Depth, 16);
    EXPECT_EQ(f2->Holes()[0]->Direction, TVector3d(1, 0, 0));
}

// Preview builds run on worker threads, each on its own designer and copies
// of the fittings: the kinds' registry and the environment are only read.
TEST_F(ParamFurn, ThreadsBuildTheirOwnCopiesAtOnce)
{
    TParamFurnPlank original;
    original.SetMaterial(QStringLiteral("Ручка"));
    original.SetColor(0xABCDEF);
    original.Hole1()->Hole()->d = 5;
    // Written before the threads start and only read by them, so it can be shared without a lock.
    TXBSDoc stored;
    original.SaveTo(&stored);

    // Results go into a bool of the thread's own and are checked after the joins. The designer is
    // local because building changes it.
    auto work = [&stored](bool &Ok) {
        Ok = true;
        TDesigner3D ds;
        for (int i = 0; i < 20; ++i) {
            const auto f = F::CreateFromNode(&stored);
            const auto copy = f->MakeCopy();
            const T3DPtr<TFurnBlock> block = copy->MakeFurn(&ds);
            // Ok stays false once a round fails, so one bad build among the 20 is enough to fail
            // the thread.
            Ok = Ok && F::FurnEqual(f.get(), copy.get()) && block->Color() == 0xABCDEFu &&
                 block->Name() == QStringLiteral("Ручка") && ds.Environment()->Section("ParamFurn", false) == nullptr;
        }
    };
    bool ok1 = false, ok2 = false;
    // std::thread copies its arguments, so std::ref is needed for the result to reach ok1. The
    // flags may be read only after join, and they are declared before the threads that write to
    // them.
    std::thread t1(work, std::ref(ok1));
    std::thread t2(work, std::ref(ok2));
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

} // namespace
