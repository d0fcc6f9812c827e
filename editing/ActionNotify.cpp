/*
 * Entries for the notification window run their handler when chosen, and an object entry then
 * selects its model object. The handler may free the entry it was called for, and the order of
 * steps in both Select methods allows for that.
 */
#include "editing/ActionNotify.h"

#include "kernel3d/Model3D.h"
#include "kernel3d/Object3D.h"

TActionNotify::TActionNotify(const QString &Descr) : FDescrition(Descr) {}

TActionNotify::~TActionNotify() = default;

int TActionNotify::AddObject(int ObjectID)
{
    return FErrorObjects.Add(ObjectID);
}

void TActionNotify::Select()
{
    if (FOnSelect) {
        // A copy is called, because the handler may free this entry and FOnSelect with it.
        const TNotifyEvent event = FOnSelect;
        event(this);
    }
}

TActionObjectNotify::TActionObjectNotify(const QString &Descr, TObject3D *Obj) : TActionNotify(Descr), FObj(Obj) {}

void TActionObjectNotify::Select()
{
    // The handler may clear the window, which frees this entry.
    const TWeakRef self = NewWeakPtr();
    TActionNotify::Select();
    // Once the entry is gone, no member may be touched, FObj included.
    if (!self->Valid())
        return;
    TObject3D *obj = FObj.GetObject();
    if (!obj)
        return;
    if (TModel3D *model = obj->Model())
        model->UnSelectAll();
    obj->SetSelected(true);
}

TNotifyWindowButton::TNotifyWindowButton(const QString &Caption) : FCaption(Caption) {}

IActionNotificationWindow::~IActionNotificationWindow() = default;

// Empty defaults let a host override only the commands it supports.
void TModelerInterface::Edit(TObject *) {}
void TModelerInterface::EditContour(TObject *, TObject *) {}
void TModelerInterface::EditPropertyRepository(TObject *) {}
void TModelerInterface::EditElastic(TObject *) {}
void TModelerInterface::EditParamSection(TObject *) {}
void TModelerInterface::Copy() {}
void TModelerInterface::Cut() {}
void TModelerInterface::Paste(T3DObjectList *) {}
void TModelerInterface::ActivateProperty(const QMetaObject *) {}
