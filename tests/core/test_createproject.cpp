/*
 * Checks project lists: their entries, their XML and dBase files, their expansion into a flat walk
 * of files, and the cutting and estimate data they carry. Most tests write small files into a
 * temporary folder tree, load or build a TProjectFile on it, call CreateListAllFiles and then step
 * through the result with FirstFile, NextFile and CurrentFile. That order matters, since the walk
 * shows what the expansion built. Refusals during expansion arrive as message boxes, which a
 * TBoxes object in scope collects as text, while loading reports them by a false result or an
 * exception.
 */
#include "core/CreateProject.h"

#include "FolderPaths.h"
#include "core/DBFDat.h"
#include "core/MessageDialogs.h"
#include "core/VorParamsPaths.h"
#include "platform/NativeXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "NullDialogs.h"

namespace {

using TBoxes = TBoxRecorder;

// Creates the file or cuts an existing one to the new bytes; the folder has to exist. A failed
// ASSERT_TRUE returns from this helper alone, so the calling test is marked failed but runs on.
// The file is closed when f goes out of scope, before the caller reads it.
void Touch(const QString &Name, const QByteArray &Bytes = "x")
{
    QFile f(Name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
}

// Gives each test its own temporary root, with one TFolderPaths on it that the projects made by
// NewProject share, so that they all resolve names against the same folders.
class ProjectTest : public ::testing::Test
{
protected:
    ProjectTest() : Paths(std::make_shared<TFolderPaths>(Dir.path())) {}

    QString Models() { return Paths->GetModelsPath(); }
    QString Projects() { return Paths->GetProjectsPath(); }

    std::unique_ptr<TProjectFile> NewProject() { return std::make_unique<TProjectFile>(Paths); }

    // Writes a project file of entries (name, designation, count) in the
    // projects folder.
    void WriteProject(const QString &Name, std::initializer_list<std::tuple<const char *, const char *, int>> Entries)
    {
        // The entries get an empty sub-name, so this helper suits models and nested projects but
        // not library documents. A count below 1 would be stored as 1 by SetCountFile.
        auto p = NewProject();
        for (const auto &[name, sign, count] : Entries) {
            const int i = p->AddItem(QString::fromUtf8(name), QString(), QString::fromUtf8(sign));
            p->Items(i)->SetCountFile(count);
        }
        p->SaveToFile(Projects() + Name);
    }

    // The files a walk yields: name, designation and count of each.
    static QStringList Walk(TProjectFile &P)
    {
        QStringList r;
        // Ends a walk that doesn't reach its end by itself after 100 steps and marks it as
        // endless, instead of hanging the run. A list of exactly 100 files would get the mark too,
        // so the lists walked here must stay shorter.
        int guard = 0;
        for (P.FirstFile(); !P.EofFiles() && guard < 100; P.NextFile(), ++guard) {
            TProjectFile *f = P.CurrentFile();
            // A null entry in mid-walk is recorded rather than dereferenced. An empty designation
            // leaves two spaces in the text: a.q3d with count 1 gives "a.q3d  1", which is how the
            // expected lists below are written.
            r << (f ? QStringLiteral("%1 %2 %3").arg(f->Name, f->Sign).arg(f->CountFile()) : QStringLiteral("<none>"));
        }
        if (guard == 100)
            r << QStringLiteral("<endless>");
        return r;
    }

    // Declared before Paths because members are built in this order: the constructor needs the
    // path of the finished folder. The folder is also removed last, after the test's shared Paths
    // pointer is released.
    QTemporaryDir Dir;
    std::shared_ptr<TFolderPaths> Paths;
};

} // namespace

// --- entries ------------------------------------------------------------------------

TEST_F(ProjectTest, EntriesTakeKindAndFolderFromTheExtension)
{
    struct Case
    {
        const char *name;
        const char *sub;
        TProjectFile::TProjectFileType kind;
        QString full;
    };
    const QString r = Dir.path() + QLatin1Char('/');
    // The extension picks both kind and folder, whatever its case, while the name keeps its own
    // spelling. A library entry's full name joins library and document with two backslashes. An
    // unknown extension, or none, counts as a project.
    const Case cases[] = {
        {"sheet.ldw", "", TProjectFile::pftModel, r + "drawings/sheet.ldw"},
        {"SHEET.LDW", "", TProjectFile::pftModel, r + "drawings/SHEET.LDW"},
        {"m.q3d", "", TProjectFile::pftModel, r + "models/m.q3d"},
        {"sub/M.Q3D", "", TProjectFile::pftModel, r + "models/sub/M.Q3D"},
        {"lib.qyn", "Кухни\\угол.q3d", TProjectFile::pftLibrary, r + "libs/lib.qyn\\\\Кухни\\угол.q3d"},
        {"LIB.QYF", "a.q3d", TProjectFile::pftLibrary, r + "libs/LIB.QYF\\\\a.q3d"},
        {"c.obl", "", TProjectFile::pftCutting, r + "lists/c.obl"},
        {"cab.shn", "", TProjectFile::pftCabinet, r + "cabinets/cab.shn"},
        {"f.FR3D", "", TProjectFile::pftFragment, r + "fragments/f.FR3D"},
        {"p.qprj", "", TProjectFile::pftProject, r + "projects/p.qprj"},
        {"notes.txt", "", TProjectFile::pftProject, r + "projects/notes.txt"},
        {"noext", "", TProjectFile::pftProject, r + "projects/noext"},
    };
    auto p = NewProject();
    for (const Case &c : cases) {
        const int i = p->AddItem(QString::fromUtf8(c.name), QString::fromUtf8(c.sub), QStringLiteral("S"));
        TProjectFile *e = p->Items(i);
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->FileType(), c.kind) << c.name;
        EXPECT_EQ(e->FullName(), c.full) << c.name;
        EXPECT_EQ(e->Sign, QStringLiteral("S"));
        // Entries hold the same folder object as their list, so they resolve names against the
        // same root.
        EXPECT_EQ(e->PathInterface(), p->PathInterface());
    }
    // Only a project has items.
    EXPECT_EQ(p->Items(0)->Items(0), nullptr);
    // An index outside the list gives null here, whereas Exchange answers false and Delete throws,
    // as the next test shows. Callers have to handle the three differently.
    EXPECT_EQ(p->Items(-1), nullptr);
    EXPECT_EQ(p->Items(p->Count()), nullptr);
}

