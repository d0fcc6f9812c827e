/*
 * Checks how parameter lists, a panel material record and the material table behave in memory and
 * in their stored forms. Lists and the record go through a memory stream, either compared with
 * fixed bytes or loaded into an object again. A parameter list has to hold its positions and types
 * before a load, because loading refreshes values and adds none. The table goes through ini files
 * in a temporary settings folder, with text in Windows-1251. Choosing the current material also
 * writes DraftState().TekTlM, which outlives a test.
 */
#include "draft2d/model/gprdatMater.h"
#include "draft2d/model/gprdat.h"

#include "core/VtReaderWriter.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include "TempSettings.h"
#include "TestFiles.h"

namespace {

using gprdatMater::TMaterial;

QByteArray Hex(const char *Text)
{
    return QByteArray::fromHex(Text);
}

QByteArray Saved(const TSPM &List)
{
    TMemoryStream m;
    TVtStreamWrapper w(&m);
    List.SaveFile(w);
    return m.ToByteArray();
}

// A real 2.5 and the text "Дуб", as a 40-character field in Windows-1251.
const char *const TwoParams =
    "02000000"
    "01000000" "0000000000000440" "00" "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "02000000" "0000000000000000" "03c4f3e1" "00000000000000000000000000000000000000000000000000000000000000000000000000";

TEST(ParamListTest, StoredFormIsByteExact)
{
    TSPM list;
    list.AddParamR(2.5);
    list.AddParamS(QStringLiteral("Дуб"));
    EXPECT_EQ(Saved(list), Hex(TwoParams));

    // A 45-character text keeps 40.
    TSPM longText;
    longText.AddParamS(QString(45, QChar(u'я')));
    TStringStream in(Saved(longText));
    TVtStreamWrapper r(&in);
    TSPM back;
    // The text parameter must exist before the load: a stored value is taken only where the list
    // already has a position of the same type.
    back.AddParamS(QString());
    back.LoadFile(r);
    EXPECT_EQ(back.GetZna(0).AsString(), QString(40, QChar(u'я')));
}

TEST(ParamListTest, LoadRefreshesTheListItHas)
{
    // Makes a text parameter from a string and a real one from any other value, so the order of
    // the arguments fixes the type at each position.
    const auto make = [](std::initializer_list<Variant> Values) {
        auto l = std::make_unique<TSPM>();
        for (const Variant &v : Values) {
            if (v.VarType() == varUString)
                l->AddParamS(v.AsString());
            else
                l->AddParamR(v.AsDouble());
        }
        return l;
    };
    const auto stored = make({1.0, QStringLiteral("a"), 3.0});
    const auto longer = make({10.0, QStringLiteral("b"), 30.0, 40.0, 50.0});

    // Four parameters from three stored ones: the fourth keeps its value.
    auto list = make({0.0, QStringLiteral("x"), 0.0, 9.0});
    TStringStream in(Saved(*stored));
    TVtStreamWrapper r(&in);
    list->LoadFile(r);
    EXPECT_EQ(list->GetZna(0).AsDouble(), 1.0);
    EXPECT_EQ(list->GetZna(1).AsString(), QStringLiteral("a"));
    EXPECT_EQ(list->GetZna(2).AsDouble(), 3.0);
    EXPECT_EQ(list->GetZna(3).AsDouble(), 9.0);

    // Five stored: four taken, the fifth read past.
    TStringStream in5(Saved(*longer));
    TVtStreamWrapper r5(&in5);
    list->LoadFile(r5);
    EXPECT_EQ(list->Count(), 4);
    EXPECT_EQ(list->GetZna(3).AsDouble(), 40.0);
    // Reaching the end shows that the surplus fifth record was consumed, so data stored after a
    // list would still be read from its proper start.
    EXPECT_TRUE(r5.Eof());

    // Another type at a position is dropped.
    auto texts = make({QStringLiteral("keep"), 5.0});
    // The stored real 1.0 meets a text at position 0 and the stored "a" meets a real at position
    // 1, so neither value is taken.
    TStringStream inT(Saved(*stored));
    TVtStreamWrapper rT(&inT);
    texts->LoadFile(rT);
    EXPECT_EQ(texts->GetZna(0).AsString(), QStringLiteral("keep"));
    EXPECT_EQ(texts->GetZna(1).AsDouble(), 5.0);

    // A count past the data: the reader's error, the values read so far kept.
    QByteArray cut = Saved(*longer);
    // The stream starts with the count, low byte first, so this claims 100 parameters where five
    // were written. The chop then cuts into the fifth record. The two positions of partial are
    // filled before the reader runs out of data.
    cut[0] = char(100);
    cut.chop(10);
    auto partial = make({0.0, QStringLiteral("x")});
    TStringStream inC(cut);
    TVtStreamWrapper rC(&inC);
    EXPECT_THROW(partial->LoadFile(rC), EReadError);
    EXPECT_EQ(partial->GetZna(0).AsDouble(), 10.0);
    EXPECT_EQ(partial->GetZna(1).AsString(), QStringLiteral("b"));
}

TEST(ParamListTest, ValuesByPosition)
{
    TSPM list;
    list.AddParamR(1.5);
    list.AddParamS(QStringLiteral("t"));
    // GetZna answers a position outside the list with a Boolean false, and SetZna ignores one,
    // while Items throws.
    EXPECT_EQ(list.GetZna(2).VarType(), varBoolean);
    EXPECT_FALSE(list.GetZna(2).AsBool());
    EXPECT_FALSE(list.GetZna(-1).AsBool());
    // SetZna converts to the type the position already has: the text "2.25" becomes a real, and
    // the real 7.0 becomes the text "7".
    list.SetZna(0, Variant(QStringLiteral("2.25")));
    list.SetZna(1, Variant(7.0));
    list.SetZna(5, Variant(1.0));   // ignored
    EXPECT_EQ(list.GetZna(0).AsDouble(), 2.25);
    EXPECT_EQ(list.GetZna(1).AsString(), QStringLiteral("7"));
    EXPECT_THROW(list.Items(2), EListError);

    TSPM copy;
    copy.AddParamR(99);
    // CopyP writes into its argument: the single 99 there is replaced by the two parameters of
    // list.
    list.CopyP(copy);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Items(1).tip, TPM::tipText);
    list.CopyP(list);   // a copy onto itself keeps the list
    EXPECT_EQ(list.Count(), 2);
}

