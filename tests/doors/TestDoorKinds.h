// Two small kinds of door design for the tests of the shared design classes
// and the library: a door leaf with a depth and a material of its own, and a
// door system. Each test registers them for its own duration in place of
// the frame door and sliding system kinds, and puts back what was there.
#pragma once

#include "core/XBSFormat.h"
#include "doors/DoorsClasses.h"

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

class TTestRailKind : public TRailsParamsCustom
{
    Q_OBJECT
    Q_PROPERTY(int Rails READ Rails WRITE SetRails)
public:
    Q_INVOKABLE TTestRailKind() { SetTypeParams(dptRailSlide); }
    int Rails() const { return FRails; }
    void SetRails(int AValue) { FRails = AValue; }

private:
    int FRails = 0;
};

// Registers the two test kinds for the fixture's lifetime.
struct DoorKindsTest : ::testing::Test
{
    template <class T>
    static std::unique_ptr<TDrParamsCustom> Make()
    {
        return std::make_unique<T>();
    }

    DoorKindsTest()
        : FOldDoor(TDrParamsCustom::KindMaker(TDrParamsCustom::dptDoorCombo)),
          FOldRail(TDrParamsCustom::KindMaker(TDrParamsCustom::dptRailSlide))
    {
        RegisterDoorClasses();
        TDrParamsCustom::RegisterKind(TDrParamsCustom::dptDoorCombo, Make<TTestDoorKind>);
        TDrParamsCustom::RegisterKind(TDrParamsCustom::dptRailSlide, Make<TTestRailKind>);
    }
    ~DoorKindsTest() override
    {
        TDrParamsCustom::RegisterKind(TDrParamsCustom::dptDoorCombo, FOldDoor);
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
