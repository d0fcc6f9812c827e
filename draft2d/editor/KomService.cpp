/*
 * Moves drawing elements between the sheet and the outside: clipboard copy, cut and paste,
 * fragment and sheet files, SVG import, plus deletion and block commands run on the selection.
 * What is copied or placed passes through one shared selection buffer, TempBufer(): copy, cut and
 * save read it after a base point is picked, while the paste commands fill it first and then let
 * the inherited placement step put it down. File commands run their base AfterCreate, then an
 * opening routine, then Opened(), which either reveals the angle and scale fields or ends the
 * command. FCmdFinish is how a command reports that it has nothing more to do.
 */
#include "draft2d/editor/KomService.h"

#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/DraftPasteServices.h"
#include "draft2d/editor/KomBlocks.h"
#include "draft2d/editor/KomSteps.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/VtClipBrd.h"
#include "draft2d/legacy/UnitMebD.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftListOps.h"
#include "draft2d/model/DraftPick.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "core/VtReaderWriter.h"
#include "core/ui/VorProgress.h"
#include "editing/ChildForm.h"
#include "editing/DynParameters.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace {

// Null when no sheet is current, so callers must test the result before reading the layer's
// colour.
TOblBufer *KomServiceCurrentLayer()
{
    TOblOkn *sheet = DraftState().CurrentOblOkn;
    return sheet ? sheet->TekBufer() : nullptr;
}

// Every element of the buffer (and, Nested, of its composites) given to the
// current layer.
void KomServiceAssignLayer(TOblBufer &Buffer, TOblBufer *Layer, bool Nested)
{
    for (int i = 0; i < Buffer.Count(); ++i) {
        TElement *e = Buffer.Items(i);
        // Only the element's reference to its layer changes here; the element stays in Buffer.
        // Layer may be null when no sheet is current.
        e->AdresObl = Layer;
        if (Nested)
            if (TOblBufer *inner = e->NestedBufer())
                KomServiceAssignLayer(*inner, Layer, true);
    }
}

// The selected elements of the current view's layers 1 and up deleted as one
// undo step; the selection buffer emptied.
void KomServiceDeleteSelection()
{
    // Sheet, view and undo list may each be missing. Without an undo list the deletion still
    // happens but is not recorded, and without a view only the selection buffer is emptied.
    TOblOkn *sheet = DraftState().CurrentOblOkn;
    TOblWid *v = sheet ? sheet->TekView() : nullptr;
    TOtkat *undo = CurrentUndoList();
    if (undo) {
        // The undo step is opened before the deletion and closed after it, so that everything
        // removed from the layers falls into a single step.
        ++undo->CountOtkat;
        undo->Open();
    }
    if (v) {
        // Drawing is off just for the deletion, so elements do not redraw one by one; the callers
        // repaint once afterwards.
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        DeleteMarkedInLayers(*v);
    }
    if (undo) {
        undo->AddCount();
        undo->es = false;
    }
    ClearSelBufer();
}

// The selection buffer written to the clipboard with the command's base point.
bool KomServiceCopySelection()
{
    return ExtClipboard().SaveObjectsFRW(TempBufer());
}

// Compares the part after the last dot, ignoring the case of the file name: "a.b.FRW" gives "frw".
// Ext itself must be passed in lower case, since it is not converted.
bool KomServiceExtIs(const QString &FileName, const char *Ext)
{
    return QFileInfo(FileName).suffix().toLower() == QLatin1String(Ext);
}

// Copies of Source's elements scaled by K about the origin, appended to Target.
// Tells why FileName gave nothing to place, the file named: the reader's
// structure error, or the reason it could not be read at all (Reason, from
// an exception; else the reader's pending error).
void KomServiceTellUnread(const QString &FileName, const QString &Reason)
{
    // With no Reason and a pending error that is empty or equal to the structure text, the short
    // structure message is shown. Any other pending text goes through FileReadFailureText, and a
    // given Reason takes precedence over both. The comparison uses the translated text, so it
    // matches just when the pending error was translated the same way.
    const QString structure = TranslateText("Ошибка в структуре файла");
    const QString pending = DraftState().PendingError;
    if (Reason.isEmpty() && (pending.isEmpty() || pending == structure))
        TDialogs::ErrBox(TranslateFormat("Ошибка в структуре файла %s", FileName));
    else
        TDialogs::ErrBox(TranslateFormat("Ошибка чтения файла %s: %s", FileName,
                                         Reason.isEmpty() ? FileReadFailureText(FileName, EReadError(pending)) : Reason));
}