TEST_F(ProjectTest, ListOperations)
{
    auto p = NewProject();
    p->AddItem(QStringLiteral("b.q3d"), QString(), QStringLiteral("2"));
    p->AddItem(QStringLiteral("lib.qyn"), QStringLiteral("Doc.q3d"), QStringLiteral("3"));
    p->AddItem(QStringLiteral("a.q3d"), QString(), QStringLiteral("1"));
    p->Items(0)->SetCountFile(5);
    // Zero is raised to 1, so an entry can't drop out of a product by its count.
    p->Items(1)->SetCountFile(0);
    EXPECT_EQ(p->Items(1)->CountFile(), 1);

    // Name and sub-name both have to match, ignoring case. The library name alone, with an empty
    // sub-name, finds nothing on the next line.
    EXPECT_EQ(p->FindItem(QStringLiteral("LIB.QYN"), QStringLiteral("doc.Q3D")), p->Items(1));
    EXPECT_EQ(p->FindItem(QStringLiteral("lib.qyn"), QString()), nullptr);
    // Three entries make 2 the last valid index. Both refused calls must leave the order alone, or
    // the exchange of 0 and 2 below would not bring a.q3d to the front.
    EXPECT_FALSE(p->Exchange(0, 3));
    EXPECT_FALSE(p->Exchange(-1, 0));
    EXPECT_TRUE(p->Exchange(0, 2));
    EXPECT_EQ(p->Items(0)->Name, QStringLiteral("a.q3d"));

    // Joins the designations into one string, so an order can be compared at a glance: 1 is a.q3d,
    // 2 is b.q3d and 3 is lib.qyn.
    auto names = [&] {
        QString r;
        for (int i = 0; i < p->Count(); ++i)
            r += p->Items(i)->Sign;
        return r;
    };
    p->SortByCountFile();
    // Counts sort upwards, so b.q3d with 5 comes last. The other two both have 1, and their order
    // among themselves is left open, which is why just the last character is compared.
    EXPECT_EQ(names().right(1), QStringLiteral("2"));
    p->SortByName();
    EXPECT_EQ(names(), QStringLiteral("123"));
    // Moves a.q3d from first to last in the order by designation, so sorting by sign can't pass by
    // leaving the order by name as it was.
    p->Items(0)->Sign = QStringLiteral("9");
    p->SortBySign();
    EXPECT_EQ(names(), QStringLiteral("239"));
    p->Delete(0);
    EXPECT_EQ(names(), QStringLiteral("39"));
    // Two entries are left, so 2 is the first index past the end.
    EXPECT_THROW(p->Delete(2), EListError);
}

// ContainsFolder changes its second argument: on a match it cuts the folder off, otherwise it
// leaves the name as it was. Case is ignored, for Cyrillic too, and slash and backslash count as
// equal, but the rest keeps its own separators. An empty folder contains a relative name and cuts
// nothing.
TEST(ProjectFolders, ContainsFolderCutsOnlyALeadingFolder)
{
    struct Case
    {
        const char *folder;
        const char *name;
        bool contained;
        const char *rest;
    };
    const Case cases[] = {
        {"/data/Models/", "/data/Models/kitchen/a.q3d", true, "kitchen/a.q3d"},
        {"/data/Models/", "/DATA/models/a.q3d", true, "a.q3d"},
        {"/data/Модели/", "/data/МОДЕЛИ/a.q3d", true, "a.q3d"},
        {"C:/Vorta/Models/", "c:\\vorta\\models\\sub\\a.q3d", true, "sub\\a.q3d"},
        // Found in the middle is not inside the folder.
        {"/Models/", "/backup/Models/a.q3d", false, "/backup/Models/a.q3d"},
        {"/data/Models/", "/data/Mod", false, "/data/Mod"},
        {"", "a.q3d", true, "a.q3d"},
    };
    for (const Case &c : cases) {
        // A fresh variable for each case, because the call may shorten it in place.
        QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(TProjectFile::ContainsFolder(QString::fromUtf8(c.folder), name), c.contained) << c.name;
        EXPECT_EQ(name, QString::fromUtf8(c.rest)) << c.name;
    }
}

// --- the XML file -------------------------------------------------------------------

TEST_F(ProjectTest, TheXmlFileHoldsEveryValueAndReadsBack)
{
    auto p = NewProject();
    p->AddItem(QStringLiteral("Кухня.q3d"), QString(), QStringLiteral("К-1"));
    p->Items(0)->Note = QStringLiteral("note");
    p->Items(0)->Comment = QStringLiteral("comment");
    p->Items(0)->SetCountFile(3);
    p->AddItem(QStringLiteral("lib.qyn"), QStringLiteral("a\\b.q3d"), QString());
    auto cut = std::make_unique<TParamCuttingInfo>();
    cut->Name = QStringLiteral("ЛДСП");
    cut->Article = QStringLiteral("A1");
    cut->Value = 2.5;
    cut->CountCuts = 7;
    // The list takes over the parameter, and cut is null afterwards, so its values are set before
    // this line.
    p->CuttingInfo()->Add(std::move(cut));
    p->CuttingInfo()->ProductCount = 4;
    const QString estimate = QStringLiteral(
        "<Root><Materials><M><Name>Клей</Name><Article>K</Article><Value>9</Value><CountHand>1.5</CountHand></M>"
        "</Materials></Root>");
    p->EstimateInfo()->LoadFromString(estimate);

    const QString file = Projects() + QStringLiteral("p.qprj");
    p->SaveToFile(file);
    EXPECT_EQ(p->ProjectName(), file);

    // Reads the file with the plain XML class first. A slip made alike in saving and loading would
    // cancel out in the round trip further down, but not here.
    TNativeXml doc;
    doc.LoadFromFile(file);
    EXPECT_EQ(doc.Root().Name(), QByteArray("Document"));
    const TXmlNode list = doc.Root().FindNode("DataProject").FindNode("ListFiles");
    ASSERT_EQ(list.NodeCount(), 2);
    // Pins the order of the elements as well as their values. Empty texts are written too, and the
    // count that was not set comes out as 1.
    QByteArrayList children;
    for (TXmlNode n : list.Nodes(1))
        children << n.Name() + '=' + n.ValueAsString().toUtf8();
    EXPECT_EQ(children, (QByteArrayList{"Type=1", "Name=lib.qyn", "SubName=a\\b.q3d", "Sign=", "Note=", "Comment=",
                                        "Count=1"}));
    const TXmlNode cutting = doc.Root().FindNode("DataProject").FindNode("CuttingInfo");
    EXPECT_EQ(cutting.FindNode("Parameters").Nodes(0).ReadFloat("CountCuts"), 7);
    EXPECT_EQ(cutting.ReadInteger("ProductCount"), 4);
    // The estimate is stored as the text of a single element, not as child elements, so it has to
    // come back character for character.
    EXPECT_EQ(doc.Root().FindNode("DataProject").FindNode("EstimateInfo").ValueAsString(), estimate);

    auto back = NewProject();
    ASSERT_TRUE(back->LoadFromFile(file));
    EXPECT_EQ(back->ProjectName(), file);
    ASSERT_EQ(back->Count(), 2);
    const TProjectFile *e = back->Items(0);
    EXPECT_EQ(e->FileType(), TProjectFile::pftModel);
    EXPECT_EQ(e->Name, QStringLiteral("Кухня.q3d"));
    EXPECT_EQ(e->Sign, QStringLiteral("К-1"));
    EXPECT_EQ(e->Note, QStringLiteral("note"));
    EXPECT_EQ(e->Comment, QStringLiteral("comment"));
    EXPECT_EQ(e->CountFile(), 3);
    EXPECT_EQ(back->Items(1)->SubName, QStringLiteral("a\\b.q3d"));
    ASSERT_TRUE(back->HasInfoCutting());
    // The cast relies on the items of a cutting set being TParamCuttingInfo objects; Items returns
    // them by their base type.
    const auto *bc = static_cast<TParamCuttingInfo *>(back->CuttingInfo()->Items(0));
    EXPECT_EQ(bc->Name, QStringLiteral("ЛДСП"));
    EXPECT_EQ(bc->Value, 2.5);
    EXPECT_EQ(bc->CountCuts, 7);
    // The test didn't set Active, so this shows the value a parameter has after loading.
    EXPECT_TRUE(bc->Active);
    EXPECT_EQ(back->CuttingInfo()->ProductCount, 4);
    EXPECT_EQ(back->EstimateInfo()->SaveToString(), estimate);
    EXPECT_TRUE(back->HasInfoEstimate());
    // Comparing the whole text covers the fields not checked one by one above.
    EXPECT_EQ(back->SaveToString(), p->SaveToString());
}

