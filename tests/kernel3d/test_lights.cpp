/*
 * Checks light sources: their default values and limits, the designer's list of them, their stored
 * forms, and how direction and target point behave inside placed groups. A light enters the list
 * on creation and leaves it on destruction, whatever happens to its place in the tree. Direction
 * and target are given and read in world coordinates, so several tests put the light in turned
 * groups and compare with the same world vectors. The loading tests mostly check that unusable
 * input leaves the light's current value in place.
 */
#include "Kernel3DTestUtil.h"

#include "kernel3d/Light3D.h"
#include "kernel3d/Streaming3D.h"
#include "platform/NativeXml.h"

#include <cmath>
#include <functional>
#include <limits>

using Lights = Kernel3DTest;

TEST_F(Lights, NewLightAndClamps)
{
    TLightSource *l = TObject3D::CreateOwned<TLightSource>(M);
    EXPECT_EQ(DS.LightList()->Count(), 1);
    EXPECT_EQ(DS.LightList()->IndexOf(l), 0);
    // The length 100 checked below is that of this default direction; the target is the position,
    // here the origin, plus the direction.
    ExpectVec(l->Direction(), {0, 0, -100});
    ExpectVec(l->TargetPoint(), {0, 0, -100});
    EXPECT_DOUBLE_EQ(l->DirLength(), 100);
    EXPECT_EQ(l->LightStyle(), lsOmni);
    EXPECT_EQ(l->Color(), 0xFFFFFFu);
    EXPECT_TRUE(l->Attached());
    // The cone angle is held to 0..90 and the attenuation to at most 1, whereas an unknown style
    // is ignored instead of being moved to a limit.
    l->SetSpotCutOff(120);
    EXPECT_EQ(l->SpotCutOff(), 90);
    l->SetSpotCutOff(-5);
    EXPECT_EQ(l->SpotCutOff(), 0);
    l->SetSpotAttenuation(2);
    EXPECT_EQ(l->SpotAttenuation(), 1);
    l->SetLightStyle(9);
    EXPECT_EQ(l->LightStyle(), lsOmni) << "ordinals above 7 are refused";

    l->SetPosition({10, 0, 0});
    l->SetTargetPoint({10, 50, 0});
    // Direction is target minus position: (10, 50, 0) - (10, 0, 0).
    ExpectVec(l->Direction(), {0, 50, 0});
    // One light is listed, so index 1 is the first one past the end.
    EXPECT_THROW(DS.LightList()->GetLight(1), EListError);
}

TEST_F(Lights, ListFollowsTheLightsLife)
{
    TLightSource *a = DS.LightList()->AddLight();
    // An empty model keeps the default direction.
    ExpectVec(a->Direction(), {0, 0, -100});
    TTestBox *b = NewBox();
    b->SetSize({100, 100, 100});
    // With a box in the model, AddLight puts the light at the model's centre and points it up z by
    // 0.3 of the bounding radius.
    TLightSource *c = DS.LightList()->AddLight();
    ExpectVec(c->Position(), M->GCenter());
    EXPECT_NEAR(c->Direction().z, 0.3 * M->SphereRad(), 1e-9);
    EXPECT_EQ(DS.LightList()->Count(), 2);
    // Detach hands ownership to the returned pointer. The light stays listed until reset()
    // destroys it.
    TObject3DPtr out = c->Detach();
    EXPECT_EQ(DS.LightList()->Count(), 2) << "leaving the tree keeps it listed";
    out.reset();
    EXPECT_EQ(DS.LightList()->Count(), 1);
    DS.LightList()->Clear();
    EXPECT_EQ(DS.LightList()->Count(), 0);
    // Clear removes the lights from the model tree as well, not just from the list.
    EXPECT_EQ(M->FindChild(TLightSource::StaticClass(), true), nullptr);
}

