/*
 * Runs a 3D model view: it keeps one interactive tool alive at a time, loads and saves the model
 * with its article, estimate, camera and undo history, and arranges viewports. Tools start through
 * SetActionClass, which hands them the view, the shared options and the undo history. A tool that
 * ends itself comes back through ActionFinished, which starts the default tool. Loading picks the
 * native or the XML reader by the stream's header and reports into a TLoadResult, while saving
 * fills a document in memory and writes it out as its last step. The tool keeps raw pointers to
 * objects this control owns, so it has to go before any of them is replaced or freed.
 */
#include "editing/Control3D.h"

#include "editing/ActionDataStorage.h"
#include "editing/ActionOptions.h"
#include "editing/DynParameters.h"
#include "editing/GLControlActionView.h"
#include "furniture/FurnArticles.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/UIDGenerator.h"
#include "kernel3d/UndoRedo3D.h"
#include "kernel3d/Viewport3D.h"
#include "render/GLBackground.h"

#include "furniture/Fasteners.h"
#include "kernel3d/FileFormatX3D.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/Classes.h"

#include <pugixml.hpp>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>

#include <sstream>

namespace {
// The model accuracy a fitting definition is made with.
constexpr double kFittingModelAccuracy = 0.7;

// The first model limits among the direct children of the model.
TModelLimits *FirstLimits(const TModel3D *M)
{
    // Only direct children are looked at, so limits nested inside a layer or another list are not
    // found; null means there are none.
    for (int i = 0; i < M->Count(); ++i)
        if (auto *l = dynamic_cast<TModelLimits *>(M->GetObjectByIndex(i)))
            return l;
    return nullptr;
}

// The fixed UID of a control's article, so that files refer to it alike.
constexpr int kArticleUID = 5;
// The model accuracy of an edited model (finer than a preview's).
constexpr double kControlModelAccuracy = 0.1;
} // namespace

TControl3D::TControl3D(QWidget *Parent, TGLContextGroup *Group) : TGLControl(Parent, Group)
{
    // The members are built in order of need: the options take the storage pointer, and the
    // default tool at the end takes the view, the options and the undo history. Virtual calls made
    // here reach this class's own versions, not a descendant's, which is why RecreateActionOptions
    // exists.
    DS()->SetLineSmooth(false);
    DS()->SetCoordinateSystemVisible(false);
    FArticle = TObject3D::CreateID<TFurnArticle>(DS(), kArticleUID);
    DS()->SetModelAccuracy(kControlModelAccuracy);
    FView = std::make_unique<TGLControlActionView>(this);
    // Remembered tool data lives in memory for the life of the view.
    FActionStorage = std::make_unique<TActionDataStorage>();
    FActionOptions = CreateActionOptions();
    InitActionOptions();
    FUndo = std::make_unique<TUndo3D>(DS());
    Background()->SetMode(bmFillColor);
    // The router gets the address of FCurAction, not its value, so it follows every change of tool
    // without being told.
    FRouter = std::make_unique<TActionEventRouter>(this, &FCurAction);
    // Moves without a button held reach the tools too: the 3D cursor and
    // hovering follow the mouse.
    setMouseTracking(true);
    SetDefaultAction();
}

TControl3D::~TControl3D()
{
    FArticle.reset();
    // The router goes before the tool because it points at FCurAction. The tool is then cancelled
    // while the undo history, options and view it was given still exist, and the options go before
    // the storage they point to.
    FRouter.reset();
    TBaseAction::CancelAndNil(FCurAction);
    FActionClass = TActionClass();
    FUndo.reset();
    FActionOptions.reset();
    FActionStorage.reset();
    FView.reset();
}

IActionView *TControl3D::ActionView() const noexcept
{
    return FView.get();
}

void TControl3D::InitActionOptions()
{
    FActionOptions->MiddleButtonChangeView = true;
    FActionOptions->GridEnabled = false;
    FActionOptions->OnPopupMenu = TPopupMenuEvent(this, &TControl3D::PopupMenuRequested);
}

void TControl3D::RecreateActionOptions()
{
    // The running tool holds a raw pointer to the old options, so it is cancelled before they are
    // replaced. The new options start from InitActionOptions alone, and the default tool runs
    // afterwards, whichever tool ran before.
    TBaseAction::CancelAndNil(FCurAction);
    FActionClass = TActionClass();
    FActionOptions = CreateActionOptions();
    InitActionOptions();
    SetDefaultAction();
}

std::unique_ptr<TActionOptions> TControl3D::CreateActionOptions()
{
    return std::make_unique<TActionOptions>(DS(), FActionStorage.get(), nullptr);
}