// Affin is told where to put its results through the shared OutBufer, which points at Target for
// the length of this call. Source is read by index and must not be the same buffer as Target, or
// the loop would run over its own output.
void KomServiceScaledCopies(const TOblBufer &Source, double K, TOblBufer &Target)
{
    TDraftState &st = DraftState();
    TDraftValueScope<TOblBufer *> out(st.OutBufer, &Target);
    for (int i = 0; i < Source.Count(); ++i)
        Source.Items(i)->Affin(false, 0, 0, 0, K, Pnt{0, 0}, true);
}

// Restores the sheet scale however the projection ends.
struct TKomServiceScaleKeep
{
    // The scale is captured when the object is built, so it has to be declared before the drawing
    // that may change it.
    double Old = DraftState().mstb;
    ~TKomServiceScaleKeep() { DraftState().mstb = Old; }
};

// The clipboard's 3D objects projected into Buffer; false when cancelled or
// unavailable.
bool KomServiceLoad3D(TOblBufer &Buffer)
{
    // When the application settings have a clipboard section, that object itself is changed below,
    // and the forced values and the user's choices stay in it. The local set serves when there are
    // no settings.
    TVtModelViewParams *params = VtParams ? VtParams->ClipboardPasteParams() : nullptr;
    TVtModelViewParams local;
    if (!params)
        params = &local;
    params->ClearInterfaceParams();
    // These values are set before the dialog opens, so each 3D paste starts from the same state
    // regardless of what the previous one left in the settings.
    params->InterWithGagSizes = false;
    params->InterWithObjInBlocks = true;
    params->InterWithMstbView = false;
    params->InterWithMstbFast = false;
    params->InterPositions = true;
    params->ShowGabaritSizes = false;
    params->DrawMstb = 1;
    params->FastenerScale = 1;
    IDraftPasteServices &services = TDraftPasteServices::Get();
    // A cancelled dialog returns false without raising; the paste command then ends without an
    // error message unless an error is pending.
    if (!services.ShowClipboardPasteParams(*params))
        return false;

    auto designer = std::make_unique<TDesigner3D>();
    if (VtParams && VtParams->GLPar())
        designer->SetC3D(VtParams->GLPar()->C3DExperimental);
    TList3D objects;
    // Clears the list on every way out, early returns included. Locals are destroyed in reverse
    // order, so the drawer goes first, then the list is cleared while the designer still exists.
    struct TObjectsFree
    {
        TList3D &L;
        ~TObjectsFree() { L.Clear(); }
    } objectsFree{objects};
    std::unique_ptr<IObjViewDrawer> drawer = services.CreateObjViewDrawer();
    if (!drawer)
        return false;
    // The progress bar gets a second stage when positions are to be drawn; NextProgress() below
    // moves on to it.
    const bool positions = params->DrawPositions();
    auto progress = std::make_unique<TFormProgress>(TranslateText("Вставка из буфера обмена"), positions ? 2 : 1);
    // The host's materials are added before the objects are loaded from the clipboard. Without a
    // host or a material list this step is skipped.
    if (IMainForm *host = CommandHost())
        if (TMaterialList *m = host->GetMaterials())
            designer->MtList()->AddList(*m);
    bool cancel = false;
    progress->DoProgress(0, cancel, TranslateText("Загрузка..."));

    ExtClipboard().LoadObjects3D(*designer, objects, false);
    // The loaded objects are tied to the temporary model before it is built, and the accuracy is
    // set before Build() too, so keep this order.
    for (TObject3D *o : objects)
        o->SetOwner(designer->Model());
    if (VtParams && VtParams->GLPar())
        designer->SetModelAccuracy(VtParams->GLPar()->SmoothArc);
    designer->Model()->Build();
    designer->ViewAll(-1, false);
    designer->Update();
    // Cancelling is checked between the long stages. Nothing has reached Buffer until the final
    // loop, so a cancel at one of these points leaves no half-finished projection in it.
    if (progress->Cancel())
        return false;

    TFormProgress *p = progress.get();
    const TFormProgressEvent onProgress = p->OnProgress();
    drawer->SetParams(*params);
    drawer->SetOnProgress(onProgress);
    TKomServiceScaleKeep scale;
    TMatrix4 base = IdentityMatrix;
    drawer->Draw(*designer, objects, base);
    if (progress->Cancel())
        return false;
    progress->NextProgress();
    std::unique_ptr<IDrawerListPositions> list;
    if (positions) {
        list = services.CreateDrawerListPositions(*drawer);
        if (list) {
            list->SetParams(*params);
            list->SetOnProgress(onProgress);
            list->CheckNeededPositions();
            if (progress->Cancel())
                return false;
            drawer->AlignAndDrawSPC();
        }
    }
    if (progress->Cancel())
        return false;
    // The fragment's base point comes from the translation row of the matrix handed to Draw. If
    // that row is still the identity's, the base point is (0, 0).
    DraftState().KomPoints[3] = Pnt{base[3][0], base[3][1]};
    TOblBufer &drawn = drawer->Elements();
    // Taking index 0 each time keeps the drawing order and shortens the source until it is empty.
    // The elements are extracted rather than copied, because the drawer and its list are destroyed
    // on return.
    while (drawn.Count() > 0)
        Buffer.Add(drawn.Extract(0));
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Copy and cut

TscmClipboardCopy::TscmClipboardCopy(IDynParameters *Params) : TcmCommand(Params) {}

namespace {

// Nothing selected: the command ends at once and the message line says why
// (a copy would otherwise wait for a base point and write nothing).
bool KomServiceHasSelection()
{
    if (TempBufer().Count() > 0)
        return true;
    EditorState().PendingNotice = SelectionNeededText();
    return false;
}

} // namespace

void TscmClipboardCopy::AfterCreate()
{
    TcmCommand::AfterCreate();
    // With a selection the command waits for the base point; mode 2 is the step routine's base
    // point mode.
    if (KomServiceHasSelection())
        SetProcCommand(&PickFragmentBasePoint, 2);
    else
        FCmdFinish = true;
}

void TscmClipboardCopy::ComDrawProc(bool log)
{
    TcmCommand::ComDrawProc(log);
    // The result of the write decides whether the command ends: a failed write leaves it
    // unfinished.
    FCmdFinish = KomServiceCopySelection();
}

TscmClipboardCut::TscmClipboardCut(IDynParameters *Params) : TcmCommand(Params) {}

void TscmClipboardCut::AfterCreate()
{
    TcmCommand::AfterCreate();
    if (KomServiceHasSelection())
        SetProcCommand(&PickFragmentBasePoint, 2);
    else
        FCmdFinish = true;
}

void TscmClipboardCut::ComDrawProc(bool log)
{
    TcmCommand::ComDrawProc(log);
    // The copy comes before the deletion, and a failed write returns early, so the elements stay
    // on the sheet unless the clipboard has received them.
    FCmdFinish = KomServiceCopySelection();
    if (!FCmdFinish)
        return;
    KomServiceDeleteSelection();
    RepaintChild2D();
}

void TscmDeleteSelected::Run()
{
    TEditorState &st = EditorState();
    // Deletes just while the default command is current, so a running command does not lose the
    // selection it is working on.
    if (!st.Current || !st.Current->IsDefault())
        return;
    if (TempBufer().Count() == 0) {
        TcmCommand::Hint(SelectionNeededText(), imkWarning);
        return;
    }
    KomServiceDeleteSelection();
    // The shape list is emptied along with the selection before the repaint, so that it does not
    // keep entries for the deleted elements.
    ShapeList().Cleer();
    RepaintChild2D();
    RefreshHost();
}

// ---------------------------------------------------------------------------
// Paste

void TscmClipboardPaste::AfterCreate()
{
    TcmOperPasteOnPoint::AfterCreate();
    TExtClipboard &clip = ExtClipboard();
    // Drawing data takes precedence: 3D objects are considered only when the clipboard holds no
    // fragment.
    const bool frw = clip.IsFRWAvailable();
    const bool is3D = !frw && clip.Is3DAvailable();
    bool ok = false;
    if (frw || is3D) {
        // The old selection is dropped just before loading, because the same buffer receives the
        // pasted elements. With neither format available this block is skipped.
        ClearSelBufer();
        TDraftState &ds = DraftState();
        TDraftValueScope<bool> off(ds.DrawOff, true);
        try {
            ok = frw ? clip.LoadObjectsFRW(TempBufer()) : KomServiceLoad3D(TempBufer());
            // A loader can fail by returning false with a pending error. Raising it here sends it
            // through the same message as a thrown clipboard error, while false with no pending
            // error, such as a cancelled 3D dialog, stays silent.
            if (!ok && !ds.PendingError.isEmpty())
                throw EClipboardError(ds.PendingError);
        } catch (const EClipboardError &E) {
            ok = false;
            TExtClipboard::ShowClipboardError(E);
        } catch (const Exception &E) {
            ok = false;
            TExtClipboard::ShowClipboardError(EClipboardError(E.Message()));
        } catch (const std::exception &E) {
            ok = false;
            TExtClipboard::ShowClipboardError(EClipboardError(QString::fromLocal8Bit(E.what())));
        }
        // A paste that failed leaves nothing behind, and no pending error to
        // show twice.
        if (!ok) {
            ClearSelBufer();
            ds.PendingError.clear();
        }
    }
    if (ok) {
        CleanPanelsInTempBuffer(true);
        // For 3D data one pass is made at once with log false, after the buffer has been filled
        // and its panels processed.
        if (is3D)
            ComDrawProc(false);
        FCmdFirstRun = true;
    } else {
        FCmdFinish = true;
    }
}

void TscmClipboardPaste::ComDrawProc(bool log)
{
    // Done on every call, so the elements follow the layer that is current at the time of placing.
    // Composites' inner elements are left alone here.
    KomServiceAssignLayer(TempBufer(), KomServiceCurrentLayer(), false);
    TcmOperPasteOnPoint::ComDrawProc(log);
}

// ---------------------------------------------------------------------------
// Fragment files

TscmFragmentSave::TscmFragmentSave(IDynParameters *Params) : TcmCommand(Params) {}

void TscmFragmentSave::AfterCreate()
{
    TcmCommand::AfterCreate();
    SetProcCommand(&PickFragmentBasePoint, 2);
}

void TscmFragmentSave::GetPrompt(QString &Text)
{
    TcmCommand::GetPrompt(Text);
    Text = TranslateText("Укажите точку привязки фрагмента");
}

void TscmFragmentSave::ComDrawProc(bool log)
{
    TcmCommand::ComDrawProc(log);
    TChild2D *w = CurrentChild2D();
    // Passes with log false, calls made during painting and calls after a name has been chosen do
    // nothing, so the file dialog does not open from a preview or a second time.
    if (!log || !FFileName.isEmpty() || (w && w->InPaint()))
        return;
    QString name;
    // A GetFileName callback, when set, replaces the save dialog; returning false counts as a
    // cancel.
    const bool given = GetFileName ? GetFileName(name) : SaveFileDialog(SFRW, name, 1);
    if (given && !name.isEmpty()) {
        FFileName = FragmentFileName(name);
        // The fragment is first written to memory and reaches the disk only when that has
        // succeeded, so an exception while writing elements does not touch an existing file. The
        // wrapper's scope closes before the stream is saved.
        TMemoryStream data;
        {
            TVtStreamWrapper wr(&data);
            TRWFiles::WriteFrgToStream(TempBufer(), wr);
        }
        data.SaveToFile(FFileName);
        if (OnSaveFragment)
            OnSaveFragment(FFileName);
    }
    // Reached after a cancelled dialog too; FFileName then stays empty and nothing is written.
    FCmdFinish = true;
}

QString TscmFragmentSave::FragmentFileName(const QString &Name)
{
    // An existing extension is kept in its own case and any other is extended, not replaced:
    // "part.FRW" stays as it is, "part.v2" becomes "part.v2.frw".
    return KomServiceExtIs(Name, "frw") ? Name : Name + QStringLiteral(".frw");
}

void TscmFragmentSaveBLF::GetPrompt(QString &Text)
{
    TcmCommandRunOnce::GetPrompt(Text);
    Text = TranslateText("Укажите точку привязки фрагмента");
}

void TscmFragmentPasteNoExec::AfterCreate()
{
    TcmOperPasteOnPoint::AfterCreate();
    // The angle and scale fields stay hidden until Opened(true), as there is nothing to turn or
    // scale before that.
    Angle->SetVisible(false);
    Koef->SetVisible(false);
    Koef->SetValue(1.0);
    // Must agree with the value just put in Koef: OldMstb is the scale already applied to the
    // buffer, and a freshly read fragment has had none applied.
    OldMstb = 1.0;
}

void TscmFragmentPasteNoExec::ComDrawProc(bool log)
{
    // Calls the panel command's version directly, bypassing the placement of TcmOperPasteOnPoint;
    // the fragment paste step takes its place, and runs only once a file is open.
    TcmPanelCommand::ComDrawProc(log);
    if (FFileOpened)
        DraftStepRoutines().FragmentPasteStep(log);
    // Holds the command at step 1 while it is still the current one; the step above may have ended
    // or replaced it.
    if (IsCurrent())
        SetCommandStep(1);
}

// Common end of the opening routines. It must be called with the outcome whichever way reading
// went, since ComDrawProc places nothing until FFileOpened is true.
void TscmFragmentPasteNoExec::Opened(bool Result)
{
    FFileOpened = Result;
    if (Result) {
        Angle->SetVisible(true);
        Koef->SetVisible(true);
    } else {
        FCmdFinish = true;
    }
}

bool TscmFragmentPasteNoExec::OpenFRW(const QString &FileName)
{
    if (!KomServiceExtIs(FileName, "frw")) {
        // Nothing to place: said, and the command ends.
        TDialogs::ErrBox(TranslateFormat("Файл %s не является фрагментом (*.frw)", FileName));
        Opened(false);
        return false;
    }
    bool result = false;
    TDraftState &st = DraftState();
    TOblBufer &buf = TempBufer();
    QString reason;
    try {
        // The buffer takes the current layer's colour before the elements are read into it.
        if (TOblBufer *layer = KomServiceCurrentLayer())
            buf.Color = layer->Color;
        // Receives the scale the fragment was saved at; 1 is the starting value.
        double mm = 1;
        result = TRWFiles::ReadFrgFromFileMstb(FileName, buf, mm);
        if (result) {
            buf.DeleteMebelElems();
            // Annotations are rescaled only when the two scales really differ. With a file scale
            // of 1 and a sheet scale of 10 the difference is 9 and the rescale runs from 1; with
            // 10 and 10 it is skipped, and so is the question.
            if (std::fabs(mm - st.mstb) >= 0.001) {
                static const TElemKinds texts = MakeElemKinds({ekText, ekTextrb, ekBlokTxt});
                // The question about text height is asked only if the buffer counts at least one
                // element of these text kinds; otherwise scaleTexts is false without asking.
                const bool scaleTexts = SumCountElems(buf.CountElems(), texts) > 0 &&
                                        TDialogs2D::MsgDlgQuest(TranslateText("Масштабировать высоту текста?"));
                // Sets the base point to its own value so that it is put back after the rescale,
                // which may move it; the placement still needs the point read from the file.
                TDraftValueScope<Pnt> base(st.KomPoints[3], st.KomPoints[3]);
                TDraftValueScope<bool> off(st.DrawOff, true);
                RescaleBuffer(buf, mm, false, scaleTexts);
            }
        }
    } catch (const std::bad_alloc &) {
        // This handler has to come before the one for std::exception, from which bad_alloc
        // derives.
        result = false;
        reason = TranslateText("недостаточно памяти");
    } catch (const std::exception &e) {
        result = false;
        reason = FileReadFailureText(FileName, e);
    }
    if (!result) {
        // A failed read can leave some elements behind; they are dropped before the message. An
        // empty reason means the reader returned false without raising, and the message is then
        // built from the pending error.
        buf.AllClear();
        KomServiceTellUnread(FileName, reason);
    }
    Opened(result);
    return result;
}

bool TscmFragmentPasteNoExec::OpenLDW(const QString &FileName)
{
    if (!KomServiceExtIs(FileName, "ldw")) {
        TDialogs::ErrBox(TranslateFormat("Файл %s не является чертежом (*.ldw)", FileName));
        Opened(false);
        return false;
    }
    bool result = false;
    TDraftState &st = DraftState();
    TOblBufer &buf = TempBufer();
    buf.AllClear();
    QString reason;
    try {
        // The window's sheet and view come back as they were: activating the
        // sheet again would take the read sheet's transform for its own.
        TDraftViewKeeper keep;
        // Declared after the keeper, so the temporary sheet is destroyed before the window's own
        // sheet and view are restored.
        std::unique_ptr<TOblOkn> temp = NewOblOkn();
        {
            TDraftValueScope<bool> off(st.DrawOff, true);
            // The temporary sheet is made current before reading, and drawing is off so that its
            // contents do not appear in the window.
            temp->Activate();
            result = TRWFiles::ReadLDWFromFile(FileName, temp.get());
            if (result) {
                temp->DeleteMebelElems();
                // Each layer's elements are scaled once, to sheet units of
                // their own view (1 / the view's scale).
                for (int w = 1; w < temp->Count(); ++w) {
                    // View 0 and layer 0 are passed over; both loops start at 1, as the selection
                    // deletion does with layers.
                    TOblWid *view = temp->Items(w);
                    // A view at 0.5 gives k = 2, so a line from (0, 0) to (30, 0) ends at (60, 0).
                    // A zero or negative scale counts as 1, which avoids dividing by zero.
                    const double k = view->MstbW > 0 ? 1.0 / view->MstbW : 1.0;
                    for (int l = 1; l < view->Count(); ++l) {
                        // Layers with a factor of 1, within 1e-12, are copied as they are; the
                        // others go through the scaled copy. Both append to the same buffer, so
                        // the views end up together in one fragment.
                        if (std::fabs(k - 1) > 1e-12)
                            KomServiceScaledCopies(*view->Items(l), k, buf);
                        else
                            buf.CopyObl(*view->Items(l));
                    }
                }
            }
        }
    } catch (const std::bad_alloc &) {
        result = false;
        reason = TranslateText("недостаточно памяти");
    } catch (const std::exception &e) {
        result = false;
        reason = FileReadFailureText(FileName, e);
    }
    if (!result) {
        // Nothing of a damaged sheet is placed: said, the file named.
        buf.AllClear();
        KomServiceTellUnread(FileName, reason);
    }
    TOblBufer *layer = KomServiceCurrentLayer();
    // The elements came from layers of the temporary sheet, which no longer exists here, so they
    // must be given the current layer before anything uses that reference. After a failed read the
    // buffer is empty and this does nothing.
    KomServiceAssignLayer(buf, layer, false);
    if (layer)
        buf.New_Color(TPColor{layer->Color, true});
    Opened(result);
    return result;
}

void TscmFragmentPaste::AfterCreate()
{
    TscmFragmentPasteNoExec::AfterCreate();
    QString name;
    // Cancelling ends the command here. The result of OpenFRW below needs no check, because it has
    // already passed through Opened().
    if (!OpenFileDialog(OFRW, name, false) || name.isEmpty()) {
        FCmdFinish = true;
        return;
    }
    OpenFRW(name);
}

void TscmSheetPaste::AfterCreate()
{
    TscmFragmentPasteNoExec::AfterCreate();
    QString name;
    if (!OpenFileDialog(OLDW, name, false) || name.isEmpty()) {
        FCmdFinish = true;
        return;
    }
    OpenLDW(name);
}

// ---------------------------------------------------------------------------
// SVG

double SvgAccuracyFromText(const QString &Text)
{
    // Accepts a comma as the decimal sign: "12,5" is read as 12.5. Text that is not a number, a
    // non-finite value or one outside 0 to 100 gives 50, so "150" and "" both yield 50, while 0
    // and 100 themselves are accepted.
    QString t = Text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > 100)
        return 50;
    return v;
}

