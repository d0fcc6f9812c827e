// Parametric fastener descriptions, their groups and the fastener database,
// with two small kinds of the tests' own standing in for the real ones.
#include "FurnTestUtil.h"

#include "core/XBSFormat.h"
#include "furniture/FurnArticles.h"
#include "furniture/ParamFasteners.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Kernel3DIDs.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// A cam tie reduced to one bore.
class TTestTie : public TParamFastener
{
    Q_OBJECT
    Q_PROPERTY(double D MEMBER D)
    Q_PROPERTY(double H MEMBER H)
public:
    Q_INVOKABLE TTestTie() { SetType(pftMiniFix); }
    double D = 0, H = 0;
    void SetDefaults() override
    {
        TParamFastener::SetDefaults();
        D = H = 0;
    }
    void SaveToXML(TXmlNode Node) const override
    {
        TParamFastener::SaveToXML(Node);
        Node.WriteFloat("D", D, 0);
        Node.WriteFloat("H", H, 0);
    }
    void LoadFromXML(TXmlNode Node) override
    {
        TParamFastener::LoadFromXML(Node);
        D = Node.ReadFloat("D", 0);
        H = Node.ReadFloat("H", 0);
    }
};

class TTestHole : public TParamFastener
{
    Q_OBJECT
    Q_PROPERTY(double d MEMBER d)
public:
    Q_INVOKABLE TTestHole() { SetType(pftHole); }
    double d = 0;
};

// A hinge reduced to a plate bore and two cup bores, with requests a kind may
// make that give no hole, and a body when asked for one.
class TTestHinge : public TParamFastener
{
    Q_OBJECT
    Q_PROPERTY(double D MEMBER D)
public:
    Q_INVOKABLE TTestHinge()
    {
        SetType(pftHinge);
        SetDatumMode(fdmFaceFace);
    }
    double D = 35;
    bool WithBody = false;
    void Build(TFastener *F) override
    {
        TParamFastener::Build(F);
        AddHole({0, -1, 0}, hdmBlind, 32, 0, 0, 5, 10);
        AddRotatedHole({-1, 0, 0}, hdmBlind, 0, 22, 0, D, 12, HalfPi);
        AddRotatedHole({-1, 0, 0}, hdmBlind, 0, 30, 24, 8, 10, HalfPi);
        // Fixed after the rotating part; a negative depth asks for a through hole.
        EXPECT_NE(AddHole({0, -1, 0}, hdmAutomatic, 64, 0, 0, 5, -5), nullptr);
        EXPECT_EQ(AddHole({0, -1, 0}, hdmBlind, 96, 0, 0, 0.001, 10), nullptr);
        EXPECT_EQ(AddHole({0, -1, 0}, hdmBlind, 96, 0, 0, 5, 0.001), nullptr);
        if (WithBody) {
            auto *b = TObject3D::CreateOwned<TExtrusionBody>(BodyList());
            b->Contour().AddRectangle(10, 20);
            b->SetThickness(5);
            b->SetPosition(TVector3d(0, 0, 100));
        }
    }
    void WriteParData(TXBSNode *Node) const override { Node->WriteFloat("HingeOffset", HingeOffset()); }
    void ReadParData(const TXBSNode *Node) override { SetHingeOffset(Node->ReadFloat("HingeOffset")); }
};

template <class T>
std::unique_ptr<TParamFastener> Make()
{
    return std::make_unique<T>();
}

// Registers the test kinds for the test's length and puts back whatever
// was registered before, so the real kinds' tests find theirs.
struct ParamFastTest : FurnTest
{
    static constexpr std::array<TParamFastType, 3> Codes{pftMiniFix, pftHinge, pftHole};
    std::array<TParamFastener::TMaker, 3> Previous{};
    ParamFastTest()
    {
        for (size_t i = 0; i < Codes.size(); ++i)
            Previous[i] = TParamFastener::KindMaker(Codes[i]);
        TParamFastener::RegisterKind(pftMiniFix, &Make<TTestTie>);
        TParamFastener::RegisterKind(pftHole, &Make<TTestHole>);
        TParamFastener::RegisterKind(pftHinge, &Make<TTestHinge>);
    }
    ~ParamFastTest() override
    {
        for (size_t i = 0; i < Codes.size(); ++i)
            TParamFastener::RegisterKind(Codes[i], Previous[i]);
    }