bool TControl3D::DoPopupMenu(int X, int Y)
{
    const QPoint p(X, Y);
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, mapToGlobal(p));
    // sendEvent delivers before it returns, so the flag is up exactly while contextMenuEvent
    // handles this request. That is how it tells the tool's request from the window's own mouse
    // event, as both carry the reason Mouse.
    FPopupRequested = true;
    QCoreApplication::sendEvent(this, &e);
    FPopupRequested = false;
    // True says that the request was sent, not that a menu opened.
    return true;
}

QMenu *TControl3D::PopupMenu() const noexcept
{
    return FPopupMenu;
}

void TControl3D::SetPopupMenu(QMenu *Value) noexcept
{
    FPopupMenu = Value;
}

void TControl3D::contextMenuEvent(QContextMenuEvent *Event)
{
    // The right button belongs to the running tool: only the tool's request
    // (a click without a drag) opens the menu, not the window's own event
    // that every right press makes.
    if (Event->reason() == QContextMenuEvent::Mouse && !FPopupRequested) {
        Event->accept();
        return;
    }
    // FPopupMenu turns null by itself when the menu is deleted elsewhere. An ignored event travels
    // on to the parent widget, so an empty menu behaves like none.
    if (!FPopupMenu || FPopupMenu->isEmpty()) {
        Event->ignore();
        return;
    }
    Event->accept();
    // popup returns at once and does not wait for a choice, so the request flag is already down
    // while the menu is open.
    FPopupMenu->popup(Event->globalPos());
}

void TControl3D::SetActionClass(const TActionClass &Value)
{
    // Parameter changes made by the old tool's end and the new tool's start fall into one update.
    // Each BeginUpdate needs its EndUpdate on the normal path and on the failing one.
    if (FParams)
        FParams->BeginUpdate();
    try {
        // The old tool goes before the new one is made: the two never share the view.
        TBaseAction::CancelAndNil(FCurAction);
        FActionClass = TActionClass();
        if (Value) {
            // The tool is held in a local until Create succeeds, so a throwing Create leaves
            // FCurAction null and FActionClass empty. FCurAction must be set before the finish
            // handler is assigned, since that starts the tool and ActionFinished works on
            // FCurAction.
            TActionPtr a = Value.Create(FView.get(), FParams, FActionOptions.get(), FUndo.get());
            FCurAction = std::move(a);
            FActionClass = Value;
            // Assigning the finish handler starts the tool.
            FCurAction->SetOnFinish(TNotifyEvent(this, &TControl3D::ActionFinished));
            Invalidate();
        }
    } catch (...) {
        if (FParams)
            FParams->EndUpdate();
        // A default tool that fails to start is not tried again.
        const bool wasDefault = !Value || &Value == &DefaultActionClass;
        // The default is recognised by address, which works because SetDefaultAction passes the
        // DefaultActionClass member itself. The nested call therefore sees wasDefault and ends the
        // recursion after one level. It also cancels a tool that was created but failed to start.
        if (Value && !wasDefault)
            SetDefaultAction();
        throw;
    }
    if (FParams)
        FParams->EndUpdate();
    // Raised after EndUpdate, so listeners find the parameters settled. An empty class leaves no
    // tool and raises nothing.
    if (FCurAction && OnActionStarted)
        OnActionStarted(this, FCurAction.get());
}

void TControl3D::SetDefaultAction()
{
    SetActionClass(DefaultActionClass);
}

void TControl3D::ActionFinished(TObject *)
{
    // The tool ended itself: it is freed as it ended (finished or canceled),
    // so that a finished tool keeps what it did.
    TActionPtr done = std::move(FCurAction);
    FActionClass = TActionClass();
    // Freed before the default tool is made, so the two never overlap. FCurAction is null since
    // the move, so the CancelAndNil inside SetActionClass finds nothing to cancel.
    done.reset();
    SetDefaultAction();
    Invalidate();
}

TProjection3d TControl3D::Projection() const
{
    return DS()->Camera()->Projection();
}

void TControl3D::SetProjection(TProjection3d Value)
{
    DS()->Camera()->SetProjection(Value);
}

void TControl3D::ClearModel()
{
    Model()->Clear();
    Model()->Temp()->Clear();
    // The counter restarts only after both lists are empty; otherwise new objects could be given
    // UIDs that living ones still hold.
    DS()->UIDGen()->ResetCounter();
    Invalidate();
}

