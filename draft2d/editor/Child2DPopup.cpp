/*
 * Builds the drafting window's selection buttons and context menu items, then keeps their
 * visibility, enabled state and check marks in step with the selection, the running command and
 * the settings. MakePopupItems creates the item record and fills it, but waits while a deferred
 * parameter panel is still unbuilt. Menu clicks either request a command by its class name or act
 * on the window or the shared state directly. Updates that come before the build do nothing,
 * because the record and the key buttons are checked first.
 */
#include "draft2d/editor/Child2DPopup.h"

#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/KomEdit.h"
#include "draft2d/editor/KomOper.h"
#include "draft2d/editor/KomService.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/editor/VtClipBrd.h"
#include "draft2d/model/Typebuf.h"
#include "core/DraftModule.h"
#include "core/Localization.h"
#include "core/VorParamsSections.h"
#include "editing/ChildForm.h"
#include "editing/DynParameters.h"

namespace {

// A negative Image leaves the icon unset, and a null Command leaves the item without a click
// handler so that the caller can attach its own. "Вырезать" passes 81 and a class name; "Скрыть
// выделенные" passes -1 and nullptr and gets its handler afterwards.
IDynButton *Child2DPopupMiddle(IDynParameters *P, const char *Caption, int Image, const char *Command)
{
    IDynButton *b = P->AddPopupMiddleItem(TranslateText(Caption));
    if (Image >= 0)
        b->SetImageIndex(Image);
    if (Command) {
        // The lambda captures its own copy of the name, so it does not depend on the Command
        // pointer staying valid. The class is looked up at click time, not while the menu is
        // built.
        const QString name = QString::fromLatin1(Command);
        b->SetOnClick([name] { RequestCommand(FindCommandClass(name)); });
    }
    return b;
}

} // namespace

