// The shared classes of door designs: the stored form and its key order,
// creation of the right kind from a node, copies and comparison, the door
// material and the build options with their handle.
#include "TestDoorKinds.h"

#include "core/MaterialDB.h"
#include "core/XBSFormat.h"
#include "furniture/ParamFastenerKinds.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using DoorClasses = DoorKindsTest;

// Serialises the object into a fresh, unnamed document and returns its raw bytes, so two objects
// can be compared in exactly the form they would be stored in.
QByteArray Stored(const TXBSObject &Obj)
{
    TXBSDoc doc;
    Obj.SaveTo(&doc);
    return doc.RawByteStr();
}

// CalcAccuracy 0.5, WriteDoorsToBlock "dtGroupBlocks", WriteDoorsToDraftBlock false,
// Handles (Setup true, SetupType "sptTop", DX 30, DY 114, Angle 90), MirrorMissingDoors true.
const char GoldenSetup[] =
    "010000ff000b0000000000000002000000445802000000445905000000416e676c650500000053657475700700000048"
    "616e646c6573090000005365747570547970650c00000043616c634163637572616379110000005772697465446f6f72"
    "73546f426c6f636b120000004d6972726f724d697373696e67446f6f7273160000005772697465446f6f7273546f4472"
    "616674426c6f636bffffffff0500000000070000000000000005000000000000e03f0800000000000000060d00000064"
    "007400470072006f007500700042006c006f0063006b0073000a00000000000000010500000005000000000400000000"
    "000000020600000000000000060600000073007000740054006f0070000100000000000000050000000000003e400200"
    "000000000000050000000000805c400300000000000000050000000000805640090000000000000002";

QByteArray Hex(const char *Text)
{
    return QByteArray::fromHex(Text);
}

} // namespace

TEST_F(DoorClasses, StoresOwnKeysThenTheCommonOnesThenTheKind)
{
    TTestDoorKind d;
    d.SetDefaults();
    d.Material()->SetDefaults();
    // This sets the design's own grain alone. The material keeps its separate TextureOrientation,
    // which is why ftoNone is expected in its node further down.
    d.SetGrain(ftoVertical);
    d.SetUID(7);
    TXBSDoc doc;
    d.SaveTo(&doc);
    // A design without a kind stores just the four keys from Name to UID, so Depth, Material and
    // Grain are this kind's own, and Type closes the list. Key order is part of the stored form,
    // hence a comparison of ordered lists.
    EXPECT_EQ(Keys(&doc), QStringList({"Depth", "Material", "Grain", "Name", "PictureFile", "IsConstruction",
                                       "UID", "Type"}));
    EXPECT_EQ(Keys(doc.FindNode("Material")),
              QStringList({"MaterialName", "Thickness", "Width", "TextureOrientation"}));
    // Every property is written, whatever its value; enumerations by name.
    EXPECT_EQ(doc.FindNode("PictureFile")->VarType(), varUString);
    EXPECT_EQ(doc.ReadString("Grain"), "ftoVertical");
    EXPECT_EQ(doc.FindNode("Material")->ReadString("TextureOrientation"), "ftoNone");
    EXPECT_TRUE(doc.ReadBool("IsConstruction"));
    EXPECT_EQ(doc.ReadInteger("Type"), TDrParamsCustom::dptDoorCombo);
}

TEST_F(DoorClasses, ADesignWithoutKindIsSavedWithoutTypeAndCannotBeRecreated)
{
    TDrParamsCustom plain;
    plain.SetName("x");
    TXBSDoc doc;
    plain.SaveTo(&doc);
    EXPECT_EQ(Keys(&doc), QStringList({"Name", "PictureFile", "IsConstruction", "UID"}));
    // The document just saved has no Type to choose a class by. The result is a null pointer, not
    // an exception, and a null node is answered the same way, so callers have to check what they
    // get.
    EXPECT_EQ(TDrParamsCustom::CreateDoorFromNode(&doc), nullptr);
    EXPECT_EQ(TDrParamsCustom::CreateDoorFromNode(nullptr), nullptr);
}

