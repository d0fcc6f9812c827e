// Refitting the fittings of the joints of elastic blocks (after a model from
// an older file version is loaded), and the objects' position property.
#pragma once

#include "kernel3d/ObjectProperties.h"

class T3DObjectList;
class TUndo3D;

class TJointUpdater
{
public:
    TUndo3D *Undo = nullptr;

    // Every elastic block below List (whole tree), then List itself; with a
    // history, one undo step "Обновление стыков".
    static void UpdateModelJoints(T3DObjectList *List, TUndo3D *Undo);
    void UpdateBlockJoints(T3DObjectList *Block);
};

// "Позиция": the position text of an object in the specification.
class TObj3DArtPosProperty : public TObjectPropertyClassT<TObj3DArtPosProperty>
{
public:
    TObj3DArtPosProperty();
    static const TObj3DArtPosProperty &Instance();

    QString GetName() const override;
    bool Support(TObject *Obj) const override;
    Variant GetValue(TObject *Obj) const override;
    // Text: "%s" stands for the old position and "%%" for a percent sign;
    // anything else is kept as typed. Not text: the position is emptied.
    void SetValue(TObject *Obj, const Variant &Value) const override;
};