TEST_F(ProjectTest, SavingKeepsTheFilesOtherElements)
{
    const QString file = Projects() + QStringLiteral("p.qprj");
    // Mine and Extra are elements the project doesn't use, one under the root and one beside the
    // list. Saving must update the existing document rather than write a new one, yet the old
    // entry inside ListFiles has to go.
    Touch(file, "<Document><Mine>kept</Mine><DataProject><Extra>1</Extra><ListFiles><File><Name>old.q3d</Name>"
                "</File></ListFiles></DataProject></Document>");
    auto p = NewProject();
    p->AddItem(QStringLiteral("new.q3d"), QString(), QString());
    p->SaveToFile(file);
    TNativeXml doc;
    doc.LoadFromFile(file);
    EXPECT_EQ(doc.Root().ReadString("Mine"), QStringLiteral("kept"));
    EXPECT_EQ(doc.Root().FindNode("DataProject").ReadString("Extra"), QStringLiteral("1"));
    const TXmlNode list = doc.Root().FindNode("DataProject").FindNode("ListFiles");
    ASSERT_EQ(list.NodeCount(), 1);
    EXPECT_EQ(list.Nodes(0).ReadString("Name"), QStringLiteral("new.q3d"));

    // A file that is no XML is replaced.
    Touch(file, "not xml <<<");
    // The save must not fail on the unreadable content it finds, and p still holds its one entry
    // from before.
    p->SaveToFile(file);
    auto back = NewProject();
    ASSERT_TRUE(back->LoadFromFile(file));
    EXPECT_EQ(back->Count(), 1);
}

TEST_F(ProjectTest, ReadingTakesWhatIsThere)
{
    auto p = NewProject();
    // Each child of ListFiles becomes an entry whatever its tag, even an empty one. An absent kind
    // is taken as a model, and counts of 0 and -4 are read as 1.
    ASSERT_TRUE(p->LoadFromString(QStringLiteral(
        "<Document><DataProject><ListFiles><File><Type>3</Type><Name>n.qprj</Name><Count>0</Count></File>"
        "<Other><Name>x.q3d</Name><Count>-4</Count></Other><Empty/></ListFiles></DataProject></Document>")));
    ASSERT_EQ(p->Count(), 3);
    EXPECT_EQ(p->Items(0)->FileType(), TProjectFile::pftProject);
    EXPECT_EQ(p->Items(0)->CountFile(), 1);
    EXPECT_EQ(p->Items(1)->FileType(), TProjectFile::pftModel);
    EXPECT_EQ(p->Items(1)->Name, QStringLiteral("x.q3d"));
    EXPECT_EQ(p->Items(1)->CountFile(), 1);
    EXPECT_EQ(p->Items(2)->Name, QString());
    EXPECT_FALSE(p->HasInfo());
    // Without cutting data in the document, the product count is 1, not 0.
    EXPECT_EQ(p->CuttingInfo()->ProductCount, 1);

    // A kind this program doesn't know can't be read.
    EXPECT_FALSE(p->LoadFromString(QStringLiteral(
        "<Document><DataProject><ListFiles><File><Type>6</Type></File></ListFiles></DataProject></Document>")));
    EXPECT_FALSE(p->LoadFromString(QString()));
    // Broken XML throws, while an empty text or an unknown kind above just gives false. Callers
    // need to handle both ways of failing.
    EXPECT_THROW(p->LoadFromString(QStringLiteral("<Document>")), EReadError);

    // Upper case on purpose: the extension test that lets a file count as a project ignores case.
    const QString file = Projects() + QStringLiteral("P.QPRJ");
    Touch(file, "<Document/>");
    ASSERT_TRUE(p->LoadFromFile(file));
    EXPECT_EQ(p->ProjectName(), file);
    // LoadFromString keeps the name; other extensions are no projects.
    ASSERT_TRUE(p->LoadFromString(QStringLiteral("<Document/>")));
    EXPECT_EQ(p->ProjectName(), file);
    Touch(Projects() + QStringLiteral("p.xml"), "<Document/>");
    EXPECT_FALSE(p->LoadFromFile(Projects() + QStringLiteral("p.xml")));
    Touch(file, "<Document>");
    EXPECT_THROW(p->LoadFromFile(file), EReadError);
}