TEST_F(DoorClasses, CreatesTheKindTheNodeNamesWithItsDefaultsForMissingKeys)
{
    TXBSDoc doc;
    // Type is the single key in the node, so each value checked below comes from the defaults of
    // the created class: 19 for Depth, for example, is what SetDefaults gives.
    doc.WriteInteger("Type", TDrParamsCustom::dptDoorCombo);
    std::unique_ptr<TDrParamsCustom> d = TDrParamsCustom::CreateDoorFromNode(&doc);
    auto *t = qobject_cast<TTestDoorKind *>(d.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Name(), "Test door");
    EXPECT_EQ(t->Depth(), 19);
    EXPECT_TRUE(t->IsConstruction());
    EXPECT_EQ(t->UID(), 0);
    EXPECT_EQ(t->TypeParams(), TDrParamsCustom::dptDoorCombo);

    // Kinds out of range, and kinds no class is registered for, make nothing.
    for (int type : {-1, 0, 6, 100}) {
        TXBSDoc other;
        other.WriteInteger("Type", type);
        EXPECT_EQ(TDrParamsCustom::CreateDoorFromNode(&other), nullptr) << type;
    }
    // Makers are registered through static functions, so a change here outlives the local objects.
    // The present maker is kept and put back at the end, or later code in the same process would
    // find no class for dptRailOpen.
    TDrParamsCustom::TMaker old = TDrParamsCustom::KindMaker(TDrParamsCustom::dptRailOpen);
    TDrParamsCustom::RegisterKind(TDrParamsCustom::dptRailOpen, nullptr);
    TXBSDoc open;
    open.WriteInteger("Type", TDrParamsCustom::dptRailOpen);
    // EXPECT rather than ASSERT matters here: a failed ASSERT would leave the test at once and
    // skip putting the maker back.
    EXPECT_EQ(TDrParamsCustom::CreateDoorFromNode(&open), nullptr);
    TDrParamsCustom::RegisterKind(TDrParamsCustom::dptRailOpen, old);
}

TEST_F(DoorClasses, ReadsTheFirstOfTwiceStoredKeys)
{
    TXBSDoc doc;
    doc.WriteInteger("Type", TDrParamsCustom::dptRailSlide);
    doc.WriteString("Name", "first");
    // Writing a key again adds a second node instead of replacing the first. The design must then
    // read "first" and 2, not the later "second" and 3.
    doc.WriteString("Name", "second");
    doc.WriteFloat("X5", 2);
    doc.WriteFloat("X5", 3);
    std::unique_ptr<TDrParamsCustom> d = TDrParamsCustom::CreateDoorFromNode(&doc);
    auto *r = qobject_cast<TRailParamsSlide *>(d.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Name(), "first");
    EXPECT_EQ(r->X5, 2);
}

TEST_F(DoorClasses, CopiesAreOfTheSameKindAndCompareEqual)
{
    TTestDoorKind d;
    d.SetDefaults();
    d.SetName("Walnut");
    d.SetDepth(22);
    // The carriage return parts the material's name from its code, so it has to come through the
    // copy unchanged.
    d.Material()->SetMaterialName("Walnut\r42");
    d.SetGrain(ftoCustom);
    std::unique_ptr<TDrParamsCustom> copy = d.MakeCopy();
    ASSERT_NE(qobject_cast<TTestDoorKind *>(copy.get()), nullptr);
    EXPECT_NE(copy.get(), &d);
    EXPECT_TRUE(TDrParamsCustom::DoorsEqual(&d, copy.get()));
    EXPECT_EQ(static_cast<TTestDoorKind *>(copy.get())->Material()->MaterialName(), "Walnut\r42");

    // Only the copy's material is changed. If the two designs shared one material, both would now
    // have 18 and still compare equal; the expected inequality shows that the copy has its own and
    // that the comparison goes down into it.
    static_cast<TTestDoorKind *>(copy.get())->Material()->SetThickness(18);
    EXPECT_FALSE(TDrParamsCustom::DoorsEqual(&d, copy.get()));
    TRailParamsSlide r;
    // Designs of different kinds are unequal, and so are a design and null, but two nulls count as
    // equal.
    EXPECT_FALSE(TDrParamsCustom::DoorsEqual(&d, &r));
    EXPECT_FALSE(TDrParamsCustom::DoorsEqual(&d, nullptr));
    EXPECT_TRUE(TDrParamsCustom::DoorsEqual(nullptr, nullptr));
}

// Read from a node without "Type", a design used to lose its kind: it was
// then saved without one, and the next load of its library dropped it.
TEST_F(DoorClasses, ADesignKeepsItsKindWhateverTheNodeSays)
{
    TTestDoorKind d;
    TXBSDoc bare;
    bare.WriteString("Name", "No kind");
    d.LoadFrom(&bare);
    EXPECT_EQ(d.Name(), "No kind");
    EXPECT_EQ(d.TypeParams(), TDrParamsCustom::dptDoorCombo);

    // Nor does a node of another kind change it (a copy between classes).
    TXBSDoc rail;
    rail.WriteInteger("Type", TDrParamsCustom::dptRailSlide);
    d.LoadFrom(&rail);
    EXPECT_EQ(d.TypeParams(), TDrParamsCustom::dptDoorCombo);

    // The kind also has to survive saving: after both loads the design must still write a Type
    // from which CreateDoorFromNode makes the same class.
    TXBSDoc saved;
    d.SaveTo(&saved);
    std::unique_ptr<TDrParamsCustom> again = TDrParamsCustom::CreateDoorFromNode(&saved);
    ASSERT_NE(qobject_cast<TTestDoorKind *>(again.get()), nullptr);

    // A design of no kind of its own takes the stored one.
    TDrParamsCustom plain;
    plain.LoadFrom(&rail);
    EXPECT_EQ(plain.TypeParams(), TDrParamsCustom::dptRailSlide);
    // For such a design the kind follows each load: dptRailSlide from the previous node is not
    // kept, and a node without Type sets it back to dptNone.
    plain.LoadFrom(&bare);
    EXPECT_EQ(plain.TypeParams(), TDrParamsCustom::dptNone);
}

