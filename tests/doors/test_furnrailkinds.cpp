// The stored forms of the rail, roller, positioner, stop and profile kinds
// (golden bytes with values other than the defaults: the key order, enums by
// name, "FurnType", then "FragmentStream"), and a database holding one fitting
// of every registered kind saving to the same bytes after a reading.
#include "doors/DoorsClasses.h"
#include "doors/ParamFurnProfiles.h"
#include "doors/ParamFurnRails.h"

#include "core/CutParameters.h"
#include "core/XBSFormat.h"
#include "platform/Classes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "FragmentKindsGolden.h"

namespace {

using F = TParamFurnCustom;

QByteArray DocBytes(TXBSDoc &Doc)
{
    TMemoryStream s;
    Doc.SaveToStream(s);
    return s.ToByteArray();
}

// The names come in stored order, so comparing the list with the expected keys checks their order
// as well as their presence.
QStringList ChildNames(const TXBSNode *Node)
{
    QStringList names;
    for (int i = 0; i < Node->Count(); ++i)
        names << QString::fromUtf8(Node->GetNode(i)->Name());
    return names;
}

// The explicit size keeps the zero byte and the one after it; without it the array would end at
// the zero, two bytes long.
const QByteArray Fragment("\x01\x02\x00\xFE", 4);

// The cast is unchecked, as in the other setters, so a row of Kinds must pair a setter only with
// codes of the matching class.
void SetRail(TParamFurnCustom *f)
{
    auto *r = static_cast<TParamFurnRail *>(f);
    r->Setb(22.5);
    r->Seth(11);
    r->Setx(-3);
    r->SetCutSetup(true);
    // The default of Top depends on the rail: true for the bottom one, false for the others.
    // Inverting it gives each rail a value other than its default.
    r->SetTop(!r->Top());
    // The cut is edited in place through the rail's own pointer; there is no call to put it back.
    TCutParams *c = r->Cut();
    c->FCutType = ctRectangle;
    c->FName = QStringLiteral("Паз");
    c->FSign = QStringLiteral("П");
    c->FDepth = 8;
    c->FWidth = 4.5;
    c->FOffset = 1;
    c->FOffset2 = 2;
    c->FAngle = 45;
    c->FRadius = 3;
    c->FFragment = QStringLiteral("paz.frw");
    r->SetFragmentSelected(true);
    r->FragmentStream().WriteBuffer(Fragment.constData(), Fragment.size());
}

void SetRoller(TParamFurnCustom *f)
{
    auto *r = static_cast<TParamFurnRollerBlock *>(f);
    r->SetL(40);
    r->SetH(20);
    r->SetB(10);
    r->SetX1(5);
    r->SetX2(3);
    r->SetY(7);
    r->SetRollerBlockType(TParamFurnRollerBlock::rbtOuter);
    r->SetRollerBlockLeftRightType(TParamFurnRollerBlock::rblrLeft);
}

void SetEnd(TParamFurnCustom *f)
{
    auto *p = static_cast<TParamFurnProfileEnd *>(f);
    // UseBottom and UseVertical are left at their default of true, so the stored form holds flags
    // of both values.
    p->SetUseTop(false);
    p->SetUseCompactor(false);
    p->SetMaterialType(2);
    p->SetX1(20);
    p->SetX2(5);
    p->SetY1(30);
    p->SetY2(10);
    p->SetT(4);
    p->SetHp(1);
    p->SetSp(2);
    p->SetHa(3);
    p->SetSa(4);
    p->SetCompactorOffset(0.5);
    p->SetFragmentSelected(true);
    p->FragmentStream().WriteBuffer(Fragment.constData(), Fragment.size());
}

void SetSeparator(TParamFurnCustom *f)
{
    auto *p = static_cast<TParamFurnProfileSeparator *>(f);
    p->SetX1(20);
    p->SetX2(5);
    p->SetY1(30);
    p->SetT(4);
    p->SetCompactorOffset(1.5);
}

void SetConnector(TParamFurnCustom *f)
{
    auto *p = static_cast<TParamFurnProfileConnector *>(f);
    p->SetX1(10);
    p->SetX2(40);
}

void SetStrip(TParamFurnCustom *f)
{
    auto *p = static_cast<TParamFurnProfileStrip *>(f);
    p->SetB(30);
    p->SetS(2.5);
}

// Configured calls the setter without testing it, and an empty std::function would throw, so kinds
// with nothing of their own to set need this one.
void SetNothing(TParamFurnCustom *)
{
}

// These lists must stay above Kinds, which copies them during start-up: objects of one file are
// initialised in the order they are defined.
const QStringList RailKeys{"b", "h", "x", "CutSetup", "Top", "Cut", "FragmentSelected", "Material", "Color",
                           "FurnType", "FragmentStream"};
const QStringList RollerKeys{"L", "H", "B", "X1", "X2", "Y", "RollerBlockType", "RollerBlockLeftRightType",
                             "Material", "Color", "FurnType"};
const QStringList PlateKeys{"Material", "Color", "FurnType"};
const QStringList EndKeys{"UseTop", "UseBottom", "UseVertical", "UseCompactor", "MaterialType", "X1", "X2", "Y1",
                          "Y2", "T", "Hp", "Sp", "Ha", "Sa", "CompactorOffset", "FragmentSelected", "Material",
                          "Color", "FurnType", "FragmentStream"};
const QStringList StripKeys{"B", "S", "Material", "Color", "FurnType"};

struct Kind
{
    int Code;
    // Fills only the values particular to the kind; material and colour are left to the caller.
    std::function<void(TParamFurnCustom *)> Set;
    // The exact names of the top level nodes in the order of saving; nested ones, such as those
    // inside Cut, are not listed.
    QStringList Keys;
};

const Kind Kinds[] = {
    {F::pftRailUnivers, SetRail, RailKeys},
    {F::pftRailTop, SetRail, RailKeys},
    {F::pftRailBottom, SetRail, RailKeys},
    {F::pftRollerBlockUnivers, SetRoller, RollerKeys},
    {F::pftRollerBlockTop, SetRoller, RollerKeys},
    {F::pftRollerBlockBottom, SetRoller, RollerKeys},
    {F::pftPozitioner, SetNothing, PlateKeys},
    {F::pftStop, SetNothing, PlateKeys},
    {F::pftProfileEnd, SetEnd, EndKeys},
    {F::pftProfileSeparator, SetSeparator, {"X1", "X2", "Y1", "T", "CompactorOffset", "Material", "Color", "FurnType"}},
    {F::pftProfileConnector, SetConnector, {"X1", "X2", "Material", "Color", "FurnType"}},
    {F::pftProfileAmortized, SetStrip, StripKeys},
    {F::pftProfileDust, SetStrip, StripKeys},
    {F::pftProfileMask, SetStrip, StripKeys},
};

// The material names the kind by its code, and arg replaces both marks, so code 7 would give
// "Фурнитура 7", a carriage return and "A-7". These strings are part of the golden bytes, so
// changing them means new golden data for every kind.
std::unique_ptr<TParamFurnCustom> Configured(const Kind &K)
{
    auto f = F::CreateNew(K.Code);
    K.Set(f.get());
    f->SetMaterial(QStringLiteral("Фурнитура %1\rA-%1").arg(K.Code));
    f->SetColor(0x00112233);
    return f;
}

struct FurnRailKinds : ::testing::Test
{
    // The constructor runs anew for each test, so registering the same classes repeatedly in one
    // process must be harmless.
    FurnRailKinds() { RegisterDoorClasses(); }
};

TEST_F(FurnRailKinds, StoredFormsAreGolden)
{
    for (const Kind &k : Kinds) {
        const auto f = Configured(k);
        EXPECT_EQ(f->FurnType(), k.Code);
        TXBSDoc doc;
        f->SaveTo(&doc);
        // Comparing the keys before the bytes makes a moved or missing key readable in the
        // failure, where the hex alone would show only a difference.
        EXPECT_EQ(ChildNames(&doc), k.Keys) << k.Code;
        EXPECT_EQ(DocBytes(doc).toHex(), QByteArray(FragmentKindGolden(k.Code))) << k.Code;

        // Read into a fresh fitting of the kind, it stores the same bytes.
        const auto back = F::CreateFromNode(&doc);
        TXBSDoc again;
        back->SaveTo(&again);
        EXPECT_EQ(DocBytes(again), DocBytes(doc)) << k.Code;
        // Equal bytes cannot show a value that is lost without being stored, so the two fittings
        // are compared as objects too.
        EXPECT_TRUE(F::FurnEqual(back.get(), f.get())) << k.Code;
    }
    // The cut of a rail keeps its ten keys in their order.
    TXBSDoc doc;
    // The first row has to remain a rail, since the checks below look for its Cut and
    // FragmentStream nodes.
    Configured(Kinds[0])->SaveTo(&doc);
    EXPECT_EQ(ChildNames(doc.FindNode("Cut")), (QStringList{"CutType", "Name", "Sign", "Depth", "Width", "Offset",
                                                            "Offset2", "Angle", "Radius", "Fragment"}));
    EXPECT_EQ(doc.FindNode("Cut")->ReadString("CutType"), QStringLiteral("ctRectangle"));
    // All four bytes must be stored, including those from the zero byte on.
    EXPECT_EQ(doc.FindNode("FragmentStream")->DataSize(), Fragment.size());
}

TEST_F(FurnRailKinds, DefaultsOfTheConstructors)
{
    EXPECT_FALSE(TParamFurnRail().Top());
    EXPECT_FALSE(TParamFurnRailTop().Top());
    EXPECT_TRUE(TParamFurnRailBottom().Top());
    for (const int code : {F::pftRailUnivers, F::pftRailTop, F::pftRailBottom})
        EXPECT_EQ(F::CreateNew(code)->MatType(), F::pfmtPogon) << code;
    EXPECT_EQ(F::CreateNew(F::pftStop)->MatType(), F::pfmtItem);
    const TParamFurnProfileEnd end;
    EXPECT_TRUE(end.UseTop() && end.UseBottom() && end.UseVertical() && end.UseCompactor());
    EXPECT_FALSE(end.FragmentSelected());
    EXPECT_EQ(F::CreateNew(F::pftProfileSeparator)->GetCategoryName(),
              QStringLiteral("Профиль разделительный (составные двери)"));
}

// One fitting of every kind registered (whoever registered it), saved,
// read and saved again: the same bytes.
TEST_F(FurnRailKinds, DatabaseOfAllKindsSavesToTheSameBytes)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("Furniture.config");
    const QString second = dir.filePath("Again.config");
    TParamFurnDB db;
    int kinds = 0;
    // The range includes LastType itself. Codes without a maker are gaps and are passed over, and
    // the rest are counted for the check after reading.
    for (int code = 0; code <= F::LastType; ++code) {
        if (!F::KindMaker(code))
            continue;
        ++kinds;
        TParamFurnCustom *f = db.AddNew(code);
        f->SetMaterial(QStringLiteral("Вид %1").arg(code));
        // Kinds from the table get their sample values; others are saved with their defaults. The
        // setters leave the material alone, so the name given just above survives.
        for (const Kind &k : Kinds)
            if (k.Code == code)
                k.Set(f);
    }
    // A lower bound and not an equality, because kinds outside the table may be registered too. It
    // also keeps the test from passing on an empty database.
    EXPECT_GE(kinds, int(std::size(Kinds)));
    db.SaveToFile(first);
    TParamFurnDB read;
    read.LoadFromFile(first);
    // Matching files alone would not prove that each fitting was read back as one, so the count is
    // checked before the second saving.
    ASSERT_EQ(read.Count(), kinds);
    EXPECT_EQ(read.KeptNodeCount(), 0);
    read.SaveToFile(second);
    QFile a(first), b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

} // namespace
