// What an action tells the user through the notification window: entries
// (findings such as contour errors, each able to select the model object it
// concerns), extra buttons, the window's interface, and the editing commands
// a host modeller offers to the 3D window.
//
// The window owns the entries and buttons handed to it. Main thread only.
#pragma once

#include "editing/WeakPtr.h"

#include "geometry/VectorListsLib.h"
#include "kernel3d/ObjectList3D.h"
#include "platform/Events.h"

#include <QString>

#include <memory>

struct QMetaObject;
class TObject3D;
class T3DObjectList;

class TActionNotify : public TWeakObject
{
public:
    explicit TActionNotify(const QString &Descr);
    ~TActionNotify() override;

    const QString &Description() const noexcept { return FDescrition; }
    // Identifiers of the model objects the entry concerns.
    TIntegerList &Objects() noexcept { return FErrorObjects; }
    const TIntegerList &Objects() const noexcept { return FErrorObjects; }
    // Appends an identifier; its index.
    int AddObject(int ObjectID);
    // An entry cannot repair its finding.
    virtual bool CanFix() { return false; }
    virtual bool Fix() { return false; }
    // The entry was chosen: OnSelect with the entry.
    virtual void Select();

    const TNotifyEvent &OnSelect() const noexcept { return FOnSelect; }
    void SetOnSelect(const TNotifyEvent &AValue) noexcept { FOnSelect = AValue; }

private:
    QString FDescrition;
    TIntegerList FErrorObjects;
    TNotifyEvent FOnSelect;
};

// An entry about one model object, held by its identifier so that an object
// deleted meanwhile is simply not found.
class TActionObjectNotify : public TActionNotify
{
public:
    TActionObjectNotify(const QString &Descr, TObject3D *Obj);

    // OnSelect, then (when the object still exists and the handler left the
    // entry alive) the object becomes the only selected one of its model.
    void Select() override;
    TObject3D *Obj() const noexcept { return FObj.GetObject(); }

private:
    TObject3DID FObj;
};

// A button an action puts into the notification window.
class TNotifyWindowButton : public TObject
{
public:
    explicit TNotifyWindowButton(const QString &Caption);
    const QString &Caption() const noexcept { return FCaption; }
    virtual void Click() = 0;

private:
    QString FCaption;
};

class IActionNotificationWindow
{
public:
    virtual ~IActionNotificationWindow();
    // The object that implements the window.
    virtual TObject *GetObject() = 0;
    virtual void SetCaption(const QString &Value) = 0;
    virtual bool Visible() = 0;
    // True opens the window empty, false closes it.
    virtual void SetVisible(bool Value) = 0;
    // The handler of the window's update command.
    virtual TNotifyEvent OnUpdate() = 0;
    virtual void SetOnUpdate(const TNotifyEvent &Value) = 0;
    // Appends the entry (the window owns it), shows a hidden window; the entry.
    virtual TActionNotify *Add(std::unique_ptr<TActionNotify> Notice) = 0;
    virtual void AddButton(std::unique_ptr<TNotifyWindowButton> Button) = 0;
    // Removes (frees) every entry and extra button.
    virtual void Clear() = 0;
    // Clears, shows, sets the caption and gives the focus back to the main window.
    virtual void Open(const QString &Caption) = 0;
    virtual void Close() = 0;
};

// The editing commands a host modeller offers to the 3D window; none here.
class TModelerInterface : public TObject
{
public:
    virtual void Edit(TObject *Obj);
    virtual void EditContour(TObject *Obj, TObject *Contour);
    virtual void EditPropertyRepository(TObject *Obj);
    virtual void EditElastic(TObject *Obj);
    virtual void EditParamSection(TObject *Obj);
    virtual void Copy();
    virtual void Cut();
    virtual void Paste(T3DObjectList *Dest);
    virtual void ActivateProperty(const QMetaObject *PropertyClass);
};