TEST(PanelMaterialTest, StoredFormRoundTrips)
{
    const TParamM m{QStringLiteral("note"), QStringLiteral("ДСП"), 16};
    TMemoryStream s;
    TVtStreamWrapper w(&s);
    m.SaveTo(w);
    // Two text fields of 256 bytes are followed by an 8-byte real. The second field starts at
    // offset 256 with its length byte, 3, and then the three letters.
    EXPECT_EQ(s.Size(), 256 + 256 + 8);
    EXPECT_EQ(s.ToByteArray().mid(256, 4), Hex("03c4d1cf"));
    // Reading goes on from the stream's position, which stands at the end after the save, so it is
    // set back first.
    s.SetPosition(0);
    TParamM back;
    back.LoadFrom(w);
    EXPECT_EQ(back, m);
}

TEST(MaterialTableTest, EntriesAndLookups)
{
    TTabMaterial t;
    // The name is trimmed before it is stored, and the full label is built from the trimmed name
    // and the thickness.
    t.AddNew(QStringLiteral("  Дуб  "), QStringLiteral("K1"), 18, 0, 1);
    EXPECT_EQ(t.Items(0).imjM, QStringLiteral("Дуб"));
    EXPECT_EQ(t.Items(0).FullImj, QStringLiteral("Дуб[18мм]"));

    // The code takes no part in the match. A thickness off by 0.0005 still matches but one off by
    // 0.01 does not; letter case and type must agree.
    EXPECT_TRUE(t.FindM(QStringLiteral("Дуб"), QStringLiteral("other"), 18.0005, 1));
    EXPECT_FALSE(t.FindM(QStringLiteral("Дуб"), QString(), 18.01, 1));
    EXPECT_FALSE(t.FindM(QStringLiteral("дуб"), QString(), 18, 1));
    EXPECT_FALSE(t.FindM(QStringLiteral("Дуб"), QString(), 18, 2));

    // The entry is found despite its different code, so nothing is added.
    t.AddNewVerify(QStringLiteral("Дуб"), QString(), 18, 0, 1);
    EXPECT_EQ(t.Count(), 1);
    // A facing of the same name is a different entry.
    t.AddNewVerifyP(QStringLiteral("Дуб"), QString(), 18, 0, 1);
    ASSERT_EQ(t.Count(), 2);
    EXPECT_TRUE(t.Items(1).plastik);
    t.AddNewVerifyP(QStringLiteral("Дуб"), QString(), 18, 0, 1);
    EXPECT_EQ(t.Count(), 2);
    EXPECT_TRUE(t.FindP(QStringLiteral("Дуб"), QString(), 18, 1));

    // Two entries bear this name by now; the search by name gives the first.
    EXPECT_EQ(t.FindMat(QStringLiteral("Дуб")), &t.Items(0));
    EXPECT_EQ(t.FindMat(QStringLiteral("Бук")), nullptr);
    // These two differ in code and in the facing flag, and SowpalM still calls them equal.
    EXPECT_TRUE(t.Items(0).SowpalM(t.Items(1)));
    EXPECT_THROW(t.Items(2), EListError);

    // Copies carry name, code, sizes and type only.
    t.Items(1).ParamM.AddParamR(1);
    TTabMaterial c;
    c.AddNew(QStringLiteral("old"), QString(), 1, 0, 1);
    // Copy writes into its argument and drops what was there, so "old" is gone.
    t.Copy(c);
    ASSERT_EQ(c.Count(), 2);
    EXPECT_EQ(c.Items(0).kodM, QStringLiteral("K1"));
    EXPECT_FALSE(c.Items(1).plastik);
    EXPECT_EQ(c.Items(1).ParamM.Count(), 0);
}

