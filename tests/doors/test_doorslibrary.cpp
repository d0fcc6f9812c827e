// The door library: its file on disk, the order of designs in it, what a
// reader skips or refuses, and new designs with unique names.
#include "TestDoorKinds.h"
#include "XBSBytes.h"

#include "core/XBSFormat.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsLibrary.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <limits>

#include <zlib.h>

extern const char DoorsDamagedDir[];

namespace {

struct DoorsLibraryTest : DoorKindsTest
{
    QTemporaryDir Dir;
    QString Path(const char *Name) const { return Dir.filePath(QString::fromUtf8(Name)); }

    static TTestDoorKind *NewDoor(TDoorsLibrary &Lib, const QString &Name)
    {
        auto *d = Lib.NewItem<TTestDoorKind>();
        d->SetName(Name);
        return d;
    }
    static QByteArray ReadFile(const QString &FileName)
    {
        QFile f(FileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void WriteFile(const QString &FileName, const QByteArray &Bytes)
    {
        QFile f(FileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Bytes);
    }
};

} // namespace

TEST_F(DoorsLibraryTest, SavesAndLoadsItsFile)
{
    TDoorsLibrary lib;
    TTestDoorKind *d = NewDoor(lib, "Oak");
    d->SetDepth(21);
    d->Material()->SetDefaults();
    d->SetGrain(ftoHorizontal);
    auto *r = lib.NewItem<TRailParamsSlide>();
    r->X5 = 3;
    const QString file = Path("lib.qdl");
    lib.SaveToFile(file);

    TXBSDoc doc;
    doc.LoadFromFile(file);
    EXPECT_EQ(doc.Name(), "DoorsLibrary");
    EXPECT_FALSE(doc.Compress());
    EXPECT_EQ(Keys(&doc), QStringList({"Version", "UID", "Node0", "Node1"}));
    EXPECT_EQ(doc.ReadInteger("Version"), 1);
    EXPECT_EQ(doc.ReadInteger("UID"), 2);

    TDoorsLibrary back;
    back.SetIsChanged(true);
    ASSERT_TRUE(back.LoadFromFile(file));
    EXPECT_FALSE(back.IsChanged());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.NextUID(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(TDrParamsCustom::DoorsEqual(lib.Items(i), back.Items(i))) << i;
    // Sorted by name: Latin before Cyrillic.
    EXPECT_EQ(back.Items(0)->Name(), "Oak");
    EXPECT_NE(qobject_cast<TRailParamsSlide *>(back.Items(1)), nullptr);
}

TEST_F(DoorsLibraryTest, WritesDesignsSortedByOrdinalName)
{
    TDoorsLibrary lib;
    for (const char *name : {"b", "a", "B"})
        NewDoor(lib, name);
    TXBSDoc doc("Root");
    doc.WriteString("Stale", "x");
    lib.SaveToRoot(&doc);
    EXPECT_EQ(Keys(&doc), QStringList({"UID", "Node0", "Node1", "Node2"}));
    EXPECT_EQ(doc.FindNode("Node0")->ReadString("Name"), "B");
    EXPECT_EQ(doc.FindNode("Node1")->ReadString("Name"), "a");
    EXPECT_EQ(doc.FindNode("Node2")->ReadString("Name"), "b");
    EXPECT_EQ(lib.Items(0)->Name(), "B");
    EXPECT_EQ(lib.Items(1)->Name(), "a");
    EXPECT_EQ(lib.Items(2)->Name(), "b");
}

TEST_F(DoorsLibraryTest, AnEmptyLibraryHasVersionAlone)
{
    TDoorsLibrary lib;
    const QString file = Path("empty.qdl");
    lib.SaveToFile(file);
    TXBSDoc doc;
    doc.LoadFromFile(file);
    EXPECT_EQ(Keys(&doc), QStringList({"Version"}));
    TDoorsLibrary back;
    EXPECT_TRUE(back.LoadFromFile(file));
    EXPECT_EQ(back.Count(), 0);
}

TEST_F(DoorsLibraryTest, TakesTheNextIdentifierFromTheFileAndShowsKnownKindsOnly)
{
    TXBSDoc doc("DoorsLibrary");
    doc.WriteInteger("Version", 1);
    doc.WriteInteger("UID", 7);
    TTestDoorKind d;
    d.SetDefaults();
    d.SetUID(2);
    d.SaveTo(doc.NodeNew("Node0"));
    TXBSNode *noKind = doc.NodeNew("Node1");
    noKind->WriteString("Name", "no kind");
    TXBSNode *unknown = doc.NodeNew("Node2");   // kept, not shown
    unknown->WriteInteger("Type", 9);
    TRailParamsSlide r;
    r.SetDefaults();
    r.SaveTo(doc.NodeNew("Whatever"));   // found by its kind, not its name
    const QString file = Path("seven.QDL");
    doc.SaveToFile(file);

    TDoorsLibrary lib;
    ASSERT_TRUE(lib.LoadFromFile(file));   // the extension in capitals
    ASSERT_EQ(lib.Count(), 2);
    EXPECT_EQ(lib.Items(0)->UID(), 2);
    EXPECT_NE(qobject_cast<TRailParamsSlide *>(lib.Items(1)), nullptr);
    EXPECT_EQ(lib.NewItem<TTestDoorKind>()->UID(), 7);
    EXPECT_EQ(lib.NextUID(), 8);
}

TEST_F(DoorsLibraryTest, FilesItDoesNotReadLeaveItEmpty)
{
    TDoorsLibrary lib;
    NewDoor(lib, "kept?");
    EXPECT_FALSE(lib.LoadFromFile(Path("missing.qdl")));
    EXPECT_EQ(lib.Count(), 0);

    NewDoor(lib, "x");
    lib.SaveToFile(Path("good.qdl"));
    ASSERT_TRUE(QFile::copy(Path("good.qdl"), Path("good.txt")));
    EXPECT_FALSE(lib.LoadFromFile(Path("good.txt")));
    EXPECT_EQ(lib.Count(), 0);
    EXPECT_FALSE(lib.IsChanged());

    // Old binary libraries are not imported.
    WriteFile(Path("old.DAT"), "DOORS");
    EXPECT_FALSE(lib.LoadFromFile(Path("old.DAT")));
    EXPECT_EQ(lib.Count(), 0);
    EXPECT_TRUE(lib.IsChanged());
}

TEST_F(DoorsLibraryTest, ADamagedFileGivesFalseAndWhatCouldBeRead)
{
    TDoorsLibrary lib;
    for (int i = 0; i < 20; ++i)
        NewDoor(lib, QString("Door %1").arg(i, 2, 10, QChar('0')));
    lib.SaveToFile(Path("full.qdl"));
    const QByteArray bytes = ReadFile(Path("full.qdl"));

    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"foreign", QByteArray("PK\x03\x04 not a library")},
        {"header only", bytes.left(5)},
        {"cut in the tree", bytes.left(bytes.size() - 40)},
        // Counts and indices out of range, which the reader reports with errors
        // of their own rather than as a short read.
        {"negative count of names", QByteArray("\x01\x00\x00\xff\x00\xff\xff\xff\xff", 9)},
        {"name index past the table", QByteArray("\x01\x00\x00\xff\x00\x00\x00\x00\x00\x07\x00\x00\x00"
                                                 "\x00\x00\x00\x00\x00",
                                                 18)},
        {"folder", QByteArray()},
    };
    for (const Case &c : cases) {
        const QString file = Path("damaged.qdl");
        QFile::remove(file);
        if (QByteArray(c.what) == "folder")
            ASSERT_TRUE(QDir().mkpath(file));
        else
            WriteFile(file, c.bytes);
        lib.SetIsChanged(true);
        EXPECT_FALSE(lib.LoadFromFile(file)) << c.what;
        EXPECT_FALSE(lib.IsChanged()) << c.what;
        EXPECT_LT(lib.Count(), 20) << c.what;
        for (int i = 0; i < lib.Count(); ++i)
            EXPECT_NE(qobject_cast<TTestDoorKind *>(lib.Items(i)), nullptr) << c.what;
        QDir(file).removeRecursively();
    }
}

// Cut anywhere, a library is refused as damaged (false, which the program
// reports as a damaged library). Cut inside a design's last value, the
// design raised the reader's error for a property of no name, as if the
// file held a design of its own that was wrong.
TEST_F(DoorsLibraryTest, EveryCutOfALibraryIsDamage)
{
    TDoorsLibrary lib;
    NewDoor(lib, "Oak")->Material()->SetDefaults();
    lib.NewItem<TRailParamsSlide>()->X5 = 3;
    auto *cutting = lib.NewItem<TDoorParamsCutting>();
    cutting->Doors()->SetSize(2);
    cutting->Doors()->GetDoor(1)->AddCutLine(T2DPoint{0, 500}, T2DPoint{500, 500});
    NewDoor(lib, "Ash");
    lib.SaveToFile(Path("whole.qdl"));
    const QByteArray bytes = ReadFile(Path("whole.qdl"));
    ASSERT_GT(bytes.size(), 100);

    // Every cut in the last design's end, and one in every few bytes before.
    const QString file = Path("cut.qdl");
    for (qsizetype n = 0; n < bytes.size(); n += n < bytes.size() - 300 ? 7 : 1) {
        WriteFile(file, bytes.left(n));
        TDoorsLibrary cut;
        bool read = true;
        ASSERT_NO_THROW(read = cut.LoadFromFile(file)) << "cut to " << n << " of " << bytes.size();
        ASSERT_FALSE(read) << "cut to " << n << " of " << bytes.size();
        EXPECT_FALSE(cut.IsChanged());
    }
}

TEST_F(DoorsLibraryTest, ADesignThatFailsToLoadAddsNothing)
{
    TXBSDoc doc("DoorsLibrary");
    TTestDoorKind d;
    d.SetDefaults();
    d.SaveTo(doc.NodeNew("Node0"));
    doc.NodeNew("Kept")->WriteInteger("Type", 9);
    d.SaveTo(doc.NodeNew("Node1"));
    doc.FindNode("Node1")->FindNode("Grain")->SetAsString("ftoDiagonal");
    TDoorsLibrary lib;
    NewDoor(lib, "mine");
    EXPECT_THROW(lib.LoadFromRoot(&doc), EPropertyConvertError);
    ASSERT_EQ(lib.Count(), 1);
    EXPECT_EQ(lib.Items(0)->Name(), "mine");
    TXBSDoc saved;
    lib.SaveToRoot(&saved);
    EXPECT_EQ(Keys(&saved), QStringList({"UID", "Node0"}));   // nor a kept node

    const QString file = Path("bad.qdl");
    doc.SaveToFile(file);
    EXPECT_THROW(lib.LoadFromFile(file), EPropertyConvertError);
    EXPECT_EQ(lib.Count(), 0);
}

// A design whose thickness (or any number) is none, or a size beyond any
// workshop, would read with the default in its place (16) and be saved so:
// the library is refused, naming the design and the field, and the one
// held stays, whatever type the number is stored as. A design of a kind
// without a class is kept as stored.
TEST_F(DoorsLibraryTest, ADesignWhoseSizeIsNoNumberIsRefusedByName)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct
    {
        Variant Value;
        const char *Told;
    } cases[] = {{Variant(nan), "Thickness = NAN"},
                 {Variant(inf), "Thickness = INF"},
                 {Variant(-inf), "Thickness = -INF"},
                 {Variant(1e308), "Thickness = 1E308"},
                 {Variant(int32_t(2000000000)), "Thickness = 2000000000"},
                 {Variant(int32_t(-2000000000)), "Thickness = -2000000000"},
                 {Variant::FromDateTime(nan), "Thickness = NAN"},
                 {Variant(float(inf)), "Thickness = INF"}};
    TDoorsLibrary sound;
    sound.NewDoorPanels()->SetName(QStringLiteral("Дверь"));
    TXBSDoc doc("DoorsLibrary");
    sound.SaveToRoot(&doc);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Told);
        TXBSDoc bad("DoorsLibrary");
        bad.Assign(&doc);
        bad.FindNode("Node0")->FindNode("Material")->FindNode("Thickness")->SetValue(c.Value);
        TDoorsLibrary lib;
        NewDoor(lib, "mine");
        try {
            lib.LoadFromRoot(&bad);
            ADD_FAILURE() << "read";
        } catch (const EReadError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Конструкция \"Дверь\": ") + QLatin1String(c.Told));
        }
        ASSERT_EQ(lib.Count(), 1);
        EXPECT_EQ(lib.Items(0)->Name(), "mine");
    }
    // Kept as stored when its kind has no class here.
    TXBSDoc kept("DoorsLibrary");
    kept.Assign(&doc);
    TXBSNode *other = kept.FindNode("Node0");
    other->OverwriteInteger("Type", 9);
    other->FindNode("Material")->FindNode("Thickness")->SetAsFloat(nan);
    TDoorsLibrary lib;
    lib.LoadFromRoot(&kept);
    EXPECT_EQ(lib.Count(), 0);
    TXBSDoc saved;
    lib.SaveToRoot(&saved);
    EXPECT_TRUE(std::isnan(saved.FindNode("Node0")->FindNode("Material")->ReadFloat("Thickness")));
}