    static TTestTie *AddTie(TParamFastGroup &G, double D, double H)
    {
        auto *t = static_cast<TTestTie *>(G.AddNew());
        t->D = D;
        t->H = H;
        return t;
    }
    static QList<QByteArray> Keys(const TXBSNode *Node)
    {
        QList<QByteArray> k;
        for (int i = 0; i < Node->Count(); ++i)
            k << Node->Nodes(i)->Name();
        return k;
    }
    static QByteArray Saved(const TParamFastDB &DB)
    {
        TXBSDoc doc("Fasteners");
        DB.SaveTo(&doc);
        return doc.RawByteStr();
    }
    static QByteArray FileBytes(const QString &Name)
    {
        QFile f(Name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void WriteFile(const QString &Name, const QByteArray &Bytes)
    {
        QFile f(Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    // A database file with one "Стяжки" group of code Code holding a D x H tie.
    static void WriteTieFile(const QString &Name, int Code, double D, double H)
    {
        TParamFastGroup g(pftMiniFix);
        g.SetName(QStringLiteral("Стяжки"));
        AddTie(g, D, H);
        TXBSDoc doc("Fasteners");
        TXBSNode *n = doc.NodeNew("Group");
        g.SaveTo(n);
        n->FindNode("Class")->SetAsInteger(Code);
        doc.SaveToFile(Name);
    }
};

} // namespace

TEST_F(ParamFastTest, KindCodesWithoutARegisteredClassRaise)
{
    for (int code : {0, 14, 15, 200}) {
        SCOPED_TRACE(code);
        try {
            TParamFastener::CreateNew(static_cast<TParamFastType>(code));
            FAIL() << "no error";
        } catch (const E3DError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid param fastener type"));
        }
    }
    auto f = TParamFastener::CreateNew(pftMiniFix);
    EXPECT_NE(dynamic_cast<TTestTie *>(f.get()), nullptr);
    EXPECT_EQ(f->Type(), pftMiniFix);
    EXPECT_EQ(f->Color(), 0x1FFFFFFF);
    EXPECT_DOUBLE_EQ(f->InterfacialAngle(), HalfPi);
    EXPECT_DOUBLE_EQ(f->DefaultThroughDepth(), 1);
    EXPECT_EQ(f->DefaultMaterial(), QStringLiteral("Сталь"));

    EXPECT_EQ(TParamFastener::CreateFromNode(nullptr), nullptr);
    TXBSDoc doc;
    doc.WriteString("Name", QStringLiteral("x"));
    EXPECT_THROW(TParamFastener::CreateFromNode(&doc), E3DError);   // no "Class": 0
    doc.WriteInteger("Class", 258);   // not 2 by truncation
    EXPECT_THROW(TParamFastener::CreateFromNode(&doc), E3DError);
}

TEST_F(ParamFastTest, DescriptionStoresItsDimensionsThenTheCommonMembersThenItsClass)
{
    TTestTie t;
    t.SetName(QStringLiteral("Стяжка 15"));
    t.SetElements(QStringLiteral("Корпус\vШток"));
    t.SetColor(0x00FF0000);
    t.D = 15;
    t.H = 12.5;
    TXBSDoc doc;
    t.SaveTo(&doc);
    EXPECT_EQ(Keys(&doc), (QList<QByteArray>{"D", "H", "Name", "Elements", "Color", "Path", "Class"}));
    EXPECT_EQ(doc.ReadInteger("Class"), 2);

    auto back = TParamFastener::CreateFromNode(&doc);
    EXPECT_TRUE(TParamFastener::FastenerEqual(back.get(), &t));
    auto copy = t.MakeCopy();
    ASSERT_NE(dynamic_cast<TTestTie *>(copy.get()), nullptr);
    EXPECT_TRUE(TParamFastener::FastenerEqual(copy.get(), &t));
    static_cast<TTestTie *>(copy.get())->H = 12.6;
    EXPECT_FALSE(TParamFastener::FastenerEqual(copy.get(), &t));

    // Missing keys read as the defaults, not as what the object held.
    TXBSDoc sparse;
    sparse.WriteInteger("Class", 2);
    back->LoadFrom(&sparse);
    EXPECT_TRUE(back->Name().isEmpty());
    EXPECT_EQ(back->Color(), 0x1FFFFFFF);
    EXPECT_EQ(static_cast<TTestTie *>(back.get())->D, 0);
}

TEST_F(ParamFastTest, XmlFormLeavesOutEmptyTextsAndTheDefaultColour)
{
    TNativeXml xml("Fasteners");
    TTestTie t;
    t.D = 8;
    t.SaveToNodeXML(xml.Root().NodeNew("F"));
    TXmlNode plain = xml.Root().Nodes(0);
    EXPECT_EQ(plain.AttributeByName("Class"), QStringLiteral("2"));
    ASSERT_EQ(plain.NodeCount(), 2);   // D and H only
    EXPECT_EQ(plain.Nodes(0).Name(), QByteArray("D"));

    t.SetName(QStringLiteral("Стяжка"));
    t.SetPath(QStringLiteral("Стяжки"));
    t.SetColor(0x0000FF00);
    TXmlNode full = xml.Root().NodeNew("F");
    t.SaveToNodeXML(full);
    EXPECT_EQ(full.ReadString("Color"), QStringLiteral("$0000FF00"));
    QList<QByteArray> names;
    for (TXmlNode c : full)
        names << c.Name();
    EXPECT_EQ(names, (QList<QByteArray>{"Name", "Color", "Path", "D", "H"}));

    auto back = TParamFastener::CreateFromNodeXML(full);
    EXPECT_TRUE(TParamFastener::FastenerEqual(back.get(), &t));
    EXPECT_EQ(TParamFastener::CreateFromNodeXML(TXmlNode()), nullptr);
}

TEST_F(ParamFastTest, GroupMembersTakeTheGroupsKind)
{
    TParamFastGroup g(pftMiniFix);
    g.SetName(QStringLiteral("Стяжки"));
    EXPECT_EQ(AddTie(g, 15, 12)->Path(), QStringLiteral("Стяжки"));
    AddTie(g, 10, 10);
    g.SetSelectedIndex(1);
    TXBSDoc doc;
    g.SaveTo(&doc);
    EXPECT_EQ(Keys(&doc), (QList<QByteArray>{"Class", "Name", "Fastener", "Fastener"}));
    // The member's own class says a hole; the group reads it as a tie.
    doc.Nodes(3)->FindNode("Class")->SetAsInteger(pftHole);

    TParamFastGroup back;
    back.LoadFrom(&doc);
    EXPECT_EQ(back.Type(), pftMiniFix);
    EXPECT_EQ(back.Name(), QStringLiteral("Стяжки"));
    ASSERT_EQ(back.Count(), 2);
    auto *second = dynamic_cast<TTestTie *>(back[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->D, 10);
    EXPECT_THROW(back.Items(2), EListError);

    TParamFastGroup copy;
    copy.Assign(g);
    EXPECT_EQ(copy.SelectedIndex(), 1);
    EXPECT_EQ(copy.Count(), 2);
    copy.SetFastType(pftMiniFix);
    EXPECT_EQ(copy.Count(), 2);
    copy.SetFastType(pftHole);
    EXPECT_EQ(copy.Count(), 0);

    // The XML group form: attributes and one element per member.
    TNativeXml xml("Group");
    g.SaveToXML(xml.Root());
    TParamFastGroup fromXml;
    fromXml.LoadFromXML(xml.Root());
    EXPECT_EQ(fromXml.Type(), pftMiniFix);
    ASSERT_EQ(fromXml.Count(), 2);
    EXPECT_TRUE(TParamFastener::FastenerEqual(fromXml[0], g[0]));
}

TEST_F(ParamFastTest, MergeAddsOnlyMembersWithoutAnEqualOne)
{
    TParamFastGroup g(pftMiniFix), other(pftMiniFix);
    AddTie(g, 15, 12);
    AddTie(other, 15, 12);
    AddTie(other, 20, 12);
    AddTie(other, 20, 12);
    g.Merge(other);
    ASSERT_EQ(g.Count(), 2);
    EXPECT_EQ(static_cast<TTestTie *>(g[1])->D, 20);
    EXPECT_NE(g[1], other[1]);   // a copy
    g.Merge(g);
    EXPECT_EQ(g.Count(), 2);
}

TEST_F(ParamFastTest, FindGroupIgnoresCase)
{
    TParamFastDB db;
    db.LoadDefaults();
    ASSERT_EQ(db.Count(), 13);
    const char *names[] = {"Уголки", "Евровинты", "Шурупы", "Гвозди", "Полкодержатели", "Шканты", "Стяжки",
                           "Отверстия сквозные", "Отверстия глухие", "Петли", "Двойные стяжки", "Ручки-кнопки",
                           "Ручки-скобы"};
    const int codes[] = {7, 1, 1, 1, 8, 3, 2, 5, 6, 4, 9, 10, 11};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(db[i]->Name(), QString::fromUtf8(names[i]));
        EXPECT_EQ(db[i]->Type(), codes[i]);
        EXPECT_EQ(db[i]->Count(), 0);
    }
    EXPECT_EQ(db.FindGroup(QStringLiteral("стяжки")), db[6]);
    EXPECT_EQ(db.FindGroup(QStringLiteral("ШУРУПЫ"), pftScrew), db[2]);
    EXPECT_EQ(db.FindGroup(QStringLiteral("Шурупы"), pftPin), nullptr);
    EXPECT_EQ(db.FileName(), QString());
}

TEST_F(ParamFastTest, DatabaseFileRoundTripsAndFallsBackToXmlThenDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Fasteners.xbs"));

    TParamFastDB db;
    TParamFastGroup *ties = db.AddGroup(pftMiniFix, QStringLiteral("Стяжки"));
    AddTie(*ties, 15, 12)->SetName(QStringLiteral("Минификс"));
    db.AddGroup(pftHole, QStringLiteral("Отверстия"));
    db.AddGroup(pftBox, QStringLiteral("Коробки"));
    db.SaveToFile(file);

    // The document form drops the group of code 14.
    TParamFastDB back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.FileName(), file);
    ASSERT_EQ(back.Count(), 2);
    ASSERT_EQ(back[0]->Count(), 1);
    EXPECT_EQ(back[0]->Items(0)->Name(), QStringLiteral("Минификс"));
    const QString again = dir.filePath(QStringLiteral("again.xbs"));
    back.SaveToFile(again);
    TParamFastDB third;
    third.LoadFromFile(again);
    EXPECT_EQ(Saved(third), Saved(back));

    // The XML form is read when the file is not a document, and keeps code 14.
    TNativeXml xml("Fasteners");
    db.SaveToXML(xml.Root());
    const QString xmlFile = dir.filePath(QStringLiteral("Fasteners.xml"));
    xml.SaveToFile(xmlFile);
    back.LoadFromFile(xmlFile);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back[2]->Type(), pftBox);
    EXPECT_EQ(static_cast<TTestTie *>(back[0]->Items(0))->D, 15);

    // Neither form (or a form naming an unknown kind) gives the defaults.
    struct
    {
        const char *Name;
        QByteArray Bytes;
    } bad[] = {
        {"garbage", QByteArray("\x01\x00\x00\xFF\x00garbage", 12)},
        {"empty", QByteArray()},
        {"xml-member-of-code-14", QByteArray("<Fasteners><Group Class=\"14\" Name=\"Б\"><Fastener/></Group></Fasteners>")},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.Name);
        const QString name = dir.filePath(QString::fromLatin1(c.Name));
        WriteFile(name, c.Bytes);
        back.LoadFromFile(name);
        EXPECT_EQ(back.FileName(), name);
        ASSERT_EQ(back.Count(), 13);
        EXPECT_EQ(back[0]->Name(), QStringLiteral("Уголки"));
    }
    back.LoadFromFile(dir.filePath(QStringLiteral("missing")));
    EXPECT_EQ(back.Count(), 13);
}