void TscmImportSVG::AfterCreate()
{
    TscmFragmentPasteNoExec::AfterCreate();
    QString name;
    if (!OpenFileDialog(OSVG, name, false) || name.isEmpty()) {
        FCmdFinish = true;
        return;
    }
    TOblBufer &buf = TempBufer();
    // The importer is created for the selection buffer, so loading puts the elements where the
    // paste step expects them.
    std::unique_ptr<ISVGImporter2D> importer = TDraftPasteServices::SVG().CreateSVGImporter(buf);
    if (!importer) {
        FCmdFinish = true;
        return;
    }
    TDraftState &st = DraftState();
    TDraftValueScope<bool> off(st.DrawOff, true);
    QString answer = QLocale().toString(50);
    double accuracy = 50;
    // Cancelling this question does not cancel the import; it goes on with an accuracy of 50.
    if (TDialogs::InputQuery(TranslateText("Настройка импорта"), TranslateText("Точность аппроксимации [0..100]"),
                             answer))
        accuracy = SvgAccuracyFromText(answer);
    importer->SetAccuracy(accuracy);
    buf.AllClear();
    bool ok = false;
    try {
        ok = importer->LoadFromFile(name);
    } catch (...) {
        // Unlike the fragment and sheet readers, an exception is not turned into a message here:
        // the partial import is dropped and the exception goes on to the caller.
        buf.AllClear();
        throw;
    }
    Opened(ok);
}