// A door sheet of no thickness builds doors of none. Libraries of the earlier
// program hold such designs, so they are read as stored and listed for the
// user, whatever type the number has; a sound sheet or a band of no
// thickness is no news, and a later read starts the list anew.
TEST_F(DoorsLibraryTest, SheetsOfNoThicknessAreReadAndListed)
{
    TDoorsLibrary sound;
    sound.NewDoorPanels()->SetName(QStringLiteral("Дверь"));
    sound.NewDoorPanels()->SetName(QStringLiteral("Вторая"));
    TXBSDoc doc("DoorsLibrary");
    sound.SaveToRoot(&doc);   // in the order of their names
    TDoorsLibrary lib;
    lib.LoadFromRoot(&doc);
    EXPECT_TRUE(lib.SheetNotes().isEmpty());

    const struct
    {
        Variant Value;
        const char *Told;
    } cases[] = {{Variant(0.0), "Конструкция \"Вторая\": Thickness = 0"},
                 {Variant(int32_t(0)), "Конструкция \"Вторая\": Thickness = 0"},
                 {Variant(-16.0), "Конструкция \"Вторая\": Thickness = -16"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Told);
        TXBSDoc bad("DoorsLibrary");
        bad.Assign(&doc);
        bad.FindNode("Node0")->FindNode("Material")->FindNode("Thickness")->SetValue(c.Value);
        lib.Clear();
        EXPECT_TRUE(lib.SheetNotes().isEmpty());
        lib.LoadFromRoot(&bad);
        ASSERT_EQ(lib.Count(), 2);
        EXPECT_EQ(lib.SheetNotes(), QStringList{QString::fromUtf8(c.Told)});
    }
}