// The defaults that stand in for an unreadable file are never flushed over it,
// until the file loads, is removed, or is saved on purpose; a missing file is
// written as before.
TEST_F(ParamFastTest, UnreadableDatabaseFileIsNeverFlushedOver)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Fasteners.xbs"));
    const QByteArray damaged("\x01\x00\x00\xFF\x00garbage", 12);
    auto flushRefused = [&](TParamFastDB &DB) {
        try {
            DB.Flush();
        } catch (const EWriteError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Файл крепежа"))) << e.what();
            EXPECT_TRUE(e.Message().contains(file)) << e.what();
            return true;
        }
        return false;
    };

    WriteFile(file, damaged);
    TParamFastDB db;
    db.LoadFromFile(file);
    EXPECT_EQ(db.Count(), 13);   // the fallback stays
    EXPECT_TRUE(db.LoadFailed());
    EXPECT_TRUE(flushRefused(db));
    db.SaveToFile(dir.filePath(QStringLiteral("elsewhere.xbs")));
    EXPECT_TRUE(flushRefused(db));
    EXPECT_EQ(FileBytes(file), damaged);

    // Saved on purpose over it: flushing works again.
    db.SaveToFile(file);
    EXPECT_FALSE(db.LoadFailed());
    db.AddGroup(pftHole, QStringLiteral("Мои"));
    db.Flush();
    TParamFastDB back;
    back.LoadFromFile(file);
    EXPECT_FALSE(back.LoadFailed());
    EXPECT_EQ(back.Count(), 14);

    // Removed by the user, or loading after a repair, lifts the refusal too.
    WriteFile(file, damaged);
    back.LoadFromFile(file);
    ASSERT_TRUE(back.LoadFailed());
    ASSERT_TRUE(QFile::remove(file));
    back.Flush();
    TParamFastDB flushed;
    flushed.LoadFromFile(file);
    EXPECT_FALSE(flushed.LoadFailed());
    EXPECT_EQ(Saved(flushed), Saved(back));
    WriteFile(file, damaged);
    back.LoadFromFile(file);
    ASSERT_TRUE(back.LoadFailed());
    db.SaveToFile(file);   // repaired by another program
    back.LoadFromFile(file);
    EXPECT_FALSE(back.LoadFailed());
    EXPECT_EQ(back.Count(), 14);

    // A missing file is no failure: the defaults are written to it.
    const QString missing = dir.filePath(QStringLiteral("missing.xbs"));
    TParamFastDB fresh;
    fresh.LoadFromFile(missing);
    EXPECT_FALSE(fresh.LoadFailed());
    fresh.Flush();
    TParamFastDB written;
    written.LoadFromFile(missing);
    EXPECT_FALSE(written.LoadFailed());
    EXPECT_EQ(Saved(written), Saved(fresh));
}

