// The fastener library tree on real files in temporary folders.
#include "tools/FastenerCache.h"

#include "core/VorParamsPaths.h"
#include "core/XBSFormat.h"
#include "furniture/FurnitureSchemes.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/ParamFasteners.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/ZLib.h"
#include "platform/Classes.h"

#include <gtest/gtest.h>

#include "EventLoop.h"
#include "TempSettings.h"
#include "ToolsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <limits>

using namespace FormFastenerSelector;

namespace {

class FastenerCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterParamFastenerKinds();
        ASSERT_TRUE(Dir.isValid());
        Fast = Dir.path() + "/fast/";
        Frag = Dir.path() + "/frag/";
        QDir().mkpath(Fast);
        QDir().mkpath(Frag);
    }

    QTemporaryDir Dir;
    QString Fast, Frag;
};

// The names a list shows, in list order, with a mark for folders.
QStringList Names(TCacheFastList &List)
{
    QStringList r;
    for (const auto &n : List)
        r << (dynamic_cast<TCacheFastDir *>(n.get()) ? "[" + n->Name + "]" : n->Name);
    r.sort();
    return r;
}

TCacheFastFile *FileNamed(TCacheFastList &List, const QString &Name)
{
    for (const auto &n : List)
        if (n->Name == Name)
            return dynamic_cast<TCacheFastFile *>(n.get());
    return nullptr;
}

} // namespace

TEST_F(FastenerCacheTest, FolderListingReadsOnlyTheHeads)
{
    WriteNativeFitting(Fast + "Петля.f3d", "Петля\rH-100", fdmFaceFace, false);
    WriteNativeFitting(Fast + "M6.5.f3d", "Винт", fdmFace, true);
    // XML, plain: the tail after "DatumMode" is never parsed.
    WriteBytes(Fast + "Ручка.f3d", "<?xml version=\"1.0\"?><Document><Article><Name>Ручка&#13; R-7 </Name>"
                                  "<DatumMode>5</DatumMode></Article><Model>&&& not xml");
    // XML, enveloped.
    WriteBytes(Fast + "Скоба.fr3d", Enveloped("<Document><Article><Name>Скоба</Name><DatumMode>6</DatumMode>"
                                              "</Article></Document>"));
    // A head longer than the reader's pieces.
    WriteBytes(Fast + "Длинный.f3d", "<Document><Article><Name>" + QByteArray(40000, 'n') +
                                        "&#13;L-1</Name><DatumMode>3</DatumMode></Article></Document>");
    // Damaged: not listed.
    WriteBytes(Fast + "Битый.f3d", "QV85\xff\xff\xff\x7f garbage");
    WriteBytes(Fast + "Битый2.f3d", "<Document><Article><Name>x</Nam>");
    WriteBytes(Fast + "Пустой.f3d", "");
    // Not a fitting file name.
    WriteBytes(Fast + "notes.txt", "<Document/>");
    QDir().mkpath(Fast + "Пустая папка");
    // A fragment without "DatumMode": fdmNone.
    WriteBytes(Frag + "Фрагмент.fr3d", "<Document><Article><Name>Фр</Name></Article></Document>");

    FormFastenerSelector::TFastenerCache cache;
    cache.Load(Fast, Frag);
    EXPECT_FALSE(cache.FreeForm()->Loaded());   // read lazily
    TCacheFastList &list = cache.FreeForm()->List();
    EXPECT_EQ(Names(list), QStringList({"M6.5", "[Пустая папка]", "Длинный", "Петля", "Ручка", "Скоба"}));
    EXPECT_TRUE(cache.FreeForm()->Messages().isEmpty());

    const struct {
        QString Name, Code;
        int Mode;
        bool ExistItems;
    } files[] = {
        {"Петля", "H-100", fdmFaceFace, true},
        {"M6.5", "", fdmFace, false},
        {"Ручка", "R-7", fdmParallelFaces, false},
        {"Скоба", "", fdmBox, false},
        {"Длинный", "L-1", fdmFaceButt, false},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.Name.toStdString());
        TCacheFastFile *node = FileNamed(list, f.Name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Code, f.Code);
        EXPECT_EQ(node->FastSetupType, f.Mode);
        EXPECT_EQ(node->ExistItems, f.ExistItems);
        EXPECT_TRUE(node->Path.startsWith(Fast));
    }
    auto *sub = dynamic_cast<TCacheFastDir *>(list[0].get());
    for (const auto &n : list)
        if (n->Name == "Пустая папка")
            sub = dynamic_cast<TCacheFastDir *>(n.get());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->List().empty());

    TCacheFastFile *frag = FileNamed(cache.Fragment()->List(), "Фрагмент");
    ASSERT_NE(frag, nullptr);
    EXPECT_EQ(frag->FastSetupType, fdmNone);
    EXPECT_EQ(cache.Fragment()->GetVisibleCount({fdmFace, fdmBox}, {}), 0);
    EXPECT_EQ(cache.Fragment()->GetVisibleCount({fdmNone}, {}), 1);
}