// Libraries as a user's file held them: a thickness stored as an integer of
// 2,000,000,000 and one stored as a date-typed NaN. Each is refused naming
// its design and field; nothing is read that a save could write as 16.
TEST_F(DoorsLibraryTest, NumbersStoredAsOtherTypesAreRefusedInFiles)
{
    const struct
    {
        const char *File;
        const char *Told;
    } cases[] = {
        {"door-library-thickness-int32-2e9.qdl", "Конструкция \"Int thick\": Thickness = 2000000000"},
        {"door-library-thickness-date-typed-nan.qdl", "Конструкция \"Date NaN thick\": Thickness = NAN"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        TDoorsLibrary lib;
        try {
            lib.LoadFromFile(QString::fromUtf8(DoorsDamagedDir) + QLatin1Char('/') + QString::fromUtf8(c.File));
            ADD_FAILURE() << "read";
        } catch (const EReadError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Told));
        }
        EXPECT_EQ(lib.Count(), 0);
    }
}

// Saved again after a load, even of a file that was compressed, a library
// writes the bytes it wrote the first time.
TEST_F(DoorsLibraryTest, SavingWritesTheSameBytesWhateverWasRead)
{
    TDoorsLibrary lib;
    NewDoor(lib, "a");
    lib.NewItem<TRailParamsSlide>();
    const QString file = Path("packed.qdl");
    lib.SaveToFile(file);
    const QByteArray first = ReadFile(file);
    lib.SaveToFile(file);
    EXPECT_EQ(ReadFile(file), first);
    TXBSDoc doc;
    doc.LoadFromFile(file);
    doc.SetCompress(true);
    doc.SaveToFile(file);
    ASSERT_EQ(ReadFile(file).at(4), 1);

    TDoorsLibrary back;
    ASSERT_TRUE(back.LoadFromFile(file));
    back.SaveToFile(file);
    EXPECT_EQ(ReadFile(file), first);
}