void TControl3D::SelectAll()
{
    TModel3D *m = Model();
    m->UnPickAll();
    const auto selectable = [](const TObject3D *o) { return o->Visible() && !o->InheritsFrom(TAuxLine3D::StaticClass()); };
    for (int i = 0; i < m->Count(); ++i) {
        TObject3D *o = m->GetObjectByIndex(i);
        if (o->ClassType() == TModelLimits::StaticClass())
            continue;
        // A layer stands for its children: they are selected one by one and the layer itself is
        // left out. Any other top-level object must be its own selection target, so one for which
        // GetSelectObj answers with a different object is skipped.
        if (auto *layer = dynamic_cast<TLayer3D *>(o)) {
            if (layer->Visible() && layer->Selectable())
                for (int k = 0; k < layer->Count(); ++k) {
                    TObject3D *c = layer->GetObjectByIndex(k);
                    if (selectable(c))
                        c->SetSelected(true);
                }
        } else if (FActionOptions->GetSelectObj(o) == o && selectable(o))
            o->SetSelected(true);
    }
}

void TControl3D::ViewAll()
{
    DS()->ViewAll(-1, false);
}

void TControl3D::RemoveEmptyLists(T3DObjectList *Root)
{
    // Runs from the end so that freeing a list does not shift the indexes still to visit. The
    // recursion comes before the count test: for a list holding only an empty list, the inner one
    // is freed first, the outer count drops to 0 and it is freed as well. Root itself stays even
    // when it ends up empty.
    for (int i = Root->Count() - 1; i >= 0; --i) {
        TObject3D *c = Root->GetObjectByIndex(i);
        if (!c->List())
            continue;
        T3DObjectList *l = c->AsList();
        RemoveEmptyLists(l);
        if (l->Count() == 0)
            l->Free();
    }
}

void TControl3D::ConfigureViewports(TDesigner3D *Designer, TViewportConfigMode Mode)
{
    TViewport3D *active = Designer->ActiveViewport();
    for (int i = Designer->ViewportCount() - 1; i >= 0; --i)
        if (Designer->Viewports(i) != active)
            delete Designer->Viewports(i);
    active->SetMaximized(false);
    // Edges are fractions of the view from 0 to 1, with the bottom at 0: (0.5, 0, 1, 0.5) is the
    // lower right quarter.
    const auto place = [](TViewport3D *V, double L, double B, double R, double T) {
        V->SetLeft(L);
        V->SetBottom(B);
        V->SetRight(R);
        V->SetTop(T);
    };
    // A copy of the active viewport's camera and draw mode, or a fresh one.
    const auto add = [&](bool Copy, double L, double B, double R, double T, TProjection3d P, TModelDrawMode DM,
                         bool SetMode) {
        TViewport3D *v = Designer->AddViewport();
        if (Copy) {
            v->SetDrawMode(active->DrawMode());
            v->Camera()->Assign(active->Camera());
        }
        place(v, L, B, R, T);
        // A camera's projection is set through the designer's active camera.
        Designer->SetActiveViewport(v);
        // The projection is set after the camera copy, which would otherwise overwrite it.
        v->Camera()->SetProjection(P);
        Designer->SetActiveViewport(active);
        if (SetMode)
            v->SetDrawMode(DM);
    };
    const auto setActive = [&](double L, double B, double R, double T, TProjection3d P, TModelDrawMode DM,
                               bool SetProjection, bool SetMode) {
        place(active, L, B, R, T);
        if (SetProjection)
            active->Camera()->SetProjection(P);
        if (SetMode)
            active->SetDrawMode(DM);
    };
    // The active viewport is set first in each mode, because the copies made by add start from its
    // camera and draw mode. Where the last flag is false the draw mode argument is ignored:
    // vcmVSplit keeps the user's current mode in both halves.
    switch (Mode) {
    case vcmSingle:
        // Only the bounds are applied; the projection and draw mode passed here are unused, so the
        // user's view direction survives.
        setActive(0, 0, 1, 1, p3dPerspective, dmShade, false, false);
        break;
    case vcmVSplit:
        setActive(0, 0, 0.5, 1, p3dLeft, dmShade, true, false);
        add(true, 0.5, 0, 1, 1, p3dFront, dmShade, false);
        break;
    case vcmHSplit:
        setActive(0, 0, 1, 0.5, p3dTop, dmShade, true, false);
        add(true, 0, 0.5, 1, 1, p3dFront, dmShade, false);
        break;
    case vcmFour:
        setActive(0, 0, 0.5, 0.5, p3dFront, dmVisibleAndHideLine, true, true);
        add(true, 0.5, 0, 1, 0.5, p3dRight, dmLines, true);
        add(true, 0, 0.5, 0.5, 1, p3dTop, dmLines, true);
        add(true, 0.5, 0.5, 1, 1, p3dPerspective, dmShadeAndLines, true);
        break;
    case vcmOverview:
        setActive(0, 0, 1, 1, p3dTop, dmLines, true, true);
        // The inset covers the lower right fifth of the full-size viewport by width and height,
        // overlapping it. It starts with a fresh camera instead of a copy.
        add(false, 0.8, 0, 1, 0.2, p3dPerspective, dmShadeAndLines, true);
        break;
    case vcmOneAndThree:
        setActive(0, 0, 0.7, 1, p3dTop, dmLines, true, true);
        // The right column takes the remaining 0.3 of the width, its three views stacked from the
        // bottom in thirds of the height.
        add(true, 0.7, 0, 1, 1.0 / 3, p3dPerspective, dmShadeAndLines, true);
        add(true, 0.7, 1.0 / 3, 1, 2.0 / 3, p3dRight, dmLines, true);
        add(true, 0.7, 2.0 / 3, 1, 1, p3dFront, dmLines, true);
        break;
    }
    Designer->ViewAll(-1, false);
}