TEST_F(ParamFastTest, AddFromFileMergesByNameAndKind)
{
    QTemporaryDir dir;
    const QString mine = dir.filePath(QStringLiteral("mine.xbs"));
    const QString same = dir.filePath(QStringLiteral("same.xbs"));
    const QString otherCode = dir.filePath(QStringLiteral("other.xbs"));
    WriteTieFile(mine, pftMiniFix, 15, 12);
    WriteTieFile(same, pftMiniFix, 15, 12);
    WriteTieFile(otherCode, pftHole, 5, 0);

    TParamFastDB db;
    db.LoadFromFile(mine);
    db.AddFromFile(same);
    ASSERT_EQ(db.Count(), 1);
    EXPECT_EQ(db[0]->Count(), 1);   // an equal tie adds nothing

    WriteTieFile(same, pftMiniFix, 15, 14);
    db.AddFromFile(same);
    ASSERT_EQ(db[0]->Count(), 2);

    // The same name under another code is another group.
    db.AddFromFile(otherCode);
    ASSERT_EQ(db.Count(), 2);
    EXPECT_EQ(db[1]->Type(), pftHole);
    EXPECT_EQ(db.FileName(), mine);
}

TEST_F(ParamFastTest, FailedAddFromFileLeavesTheDatabaseAndItsFileAlone)
{
    QTemporaryDir dir;
    const QString mine = dir.filePath(QStringLiteral("mine.xbs"));
    WriteTieFile(mine, pftMiniFix, 15, 12);
    const QByteArray onDisk = FileBytes(mine);

    // An XML database, a damaged file, a missing one, and a document whose
    // second group names an unknown kind (the first one would merge).
    const QString xmlFile = dir.filePath(QStringLiteral("db.xml"));
    WriteFile(xmlFile, "<Fasteners><Group Class=\"2\" Name=\"Стяжки\"/></Fasteners>");
    const QString damaged = dir.filePath(QStringLiteral("damaged.xbs"));
    WriteFile(damaged, onDisk.left(onDisk.size() - 5));
    const QString unknownKind = dir.filePath(QStringLiteral("unknown.xbs"));
    {
        TXBSDoc doc("Fasteners");
        TParamFastGroup g(pftMiniFix);
        g.SetName(QStringLiteral("Новые"));
        AddTie(g, 1, 1);
        g.SaveTo(doc.NodeNew("Group"));
        TXBSNode *pins = doc.NodeNew("Group");
        pins->WriteInteger("Class", 15);
        pins->NodeNew("Fastener");
        doc.SaveToFile(unknownKind);
    }

    TParamFastDB db;
    db.LoadFromFile(mine);
    const QByteArray before = Saved(db);
    for (const QString &name : {xmlFile, damaged, unknownKind, dir.filePath(QStringLiteral("missing.xbs"))}) {
        SCOPED_TRACE(name.toStdString());
        try {
            db.AddFromFile(name);
            ADD_FAILURE() << "no error";
        } catch (const EReadError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Не удалось добавить крепеж из файла"))) << e.what();
            EXPECT_TRUE(e.Message().contains(name));
        }
        EXPECT_EQ(Saved(db), before);
        EXPECT_EQ(db.FileName(), mine);
    }
    db.Flush();
    EXPECT_EQ(FileBytes(mine), onDisk);
}