// A design of the library read back from a node without its kind (an
// editor's copy) is still saved with it, and the library keeps it.
TEST_F(DoorsLibraryTest, ADesignReadWithoutItsKindSurvivesTheNextLoad)
{
    TDoorsLibrary lib;
    TTestDoorKind *d = NewDoor(lib, "Edited");
    TXBSDoc edit;
    edit.WriteString("Name", "Edited again");
    edit.WriteFloat("Depth", 25);
    d->LoadFrom(&edit);
    const QString file = Path("edited.qdl");
    lib.SaveToFile(file);
    TDoorsLibrary back;
    ASSERT_TRUE(back.LoadFromFile(file));
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Items(0)->Name(), "Edited again");
    EXPECT_EQ(static_cast<TTestDoorKind *>(back.Items(0))->Depth(), 25);
}

TEST_F(DoorsLibraryTest, NewDesignsGetUniqueNamesWithinTheirKind)
{
    TDoorsLibrary lib;
    TTestDoorKind *first = lib.NewItem<TTestDoorKind>();
    EXPECT_EQ(first->Name(), "Test door");
    EXPECT_EQ(first->UID(), 0);
    EXPECT_EQ(lib.NewItem<TTestDoorKind>()->Name(), "Test door 1");
    // Case is ignored; the numbers are tried in turn from 1.
    first->SetName("TEST DOOR");
    NewDoor(lib, "test door 3");
    TTestDoorKind *third = lib.NewItem<TTestDoorKind>();
    EXPECT_EQ(third->Name(), "Test door 2");
    EXPECT_EQ(third->UID(), 3);
    EXPECT_EQ(lib.NewItem<TTestDoorKind>()->Name(), "Test door 4");

    // A design of another kind may bear the same name.
    auto *rail = lib.NewItem<TRailParamsSlide>();
    EXPECT_EQ(rail->Name(), "Новая система раздвижных дверей");
    rail->SetName("Test door 5");
    EXPECT_EQ(lib.NewItem<TTestDoorKind>()->Name(), "Test door 5");
    // A class counts the designs of the classes derived from it.
    rail->SetName("Новая система раздвижения");
    EXPECT_EQ(lib.NewItem(&TRailsParamsCustom::staticMetaObject)->Name(), "Новая система раздвижения 1");
    EXPECT_EQ(lib.Count(), 8);
    EXPECT_EQ(lib.IndexOf(rail), 5);

    EXPECT_THROW(lib.NewItem(nullptr), EInvalidOperation);
    EXPECT_THROW(lib.NewItem(&QObject::staticMetaObject), EInvalidOperation);
    EXPECT_EQ(lib.Count(), 8);
}