TEST(MaterialTableTest, CurrentMaterial)
{
    // A value that no entry below has, so an unwanted write by the empty table would show.
    DraftState().TekTlM = 7;
    TTabMaterial t;
    EXPECT_EQ(t.GetTekMaterial(), nullptr);   // empty: nothing, TekTlM kept
    EXPECT_EQ(DraftState().TekTlM, 7);

    t.AddNew(QStringLiteral("A"), QString(), 10, 0, 2);
    t.AddNew(QStringLiteral("B"), QString(), 22, 0, 2);
    EXPECT_EQ(t.GetTekMaterial(), &t.Items(0));   // no board of type 1: the first
    EXPECT_EQ(DraftState().TekTlM, 10);

    TTabMaterial u;
    u.AddNew(QStringLiteral("A"), QString(), 10, 0, 2);
    u.AddNew(QStringLiteral("B"), QString(), 22, 0, 1);
    u.AddNew(QStringLiteral("C"), QString(), 25, 0, 1);
    // B and C are both of type 1; the first one in table order is chosen.
    EXPECT_EQ(u.GetTekMaterial(), &u.Items(1));
    u.TekNomMaterial = 2;
    // Emptied and filled again with fewer entries: the index past the end
    // counts as not chosen.
    u.AllClear();
    // AllClear leaves the index at 2. With two new entries the valid indexes are 0 and 1, so the
    // choice falls to the first board of type 1, E, and its thickness 19 goes to TekTlM.
    EXPECT_EQ(u.TekNomMaterial, 2);
    u.AddNew(QStringLiteral("D"), QString(), 8, 0, 2);
    u.AddNew(QStringLiteral("E"), QString(), 19, 0, 1);
    EXPECT_EQ(u.GetTekMaterial(), &u.Items(1));
    EXPECT_EQ(DraftState().TekTlM, 19);
    // There is no fixture here to put the shared state back.
    DraftState().TekTlM = 0;
}

