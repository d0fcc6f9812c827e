// Seeds of fuzz_undo3d: model documents with an "Undo" section holding every
// kind of operation, made by the history itself. Used by make_corpus.
#pragma once

#include "kernel3d/Kernel3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/UndoRedo3D.h"

#include <QByteArray>

#include <utility>
#include <vector>

// An object's name as a property, so that stored property edits find their
// class.
class TFuzzNameProperty : public TObjectPropertyClassT<TFuzzNameProperty>
{
public:
    TFuzzNameProperty() : TObjectPropertyClassT("TFuzzNameProperty") {}
    Variant GetValue(TObject *Obj) const override
    {
        // An object that is not a TObject3D reads as Null, and SetValue ignores it.
        auto *o = dynamic_cast<TObject3D *>(Obj);
        return o ? Variant(o->Name()) : Variant::Null();
    }
    void SetValue(TObject *Obj, const Variant &V) const override
    {
        if (auto *o = dynamic_cast<TObject3D *>(Obj))
            o->SetName(V.AsString());
    }
    static const TFuzzNameProperty *Register()
    {
        // Function statics are initialized once, even with several threads. The property list is
        // given the address of cls, which stays valid until the program ends, and later calls
        // return the same object without registering again.
        static const TFuzzNameProperty cls;
        // The comma expression yields true whatever RegisterProperty returns, so it can initialize
        // the flag.
        static const bool done = (TRegisteredPropertiesList::Instance().RegisterProperty(&cls), true);
        (void)done;
        return &cls;
    }
};

// (seed name, bytes after the option byte).
inline std::vector<std::pair<const char *, QByteArray>> UndoSeedDocuments()
{
    RegisterKernel3DClasses();
    const TFuzzNameProperty *nameProp = TFuzzNameProperty::Register();
    TDesigner3D ds;
    // Declared after ds, so the history is destroyed before the designer it points to.
    TUndo3D u(&ds);
    auto *g = TObject3D::CreateOwned<T3DObjectList>(ds.Model());
    auto *h = TObject3D::CreateOwned<T3DObjectList>(ds.Model());
    auto *a = TObject3D::CreateOwned<T3DObjectList>(g);
    auto *b = TObject3D::CreateOwned<T3DObjectList>(g);
    TMaterial *mt = ds.MtList()->AddMaterial(QStringLiteral("Дуб"));

    u.SetStartName(QStringLiteral("Модель"));
    // The history is told before the object changes, while the old state can still be recorded;
    // the edits below keep this order. Added is the exception, called once the object exists.
    u.Transforming(a, QStringLiteral("Сдвиг"));
    a->SetPosition(TVector3d(1, 2, 3));
    a->RotateZ(0.5);
    u.Renaming(a, QStringLiteral("Имя"));
    a->SetName(QStringLiteral("Полка"));
    u.BeginOper(QStringLiteral("Группа"));
    u.RecursiveChanging(g);
    u.ParamChanging(b);
    b->Params()->WriteInteger("P", 1);
    u.BuildObject(b, obmAlways);
    // An unnamed operation nested in the named one; each BeginOper needs its own EndOper.
    u.BeginOper();
    u.OwnerChanging(b);
    b->SetOwner(h);
    u.EndOper();
    u.EndOper();
    u.ChangeProperty(nameProp, b, QString(), QStringLiteral("Стойка"));
    u.MaterialChanging(mt);
    mt->SetDiffuseColor(0x102030);
    auto *c = TObject3D::CreateOwned<T3DObjectList>(h);
    u.Added(c);
    u.Delete(a);
    u.Undo(2);
    u.Changing(h);   // folds the two undone steps

    std::vector<std::pair<const char *, QByteArray>> out;
    // Saves the model and the history as they are at the moment of the call, so the Undo and Clear
    // calls between the puts are what make the seeds differ.
    auto put = [&](const char *Name) {
        TXBS3D doc(&ds);
        doc.SaveList(ds.Model(), doc.ModelNode());
        u.SaveTo(doc.NodeNew("Undo"));
        out.emplace_back(Name, doc.RawByteStr());
    };
    put("all-kinds");
    u.Undo(3);
    put("half-undone");
    // put creates the "Undo" node regardless, so the last seed has the section with a cleared
    // history.
    u.Clear();
    put("empty");
    return out;
}