// Thousands of designs with default names: the next name is found in one
// pass over them, and only the exact text of a number takes it.
TEST_F(DoorsLibraryTest, ANewNameAmongManyDefaultNames)
{
    TDoorsLibrary lib;
    constexpr int n = 10000;
    auto add = [&lib](const QString &Name) {
        auto d = std::make_unique<TTestDoorKind>();
        d->SetDefaults();
        d->SetName(Name);
        lib.Add(std::move(d));
    };
    add(QStringLiteral("Test door"));
    for (int i = 1; i < n; ++i)
        add(QStringLiteral("Test door %1").arg(i));
    for (const char *near : {"Test door 0", "Test door 010000", "Test door +10000", "Test door  10000",
                             "Test door 10000 ", "Test door10000", "Test door 1e4"})
        add(QString::fromUtf8(near));
    add(QStringLiteral("TEST DOOR 10001"));
    EXPECT_EQ(lib.NewItem<TTestDoorKind>()->Name(), QStringLiteral("Test door %1").arg(n));
    EXPECT_EQ(lib.NewItem<TTestDoorKind>()->Name(), QStringLiteral("Test door %1").arg(n + 2));
}

TEST_F(DoorsLibraryTest, SavingIntoAFolderThatIsNotThereFails)
{
    TDoorsLibrary lib;
    NewDoor(lib, "a");
    EXPECT_THROW(lib.SaveToFile(Path("no/such/folder/lib.qdl")), EStreamError);
    EXPECT_EQ(lib.Count(), 1);
}

