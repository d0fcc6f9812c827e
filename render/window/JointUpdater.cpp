/*
 * Remounts the furniture joints of a model's elastic blocks as one undoable operation, and gives
 * objects an editable position property. For joints, the elastic blocks are collected first, then
 * each is updated, and the list itself comes last. The property works separately from this,
 * reading and writing an object's ArtPos text.
 */
#include "render/window/JointUpdater.h"

#include "core/Localization.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnitureSchemes.h"
#include "kernel3d/Enumerators3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/UndoRedo3D.h"

#include <vector>

namespace {

// An elastic (parametric) block: a group with an "Elastic" parameter section.
bool IsElasticBlock(const TObject3D *Obj)
{
    return Obj->List() && const_cast<TObject3D *>(Obj)->ParamSectionNode("Elastic", false) != nullptr;
}

} // namespace

void TJointUpdater::UpdateModelJoints(T3DObjectList *List, TUndo3D *Undo)
{
    if (!List)
        return;
    TJointUpdater updater;
    if (Undo)
        Undo->BeginOper(TranslateText("Обновление стыков"));
    updater.Undo = Undo;
    try {
        // Collected first: remounting adds and removes fittings below the blocks.
        std::vector<T3DObjectList *> blocks;
        for (TObject3D *o : List->GetEnumerator())
            if (IsElasticBlock(o))
                blocks.push_back(static_cast<T3DObjectList *>(o));
        for (T3DObjectList *b : blocks)
            updater.UpdateBlockJoints(b);
        // The list itself is handled without the elastic test; if it yields no joints, the call
        // returns without changing anything.
        updater.UpdateBlockJoints(List);
    } catch (...) {
        // The operation is closed on the error path too, so that BeginOper and EndOper stay
        // paired; the error then goes on to the caller.
        if (Undo)
            Undo->EndOper();
        throw;
    }
    if (Undo)
        Undo->EndOper();
}

void TJointUpdater::UpdateBlockJoints(T3DObjectList *Block)
{
    TFurnitureJointsList joints;
    // Joints are gathered before anything is altered. A block without any returns early and leaves
    // no trace in the undo record.
    joints.AddFromElasticBlock(Block, QString(), false);
    if (joints.Count() == 0)
        return;
    if (Undo) {
        // The whole block is recorded before the section is removed and fittings are mounted, so
        // that undo has the earlier state to return to.
        Undo->RecursiveChanging(Block);
        Block->ParamRemoveSection("Joints");
    }
    joints.MountAll(Block);
}

// ---------------------------------------------------------------------------

TObj3DArtPosProperty::TObj3DArtPosProperty() : TObjectPropertyClassT("TObj3DArtPosProperty") {}

const TObj3DArtPosProperty &TObj3DArtPosProperty::Instance()
{
    static const TObj3DArtPosProperty instance;
    return instance;
}

QString TObj3DArtPosProperty::GetName() const
{
    return TranslateText("Позиция");
}

bool TObj3DArtPosProperty::Support(TObject *Obj) const
{
    auto *o = dynamic_cast<TObject3D *>(Obj);
    if (!o)
        return false;
    // Exact classes are compared, so a class derived from one of these three still has the
    // property.
    const T3DObjectClass *c = o->ClassType();
    return c != TModelLimits::StaticClass() && c != TLayer3D::StaticClass() && c != TLightSource::StaticClass();
}

Variant TObj3DArtPosProperty::GetValue(TObject *Obj) const
{
    auto *o = dynamic_cast<TObject3D *>(Obj);
    return o ? Variant(o->ArtPos()) : Variant(QString());
}

void TObj3DArtPosProperty::SetValue(TObject *Obj, const Variant &Value) const
{
    auto *o = dynamic_cast<TObject3D *>(Obj);
    if (!o)
        return;
    // Any value that is not a string, such as null, clears the position.
    if (Value.VarType() != varUString) {
        o->SetArtPos(QString());
        return;
    }
    // The text is the user's: only "%s" and "%%" mean anything, so no other
    // specifier can fail or read what is not there.
    const QString text = Value.AsString(), old = o->ArtPos();
    QString r;
    // Just a size estimate: the string still grows if "%s" occurs more than once.
    r.reserve(text.size() + old.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('%') && i + 1 < text.size()) {
            if (text[i + 1] == QLatin1Char('s')) {
                r += old;
                ++i;
                continue;
            }
            if (text[i + 1] == QLatin1Char('%')) {
                r += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        r += text[i];
    }
    o->SetArtPos(r);
}