TEST_F(DoorClasses, DefaultNamesAndTheAbstractPreviewDepth)
{
    TDoorParamsCustom door;
    door.SetDefaults();
    EXPECT_EQ(door.Name(), "Новая конструкция дверей");
    // The base door class has no depth of its own to report, so the call throws; TTestDoorKind
    // below answers with its Depth of 19.
    EXPECT_THROW(door.GetPreviewDepth(), EInvalidOperation);
    TRailsParamsCustom rails;
    rails.SetDefaults();
    EXPECT_EQ(rails.Name(), "Новая система раздвижения");
    TTestDoorKind d;
    // The constructor alone already makes the design a construction, while the name stays empty
    // until SetDefaults is called.
    EXPECT_TRUE(d.IsConstruction());
    EXPECT_TRUE(d.Name().isEmpty());
    d.SetDefaults();
    EXPECT_EQ(d.GetPreviewDepth(), 19);
}

TEST_F(DoorClasses, DoorMaterial)
{
    TDoorMaterialCustom m;
    EXPECT_EQ(m.Thickness(), 0);
    // Orientation and width are set before SetDefaults to tell what it resets: the width goes from
    // 5 back to 0, but the orientation stays ftoVertical.
    m.SetTextureOrientation(ftoVertical);
    m.SetWidth(5);
    m.SetDefaults();
    EXPECT_EQ(m.MaterialName(), "ДСП бук");
    EXPECT_EQ(m.Thickness(), 16);
    EXPECT_EQ(m.Width(), 0);
    EXPECT_EQ(m.TextureOrientation(), ftoVertical);

    const TTempFurnMaterial oak(QStringLiteral("Дуб\r A-17 "), 18, 1200);
    // Takes over name, thickness and width from the other material and leaves the texture
    // orientation as it was.
    m.AssignMat(&oak);
    EXPECT_EQ(m.MaterialName(), "Дуб\r A-17 ");
    EXPECT_EQ(m.Thickness(), 18);
    EXPECT_EQ(m.Width(), 1200);
    EXPECT_EQ(m.TextureOrientation(), ftoVertical);
    // The code is the text after the carriage return with outer spaces trimmed, so " A-17 " gives
    // "A-17". A name without a carriage return has an empty code.
    EXPECT_EQ(m.FormatCode(), "A-17");
    EXPECT_TRUE(m.FormatMaterial().startsWith("Дуб"));
    m.SetMaterialName("Дуб");
    EXPECT_EQ(m.FormatCode(), "");

    TDoorMaterialCustom other;
    other.SetMaterialName("дуб");
    // Names are compared with regard to case, so "дуб" and "Дуб" differ. Thickness plays no part:
    // 18 against 3 still counts as the same material below.
    EXPECT_FALSE(m.EqualsMat(&other));
    other.SetMaterialName("Дуб");
    other.SetThickness(3);
    EXPECT_TRUE(m.EqualsMat(&other));
}