TEST_F(DoorsLibraryTest, KeepsPanelAndCuttingDoors)
{
    TDoorsLibrary lib;
    TDoorParamsPanels *panels = lib.NewDoorPanels();
    EXPECT_EQ(panels->Name(), "Новая конструкция панельных дверей");
    panels->Material()->SetThickness(19);
    panels->SetParts({"Ручка", "Доводчик"});
    EXPECT_EQ(lib.NewDoorPanels()->Name(), "Новая конструкция панельных дверей 1");
    TDoorParamsCutting *cutting = lib.NewDoorCutting();
    EXPECT_EQ(cutting->Name(), "Новая произвольная расстекловка");
    EXPECT_EQ(cutting->UID(), 2);
    // A new design has no doors yet: asking for one gives an empty layout.
    ASSERT_NE(cutting->Doors()->GetDoor(0), nullptr);
    EXPECT_EQ(cutting->GetPreviewDepth(), 0);
    // A row without doors is stored without its count, which reads as three.
    cutting->Doors()->SetSize(2);
    const QString file = Path("kinds.qdl");
    lib.SaveToFile(file);

    TDoorsLibrary back;
    ASSERT_TRUE(back.LoadFromFile(file));
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Items(i)->metaObject(), lib.Items(i)->metaObject()) << i;
        EXPECT_TRUE(TDrParamsCustom::DoorsEqual(lib.Items(i), back.Items(i))) << i;
    }

    // A kind's node with nothing but its kind gives that kind's defaults.
    TXBSDoc bare;
    bare.WriteInteger("Type", TDrParamsCustom::dptDoorCutting);
    std::unique_ptr<TDrParamsCustom> d = TDrParamsCustom::CreateDoorFromNode(&bare);
    ASSERT_NE(qobject_cast<TDoorParamsCutting *>(d.get()), nullptr);
    EXPECT_EQ(d->Name(), "Новая произвольная расстекловка");
    EXPECT_TRUE(d->IsConstruction());
    EXPECT_EQ(d->UID(), 0);
}