void MakeChild2DPopupItems(TChild2D &W, TChild2DPopupItems &I)
{
    IDynParameters *p = W.Params();
    if (!p)
        return;
    // The handlers run long after this function returns and hold this raw address, so the window
    // has to outlive the controls.
    TChild2D *w = &W;
    // Sep indexes do not follow creation order: 8 is created first and 7 comes before 6. Slots 1
    // to 9 are used once each, so a new separator needs a slot of its own.
    W.Sep[8] = p->AddSeparator();
    W.BtnSelectAll = p->AddButton(TranslateText("Выделить все"));
    W.BtnSelectAll->SetImageIndex(267);
    W.BtnSelectAll->SetShowText(true);
    W.BtnSelectAll->SetOnClick([w] { w->CommandSelect(stAll); });
    W.Sep[1] = p->AddSeparator();
    W.BtnUnSelectAll = p->AddButton(TranslateText("Снять выделение"));
    W.BtnUnSelectAll->SetImageIndex(268);
    W.BtnUnSelectAll->SetShowText(true);
    // The sheet is made current first because the two clearing calls take no window argument. The
    // host refresh comes last, when the selection is already gone.
    W.BtnUnSelectAll->SetOnClick([w] {
        w->MakeSheetCurrent();
        UnhighlightView();
        ClearSelBufer();
        RepaintChild2D(w);
        if (IMainForm *host = w->MainForm())
            host->RefreshInterface();
    });

    // Top-section items go to the front: the last added comes first.
    I.ContextUnSelectAll = p->AddPopupTopItem(W.BtnUnSelectAll->Caption());
    // Assign takes the panel button as its source, which is why both panel buttons are fully set
    // up before their menu twins are made.
    I.ContextUnSelectAll->Assign(*W.BtnUnSelectAll);
    I.ContextSelectAll = p->AddPopupTopItem(W.BtnSelectAll->Caption());
    I.ContextSelectAll->Assign(*W.BtnSelectAll);

    I.ContextCopy = Child2DPopupMiddle(p, "Копировать", 82, "TscmClipboardCopy");
    I.ContextCut = Child2DPopupMiddle(p, "Вырезать", 81, "TscmClipboardCut");
    I.ContextPaste = Child2DPopupMiddle(p, "Вставить", 83, "TscmClipboardPaste");
    I.ContextShowHidden = Child2DPopupMiddle(p, "Восстановить видимость", -1, nullptr);
    I.ContextShowHidden->SetOnClick([w] { w->ShowHidden(); });
    W.Sep[2] = p->AddPopupMiddleSeparator();
    I.ContextSdvig = Child2DPopupMiddle(p, "Сдвиг и поворот", 48, "TcmOperPovorotSdvig");
    I.ContextSymmetr = Child2DPopupMiddle(p, "Симметрично отобразить", 46, "TcmOperSimmetr");
    W.Sep[3] = p->AddPopupMiddleSeparator();
    I.ContextCopyT = Child2DPopupMiddle(p, "Копировать по точкам", 52, "TcmOperCopyOnPoint");
    I.ContextCopyLine = Child2DPopupMiddle(p, "Копировать по линии", 50, "TcmOperCopyOnLine");
    I.ContextCopyOnCircle = Child2DPopupMiddle(p, "Копировать по окружности", 51, "TcmOperCopyOnCircle");
    I.ContextCopyGrid = Child2DPopupMiddle(p, "Копировать по сетке", 58, "TcmOperCopyOnGrid");
    W.Sep[4] = p->AddPopupMiddleSeparator();
    I.ContextPovorot = Child2DPopupMiddle(p, "Повернуть вокруг точки", 47, "TcmOperPovorotTochka");
    W.Sep[5] = p->AddPopupMiddleSeparator();
    I.ContextChangeLineType = Child2DPopupMiddle(p, "Изменить тип линии и цвет", 6, "TcmEditChangeLineTypeSelected");
    W.Sep[7] = p->AddPopupMiddleSeparator();
    I.ContextDeleteSelected = Child2DPopupMiddle(p, "Удалить выделенные элементы", 154, nullptr);
    I.ContextDeleteSelected->SetOnClick([] { TscmDeleteSelected::Run(); });
    W.Sep[6] = p->AddPopupMiddleSeparator();
    I.ContextHideSelected = Child2DPopupMiddle(p, "Скрыть выделенные", -1, nullptr);
    // The flag picks the side to hide: true for the selected elements, false for the rest.
    I.ContextHideSelected->SetOnClick([w] { w->HideSelection(true); });
    I.ContextHideUnSelected = Child2DPopupMiddle(p, "Скрыть невыделенные", -1, nullptr);
    I.ContextHideUnSelected->SetOnClick([w] { w->HideSelection(false); });
    I.ContextOrto = Child2DPopupMiddle(p, "Орто", 92, nullptr);
    I.ContextOrto->SetAutoCheck(true);
    IDynButton *orto = I.ContextOrto;
    // The handler counts on auto check having flipped the mark before it runs, and copies the mark
    // to the shared state. UpdateChild2DPopupItems copies it the other way. OrthoSnapPending is
    // raised when the mode goes on and is left alone when it goes off.
    I.ContextOrto->SetOnClick([w, orto] {
        DraftModuleState().Ortho = orto->Checked();
        if (orto->Checked())
            EditorState().OrthoSnapPending = true;
        if (IMainForm *host = w->MainForm())
            host->SettingsChanged();
    });
    I.ContextLSK = Child2DPopupMiddle(p, "ЛСК", 90, nullptr);
    I.ContextLSK->SetOnClick([w] { w->ChangeLSKPosition(); });
    I.ContextGrid = Child2DPopupMiddle(p, "Сетка", 91, nullptr);
    I.ContextGrid->SetAutoCheck(true);
    IDynButton *grid = I.ContextGrid;
    I.ContextGrid->SetOnClick([w, grid] {
        w->ShowGrid(grid->Checked());
        if (IMainForm *host = w->MainForm())
            host->SettingsChanged();
    });
    W.Sep[9] = p->AddPopupBottomSeparator();
    I.ContextProperty = p->AddPopupBottomItem(TranslateText("Свойства элементов"));
    I.ContextProperty->SetImageIndex(1);
    I.ContextProperty->SetAutoCheck(true);
    // The click inverts the host's current panel visibility instead of reading the item's own
    // check mark; the update later sets the mark from the host.
    I.ContextProperty->SetOnClick([w] {
        if (IMainForm *host = w->MainForm())
            host->SetPropertiesVisible(!host->GetPropertiesVisible());
    });
    // Comes after the last item is stored, so an update triggered by the refresh would find the
    // whole record filled.
    if (IMainForm *host = W.MainForm())
        host->RefreshInterface();
}