// A count, a kind or a cutting value written as no number ("NaN", "inf",
// 1e999) would read as another (a count of 1, the first kind, 0) and be
// saved so: the list is refused as damaged, read from a file or a text.
TEST_F(ProjectTest, NumbersThatAreNoneMakeTheListUnreadable)
{
    // Builds one otherwise valid entry around the count, so a refusal can be put down to the
    // number alone.
    auto entry = [](const char *Count) {
        return QStringLiteral("<File><Type>0</Type><Name>a.q3d</Name><Count>%1</Count></File>").arg(QLatin1String(Count));
    };
    auto list = [](const QString &Entries, const QString &Cutting) {
        return QStringLiteral("<?xml version=\"1.0\"?><Document><DataProject><ListFiles>") + Entries +
               QStringLiteral("</ListFiles><CuttingInfo>") + Cutting + QStringLiteral("</CuttingInfo></DataProject></Document>");
    };
    const QString param = QStringLiteral("<Parameters><Parameter><Name>x</Name><Value>2</Value><LengthCuts>%1</LengthCuts>"
                                         "</Parameter></Parameters>");
    // Most cases carry one bad number, so each place is tested by itself: the count of a later
    // entry, the kind, a value directly in the cutting data and one inside a parameter. The last
    // case combines several.
    const struct
    {
        const char *What;
        QString Xml;
    } cases[] = {
        {"count NaN", list(entry("1") + entry("NaN"), QString())},
        {"count inf", list(entry("inf"), QString())},
        {"count 1e999", list(entry("1e999"), QString())},
        {"count -Infinity", list(entry("-Infinity"), QString())},
        {"kind nan", list(QStringLiteral("<File><Type>nan</Type><Name>a.q3d</Name></File>"), QString())},
        {"cutting value nan", list(entry("2"), QStringLiteral("<Name>x</Name><Value>nan</Value>"))},
        {"parameter -inf", list(entry("2"), param.arg(QLatin1String("-inf")))},
        {"the damaged list",
         list(entry("1") + entry("NaN") + entry("inf") + entry("1e999"),
              QStringLiteral("<Name>x</Name><Value>nan</Value><LengthCuts>-inf</LengthCuts><CountCuts>1e999</CountCuts>"))},
    };
    const QString file = Projects() + QStringLiteral("Numbers.qprj");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        auto p = NewProject();
        EXPECT_FALSE(p->LoadFromString(c.Xml));
        Touch(file, c.Xml.toUtf8());
        EXPECT_FALSE(p->LoadFromFile(file));
    }
    // Numbers, a count that is none at all (read as 1, as always) and a name
    // that reads like a number are no damage.
    auto p = NewProject();
    // The cutting length of 1e-999 is too small for a double, but it is still a number, near zero,
    // and must not be treated like 1e999, which overflows.
    ASSERT_TRUE(p->LoadFromString(list(entry("3") + entry("") + QStringLiteral("<File><Name>inf</Name></File>"),
                                       param.arg(QLatin1String("1e-999")))));
    ASSERT_EQ(p->Count(), 3);
    EXPECT_EQ(p->Items(0)->CountFile(), 3);
    EXPECT_EQ(p->Items(1)->CountFile(), 1);
    EXPECT_EQ(p->Items(2)->Name, QStringLiteral("inf"));
}