// A library made where the frame door and sliding system kinds exist, read
// where they don't: their designs are kept as stored and written back.
TEST_F(DoorsLibraryTest, KeepsDesignsOfKindsItCannotRead)
{
    TDrParamsCustom::RegisterKind(TDrParamsCustom::dptDoorCombo, nullptr);
    TDrParamsCustom::RegisterKind(TDrParamsCustom::dptRailSlide, nullptr);

    // Written as the library writes: sorted by name, the next UID below the
    // UIDs the two designs of unknown kinds already hold.
    TXBSDoc doc("DoorsLibrary");
    doc.WriteInteger("Version", 1);
    doc.WriteInteger("UID", 4);
    TXBSNode *frame = doc.NodeNew("Node0");
    frame->WriteFloat("Depth", 21);
    TXBSNode *profile = frame->NodeNew("Profile");
    profile->WriteString("MaterialName", "Профиль\rP-1");
    const char contour[] = {1, 0, 2, 0, 3};
    profile->NodeNew("Contour")->SetData(contour, sizeof contour);
    frame->WriteString("Name", "Test door");
    frame->WriteBool("IsConstruction", true);
    frame->WriteInteger("UID", 4);
    frame->WriteInteger("Type", TDrParamsCustom::dptDoorCombo);
    TDoorParamsPanels panels;
    panels.SetDefaults();
    panels.SetName("Дуб");
    panels.SaveTo(doc.NodeNew("Node1"));
    TXBSNode *slide = doc.NodeNew("Node2");
    slide->WriteFloat("X5", 3);
    slide->WriteString("Name", "Новая конструкция панельных дверей");
    slide->WriteInteger("UID", 5);
    slide->WriteInteger("Type", TDrParamsCustom::dptRailSlide);
    const QString file = Path("made-elsewhere.qdl");
    doc.SaveToFile(file);

    TDoorsLibrary lib;
    ASSERT_TRUE(lib.LoadFromFile(file));
    ASSERT_EQ(lib.Count(), 1);
    EXPECT_EQ(lib.Items(0)->Name(), "Дуб");
    const QString again = Path("again.qdl");
    lib.SaveToFile(again);
    EXPECT_EQ(ReadFile(again), ReadFile(file));

    // New designs take neither their UIDs nor, within their kind, their names.
    TTestDoorKind *door = lib.NewItem<TTestDoorKind>();   // of the frame door's kind
    EXPECT_EQ(door->Name(), "Test door 1");
    EXPECT_EQ(door->UID(), 6);
    TDoorParamsPanels *p = lib.NewDoorPanels();   // the sliding system's name is another kind's
    EXPECT_EQ(p->Name(), "Новая конструкция панельных дверей");
    EXPECT_EQ(p->UID(), 7);
    EXPECT_EQ(lib.NewItem<TRailParamsSlide>()->UID(), 8);
    lib.SaveToFile(again);

    // In their new places, the same nodes; with their kinds known, designs.
    TXBSDoc saved, first;
    saved.LoadFromFile(again);
    first.LoadFromFile(file);
    EXPECT_EQ(Keys(&saved), QStringList({"Version", "UID", "Node0", "Node1", "Node2", "Node3", "Node4", "Node5"}));
    EXPECT_EQ(TXBSNode::Compare(saved.FindNode("Node0"), first.FindNode("Node0")), 0);
    // Read before the panel door of its name, so written before it too.
    EXPECT_EQ(TXBSNode::Compare(saved.FindNode("Node3"), first.FindNode("Node2")), 0);
    EXPECT_EQ(saved.FindNode("Node4")->ReadInteger("UID"), 7);
    TDrParamsCustom::RegisterKind(TDrParamsCustom::dptDoorCombo, Make<TTestDoorKind>);
    TDrParamsCustom::RegisterKind(TDrParamsCustom::dptRailSlide, Make<TRailParamsSlide>);
    TDoorsLibrary back;
    ASSERT_TRUE(back.LoadFromFile(again));
    ASSERT_EQ(back.Count(), 6);
    auto *backFrame = qobject_cast<TTestDoorKind *>(back.Items(0));
    ASSERT_NE(backFrame, nullptr);
    EXPECT_EQ(backFrame->Depth(), 21);
    EXPECT_EQ(backFrame->UID(), 4);
    auto *backSlide = qobject_cast<TRailParamsSlide *>(back.Items(3));
    ASSERT_NE(backSlide, nullptr);
    EXPECT_EQ(backSlide->X5, 3);

    // Reading another file lets them go.
    EXPECT_FALSE(lib.LoadFromFile(Path("missing.qdl")));
    lib.SaveToRoot(&saved);
    EXPECT_EQ(Keys(&saved), QStringList({"UID"}));
}

namespace {

// A library of Depth records each holding the next, under a root with its
// UID; compressed when Packed.
QByteArray NestedLibrary(int Depth, bool Packed)
{
    Bytes body;
    body.table({"DoorsLibrary", "UID", "Node0"}).record(0, 2, 0).record(1, 0, 4).i32(1);
    for (int i = 0; i < Depth; ++i)
        body.record(2, i + 1 < Depth ? 1 : 0, 0);
    if (!Packed)
        return Bytes().header().raw(body);
    uLongf len = compressBound(uLong(body.b.size()));
    QByteArray packed(qsizetype(len), '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef *>(packed.data()), &len,
                        reinterpret_cast<const Bytef *>(body.b.constData()), uLong(body.b.size()), 9),
              Z_OK);
    packed.resize(qsizetype(len));
    return Bytes().header(1).raw(packed);
}

} // namespace

