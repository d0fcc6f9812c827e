// A small kind of door design for the tests of the shared design classes
// and the library: a door leaf with a depth and a material of its own. Each
// test registers it for its own duration in place of the frame door kind,
// and puts back what was there; door systems are the real sliding kind.
#pragma once

#include "core/XBSFormat.h"
#include "doors/DoorsClasses.h"
#include "doors/DoorsRailSlide.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>

class TTestDoorKind : public TDoorParamsCustom
{
    Q_OBJECT
    Q_PROPERTY(double Depth READ Depth WRITE SetDepth)
    Q_PROPERTY(TDoorMaterialCustom *Material READ Material)
    Q_PROPERTY(FurnEnums::TFurnTextureOrientation Grain READ Grain WRITE SetGrain)
public:
    Q_INVOKABLE TTestDoorKind() { SetTypeParams(dptDoorCombo); }

    double Depth() const { return FDepth; }
    void SetDepth(double AValue) { FDepth = AValue; }
    TDoorMaterialCustom *Material() const { return FMaterial.get(); }
    TFurnTextureOrientation Grain() const { return FGrain; }
    void SetGrain(TFurnTextureOrientation AValue) { FGrain = AValue; }

    void SetDefaults() override
    {
        TDoorParamsCustom::SetDefaults();
        SetName(QStringLiteral("Test door"));
        FDepth = 19;
    }
    double GetPreviewDepth() const override { return FDepth; }

private:
    double FDepth = 0;
    std::unique_ptr<TDoorMaterialCustom> FMaterial = std::make_unique<TDoorMaterialCustom>();
    TFurnTextureOrientation FGrain = ftoNone;
};

// Registers the test door kind for the fixture's lifetime; the sliding
// system is the real kind.
struct DoorKindsTest : ::testing::Test
{
    template <class T>
    static std::unique_ptr<TDrParamsCustom> Make()
    {
        return std::make_unique<T>();
    }

    DoorKindsTest()
        // The kinds are registered before the makers to put back are read.
        : FOldDoor((RegisterDoorClasses(), TDrParamsCustom::KindMaker(TDrParamsCustom::dptDoorCombo))),
          FOldRail(TDrParamsCustom::KindMaker(TDrParamsCustom::dptRailSlide))
    {
        TDrParamsCustom::RegisterKind(TDrParamsCustom::dptDoorCombo, Make<TTestDoorKind>);
    }
    ~DoorKindsTest() override
    {
        TDrParamsCustom::RegisterKind(TDrParamsCustom::dptDoorCombo, FOldDoor);
        // Tests that take the sliding kind away get it back.
        TDrParamsCustom::RegisterKind(TDrParamsCustom::dptRailSlide, FOldRail);
    }

    // The names of a node's children, in order.
    static QStringList Keys(const TXBSNode *Node)
    {
        QStringList keys;
        for (int i = 0; i < Node->Count(); ++i)
            keys << QString::fromLatin1(Node->GetNode(i)->Name());
        return keys;
    }

private:
    TDrParamsCustom::TMaker FOldDoor, FOldRail;
};