// The file decides how deep its elements nest: an entry or a cutting set
// nested some thousand levels deep overflowed the stack of the check for
// numbers that are none. Such a list is damaged and refused, in a child
// process so that a crash fails the test instead of ending the run.
TEST_F(ProjectTest, ElementsNestedBeyondAnyListAreRefusedWithoutCrashing)
{
    // Wraps a count in the given number of equal elements. For X and 2 levels the result is
    // <X><X><Count>2</Count></X></X>. Open and close are built apart because the innermost element
    // goes between them.
    auto nested = [](const char *Tag, int Levels) {
        QByteArray open, close;
        for (int i = 0; i < Levels; ++i) {
            open += QByteArray("<") + Tag + ">";
            close += QByteArray("</") + Tag + ">";
        }
        return open + "<Count>2</Count>" + close;
    };
    // The deep part goes either into the second entry or into the cutting data, so both branches
    // of the document are tried separately.
    auto list = [](const QByteArray &Entry, const QByteArray &Cutting) {
        return "<?xml version=\"1.0\"?><Document><DataProject><ListFiles><File><Type>0</Type><Name>a.q3d</Name>"
               "</File><File><Type>0</Type><Name>b.q3d</Name>" + Entry + "</File></ListFiles><CuttingInfo>" + Cutting +
               "</CuttingInfo></DataProject></Document>";
    };
    const QString file = Projects() + QStringLiteral("Deep.qprj");
    // In this style the child process starts the test program afresh and runs this test again up
    // to the death test, including the fixture and the Touch below. It therefore works on a file
    // of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const QByteArray &xml : {list(nested("X", 30000), {}), list({}, nested("Parameters", 30000))}) {
        Touch(file, xml);
        // Exit code 0 stands for both reads refusing the list. A stack overflow ends the child by
        // a signal, which doesn't match ExitedWithCode(0), and a list that was accepted exits with
        // 1.
        EXPECT_EXIT(
            {
                auto p = NewProject();
                const bool fromFile = p->LoadFromFile(file);
                const bool fromText = p->LoadFromString(QString::fromUtf8(xml));
                std::exit(!fromFile && !fromText ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
    // Nested as deep as the check looks, the list reads.
    Touch(file, list(nested("X", 62), nested("Parameters", 62)));
    // The 62 wrappers and the count inside them make 63 levels below their parent. If the depth
    // limit is lowered, this read is the first to fail.
    auto p = NewProject();
    ASSERT_TRUE(p->LoadFromFile(file));
    EXPECT_EQ(p->Count(), 2);
}

// --- expansion and the walk ------------------------------------------------------------

TEST_F(ProjectTest, ExpansionCarriesDesignationsAndCountsDown)
{
    // The models have to exist, as expansion looks for each file and would stop with a message.
    Touch(Models() + QStringLiteral("m.q3d"));
    Touch(Models() + QStringLiteral("n.q3d"));
    WriteProject(QStringLiteral("B.qprj"), {{"m.q3d", "M1", 4}, {"n.q3d", "", 1}});
    auto p = NewProject();
    p->AddItem(QStringLiteral("B.qprj"), QString(), QStringLiteral("B1"));
    p->Items(0)->SetCountFile(3);
    TBoxes boxes;
    ASSERT_TRUE(p->CreateListAllFiles(true, QStringLiteral("/"), true));
    EXPECT_TRUE(boxes.Texts.isEmpty());
    // The nested project's count multiplies those of its entries: 3 times 4 is 12 and 3 times 1 is
    // 3. Its designation goes in front with the separator, which stays even when the entry has
    // none, hence "B1/".
    EXPECT_EQ(Walk(*p), (QStringList{QStringLiteral("m.q3d B1/M1 12"), QStringLiteral("n.q3d B1/ 3")}));

    // Without the switches designations and counts stay.
    p = NewProject();
    p->AddItem(QStringLiteral("B.qprj"), QString(), QStringLiteral("B1"));
    p->Items(0)->SetCountFile(3);
    ASSERT_TRUE(p->CreateListAllFiles(false, QStringLiteral("/"), false));
    // The 3 and the B1 of the nested project leave no trace here: its entries come out with their
    // own values.
    EXPECT_EQ(Walk(*p), (QStringList{QStringLiteral("m.q3d M1 4"), QStringLiteral("n.q3d  1")}));
}

TEST_F(ProjectTest, WalksPassNestedProjectsWithoutFiles)
{
    Touch(Models() + QStringLiteral("a.q3d"));
    Touch(Models() + QStringLiteral("b.q3d"));
    // Three shapes of nesting: a project with no entries, one whose sole entry is that empty
    // project, and one with a file between two empties. The walk has to step over the first two in
    // full.
    WriteProject(QStringLiteral("Empty.qprj"), {});
    WriteProject(QStringLiteral("HoldsEmpty.qprj"), {{"Empty.qprj", "", 1}});
    WriteProject(QStringLiteral("One.qprj"), {{"Empty.qprj", "", 1}, {"b.q3d", "", 1}, {"Empty.qprj", "", 1}});
    struct Case
    {
        const char *name;
        QStringList entries;
        QStringList files;
    };
    // The case with One.qprj twice also shows that naming the same project two times side by side
    // is no cycle. Its file is yielded once for each mention.
    const Case cases[] = {
        {"empty first", {"Empty.qprj", "a.q3d"}, {"a.q3d  1"}},
        {"empty between", {"a.q3d", "Empty.qprj", "HoldsEmpty.qprj", "b.q3d"}, {"a.q3d  1", "b.q3d  1"}},
        {"empty last", {"a.q3d", "Empty.qprj"}, {"a.q3d  1"}},
        {"only empty", {"HoldsEmpty.qprj", "Empty.qprj"}, {}},
        {"empty around a file", {"One.qprj", "One.qprj"}, {"b.q3d  1", "b.q3d  1"}},
        {"nothing", {}, {}},
    };
    for (const Case &c : cases) {
        auto p = NewProject();
        for (const QString &e : c.entries)
            p->AddItem(e, QString(), QString());
        ASSERT_TRUE(p->CreateListAllFiles(false, QStringLiteral("/"), false)) << c.name;
        EXPECT_EQ(Walk(*p), c.files) << c.name;
        // Checked right after the walk, when the position is past the last file: there is no
        // current file there, not the last one again.
        EXPECT_EQ(p->CurrentFile(), nullptr) << c.name;
        p->NextFile();   // past the end stays there
        EXPECT_TRUE(p->EofFiles()) << c.name;
    }
}

TEST_F(ProjectTest, CyclesAndMissingFilesAreShownWithTheirChain)
{
    Touch(Models() + QStringLiteral("m.q3d"));
    // The library exists but holds a single byte, so the document asked for can't be found in it.
    // That separates this case from a library that isn't there.
    Touch(Paths->GetDocLibrariesPath() + QStringLiteral("L.QYN"));
    Touch(Projects() + QStringLiteral("Broken.qprj"), "<Document>");
    // The model comes before the entry that closes the cycle, so the expansion has already taken
    // in one file when it has to give up.
    WriteProject(QStringLiteral("A.qprj"), {{"m.q3d", "", 1}, {"A.qprj", "", 1}});
    WriteProject(QStringLiteral("B.qprj"), {{"C.qprj", "", 1}});
    WriteProject(QStringLiteral("C.qprj"), {{"B.qprj", "", 1}});
    WriteProject(QStringLiteral("D.qprj"), {{"gone.q3d", "", 1}});
    const QString P = Projects(), M = Models(), L = Paths->GetDocLibrariesPath();
    struct Case
    {
        const char *name;
        const char *top;
        QString text;
    };
    // A message is its heading, then each project on the way as a full path with an arrow, then
    // the entry at fault. A cycle ends with the name as the list has it, a file not found with its
    // full path. Lines are parted by \r, not \n.
    const Case cases[] = {
        {"lists itself", "A.qprj", QStringLiteral("Замкнутый цикл проекта\r") + P + "A.qprj -> \rA.qprj"},
        {"cycle of two", "B.qprj", QStringLiteral("Замкнутый цикл проекта\r") + P + "B.qprj -> \r" + P + "C.qprj -> \rB.qprj"},
        {"missing model", "gone.q3d", QStringLiteral("Файл не найден\r") + M + "gone.q3d"},
        {"missing in a nested project", "D.qprj", QStringLiteral("Файл не найден\r") + P + "D.qprj -> \r" + M + "gone.q3d"},
        {"project that can't be read", "Broken.qprj", QStringLiteral("Файл не найден\r") + P + "Broken.qprj"},
        // An upper-case library extension is checked in the library as well.
        {"library without the document", "L.QYN", QStringLiteral("Файл не найден\r") + L + "L.QYN\\\\doc.q3d"},
    };
    for (const Case &c : cases) {
        // Has to exist before the expansion starts and is made anew for each case, so that the
        // texts of one case don't count in the next.
        TBoxes boxes;
        auto p = NewProject();
        // The sub-name is passed for every case, though it shows just in the message for the
        // library.
        p->AddItem(QString::fromUtf8(c.top), QStringLiteral("doc.q3d"), QString());
        EXPECT_FALSE(p->CreateListAllFiles(false, QStringLiteral("/"), false)) << c.name;
        EXPECT_EQ(boxes.Texts, QStringList{c.text}) << c.name;
    }
    // The top project's own file counts as on the path.
    TBoxes boxes;
    // Here A.qprj is the list itself, not an entry in another one. The cycle is found at its own
    // entry A.qprj, so no chain stands before the name.
    auto a = NewProject();
    ASSERT_TRUE(a->LoadFromFile(P + QStringLiteral("A.qprj")));
    EXPECT_FALSE(a->CreateListAllFiles(false, QStringLiteral("/"), false));
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Замкнутый цикл проекта\rA.qprj")});
}

// Where an entry's file is: a name relative to its kind's folder there, an
// absolute name as it stands (never under the folder), and a relative name
// missing from the folder beside the list that names it, also for a nested
// list kept elsewhere. The names stay as written.
TEST_F(ProjectTest, EntriesAreFoundInTheirFolderAsWrittenOrBesideTheList)
{
    const QString job = Dir.path() + QStringLiteral("/job/");
    const QString other = Dir.path() + QStringLiteral("/other/");
    // Makes the job folder as well, as its parent.
    QDir().mkpath(job + QStringLiteral("sub"));
    QDir().mkpath(other);
    Touch(Models() + QStringLiteral("m.q3d"));
    Touch(job + QStringLiteral("cabinet.q3d"));
    Touch(job + QStringLiteral("sub/door.q3d"));
    Touch(other + QStringLiteral("abs.q3d"));
    Touch(other + QStringLiteral("near.q3d"));
    {
        // The list lies in the other folder and names its file without a path. That file is
        // neither among the models nor beside the top list, so finding it proves that the search
        // uses the nested list's own folder.
        auto nested = NewProject();
        nested->AddItem(QStringLiteral("near.q3d"), QString(), QString());
        nested->SaveToFile(other + QStringLiteral("nested.qprj"));
    }
    struct Case
    {
        QString Name;
        QString File;   // empty: missing
    };
    const Case cases[] = {
        {QStringLiteral("m.q3d"), Models() + QStringLiteral("m.q3d")},
        {QStringLiteral("cabinet.q3d"), job + QStringLiteral("cabinet.q3d")},
        {QStringLiteral("sub/door.q3d"), job + QStringLiteral("sub/door.q3d")},
        {other + QStringLiteral("abs.q3d"), other + QStringLiteral("abs.q3d")},
        {other + QStringLiteral("nested.qprj"), other + QStringLiteral("near.q3d")},
        {QStringLiteral("gone.q3d"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        auto top = NewProject();
        top->AddItem(c.Name, QString(), QString());
        // Each case saves over the same file, which replaces the entry of the case before.
        top->SaveToFile(job + QStringLiteral("top.qprj"));
        auto p = NewProject();
        // Loading sets the project's own file name, from which the folder beside the list follows:
        // job is where cabinet.q3d and sub/door.q3d are found.
        ASSERT_TRUE(p->LoadFromFile(job + QStringLiteral("top.qprj")));
        TBoxes boxes;
        const bool expanded = p->CreateListAllFiles(false, QStringLiteral("/"), true);
        if (c.File.isEmpty()) {
            EXPECT_FALSE(expanded);
            // When neither place has the file, the message gives the path in the kind's own
            // folder, not the one beside the list.
            EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Файл не найден\r") + Models() + c.Name});
            continue;
        }
        ASSERT_TRUE(expanded) << boxes.Texts.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(boxes.Texts.isEmpty());
        // CurrentFile is read after the walk has been put on its first file.
        p->FirstFile();
        ASSERT_NE(p->CurrentFile(), nullptr);
        // The entry in the walk points to the place where the file was found, while the list's own
        // entry keeps the name as written. Saving the project afterwards therefore keeps relative
        // names relative.
        EXPECT_EQ(p->CurrentFile()->FullName(), c.File);
        EXPECT_EQ(p->Items(0)->Name, c.Name);
    }
}

// Hostile nesting: lists that name the next one twice grow twofold per level,
// and a chain of lists nested deeper than anyone builds would exhaust the
// stack. Both stop at their bound with a message naming the chain.
TEST_F(ProjectTest, NestingStopsAtItsBoundsWithAClearMessage)
{
    Touch(Models() + QStringLiteral("m.q3d"));
    const QString P = Projects();
    // Writes the lists Stem0 to Stem(Levels-1), each naming the next, and the last one naming the
    // model. With two copies the number of files doubles per level: the last list yields 2, the
    // one before it 4, and so on up to Stem0.
    auto chain = [&](const QString &Stem, int Levels, int Copies) {
        for (int i = 0; i < Levels; ++i) {
            // Keeps the bytes alive for the rest of the loop body, since name may point into them
            // until WriteProject has used it.
            const QByteArray next = (Stem + QString::number(i + 1) + QStringLiteral(".qprj")).toUtf8();
            const char *name = i + 1 < Levels ? next.constData() : "m.q3d";
            if (Copies == 2)
                WriteProject(Stem + QString::number(i) + QStringLiteral(".qprj"), {{name, "", 1}, {name, "", 1}});
            else
                WriteProject(Stem + QString::number(i) + QStringLiteral(".qprj"), {{name, "", 1}});
        }
    };
    // 2^17 files, more than the bound allows.
    chain(QStringLiteral("Twice"), 17, 2);
    // The two chains lie on either side of the limit: MaxNesting lists inside one another still
    // expand, one more is refused.
    chain(QStringLiteral("Deep"), TProjectFile::MaxNesting + 1, 1);
    chain(QStringLiteral("Deepest"), TProjectFile::MaxNesting, 1);

    const QString tooMany = QStringLiteral("В проекте больше %1 файлов\r").arg(TProjectFile::MaxFiles);
    const QString tooDeep = QStringLiteral("Проекты вложены глубже %1 уровней\r").arg(TProjectFile::MaxNesting);
    struct Case
    {
        const char *top;
        QString text;   // the start of the message; empty for success
    };
    const Case cases[] = {
        {"Twice0.qprj", tooMany + P + "Twice0.qprj -> \r" + P + "Twice1.qprj -> \r"},
        {"Deep0.qprj", tooDeep + P + "Deep0.qprj -> \r" + P + "Deep1.qprj -> \r"},
        {"Deepest0.qprj", QString()},
    };
    for (const Case &c : cases) {
        TBoxes boxes;
        auto p = NewProject();
        p->AddItem(QString::fromUtf8(c.top), QString(), QString());
        // An empty expected text means success, so one comparison covers both outcomes.
        EXPECT_EQ(p->CreateListAllFiles(false, QStringLiteral("/"), false), c.text.isEmpty()) << c.top;
        if (c.text.isEmpty()) {
            EXPECT_TRUE(boxes.Texts.isEmpty()) << c.top;
            EXPECT_EQ(Walk(*p), QStringList{QStringLiteral("m.q3d  1")}) << c.top;
        } else {
            ASSERT_EQ(boxes.Texts.size(), 1) << c.top;
            // The chain in the message runs through every level down to the fault, so just its
            // heading and first two links are compared, and a failure prints the first 300
            // characters.
            EXPECT_TRUE(boxes.Texts[0].startsWith(c.text)) << c.top << ' ' << boxes.Texts[0].left(300).toStdString();
            EXPECT_EQ(p->Items(0)->Count(), 0) << c.top;   // what was read is let go
        }
    }
}

// A list of more entries than the bound is read only up to one past it: the
// expansion refuses it with the bound's message, as when it was read whole
// (a million entries took 45 s and 1.4 GB first), and the shortened list is
// never written back. Nested in another list, it is named in the chain.
TEST_F(ProjectTest, AListBeyondTheBoundStopsBeingReadAtIt)
{
    // A thousand entries more than the limit, so that there is a long stretch after the point
    // where reading stops.
    const int entries = TProjectFile::MaxFiles + 1000;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Document><DataProject><ListFiles>";
    // An entry is about 50 bytes long, so this sets aside most of the text's room at once instead
    // of growing it again and again.
    xml.reserve(entries * 48 + 100);
    for (int i = 0; i < entries; ++i)
        xml += "<File><Type>0</Type><Name>m" + QByteArray::number(i) + ".q3d</Name></File>";
    xml += "</ListFiles></DataProject></Document>";
    const QString big = Projects() + QStringLiteral("Big.qprj");
    {
        // The block closes the file at its end, which writes out the buffered rest before the
        // project reads it by name.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }
    const QString tooMany = QStringLiteral("В проекте больше %1 файлов\r").arg(TProjectFile::MaxFiles);

    auto p = NewProject();
    ASSERT_TRUE(p->LoadFromFile(big));
    // The one entry too many is kept on purpose: it lets the expansion see that the limit is
    // passed, where a list of exactly MaxFiles entries would look complete.
    EXPECT_EQ(p->Count(), TProjectFile::MaxFiles + 1);
    EXPECT_TRUE(p->CutAtLimit());
    // What lies past the bound is never read: the same list broken off after
    // it reads the same, where reading the whole document would fail.
    {
        const QString cut = Projects() + QStringLiteral("Cut.qprj");
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Keeps all the entries and ends in the middle of a tag after them, well beyond the last
        // one that is read.
        f.write(xml.left(xml.indexOf("</ListFiles>")) + "<File><Type>0</Ty");
        // Closed by hand because f is still in scope when the list is loaded below, and bytes left
        // in its buffer would not be in the file yet.
        f.close();
        auto c = NewProject();
        ASSERT_TRUE(c->LoadFromFile(cut));
        EXPECT_EQ(c->Count(), TProjectFile::MaxFiles + 1);
        EXPECT_TRUE(c->CutAtLimit());
        // Entries are numbered from 0, so the one at index MaxFiles is the last that was read. The
        // literal name ties the test to a limit of 100000 and has to change with it.
        EXPECT_EQ(c->Items(TProjectFile::MaxFiles)->Name, QStringLiteral("m100000.q3d"));
    }
    // The save must refuse before it creates the file, as the next line checks, so a shortened
    // copy can't take the place of a full list.
    EXPECT_THROW(p->SaveToFile(Projects() + QStringLiteral("Copy.qprj")), EProjectListError);
    EXPECT_FALSE(QFileInfo::exists(Projects() + QStringLiteral("Copy.qprj")));
    {
        TBoxes boxes;
        EXPECT_FALSE(p->CreateListAllFiles(false, QStringLiteral("/"), false));
        // The surplus is in the list being expanded itself, so the message has no chain after its
        // heading.
        EXPECT_EQ(boxes.Texts, QStringList{tooMany});
    }
    {
        TBoxes boxes;
        auto top = NewProject();
        top->AddItem(QStringLiteral("Big.qprj"), QString(), QString());
        EXPECT_FALSE(top->CreateListAllFiles(false, QStringLiteral("/"), false));
        EXPECT_EQ(boxes.Texts, QStringList{tooMany + big});
        EXPECT_EQ(top->Items(0)->Count(), 0);
    }
    // A shorter list is read whole and may be saved.
    auto whole = NewProject();
    for (int i = 0; i < 3; ++i)
        whole->AddItem(QStringLiteral("m%1.q3d").arg(i), QString(), QString());
    whole->SaveToFile(Projects() + QStringLiteral("Small.qprj"));
    // Loads into the object that still holds the three entries it was built with. The flag tells
    // of this last read and stays false for a list under the limit.
    ASSERT_TRUE(whole->LoadFromFile(Projects() + QStringLiteral("Small.qprj")));
    EXPECT_FALSE(whole->CutAtLimit());
}

// --- older dBase lists -----------------------------------------------------------------

namespace {

// One row of the table. NameFile is a full path that loading cuts down to a name within its kind's
// folder, PathQyf becomes the sub-name and Obozn the designation. Kol is a double because the
// column has two decimals.
struct TDbfEntry
{
    QString NameFile, PathQyf;
    double Kol;
    QString Obozn;
};

// Writes a table with the columns the loader looks for. With WithNameFile false the first column
// is called FILE instead, which gives a readable table of the wrong structure.
void WriteDbfList(const QString &File, const std::vector<TDbfEntry> &Entries, bool WithNameFile = true)
{
    TDbfIII t;
    t.AddDescriptor(WithNameFile ? QStringLiteral("NAMEFILE") : QStringLiteral("FILE"), u'C', 100, 0);
    t.AddDescriptor(QStringLiteral("PATHQYF"), u'C', 60, 0);
    t.AddDescriptor(QStringLiteral("KOL"), u'N', 8, 2);
    t.AddDescriptor(QStringLiteral("OBOZN"), u'C', 20, 0);
    t.AddDescriptor(QStringLiteral("PRIM"), u'C', 20, 0);
    t.AddDescriptor(QStringLiteral("KOMMENT"), u'C', 20, 0);
    for (const TDbfEntry &e : Entries) {
        // Goes to record 0, which starts a new row, while the writes after it address that row as
        // Count(). The name therefore has to be written first. The column is taken by position
        // because its title depends on WithNameFile.
        t.WriteFieldSym(t.SpDeskriptor[0].Name, 0, e.NameFile);
        t.WriteFieldSym(QStringLiteral("PATHQYF"), t.Count(), e.PathQyf);
        t.WriteFieldNum(QStringLiteral("KOL"), t.Count(), e.Kol);
        t.WriteFieldSym(QStringLiteral("OBOZN"), t.Count(), e.Obozn);
        t.WriteFieldSym(QStringLiteral("PRIM"), t.Count(), QStringLiteral("примечание"));
    }
    ASSERT_TRUE(t.SaveToFile(File));
}

} // namespace

TEST_F(ProjectTest, OlderListsReadRelativeToTheFolders)
{
    const QString file = Projects() + QStringLiteral("old.DBF");
    const QString M = Models(), L = Paths->GetDocLibrariesPath();
    // The rows cover the rules of the conversion: a library path in upper case still matches its
    // folder, and a count of 0 becomes 1.
    WriteDbfList(file, {{M + "Стол.q3d", "", 2.5, "С-1"},
                        {L.toUpper() + "lib.qyn", "Кухни\\Угол.q3d", 3.5, ""},
                        {M + "sub/b.q3d", "", 0, ""}});
    auto p = NewProject();
    ASSERT_TRUE(p->LoadFromFile(file));
    EXPECT_EQ(p->ProjectName(), file);
    ASSERT_EQ(p->Count(), 3);
    EXPECT_EQ(p->Items(0)->Name, QStringLiteral("Стол.q3d"));
    EXPECT_EQ(p->Items(0)->FileType(), TProjectFile::pftModel);
    EXPECT_EQ(p->Items(0)->CountFile(), 2);   // halves to even
    EXPECT_EQ(p->Items(0)->Sign, QStringLiteral("С-1"));
    EXPECT_EQ(p->Items(0)->Note, QStringLiteral("примечание"));
    EXPECT_EQ(p->Items(1)->FileType(), TProjectFile::pftLibrary);
    EXPECT_EQ(p->Items(1)->Name, QStringLiteral("lib.qyn"));
    EXPECT_EQ(p->Items(1)->SubName, QStringLiteral("Кухни\\Угол.q3d"));
    // With 3.5 giving 4 and 2.5 giving 2 above, neither rounding halves up nor cutting the
    // fraction would pass.
    EXPECT_EQ(p->Items(1)->CountFile(), 4);
    EXPECT_EQ(p->Items(2)->Name, QStringLiteral("sub/b.q3d"));
    EXPECT_EQ(p->Items(2)->CountFile(), 1);

    // Files outside the folders are named, the last first.
    WriteDbfList(file, {{"/elsewhere/a.q3d", "", 1, ""}, {M + "ok.q3d", "", 1, ""}, {M + "lib.qyn", "x.q3d", 1, ""}});
    // Caught by hand because the text is compared as well as the type. The library is refused
    // though it lies in the models folder, since the folder that counts is the one for its own
    // kind.
    try {
        p->LoadFromFile(file);
        ADD_FAILURE() << "no error";
    } catch (const EFilerError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Указанные файлы должны находиться в папке, заданной в настройках "
                                              "программы\r")
                                   + M + "lib.qyn\r/elsewhere/a.q3d\r");
    }
    WriteDbfList(file, {{"a.q3d", "", 1, ""}}, false);
    // The table itself can be read, but without the column for the names loading throws instead of
    // returning false.
    try {
        p->LoadFromFile(file);
        ADD_FAILURE() << "no error";
    } catch (const EFilerError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка в структуре файла"));
    }
    // A table that can't be read is no list.
    Touch(file, "not a table");
    EXPECT_FALSE(p->LoadFromFile(file));

    // Nested in a project, its error is shown as it is.
    WriteDbfList(Projects() + QStringLiteral("nested.dbf"), {{"/elsewhere/a.q3d", "", 1, ""}});
    auto top = NewProject();
    top->AddItem(QStringLiteral("nested.dbf"), QString(), QString());
    TBoxes boxes;
    // The error that LoadFromFile throws doesn't leave the expansion: it becomes a message box and
    // a false result.
    EXPECT_FALSE(top->CreateListAllFiles(false, QStringLiteral("/"), false));
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].endsWith(QStringLiteral("/elsewhere/a.q3d\r"))) << boxes.Texts[0].toStdString();
}

// --- cutting and estimate information ---------------------------------------------------

TEST(ProjectInfo, ParametersAreKeptOncePerNameAndArticle)
{
    // Shared by the calls below; Add takes over each parameter made by the lambda.
    TCuttingInfo info;
    auto add = [&](const char *name, const char *article, double value) {
        auto p = std::make_unique<TParamCuttingInfo>();
        p->Name = QString::fromUtf8(name);
        p->Article = QString::fromUtf8(article);
        p->Value = value;
        info.Add(std::move(p));
    };
    add("ЛДСП", "a1", 1);
    add("Кромка", "k", 2);
    // Same name and article as the first one but for the case, so it takes that one's place. The
    // old entry goes and the new one is put at the end, which moves the edging to index 0 and
    // leaves the value 3 at index 1.
    add("лдсп", "A1", 3);
    ASSERT_EQ(info.Count(), 2);
    EXPECT_EQ(info.Items(0)->Name, QStringLiteral("Кромка"));
    EXPECT_EQ(info.Items(1)->Value, 3);

    info.ProductCount = 5;
    TCuttingInfo copy;
    copy.ProductCount = 2;
    // Copies the parameters but not the product count: copy keeps its 2 although info has 5.
    copy.Assign(info);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_TRUE(copy.Items(1)->Active);
    // The copies have to be full cutting parameters and not just their base type, since other code
    // casts them without a check.
    EXPECT_NE(dynamic_cast<TParamCuttingInfo *>(copy.Items(1)), nullptr);
    EXPECT_EQ(copy.ProductCount, 2);

    // The general form: the element NODE_HEAD under a document's root.
    const QString text = info.SaveToString();
    TCuttingInfo back;
    back.LoadFromString(text);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(1)->Value, 3);
    EXPECT_EQ(back.SaveToString(), text);
    back.Clear();
    // With no parameters the text is empty, not a document with an empty element, and the product
    // count below falls back to 1.
    EXPECT_EQ(back.SaveToString(), QString());
    EXPECT_EQ(back.ProductCount, 1);
}

TEST(ProjectInfo, EstimatesKeepTheirTextAndCountedItems)
{
    // Only entries with a manual count other than zero become items. Of the four, the second has a
    // count too close to zero and the last has none, so two are left. A negative count is kept.
    const QString text = QStringLiteral(
        "<Estimate><Materials>"
        "<Item><Name>Клей</Name><Article>K</Article><Value>9</Value><CountHand>1.5</CountHand></Item>"
        "<Item><Name>Ноль</Name><CountHand>0.000000001</CountHand></Item>"
        "</Materials><Operations>"
        "<Item><Name>Распил</Name><Value>1</Value><CountHand>-2</CountHand></Item>"
        "<Item><Name>Нет</Name></Item>"
        "</Operations></Estimate>");
    TEstimateInfo e;
    e.LoadFromString(text);
    ASSERT_EQ(e.Count(), 2);
    const auto *m = static_cast<TParamEstimateInfo *>(e.Items(0));
    EXPECT_TRUE(m->IsMaterial());
    EXPECT_EQ(m->Name, QStringLiteral("Клей"));
    // The item's value comes from CountHand, not from the Value element, which says 9.
    EXPECT_EQ(m->Value, 1.5);
    const auto *o = static_cast<TParamEstimateInfo *>(e.Items(1));
    // The kind follows from the group the entry stands in, Materials or Operations.
    EXPECT_TRUE(o->IsOperation());
    EXPECT_EQ(o->Value, -2);
    EXPECT_EQ(e.SaveToString(), text);

    TEstimateInfo copy;
    copy.Assign(e);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_TRUE(static_cast<TParamEstimateInfo *>(copy.Items(1))->IsOperation());
    // Assign takes over the items but not the text they were read from, so a copy has items and
    // yet saves as nothing.
    EXPECT_EQ(copy.SaveToString(), QString());

    // Text that is no XML is kept, with no items.
    e.LoadFromString(QStringLiteral("<broken"));
    // Unlike a project, an estimate takes broken XML without an exception. What was read before
    // must not stay behind: the two items are gone.
    EXPECT_EQ(e.Count(), 0);
    EXPECT_EQ(e.SaveToString(), QStringLiteral("<broken"));
    e.Clear();
    EXPECT_EQ(e.SaveToString(), QString());

    struct Case
    {
        const char *src;
        bool has;
    };
    // The search works on plain text, so it needs no valid XML and passes over a stray closing
    // tag, but it does need the tag after the number. One count other than zero is enough, even
    // after a zero. The bound for zero lies between 0.000000001, which doesn't count, and
    // 0.00000001, which does.
    const Case cases[] = {
        {"", false},
        {"<CountHand>0</CountHand><CountHand>2.5</CountHand>", true},
        {"<CountHand>0.00000001</CountHand>", true},
        {"<CountHand>0.000000001</CountHand>", false},
        {"<CountHand>abc</CountHand>", false},
        {"<CountHand>1", false},
        {"</CountHand><CountHand>3</CountHand>", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TProjectFile::HasEstimateInfoCountHand(QString::fromUtf8(c.src)), c.has) << c.src;
}