TEST_F(Lights, StoredKeys)
{
    TLightSource *l = TObject3D::CreateOwned<TLightSource>(M);
    l->SetLightStyle(lsSpot);
    l->SetBrightness(0.75);
    l->SetDirection({0, 30, 40});
    l->Softness = 0.25;
    TXBSDoc doc;
    l->SaveToXBS(&doc);
    EXPECT_EQ(doc.FindNode("Visible"), nullptr);
    EXPECT_EQ(doc.FindNode("Style"), nullptr) << "a spot is ordinal 0, the default";
    // The length is stored apart from the direction: the root of 30² + 40² is 50.
    EXPECT_DOUBLE_EQ(doc.ReadFloat("DirLength", 0), 50);
    ASSERT_NE(doc.FindNode("Shadow"), nullptr);
    EXPECT_EQ(doc.FindNode("Shadow")->ReadInteger("MapSize", 0), 256);

    // Stored cone values are taken as they are.
    doc.FindNode("SpotCutOff")->SetAsFloat(120);
    // SetSpotCutOff would have cut 120 down to 90; loading bypasses that limit.
    TLightSource *k = TObject3D::CreateOwned<TLightSource>(M);
    k->LoadFromXBS(&doc);
    EXPECT_EQ(k->SpotCutOff(), 120);
    EXPECT_EQ(k->LightStyle(), lsSpot);
    EXPECT_DOUBLE_EQ(k->Brightness(), 0.75);
    ExpectVec(k->Direction(), {0, 30, 40}, 1e-9);
    EXPECT_DOUBLE_EQ(k->Softness, 0.25);

    TNativeXml xml;
    l->SaveToXml(xml.Root());
    TLightSource *x = TObject3D::CreateOwned<TLightSource>(M);
    x->LoadFromXml(xml.Root());
    ExpectVec(x->Direction(), {0, 30, 40}, 1e-6);
    EXPECT_EQ(x->LightStyle(), lsSpot);
    EXPECT_EQ(x->ShadowMapSize, 256);

    // A model with a light streams it under its own stream ID.
    TXBS3D out(&DS);
    out.SaveList(M, out.ModelNode());
    TDesigner3D other;
    TXBS3D in(&other);
    in.Assign(&out);
    in.LoadList(in.ModelNode(), other.Model());
    // The three are l, k and x, all created in M above.
    EXPECT_EQ(other.LightList()->Count(), 3);
}

TEST_F(Lights, StoredStyleAndShadowTypeOutOfRangeKeepTheCurrentOnes)
{
    TLightSource *l = TObject3D::CreateOwned<TLightSource>(M);
    // 2 and 7 do not exceed the limit of 7 for the setter, yet the readers turn them down as well.
    // -1 and 300 lie outside it on either side.
    for (int stored : {2, 7, -1, 300}) {
        TXBSDoc doc;
        doc.WriteInteger("Style", stored);
        doc.NodeNew("Shadow")->WriteInteger("Type", stored);
        l->SetLightStyle(lsSpot);
        l->ShadowType = stRayTrace;
        l->LoadFromXBS(&doc);
        EXPECT_EQ(l->LightStyle(), lsSpot) << stored;
        EXPECT_EQ(l->ShadowType, stRayTrace) << stored;
        TNativeXml xml;
        xml.Root().WriteInteger("Style", stored);
        xml.Root().NodeNew("Shadow").WriteInteger("Type", stored);
        // Now the current style is omni, so a reader that fell back to ordinal 0, the spot, would
        // be noticed. The XBS half starts from a spot and shows that no other style slips in.
        l->SetLightStyle(lsOmni);
        l->LoadFromXml(xml.Root());
        EXPECT_EQ(l->LightStyle(), lsOmni) << stored;
        EXPECT_EQ(l->ShadowType, stRayTrace) << stored;
    }
    // Known values are taken.
    TXBSDoc doc;
    doc.NodeNew("Shadow")->WriteInteger("Type", stShadowMap);
    l->LoadFromXBS(&doc);
    EXPECT_EQ(l->ShadowType, stShadowMap);
}

TEST_F(Lights, DirectionWithoutLengthKeepsTheCurrentOne)
{
    TLightSource *l = TObject3D::CreateOwned<TLightSource>(M);
    l->SetDirection({0, 30, 40});
    const double inf = std::numeric_limits<double>::infinity();
    // Besides plain zero: 1e-200 squared is below the smallest double, so a length taken from
    // squares comes out as 0; the infinite and NaN vectors have no finite length to scale by.
    for (const TVector3d v : {TVector3d(0, 0, 0), TVector3d(1e-200, 0, 0), TVector3d(inf, 0, 0),
                              TVector3d(std::nan(""), 1, 0)}) {
        l->SetDirection(v);
        ExpectVec(l->Direction(), {0, 30, 40}, 1e-9);
        EXPECT_DOUBLE_EQ(l->DirLength(), 50);
    }
    l->SetPosition({1, 2, 3});
    // A target on the light's own position gives a zero vector, which is ignored like the ones
    // above.
    l->SetTargetPoint({1, 2, 3});
    ExpectVec(l->Direction(), {0, 30, 40}, 1e-9);
    // An XML light without a direction still has one.
    TNativeXml xml;
    l->LoadFromXml(xml.Root());
    EXPECT_DOUBLE_EQ(l->Direction().Length(), 50);
    // A damaged stored length keeps it too; a stored one is taken.
    for (const double stored : {std::nan(""), inf, -50.0}) {
        TXBSDoc doc;
        doc.WriteFloat("DirLength", stored);
        l->LoadFromXBS(&doc);
        EXPECT_DOUBLE_EQ(l->DirLength(), 50) << stored;
    }
    TXBSDoc doc;
    doc.WriteFloat("DirLength", 20);
    // Only the length is in this document, so the light needs no stored direction to take it.
    l->LoadFromXBS(&doc);
    EXPECT_DOUBLE_EQ(l->DirLength(), 20);
}