// --- files -----------------------------------------------------------------------------------

std::unique_ptr<TXBS3DFile> TControl3D::CreateReaderWriter()
{
    return DefaultReaderWriter ? DefaultReaderWriter(DS()) : std::make_unique<TXBS3DFile>(DS());
}

void TControl3D::LoadStream(TStream &Stream, T3DObjectList *Dest, TLoadResult &Result)
{
    // Clears what an earlier load left, so an old message cannot be taken for this one's.
    Result = TLoadResult();
    if (TXBS3DFile::CheckHeader(Stream))
        LoadNative(Stream, Dest, Result);
    else
        LoadXml(Stream, Dest, Result);
}

void TControl3D::LoadNative(TStream &Stream, T3DObjectList *Dest, TLoadResult &Result)
{
    try {
        std::unique_ptr<TXBS3DFile> doc = CreateReaderWriter();
        doc->LoadFromStream(Stream);
        const bool toModel = Dest == Model();
        if (toModel) {
            // These document switches have to be set before LoadList reads the objects below.
            doc->ReplaceNonRootLayersOnly = true;
            doc->RestoreID = true;
            FArticle->LoadFromXBS(doc->ArticleNode());
            if (FArticle->DatumMode() != fdmNone)
                FurnitureModel = true;
            Model()->LoadFromXBS(doc->ModelParNode());
            if (PersistentUndo) {
                // A damaged history must not cost the user the model: the
                // history starts empty and the reason is reported.
                try {
                    FUndo->LoadFrom(doc->UndoNode());
                } catch (const Exception &e) {
                    FUndo->Clear();
                    Result.ErrMsg = e.Message();
                }
            }
        }
        doc->LoadList(doc->ModelNode(), Dest);
        const TXBSNode *est = doc->EstimateNode();
        EstimateData = est->DataSize() > 0 ? QByteArray(est->DataSize(), Qt::Uninitialized) : QByteArray();
        if (!EstimateData.isEmpty())
            est->GetData(EstimateData.data(), int(EstimateData.size()));
        // The limits are an object of the model and exist only once the list is loaded, so the
        // article's datum mode is handed to them here and not where the article is read.
        if (TModelLimits *l = FirstLimits(Model()))
            l->SetDatumMode(FArticle->DatumMode());
        if (toModel)
            if (const TXBSNode *cam = doc->CameraNode(false))
                DS()->Camera()->LoadFromXBS(cam);
        LoadExtraData(*doc);
        // Reached only when every section was read. ErrMsg may already hold the reason of a
        // dropped undo history, so a true Result can come with a message.
        Result.Result = true;
    } catch (const Exception &e) {
        Result.ErrMsg = e.Message();
        Result.Result = false;
    }
}

void TControl3D::LoadXml(TStream &Stream, T3DObjectList *Dest, TLoadResult &Result)
{
    try {
        FileFormatX3D::TXml3D doc(DS());
        doc.SetRestoreID(Dest == Model());
        doc.LoadFromStream(Stream);
        FArticle->LoadFromXml(doc.ArticleNode());
        FurnitureModel = true;
        doc.LoadList(doc.ModelNode(), Dest);
        std::ostringstream text;
        // The estimate is kept as unindented XML text here, while LoadNative keeps the section's
        // raw bytes.
        doc.EstimateNode().Handle().print(text, "", pugi::format_raw);
        EstimateData = QByteArray::fromStdString(text.str());
        if (TModelLimits *l = FirstLimits(Model()))
            l->SetDatumMode(FArticle->DatumMode());
        if (Dest == Model())
            if (TXmlNode cam = doc.CameraNode(false); cam.Handle())
                DS()->Camera()->LoadFromXml(cam);
        Result.Result = true;
    } catch (const Exception &) {
        Result.Result = false;
    }
}