// A member whose numbers can't be read (a NaN where an integer is stored,
// a text where a number is, a size stored as NaN or infinity) is left out of its group, the other members and
// groups are read, and a save writes it back as stored.
TEST_F(ParamFastTest, AMemberThatCannotBeReadIsLeftOutAndKept)
{
    const struct
    {
        const char *What;
        std::function<void(TXBSNode *)> Damage;
        const char *Told;   // what the warning quotes of the stored value
    } cases[] = {
        {"colour NaN", [](TXBSNode *N) { N->FindNode("Color")->SetAsFloat(std::nan("")); }, "«без имени»: Color = NAN"},
        {"colour beyond 32 bits", [](TXBSNode *N) { N->FindNode("Color")->SetAsFloat(1e300); }, "«без имени»: Color = 1E300"},
        {"colour a text", [](TXBSNode *N) { N->FindNode("Color")->SetAsString(QStringLiteral("красный")); }, "«без имени»: Color = красный"},
        {"size a text", [](TXBSNode *N) { N->FindNode("D")->SetAsString(QStringLiteral("широкий")); }, "«без имени»: D = широкий"},
        {"size NaN", [](TXBSNode *N) { N->FindNode("D")->SetAsFloat(std::nan("")); }, "«без имени»: D = NAN"},
        {"size minus infinity", [](TXBSNode *N) { N->FindNode("H")->SetAsFloat(-HUGE_VAL); }, "«без имени»: H = -INF"},
        // Numbers stored as another type are numbers all the same.
        {"size a NaN typed as a date", [](TXBSNode *N) { N->FindNode("D")->SetValue(Variant::FromDateTime(std::nan(""))); },
         "«без имени»: D = NAN"},
        {"size an integer beyond any workshop", [](TXBSNode *N) { N->FindNode("H")->SetValue(Variant(int32_t(2000000000))); },
         "«без имени»: H = 2000000000"},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Fasteners.xbs"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TParamFastDB db;
        TParamFastGroup *ties = db.AddGroup(pftMiniFix, QStringLiteral("Стяжки"));
        AddTie(*ties, 15, 12);
        AddTie(*ties, 20, 12);
        AddTie(*ties, 25, 12);
        db.AddGroup(pftHole, QStringLiteral("Отверстия"));
        TXBSDoc doc("Fasteners");
        db.SaveTo(&doc);
        c.Damage(doc.Nodes(0)->Nodes(3));
        doc.SaveToFile(file);

        TParamFastDB back;
        back.LoadFromFile(file);
        EXPECT_FALSE(back.LoadFailed());
        ASSERT_EQ(back.Count(), 2);
        ASSERT_EQ(back[0]->Count(), 2);
        EXPECT_EQ(static_cast<TTestTie *>(back[0]->Items(0))->D, 15);
        EXPECT_EQ(static_cast<TTestTie *>(back[0]->Items(1))->D, 25);
        EXPECT_EQ(back[0]->UnreadCount(), 1);
        EXPECT_EQ(back[1]->Name(), QStringLiteral("Отверстия"));
        // The warning names the file, the member and its group, and quotes
        // what is stored.
        const QString told = back.LeftOutMessage();
        EXPECT_TRUE(told.contains(QStringLiteral("Fasteners.xbs")) && told.contains(QStringLiteral("группа «Стяжки»")) &&
                    told.contains(QString::fromUtf8(c.Told)))
            << told.toStdString();

        // Flushed (after an edit elsewhere), the file keeps the member; a copy
        // of the group keeps it too, a merge takes only what was read.
        back.Flush();
        TParamFastDB again;
        again.LoadFromFile(file);
        EXPECT_EQ(again[0]->Count(), 2);
        EXPECT_EQ(again[0]->UnreadCount(), 1);
        EXPECT_EQ(Saved(again), Saved(back));
        TParamFastGroup copy;
        copy.Assign(*back[0]);
        EXPECT_EQ(copy.UnreadCount(), 1);
        TParamFastGroup merged(pftMiniFix);
        merged.Merge(*back[0]);
        EXPECT_EQ(merged.Count(), 2);
        EXPECT_EQ(merged.UnreadCount(), 0);
        // Added to another database, the readable members join.
        TParamFastDB other;
        other.AddGroup(pftMiniFix, QStringLiteral("Стяжки"));
        other.AddFromFile(file);
        EXPECT_EQ(other[0]->Count(), 2);
    }
}