// The head's name, mounting mode and items are looked for at any depth, and
// the file decides how deep its head nests: a head far deeper than the stack
// holds frames is read, in a child so that an overflow fails the test.
TEST_F(FastenerCacheTest, AHeadNestedDeepIsReadWithoutRecursion)
{
    const QString file = Fast + "Глубокий.f3d";
    {
        TXBS3DFile doc(nullptr);
        TXBSNode *a = doc.ArticleNode();
        TXBSNode *n = a->NodeNew("Deep");
        for (int i = 0; i < 300000; ++i)
            n = n->NodeNew("Deep");
        a->WriteString("Name", "Петля\rH-1");
        a->WriteInteger("DatumMode", fdmFaceFace);
        a->NodeNew("Furniture")->SetAsBool(false);
        doc.SaveToFile(file);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TFileStream in(file, fmOpenRead);
            TCacheFastFile head;
            ReadFastFileHead(in, head);
            std::exit(head.Code == "H-1" && head.FastSetupType == fdmFaceFace && head.ExistItems ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FastenerCacheTest, AFileThatCannotBeOpenedIsNamedAndTheRestListed)
{
    WriteNativeFitting(Fast + "a.f3d", "A", fdmFace, true);
    WriteNativeFitting(Fast + "z.f3d", "Z", fdmFace, true);
    // A link to nowhere is listed by the folder but cannot be opened.
    ASSERT_TRUE(QFile::link(Fast + "missing", Fast + "m.f3d"));
    TCacheFastDir dir;
    dir.LoadFolder(Fast);
    EXPECT_EQ(Names(dir.List()), QStringList({"a", "z"}));
    ASSERT_EQ(dir.Messages().size(), 1);
    EXPECT_TRUE(dir.Messages()[0].contains("m.f3d")) << dir.Messages()[0].toStdString();
}

TEST_F(FastenerCacheTest, FilteredView)
{
    FormFastenerSelector::TFastenerCache cache;
    cache.Load(Fast, Frag);   // no base: the default groups
    TParamFastDB &db = cache.ParamDB();
    db.FindGroup("Петли")->AddNew();
    db.AddGroup(pftJoint, "Схемы")->AddNew();
    cache.RefreshParams();
    WriteNativeFitting(Fast + "p.f3d", "P", fdmParallelFaces, true);
    WriteNativeFitting(Fast + "b.f3d", "B", fdmBox, true);
    WriteNativeFitting(Fast + "f.f3d", "F", fdmFace, true);
    QDir().mkpath(Fast + "sub");

    const struct {
        TFastFilter Filter;
        TParamFastFilter ParamFilter;
        int Sections, Groups, Files;
    } cases[] = {
        {{}, {}, 0, 0, 1},   // only the folder
        {{}, {pftJoint}, 1, 1, 1},
        {{fdmParallelFaces, fdmBox}, {}, 2, 0, 3},
        {{fdmFace}, {pftHinge, pftJoint}, 3, 2, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Filter.Bits() * 1000 + c.ParamFilter.Bits());
        EXPECT_EQ(cache.GetVisibleCount(c.Filter, c.ParamFilter), c.Sections);
        EXPECT_EQ(cache.Standart()->GetVisibleCount(c.Filter, c.ParamFilter), c.Groups);
        EXPECT_EQ(cache.FreeForm()->GetVisibleCount(c.Filter, c.ParamFilter), c.Files);
        const int n = cache.FreeForm()->GetVisibleCount(c.Filter, c.ParamFilter);
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(TCacheFastDir::IsVisible(cache.FreeForm()->GetVisibleItem(i, c.Filter, c.ParamFilter),
                                                 c.Filter, c.ParamFilter));
        EXPECT_EQ(cache.FreeForm()->GetVisibleItem(n, c.Filter, c.ParamFilter), nullptr);
        EXPECT_EQ(cache.FreeForm()->GetVisibleItem(-1, c.Filter, c.ParamFilter), nullptr);
    }
    // The group node of the joint schemes holds its fastener.
    TCacheFast *joint = cache.Standart()->GetVisibleItem(0, {}, {pftJoint});
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->Path, "Схемы");
    EXPECT_EQ(static_cast<TCacheFastGroup *>(joint)->GetVisibleCount({}, {pftJoint}), 1);
}

TEST_F(FastenerCacheTest, NamesAndFindFastener)
{
    FormFastenerSelector::TFastenerCache cache;
    cache.Load(Fast, Frag);
    TParamFastDB &db = cache.ParamDB();
    TParamFastGroup *screws = db.FindGroup("Шурупы");
    screws->AddNew()->SetName("Шуруп 4x16\rS-416");
    screws->AddNew()->SetName("Шуруп 4x16");
    auto *through = static_cast<THoleFastener *>(db.FindGroup("Отверстия сквозные")->AddNew());
    through->SetName("");
    through->d = 8.12345;
    auto *blind = static_cast<THoleFastener *>(db.FindGroup("Отверстия глухие")->AddNew());
    blind->SetName("");
    blind->d = 5;
    blind->h = 12.5;
    // A group of the same name but another kind, found first by name.
    db.AddGroup(pftPin, "Петли2");
    cache.RefreshParams();

    EXPECT_EQ(GetParamFastenerName(through), "8.123");
    EXPECT_EQ(GetParamFastenerName(blind), "5x12.5");

    const struct {
        QString Path;
        const TParamFastener *Found;
    } cases[] = {
        {"Шурупы", nullptr},
        {"шурупы\\Шуруп 4x16\rS-416", screws->Items(0)},   // stored name, group case ignored
        {"Шурупы\\Шуруп 4x16 (Артикул S-416)", screws->Items(0)},   // as the tree shows it
        {"Шурупы\\Шуруп 4x16", screws->Items(1)},
        {"Шурупы\\шуруп 4x16", nullptr},
        {"Отверстия глухие\\5x12.5", blind},
        {"Нет\\Шуруп 4x16", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        EXPECT_EQ(cache.FindFastener(c.Path), c.Found);
    }
    // Every parametric node's path finds its own fastener.
    for (const auto &g : cache.Standart()->List())
        for (const auto &p : static_cast<TCacheFastGroup *>(g.get())->List())
            EXPECT_EQ(cache.FindFastener(p->Path), static_cast<TCacheFastParam *>(p.get())->Param)
                << p->Path.toStdString();
}

TEST_F(FastenerCacheTest, OldSchemesMoveIntoTheBase)
{
    // Schemes.config wins over Schemes.xbs; both are renamed.
    WriteOldSchemes(Fast + "Schemes.config", {{"Первая", ""}, {"Вторая", "петли"}, {"Третья", "Свои"}});
    WriteOldSchemes(Fast + "Schemes.xbs", {{"Из xbs", ""}});
    WriteBytes(Fast + "Schemes.config.backup", "old backup");
    {
        TParamFastDB db;
        db.LoadDefaults();
        db.AddGroup(pftJoint, "Петли");   // a joint group of that name, other case
        db.SaveToFile(Fast + "Fasteners.config");
    }
    FormFastenerSelector::TFastenerCache cache;
    cache.Load(Fast, Frag);
    EXPECT_FALSE(QFile::exists(Fast + "Schemes.config"));
    EXPECT_FALSE(QFile::exists(Fast + "Schemes.xbs"));
    EXPECT_TRUE(QFile::exists(Fast + "Schemes.xbs.backup"));
    EXPECT_NE(ReadBytes(Fast + "Schemes.config.backup"), "old backup");

    // The base was saved: a fresh read sees the schemes.
    TParamFastDB db;
    db.LoadFromFile(Fast + "Fasteners.config");
    const auto namesOf = [](const TParamFastGroup *G) {
        QStringList r;
        for (int i = 0; G && i < G->Count(); ++i)
            r << G->Items(i)->Name();
        return r;
    };
    EXPECT_EQ(namesOf(db.FindGroup("Схемы стыков", pftJoint)), QStringList({"Первая"}));
    EXPECT_EQ(db.FindGroup("Петли", pftJoint)->Count(), 1);
    EXPECT_EQ(namesOf(db.FindGroup("Петли", pftJoint)), QStringList({"Вторая"}));
    EXPECT_EQ(db.FindGroup("Петли", pftHinge)->Count(), 0);
    EXPECT_EQ(namesOf(db.FindGroup("Свои", pftJoint)), QStringList({"Третья"}));
    // And the tree shows them.
    EXPECT_NE(cache.FindFastener("Свои\\Третья"), nullptr);

    // A second load finds nothing more to move.
    const int groups = cache.ParamDB().Count();
    cache.Load(Fast, Frag);
    EXPECT_EQ(cache.ParamDB().Count(), groups);
}

TEST_F(FastenerCacheTest, EmptyOrDamagedOldSchemeFiles)
{
    {
        TXBSDoc empty;
        empty.SaveToFile(Fast + "Schemes.xbs");
    }
    FormFastenerSelector::TFastenerCache cache;
    cache.Load(Fast, Frag);
    EXPECT_TRUE(QFile::exists(Fast + "Schemes.xbs.backup"));
    EXPECT_EQ(cache.ParamDB().FindGroup("Схемы стыков"), nullptr);
    EXPECT_FALSE(QFile::exists(Fast + "Fasteners.config"));   // nothing written

    // A damaged file stays for the next load; the base still loads.
    WriteBytes(Fast + "Schemes.config", "not a document");
    cache.Load(Fast, Frag);
    EXPECT_TRUE(QFile::exists(Fast + "Schemes.config"));
    EXPECT_EQ(cache.ParamDB().Count(), 13);

    // A base file that can't be read is not written over, so the schemes
    // can't be saved: their file stays to be moved at the next load.
    WriteOldSchemes(Fast + "Schemes.config", {{"Первая", ""}});
    WriteBytes(Fast + "Fasteners.config", "damaged base");
    cache.Load(Fast, Frag);
    EXPECT_TRUE(QFile::exists(Fast + "Schemes.config"));
    EXPECT_EQ(ReadBytes(Fast + "Fasteners.config"), "damaged base");
}

// A fitting whose kind is no integer (a NaN) stopped the reading of the old
// scheme file: every scheme stayed behind, to be tried again at each load.
// The fitting is left out; its scheme and the others move.
TEST_F(FastenerCacheTest, OldSchemesMoveWhenOneFittingCantBeRead)
{
    {
        TXBSDoc doc;
        TXBSNode *list = doc.NodeNew("FurnitureWizard")->NodeNew("Schemes");
        for (const char *name : {"Первая", "Вторая"}) {
            TXBSNode *s = list->NodeNew("Scheme");
            s->SetAsString(QString::fromUtf8(name));
            TPinFastener dowel;
            dowel.SetName("Шкант");
            TXBSNode *param = s->NodeNew("Furniture")->NodeNew("Param");
            dowel.SaveTo(param);
        }
        TXBSNode *param = list->GetNode(0)->FindNode("Furniture")->FindNode("Param");
        param->DeleteNode("Class");
        param->WriteFloat("Class", std::numeric_limits<double>::quiet_NaN());
        doc.SaveToFile(Fast + "Schemes.config");
    }
    FormFastenerSelector::TFastenerCache cache;
    cache.Load(Fast, Frag);
    EXPECT_FALSE(QFile::exists(Fast + "Schemes.config"));
    EXPECT_TRUE(QFile::exists(Fast + "Schemes.config.backup"));
    const TParamFastGroup *group = cache.ParamDB().FindGroup("Схемы стыков", pftJoint);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Count(), 2);
    const auto *first = dynamic_cast<const TInstallationScheme *>(group->Items(0));
    const auto *second = dynamic_cast<const TInstallationScheme *>(group->Items(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Name(), "Первая");
    EXPECT_FALSE(first->Furn().Exists());
    EXPECT_EQ(second->Name(), "Вторая");
    EXPECT_EQ(second->Furn().GetName(), "Шкант");
}

TEST_F(FastenerCacheTest, WatchersMarkTheCacheStale)
{
    QDir().mkpath(Fast + "sub");
    QDir().mkpath(Frag + "sub");
    FormFastenerSelector::TFastenerCache cache;
    cache.SetFolders(Fast, Frag);
    EXPECT_TRUE(cache.NeedUpdate());
    cache.Prepare();
    EXPECT_FALSE(cache.NeedUpdate());
    EXPECT_TRUE(cache.FreeForm()->List().empty() || Names(cache.FreeForm()->List()) == QStringList({"[sub]"}));

    for (const QString &folder : {Fast + "sub/", Frag + "sub/"}) {
        SCOPED_TRACE(folder.toStdString());
        int round = 0;
        // The watch is armed some time after the start: repeat the change.
        EXPECT_TRUE(PumpUntil(
            [&] {
                if (cache.NeedUpdate())
                    return true;
                WriteNativeFitting(folder + QString("n%1.f3d").arg(round++), "N", fdmFace, true);
                PumpFor(20);
                return cache.NeedUpdate();
            },
            10000));
        cache.Prepare();
        EXPECT_FALSE(cache.NeedUpdate());
    }
    // After the reload the new files are listed.
    auto *sub = dynamic_cast<TCacheFastDir *>(cache.FreeForm()->List()[0].get());
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->List().empty());
}

TEST_F(FastenerCacheTest, ProgramCacheFollowsTheSettingsAndReloadsWhenStale)
{
    TTempSettings settings;
    VtParams->Paths()->FAST.SetPath(Fast);
    VtParams->Paths()->FRW.SetPath(Frag);
    QDir().mkpath(Fast + "sub");
    FormFastenerSelector::TFastenerCache *cache = GetFastenerCache();
    EXPECT_EQ(cache->Path, VtParams->Paths()->FAST.Path());
    EXPECT_EQ(cache->ParamDB().Count(), 13);
    EXPECT_EQ(Names(cache->FreeForm()->List()), QStringList({"[sub]"}));

    // A new file in a subfolder: stale, and the next use lists it.
    int round = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
            WriteNativeFitting(Fast + QString("sub/n%1.f3d").arg(round++), "N", fdmFace, true);
            PumpFor(20);
            return cache->NeedUpdate();
        },
        10000));
    cache = GetFastenerCache();
    EXPECT_FALSE(cache->NeedUpdate());
    auto *sub = dynamic_cast<TCacheFastDir *>(cache->FreeForm()->List()[0].get());
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->List().empty());
    FreeFastenerCache();
}