namespace {

// The light of a model that holds one, wherever it stands.
TLightSource *FindLight(TModel3D *Model)
{
    // The cast follows the class asked for, and a null result passes through; callers test for it.
    return static_cast<TLightSource *>(Model->FindChild(TLightSource::StaticClass(), true));
}

} // namespace

// The light sits under a quarter turn about X and a further 30 degrees about Z. The setter must
// undo both turns and the getter apply them, or the vectors would not come back unchanged.
TEST_F(Lights, DirectionIsWorldInsideTurnedGroupsAndReloadsOnce)
{
    TTestGroup *g = NewGroup();
    g->SetPosition({10, 20, 0});
    g->RotateX(M_PI / 2);
    TTestGroup *inner = NewGroup(g);
    inner->RotateZ(M_PI / 6);
    TLightSource *l = TObject3D::CreateOwned<TLightSource>(inner);
    for (const TVector3d v : {TVector3d(0, 0, -100), TVector3d(3, 4, 0), TVector3d(-1, 2, 7)}) {
        l->SetDirection(v);
        ExpectVec(l->Direction(), v, 1e-9);
    }
    // The last vector of the loop above, which the light still holds when the copies are made.
    const TVector3d dir(-1, 2, 7);

    // Each form twice over: a second round must not turn the light again.
    const std::function<void(TDesigner3D &, TDesigner3D &)> forms[] = {
        [](TDesigner3D &From, TDesigner3D &To) {
            TXBS3D out(&From);
            out.SaveObj(From.Model(), out.ModelNode());
            TXBS3D in(&To);
            in.Assign(&out);
            in.LoadToObj(in.ModelNode(), To.Model());
        },
        [](TDesigner3D &From, TDesigner3D &To) {
            TXml3D out(&From);
            out.SaveObj(From.Model(), out.ModelNode());
            TXml3D in(&To);
            // The XML goes through bytes, so the text itself is tested and not just the node tree.
            in.Doc().LoadFromBytes(out.Doc().SaveToBytes());
            in.LoadToObj(in.ModelNode(), To.Model());
        }};
    for (const auto &copy : forms) {
        TDesigner3D once, twice;
        copy(DS, once);
        // The second copy starts from the result of the first, so a turn applied once too often on
        // saving or loading would show here.
        copy(once, twice);
        for (TDesigner3D *d : {&once, &twice}) {
            ASSERT_NE(FindLight(d->Model()), nullptr);
            ExpectVec(FindLight(d->Model())->Direction(), dir, 1e-6);
        }
    }
}

TEST_F(Lights, TargetPointIsAWorldPointInsideMovedAndTurnedGroups)
{
    TTestGroup *g = NewGroup();
    g->SetPosition({100, -20, 5});
    g->RotateZ(M_PI / 2);
    TTestGroup *inner = NewGroup(g);
    inner->SetPosition({0, 10, 0});
    inner->RotateX(M_PI / 3);
    TLightSource *l = TObject3D::CreateOwned<TLightSource>(inner);
    l->SetPosition({7, 0, -3});
    // Read only after the light and both groups are in place; the expected directions are measured
    // from this point.
    const TVector3d world = l->GPosition();
    for (const TVector3d target : {TVector3d(0, 0, 0), TVector3d(150, 40, -60), world + TVector3d(0, 0, -100)}) {
        l->SetTargetPoint(target);
        ExpectVec(l->TargetPoint(), target, 1e-9);
        ExpectVec(l->Direction(), target - world, 1e-9);
    }

    // A new light stands at the model's centre in the world, whatever the active root's placement.
    NewBox()->SetSize({100, 100, 100});
    // AddLight places the light in the active root, so the turned inner group is made active for
    // that one call. Position and direction must still come out in world terms.
    DS.ApplyActiveRoot(inner);
    TLightSource *added = DS.LightList()->AddLight();
    DS.ApplyActiveRoot(M);
    EXPECT_EQ(added->Owner(), inner);
    ExpectVec(added->GPosition(), M->GCenter(), 1e-9);
    ExpectVec(added->Direction(), {0, 0, 0.3 * M->SphereRad()}, 1e-9);
}