// Three values decide most of the visibility: n is the selection count, d means no command or the
// default one is current, and s means both a selection and d. With three elements selected and the
// default command running, s is true, so copy, cut and the transformations show while ortho, ЛСК
// and grid hide. If another command then starts, s turns false and the first group hides too.
void UpdateChild2DPopupItems(TChild2D &W, TChild2DPopupItems &I)
{
    // Two pointers stand for the whole set, since MakeChild2DPopupItems fills them all in one
    // pass. An item created conditionally would need its own check below.
    if (!W.BtnSelectAll || !I.ContextSelectAll)
        return;
    const int n = TempBufer().Count();
    TEditorState &st = EditorState();
    const bool d = !st.Current || st.Current->IsDefault();
    const bool s = n > 0 && d;
    W.BtnSelectAll->SetVisible(d);
    I.ContextSelectAll->SetVisible(d);
    W.BtnUnSelectAll->SetVisible(s);
    I.ContextUnSelectAll->SetVisible(s);
    I.ContextCopy->SetVisible(s);
    I.ContextCut->SetVisible(s);
    // Paste is greyed out rather than hidden, and depends on the clipboard content alone, not on
    // the selection or the command.
    I.ContextPaste->SetEnabled(ExtClipboard().IsFRWor3DAvailable());
    I.ContextChangeLineType->SetVisible(s);
    I.ContextOrto->SetVisible(n == 0);
    I.ContextLSK->SetVisible(n == 0);
    I.ContextGrid->SetVisible(n == 0);
    I.ContextOrto->SetChecked(DraftModuleState().Ortho);
    // Without drawing settings the grid mark keeps its previous value.
    if (TVtParamsDrawing *dr = DrawingSettings())
        I.ContextGrid->SetChecked(dr->ShowGrig());
    for (IDynButton *b : {I.ContextSdvig, I.ContextSymmetr, I.ContextCopyT, I.ContextCopyLine,
                          I.ContextCopyOnCircle, I.ContextCopyGrid, I.ContextPovorot, I.ContextDeleteSelected})
        b->SetVisible(s);
    I.ContextShowHidden->SetVisible(n == 0 && d && W.GetHiddenObjects());
    I.ContextHideSelected->SetVisible(s);
    I.ContextHideUnSelected->SetVisible(s);
    if (IMainForm *host = W.MainForm())
        I.ContextProperty->SetChecked(host->GetPropertiesVisible());
    // The running command adjusts its own controls after the shared items are settled. Current may
    // be null here, a case that d above counts as default.
    if (st.Current)
        st.Current->UpdateCtrls();
}

void TChild2D::MakePopupItems()
{
    // Returning before the base call keeps a half-made menu from appearing: the callback runs the
    // whole method again once the panel is built. It also updates the items, because an update
    // requested in the meantime found no record and did nothing.
    if (auto *deferred = dynamic_cast<IDeferredParams *>(Params()); deferred && !deferred->Built()) {
        deferred->WhenBuilt([this] {
            MakePopupItems();
            UpdatePopupItems();
        });
        return;
    }
    TCustomChild::MakePopupItems();
    if (!FPopupItems)
        FPopupItems = std::make_unique<TChild2DPopupItems>();
    MakeChild2DPopupItems(*this, *FPopupItems);
}

void TChild2D::UpdatePopupItems()
{
    if (FPopupItems)
        UpdateChild2DPopupItems(*this, *FPopupItems);
}