QByteArray Cp1251(const QString &Text)
{
    return UnicodeToAnsi(Text);
}

TEST(MaterialTableTest, SettingsFileForm)
{
    TTempSettings settings;
    const QString file = settings.Settings + "VorPar.ini";

    // A missing file: the default board.
    TTabMaterial t;
    t.LoadTabMaterial(false, QString());
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Items(0).FullImj, QStringLiteral("ДСП[16мм]"));

    t.AddNew(QStringLiteral("Дуб"), QStringLiteral("A-1"), 18.5, 2070, 3);
    // With false the file name is not used: the table goes to VorPar.ini in the settings folder.
    t.SaveTabMaterial(false, QStringLiteral("/ignored/name.ini"));
    // The comparison is byte for byte, so the space in the key "Тип _0", the exponent form (18.5
    // as 1.85...E+0001) and the closing blank line are part of the format.
    const QString expected = QStringLiteral(
        "[Список материалаT]\r\n"
        "Материал_0=ДСП\r\n"
        "Код_0=\r\n"
        "Толщина_0=1.60000000000000E+0001\r\n"
        "Ширина_0=0.00000000000000E+0000\r\n"
        "Тип _0=1\r\n"
        "Материал_1=Дуб\r\n"
        "Код_1=A-1\r\n"
        "Толщина_1=1.85000000000000E+0001\r\n"
        "Ширина_1=2.07000000000000E+0003\r\n"
        "Тип _1=3\r\n"
        "\r\n");
    EXPECT_EQ(FileBytes(file), Cp1251(expected));

    TTabMaterial back;
    back.LoadTabMaterial(false, QString());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(1).kodM, QStringLiteral("A-1"));
    EXPECT_EQ(back.Items(1).tlM, 18.5);
    EXPECT_EQ(back.Items(1).whM, 2070);
    EXPECT_EQ(back.Items(1).tipM, 3);

    // The saved table goes to the file given, in its own section; other
    // sections of that file stay.
    const QString other = settings.Dir("other.ini");
    PutFile(other, Cp1251(QStringLiteral(
                       "[Keep]\r\nx=1\r\n"
                       "[Список материалаS]\r\n"
                       "Материал_0=Бук\r\nТолщина_0=16,5\r\nШирина_0=abc\r\nТип _0=x\r\n"
                       "Материал_1=Ель\r\n"
                       "Материал_3=Сосна\r\n")));
    TTabMaterial s;
    s.LoadTabMaterial(true, other);
    // Entries are read by number until a name is missing, so "Материал_3" is not reached. A
    // decimal comma is accepted, and the second entry, which has no thickness, gets 16.
    ASSERT_EQ(s.Count(), 2);   // the gap at 2 ends the table
    EXPECT_EQ(s.Items(0).tlM, 16.5);
    EXPECT_EQ(s.Items(0).whM, 0);    // no number: the default
    EXPECT_EQ(s.Items(0).tipM, 1);
    EXPECT_EQ(s.Items(1).tlM, 16);
    s.SaveTabMaterial(true, other);
    EXPECT_TRUE(FileBytes(other).startsWith("[Keep]\r\nx=1\r\n"));
    // Saving replaces the whole section, so the entry behind the gap, which was not loaded,
    // disappears from the file.
    EXPECT_FALSE(FileBytes(other).contains(Cp1251(QStringLiteral("Сосна"))));

    // A missing saved table stays empty.
    s.LoadTabMaterial(true, settings.Dir("none.ini"));
    EXPECT_EQ(s.Count(), 0);
}

} // namespace