TEST_F(DoorClasses, HandlePlacementKeepsACopyOfItsHandle)
{
    TDrParamsHandleSetupParams h;
    h.SetDefaults();
    EXPECT_TRUE(h.Setup());
    EXPECT_EQ(h.SetupType(), TDrParamsHandleSetupParams::sptTop);
    EXPECT_EQ(h.DX(), 30);
    EXPECT_EQ(h.DY(), 114);
    EXPECT_EQ(h.Angle(), 90);
    EXPECT_EQ(h.Handle(), nullptr);

    TKnobHandle knob;
    knob.SetDefaults();
    knob.SetName("Knob");
    knob.d = 4;
    // The placement stores its own copy: a different pointer with equal contents. The caller keeps
    // ownership of knob, which lives on the stack here.
    h.SetHandle(&knob);
    ASSERT_NE(h.Handle(), nullptr);
    EXPECT_NE(h.Handle(), &knob);
    EXPECT_TRUE(TParamFastener::FastenerEqual(h.Handle(), &knob));
    h.SetSetupType(TDrParamsHandleSetupParams::sptBottom);

    TXBSDoc doc;
    h.SaveTo(&doc);
    EXPECT_EQ(Keys(&doc), QStringList({"Setup", "SetupType", "DX", "DY", "Angle", "Handle"}));
    EXPECT_EQ(doc.ReadString("SetupType"), "sptBottom");
    TDrParamsHandleSetupParams back;
    back.LoadFrom(&doc);
    ASSERT_NE(qobject_cast<TKnobHandle *>(back.Handle()), nullptr);
    EXPECT_TRUE(TParamFastener::FastenerEqual(back.Handle(), &knob));
    EXPECT_EQ(back.SetupType(), TDrParamsHandleSetupParams::sptBottom);

    // Loaded from a node without a handle, it has none.
    doc.DeleteNode("Handle");
    // Loads into the same object that held a knob a moment ago, so the old handle must be dropped
    // and not left over from the earlier load.
    back.LoadFrom(&doc);
    EXPECT_EQ(back.Handle(), nullptr);
    // Another fitting can't stand for a handle.
    TScrewFastener screw;
    screw.SaveTo(doc.NodeNew("Handle"));
    EXPECT_THROW(back.LoadFrom(&doc), EConvertError);
    // Passing null is allowed and removes the handle.
    h.SetHandle(nullptr);
    EXPECT_EQ(h.Handle(), nullptr);
}

TEST_F(DoorClasses, StoredHandleOffsetsThatAreNoNumbersReadAsDefaults)
{
    TDrParamsHandleSetupParams h;
    h.SetDefaults();
    h.SetDX(12);
    // NaN and both infinities are no finite numbers; 1e308 is finite but far too large for an
    // offset, so it takes the other path to the default.
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e308}) {
        SCOPED_TRACE(bad);
        TXBSDoc doc;
        h.SaveTo(&doc);
        for (const char *key : {"DX", "DY", "Angle"})
            doc.FindNode(key)->SetAsFloat(bad);
        TDrParamsHandleSetupParams back;
        back.LoadFrom(&doc);
        // Expects the default 30, not the 12 set on the source, because the stored 12 was
        // overwritten with the bad value before loading.
        EXPECT_EQ(back.DX(), 30);
        EXPECT_EQ(back.DY(), 114);
        // An angle only needs to be a number.
        EXPECT_EQ(back.Angle(), bad == 1e308 ? 1e308 : 90);
    }
}

TEST_F(DoorClasses, BuildOptions)
{
    TDrParamsSetupParams s;
    ASSERT_NE(s.Handles(), nullptr);
    EXPECT_EQ(s.Handles()->DX(), 0);   // constructed without defaults
    // Both write options are changed before SetDefaults and must keep these values after it:
    // SetDefaults resets accuracy, mirroring and the handle placement, but leaves these two alone.
    s.SetWriteDoorsToBlock(TDrParamsSetupParams::dtBlock);
    s.SetWriteDoorsToDraftBlock(true);
    s.SetDefaults();
    EXPECT_EQ(s.CalcAccuracy(), 0.5);
    EXPECT_TRUE(s.MirrorMissingDoors());
    EXPECT_EQ(s.Handles()->DX(), 30);
    EXPECT_EQ(s.WriteDoorsToBlock(), TDrParamsSetupParams::dtBlock);
    EXPECT_TRUE(s.WriteDoorsToDraftBlock());

    TDrParamsHandleSetupParams h;
    h.SetDefaults();
    h.SetDY(50);
    // The pointer is remembered because SetHandles must copy into the existing object and not
    // replace it, so a pointer obtained earlier stays valid.
    TDrParamsHandleSetupParams *own = s.Handles();
    s.SetHandles(&h);
    EXPECT_EQ(s.Handles(), own);
    EXPECT_EQ(s.Handles()->DY(), 50);
    // Changing the source afterwards must not reach the options, which stay at the copied 50.
    h.SetDY(60);
    EXPECT_EQ(s.Handles()->DY(), 50);
}

// The stored bytes of the build options with their defaults pin the keys,
// their order and their value forms.
TEST_F(DoorClasses, BuildOptionsGoldenBytes)
{
    TDrParamsSetupParams s;
    s.SetDefaults();
    // Both sides are turned into lower-case hex text, so a mismatch prints as readable digits that
    // can be set against the constant.
    EXPECT_EQ(Stored(s).toHex(), Hex(GoldenSetup).toHex());
    TDrParamsSetupParams back;
    TXBSDoc doc;
    doc.SetRawByteStr(Hex(GoldenSetup));
    // The other direction: the options are read from the fixed bytes without SetDefaults being
    // called on them, and saving them must give the same bytes as the defaults do.
    back.LoadFrom(&doc);
    EXPECT_EQ(Stored(back), Stored(s));
}