// A library whose structure the reader takes only in part is refused as
// damaged and nothing of it is read, so nothing can be saved over it as if
// it were the whole: a count that reads as none (the rest of the file is
// left unread), records without a name, records nested far beyond any
// design.
TEST_F(DoorsLibraryTest, AStructureReadOnlyInPartIsRefused)
{
    TDoorsLibrary one;
    NewDoor(one, "Дверь");
    one.SaveToFile(Path("one.qdl"));
    const QByteArray design = ReadFile(Path("one.qdl"));
    // The same file with the root's count of children made -2^31: the root's
    // record follows the name table.
    QByteArray negativeRoot = design;
    {
        const auto i32At = [&](qsizetype At) {
            int32_t v;
            std::memcpy(&v, negativeRoot.constData() + At, 4);
            return v;
        };
        qsizetype at = 5;
        const int32_t names = i32At(at);
        at += 4;
        for (int32_t i = 0; i < names; ++i)
            at += 4 + i32At(at);
        ASSERT_EQ(i32At(at + 4), 3);   // Version, UID, Node0
        const int32_t least = INT32_MIN;
        negativeRoot.replace(at + 4, 4, reinterpret_cast<const char *>(&least), 4);
    }
    struct TCase
    {
        const char *What;
        QByteArray File;
    };
    const TCase cases[] = {
        {"root of -2^31 children", negativeRoot},
        {"records of negative counts without names",
         Bytes().header().table({"UID"}).record(-1, 3, 0).record(0, 0, 4).i32(5).record(-1, -7, 0).record(-1, -1, 4).i32(
             1)},
        {"names of negative lengths",
         Bytes().header().i32(2).i32(-5).i32(-3).record(0, 2, 0).record(1, 0, 4).i32(7).record(0, 1, 0).record(1, 0, 4).i32(
             3)},
        {"nested 100000 deep", NestedLibrary(100000, false)},
        {"nested 100000 deep, compressed", NestedLibrary(100000, true)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        WriteFile(Path("hostile.qdl"), c.File);
        TDoorsLibrary lib;
        NewDoor(lib, "before");
        lib.SetIsChanged(true);
        EXPECT_FALSE(lib.LoadFromFile(Path("hostile.qdl")));
        EXPECT_EQ(lib.Count(), 0);
        EXPECT_FALSE(lib.IsChanged());
    }
    // A design nested as deep as designs are is read.
    WriteFile(Path("shallow.qdl"), NestedLibrary(200, false));
    TDoorsLibrary lib;
    EXPECT_TRUE(lib.LoadFromFile(Path("shallow.qdl")));
    TDoorsLibrary back;
    EXPECT_TRUE(back.LoadFromFile(Path("one.qdl")));
    EXPECT_EQ(back.Count(), 1);
}

// Many designs of a kind this program has no class for are kept through a
// save, none lost, none shown.
TEST_F(DoorsLibraryTest, ManyDesignsOfAnUnknownKindSurviveASave)
{
    constexpr int N = 1000;
    TXBSDoc doc("DoorsLibrary");
    doc.WriteInteger("Version", 1);
    doc.WriteInteger("UID", N + 1);
    for (int i = 0; i < N; ++i) {
        TXBSNode *d = doc.NodeNew(QByteArray("Node") + QByteArray::number(i));
        d->WriteString("Name", QString("Чужая %1").arg(i, 6, 10, QChar('0')));
        d->WriteInteger("UID", i + 1);
        d->WriteInteger("Type", 77);
    }
    doc.SetCompress(true);
    doc.SaveToFile(Path("foreign.qdl"));
    TDoorsLibrary lib;
    ASSERT_TRUE(lib.LoadFromFile(Path("foreign.qdl")));
    EXPECT_EQ(lib.Count(), 0);
    NewDoor(lib, "Своя");
    lib.SaveToFile(Path("saved.qdl"));
    TXBSDoc saved;
    saved.LoadFromFile(Path("saved.qdl"));
    int kept = 0;
    for (int i = 0; i < saved.Count(); ++i)
        kept += saved.GetNode(i)->ReadInteger("Type") == 77;
    EXPECT_EQ(kept, N);
}

TEST(DoorsImporter, ImportsNothing)
{
    TDoorsImporter imp;
    TDoorsLibrary lib;
    std::unique_ptr<TDoorParamsCustom> door;
    EXPECT_FALSE(imp.LoadLibraryFromFile("x.dat", &lib));
    EXPECT_FALSE(imp.LoadParamsFromFile("x.dat", door));
    EXPECT_FALSE(imp.SupportFormat("1"));
    EXPECT_EQ(door, nullptr);
}