// The XML form reads a size written as no number ("NaN", "inf", 1e999) as
// 0, and the database is saved in the document form: such a member is left
// out and told like the document form's, and the save keeps the numbers as
// written, never 0.
TEST_F(ParamFastTest, AnXmlMemberWhoseSizeIsNoNumberIsLeftOutAndKept)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Fasteners.config"));
    WriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Fasteners><Group Class=\"2\" Name=\"Стяжки\">"
                    "<Fastener><Name>ok</Name><D>4</D><H>30</H></Fastener>"
                    "<Fastener><Name>nan</Name><D>NaN</D><H>nan</H></Fastener>"
                    "<Fastener><Name>inf</Name><D>inf</D><H>-Infinity</H></Fastener>"
                    "<Fastener><Name>big</Name><D>4</D><H>1e999</H></Fastener>"
                    "<Fastener><Name>inf</Name><D>1e-999</D><H>2,5</H></Fastener>"
                    "</Group></Fasteners>");
    TParamFastDB db;
    db.LoadFromFile(file);
    EXPECT_FALSE(db.LoadFailed());
    ASSERT_EQ(db.Count(), 1);
    // A name that reads like a number, a number too small for a double and a
    // decimal comma are no damage.
    ASSERT_EQ(db[0]->Count(), 2);
    EXPECT_EQ(db[0]->Items(0)->Name(), QStringLiteral("ok"));
    EXPECT_EQ(static_cast<TTestTie *>(db[0]->Items(1))->H, 2.5);
    EXPECT_EQ(db[0]->UnreadCount(), 3);
    const QString told = db.LeftOutMessage();
    for (const char *note : {"«nan»: D = NAN", "«inf»: D = INF", "«big»: H = INF"})
        EXPECT_TRUE(told.contains(QString::fromUtf8(note))) << note << ' ' << told.toStdString();

    // Saved, the members come back as they were written: left out again,
    // their numbers no number still.
    db.Flush();
    TParamFastDB back;
    back.LoadFromFile(file);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back[0]->Count(), 2);
    EXPECT_EQ(back[0]->UnreadCount(), 3);
    EXPECT_EQ(back.LeftOutMessage().section(QLatin1Char('\n'), 1), told.section(QLatin1Char('\n'), 1));
    TXBSDoc doc("Fasteners");
    doc.LoadFromFile(file);
    const TXBSNode *group = doc.Nodes(0);
    ASSERT_GE(group->Count(), 7);
    EXPECT_TRUE(std::isnan(group->Nodes(4)->ReadFloat("H")));
    EXPECT_EQ(group->Nodes(5)->ReadFloat("H"), -HUGE_VAL);
    EXPECT_EQ(group->Nodes(6)->ReadFloat("H"), HUGE_VAL);
    EXPECT_EQ(group->Nodes(6)->ReadFloat("D"), 4);
}