void TControl3D::OpenStream(TStream &Stream, TLoadResult &Result)
{
    // The old model is gone before reading starts, so a failed load does not bring it back.
    ClearModel();
    LoadStream(Stream, Model(), Result);
    Model()->Build();
}

void TControl3D::OpenFile(const QString &FileName, TLoadResult &Result)
{
    try {
        std::unique_ptr<TStream> s = OpenModelFileStream(FileName);
        OpenStream(*s, Result);
    } catch (const E3DError &e) {
        // The loaders turn kernel exceptions into a result themselves; this covers opening the
        // file and the Build that follows a load.
        Result = TLoadResult{e.Message(), false};
    } catch (const EStreamError &e) {
        Result = TLoadResult{e.Message(), false};
    }
}

void TControl3D::SaveFile(const QString &FileName)
{
    SaveModelFile(FileName, [this](TStream &S) { SaveStream(S, false); });
}

T3DPtr<TFastener> TControl3D::CreateModelFastener(double Accuracy)
{
    T3DPtr<TFastener> fast = TObject3D::Create<TFastener>(DS());
    TModelLimits *limits = nullptr;
    for (TObject3D *o : Model()->Enumerate(TModelLimits::StaticClass())) {
        limits = static_cast<TModelLimits *>(o);
        break;
    }
    const bool limitsVisible = limits ? limits->Visible() : true;
    if (limits)
        limits->SetVisible(false);
    // The article stores rotated parts by UID. They are resolved to objects here, and a UID that
    // no longer has an object is skipped.
    TList3D rotated;
    const TUIDList &uids = FArticle->RotationList();
    for (int i = 0; i < uids.Count(); ++i)
        if (TObject3D *o = DS()->UIDGen()->GetObjectByID(uids.GetIDs(i)))
            rotated.Add(o);
    const double accuracy = DS()->ModelAccuracy();
    DS()->SetModelAccuracy(Accuracy);
    // Accuracy takes effect through a rebuild, so the model is built once at the requested value
    // and again in restore. Saving a fitting, for example, goes from 0.1 to 0.7 and back.
    Model()->Build();
    Invalidate();
    // Shared by the normal and the failing path, so an exception leaves neither hidden limits nor
    // the temporary accuracy behind.
    const auto restore = [&] {
        if (limits)
            limits->SetVisible(limitsVisible);
        DS()->SetModelAccuracy(accuracy);
        Model()->Build();
    };
    try {
        fast->MakeFromModel(Model(), &rotated);
        FArticle->AssignToFastener(fast.get());
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return fast;
}

void TControl3D::StoreFitting(TXBS3DFile &Doc)
{
    T3DPtr<TFastener> fast = CreateModelFastener(kFittingModelAccuracy);
    // Saving a fitting leaves its definition in "FurnList"; the object node itself is not kept.
    TXBSNode *temp = Doc.NodeNew("temp");
    Doc.SaveObj(fast.get(), temp);
    Doc.DeleteNode("temp");
}

void TControl3D::SaveStream(TStream &Stream, bool Selection)
{
    std::unique_ptr<TXBS3DFile> doc = CreateReaderWriter();
    doc->WriteHeader();
    if (WriteThumbnail)
        WritePreview(doc->ThumbnailNode(), Selection, 0, 0);
    FArticle->SaveToXBS(doc->ArticleNode());
    if (!EstimateData.isEmpty())
        doc->EstimateNode()->SetData(EstimateData.constData(), int(EstimateData.size()));
    if (OnSaveToXBSData)
        OnSaveToXBSData(*doc);
    // The same test that LoadNative uses to recognise a fitting model. It makes such a save
    // rebuild the model twice, through CreateModelFastener.
    if (FArticle->DatumMode() != fdmNone)
        StoreFitting(*doc);
    if (Selection) {
        TList3D sel;
        Model()->GetSelectedObjects(&sel);
        doc->SaveListGCS(&sel, doc->ModelNode());
    } else {
        Model()->SaveToXBS(doc->ModelParNode());
        doc->SaveList(Model(), doc->ModelNode());
    }
    DS()->Camera()->SaveToXBS(doc->CameraNode(true));
    SaveExtraData(*doc);
    // Loading reads this section only when PersistentUndo is on there too.
    if (PersistentUndo)
        FUndo->SaveTo(doc->UndoNode());
    // Stream is first touched here, so a failure while the sections are gathered writes nothing to
    // it.
    doc->SaveToStream(Stream);
}