void TscmImportSVG::ComDrawProc(bool log)
{
    // Imported composites need their inner elements moved to the current layer as well, hence the
    // nested form, repeated on each call in case the layer has changed.
    KomServiceAssignLayer(TempBufer(), KomServiceCurrentLayer(), true);
    TscmFragmentPasteNoExec::ComDrawProc(log);
}

// ---------------------------------------------------------------------------
// Blocks

void TscmBlockAdd::AfterCreate()
{
    TcmCommandRunOnce::AfterCreate();
    CreateBlockFromSelection();
    RefreshHost();
}

void TscmBlockSelectByName::AfterCreate()
{
    TcmCommandRunOnce::AfterCreate();
    ShowBlocksWindow(151);
    RefreshHost();
}

void RegisterServiceCommands()
{
    // The text is the key a command is registered under and is separate from the C++ name, so
    // renaming a class does not change it and a new command needs its own line here.
    RegisterCommandClass<TscmClipboardCut>(QStringLiteral("TscmClipboardCut"));
    RegisterCommandClass<TscmClipboardCopy>(QStringLiteral("TscmClipboardCopy"));
    RegisterCommandClass<TscmClipboardPaste>(QStringLiteral("TscmClipboardPaste"));
    RegisterCommandClass<TscmDeleteSelected>(QStringLiteral("TscmDeleteSelected"));
    RegisterCommandClass<TscmFragmentSave>(QStringLiteral("TscmFragmentSave"));
    RegisterCommandClass<TscmFragmentSaveBLF>(QStringLiteral("TscmFragmentSaveBLF"));
    RegisterCommandClass<TscmFragmentPasteNoExec>(QStringLiteral("TscmFragmentPasteNoExec"));
    RegisterCommandClass<TscmFragmentPaste>(QStringLiteral("TscmFragmentPaste"));
    RegisterCommandClass<TscmSheetPaste>(QStringLiteral("TscmSheetPaste"));
    RegisterCommandClass<TscmImportSVG>(QStringLiteral("TscmImportSVG"));
    RegisterCommandClass<TscmBlockAdd>(QStringLiteral("TscmBlockAdd"));
    RegisterCommandClass<TscmBlockSelectByName>(QStringLiteral("TscmBlockSelectByName"));
}