namespace {

void ExpectHole(const THole *H, TVector3d Pos, TVector3d Dir, double D, double Depth, THoleDrillMode Mode)
{
    EXPECT_NEAR((H->Position - Pos).Length(), 0, 1e-9) << H->Position.x << " " << H->Position.y << " " << H->Position.z;
    EXPECT_NEAR((H->Direction - Dir).Length(), 0, 1e-9);
    EXPECT_DOUBLE_EQ(H->Diameter(), D);
    EXPECT_DOUBLE_EQ(H->Depth, Depth);
    EXPECT_EQ(H->DrillMode, Mode);
}

} // namespace

TEST_F(ParamFastTest, MakeFastenerGivesTheHeaderAndHolesTurnedToTheAngleBetweenThePanels)
{
    TTestHinge h;
    h.SetName(QStringLiteral("Петля 110"));
    h.SetColor(0x00808080);
    h.SetThickness1(18);
    h.SetInterfacialAngle(Pi);
    h.SetHingeOffset(3);
    T3DPtr<TFastener> f = h.MakeFastener(&DS);
    ASSERT_TRUE(f);
    EXPECT_EQ(h.Fast(), nullptr);
    EXPECT_EQ(h.BodyList(), nullptr);
    EXPECT_EQ(f->Name(), QStringLiteral("Петля 110"));
    EXPECT_EQ(f->Color(), 0x00808080u);
    EXPECT_EQ(f->DatumMode(), fdmFaceFace);
    EXPECT_EQ(f->ParamType(), pftHinge);
    EXPECT_DOUBLE_EQ(f->ParamOffset(), 18);
    EXPECT_DOUBLE_EQ(f->RotationAngle(), Pi);
    EXPECT_GT(f->FastID(), 0);

    // Fixed holes first, the rotating part (each new hole at its start) after.
    ASSERT_EQ(f->Holes().Count(), 4);
    EXPECT_EQ(f->FirstRotHole(), 2);
    ExpectHole(f->Holes()[0], {32, 0, 0}, {0, -1, 0}, 5, 10, hdmBlind);
    ExpectHole(f->Holes()[1], {64, 0, 0}, {0, -1, 0}, 5, 1, hdmThrough);
    // Turned by a quarter about Z: (x, y) goes to (-y, x).
    ExpectHole(f->Holes()[2], {-30, 0, 24}, {0, -1, 0}, 8, 10, hdmBlind);
    ExpectHole(f->Holes()[3], {-22, 0, 0}, {0, -1, 0}, 35, 12, hdmBlind);

    // The kind's values went into a parameter document made for them.
    ASSERT_TRUE(f->HasParams());
    EXPECT_DOUBLE_EQ(f->GetParams()->ReadFloat("HingeOffset"), 3);
    EXPECT_EQ(f->TriCount(), 0);

    // Re-made from the fitting: its placement, thickness and parameters.
    TTestHinge again;
    again.SetDatumMode(fdmNone);
    f->SetDatumMode(fdmParallelFaces);
    f->SetParamOffset(22);
    T3DPtr<TFastener> f2 = again.MakeFastener(f.get(), &DS);
    EXPECT_EQ(again.DatumMode(), fdmParallelFaces);
    EXPECT_DOUBLE_EQ(again.Thickness1(), 22);
    EXPECT_DOUBLE_EQ(again.HingeOffset(), 3);
    EXPECT_EQ(f2->DatumMode(), fdmParallelFaces);
    EXPECT_NE(f2->FastID(), f->FastID());
}

// A kind that makes the one hole request it is given.
class TRequestKind : public TParamFastener
{
public:
    THoleDrillMode Mode = hdmAutomatic;
    double D = 0, H = 0;
    void Build(TFastener *F) override
    {
        TParamFastener::Build(F);
        AddHole({0, 0, -1}, Mode, 0, 0, 0, D, H);
    }
};

TEST_F(ParamFastTest, HoleRequestsByDepthAndMode)
{
    struct Row
    {
        THoleDrillMode Mode;
        double D, H;
        bool Made;
        double Depth;
        THoleDrillMode MadeMode;
    };
    // A negative depth asks for a through hole of the default depth, in
    // whatever mode it comes.
    const Row rows[] = {
        {hdmAutomatic, 5, -5, true, 3, hdmThrough}, {hdmThrough, 5, -5, true, 3, hdmThrough},
        {hdmBlind, 5, -5, true, 3, hdmThrough},     {hdmBlind, 5, 10, true, 10, hdmBlind},
        {hdmThrough, 5, -0.0005, false, 0, {}},     {hdmBlind, 5, 0.001, false, 0, {}},
        {hdmThrough, 0.001, -5, false, 0, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.Mode) << " D " << r.D << " H " << r.H);
        TRequestKind k;
        k.SetDefaultThroughDepth(3);
        k.Mode = r.Mode;
        k.D = r.D;
        k.H = r.H;
        T3DPtr<TFastener> f = k.MakeFastener(&DS);
        ASSERT_EQ(f->Holes().Count(), r.Made ? 1 : 0);
        if (r.Made)
            ExpectHole(f->Holes()[0], {0, 0, 0}, {0, 0, -1}, r.D, r.Depth, r.MadeMode);
    }
}

TEST_F(ParamFastTest, MakeFastenerListsTheElementsAndTakesTheBodies)
{
    TTestHinge h;
    h.WithBody = true;
    h.SetElements(QStringLiteral("Чашка\vПланка\v\vВинт\v"));
    T3DPtr<TFastener> f = h.MakeFastener(&DS);
    QStringList elems;
    ASSERT_TRUE(f->FillElements(&elems));
    EXPECT_EQ(elems, (QStringList{QStringLiteral("Чашка"), QStringLiteral("Планка"), QString(), QStringLiteral("Винт")}));
    // The parameter document made for the elements also holds the kind's values.
    EXPECT_DOUBLE_EQ(f->GetParams()->ReadFloat("HingeOffset", -1), 0);

    // The body's triangles, where the body stood, in the default material.
    auto box = TObject3D::Create<TExtrusionBody>(&DS);
    box->Contour().AddRectangle(10, 20);
    box->SetThickness(5);
    box->Build();
    EXPECT_EQ(f->TriCount(), box->TriCount());
    ASSERT_GE(f->TriListsCount(), 1);
    ASSERT_NE(f->GetTriList(0)->Material(), nullptr);
    EXPECT_EQ(f->GetTriList(0)->Material()->MaterialName(), QStringLiteral("Сталь"));
    // The size box holds the body and the holes (the cup's bore reaches y = 22 + 17.5).
    EXPECT_NEAR(f->SizeMax().z, 105, 1e-9);
    EXPECT_NEAR(f->SizeMax().y, 39.5, 1e-9);
}

TEST_F(ParamFastTest, NothingWrittenLeavesTheFittingWithoutParameters)
{
    TTestTie t;
    T3DPtr<TFastener> f = t.MakeFastener(&DS);
    EXPECT_FALSE(f->HasParams());
    EXPECT_EQ(f->Holes().Count(), 0);
    EXPECT_EQ(f->ParamType(), pftMiniFix);

    auto limits = TObject3D::Create<TModelLimits>(&DS);
    t.SetLimitsSize(limits.get());
    EXPECT_EQ(limits->LimitSize(), TVector3d(50, 50, 50));
}

#include "test_paramfasteners.moc"
