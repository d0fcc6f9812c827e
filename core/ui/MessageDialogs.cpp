/*
 * Asks the user for answers, text, colours, folders and files through modal Qt dialogs, and stores
 * and restores window placement. InstallDialogsUI hands the one TTaskDialogsUI object to TDialogs,
 * through which the requests arrive. Each dialog is parented to ActiveDialogParent and returns
 * false when it yields no answer. The input, colour, folder and file calls then leave the caller's
 * value as it was, while the message box resets its two results before it opens. Placement is kept
 * as plain integers in an XML node, and loading and saving must agree on the state codes: 0
 * normal, 1 minimised, 2 maximised.
 */
#include "core/ui/MessageDialogs.h"

#include "core/Localization.h"
#include "core/ui/TaskDialogs.h"
#include "core/ui/VorParamsUI.h"
#include "core/ui/VorFileDialog.h"
#include "platform/NativeXml.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <limits>

QWidget *ActiveDialogParent()
{
    // A modal window blocks the others, so a dialog opened from it has to sit on top of it. With
    // no active window at all the result is null and the dialog has no parent.
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

// ---------------------------------------------------------------------------
// Message boxes

static TTaskDialogIcon MainIconOf(TMsgDlgType DlgType)
{
    switch (DlgType) {
    case mtWarning:
        return tdiWarning;
    case mtError:
        return tdiError;
    case mtInformation:
    case mtConfirmation:   // shown with the style's question icon instead
        return tdiInformation;
    case mtCustom:
        break;
    }
    return tdiNone;
}

// What Escape (or the window's close button) answers: the box's own escape
// button, else Cancel where the box has it, else No, else the OK of a box
// that only informs; never Yes. Zero: the box waits for a button.
static int EscapeResultOf(const TMessageBox &Box)
{
    // An explicit escape result wins even when none of the buttons carries it.
    if (Box.EscapeResult != 0)
        return Box.EscapeResult;
    auto has = [&](int Result) {
        return std::any_of(Box.Buttons.begin(), Box.Buttons.end(),
                           [&](const TMessageBoxButton &b) { return b.Result == Result; });
    };
    if (has(mrCancel))
        return mrCancel;
    if (has(mrNo))
        return mrNo;
    // Yes, No and Cancel give mrCancel; Yes and No give mrNo; a lone OK gives mrOk. OK beside
    // Retry gives 0, since closing the box could then mean either.
    if (Box.Buttons.size() == 1 && has(mrOk))
        return mrOk;
    return 0;
}

bool TTaskDialogsUI::ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked)
{
    TTaskDialog dialog;
    dialog.Caption = Box.Caption;
    dialog.Text = Box.Text;
    // Only the box's own buttons, no common ones.
    dialog.CommonButtons = {};
    dialog.Flags = {};
    for (const TMessageBoxButton &b : Box.Buttons) {
        TTaskDialogButtonItem *item = dialog.Buttons.Add();
        item->Caption = b.Caption;
        item->ModalResult = b.Result;
        item->Default = b.Default;
    }
    // With 0 the cancellation flag stays off, so the caller gets an answer only from a button.
    const int escape = EscapeResultOf(Box);
    if (escape != 0)
        dialog.Flags.Include(tfAllowDialogCancellation);
    if (QGuiApplication::isRightToLeft())
        dialog.Flags.Include(tfRtlLayout);
    dialog.MainIcon = MainIconOf(Box.DlgType);
    if (Box.DlgType == mtConfirmation) {
        const QIcon question = QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion);
        // A style may have no question icon; the information icon set above then remains.
        if (!question.isNull()) {
            dialog.Flags.Include(tfUseHiconMain);
            dialog.CustomMainIcon = question;
        }
    }
    if (Box.ShowCheck)
        dialog.VerificationText = Box.CheckText;
    // Set before the dialog runs, so both outputs are defined even when Execute fails.
    Result = 0;
    Checked = false;
    if (!dialog.Execute(ActiveDialogParent()))
        return false;
    Checked = dialog.Flags.Contains(tfVerificationFlagChecked);
    // Closing a box that offers Yes and No comes back as mrCancel, which the caller did not offer,
    // and is turned into mrNo. Where Cancel is itself the escape answer the value does not change.
    Result = dialog.ModalResult;
    // A box closed without a button answers as its escape button.
    if (Result == mrCancel && escape != 0)
        Result = escape;
    return true;
}

// ---------------------------------------------------------------------------
// Input box

// Multiply, then divide, rounding to the nearest as the dialog units do.
static int MulDiv(int Number, int Numerator, int Denominator)
{
    // The product is taken in 64 bits so that it cannot overflow before the division. Half the
    // denominator is added with the product's sign, so halves round away from zero: 50 * 7 / 4 is
    // 87.5 and gives 88, and -87.5 gives -88. Denominator must be positive.
    const int64_t p = int64_t(Number) * Numerator;
    return int((p + (p >= 0 ? Denominator / 2 : -Denominator / 2)) / Denominator);
}

// A null AValueList gives a plain line edit; a list, even an empty one, gives an editable combo
// box. The layout is computed by hand from the font, top to bottom, each part placed from the
// height of the one above it.
TInputQueryForm::TInputQueryForm(const QString &ACaption, const QString &APrompt, const QStringList *AValueList,
                                 const QString &Value, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("InputQueryForm"));
    setWindowTitle(ACaption);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    // Average character width and height of the form font.
    const QFontMetrics fm(font());
    // Averaged over the 52 letters. Horizontal measures below are in quarters of this width and
    // vertical ones in eighths of the font height, so 300 units at a width of 7 make 525 pixels.
    const int cx = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int cy = fm.height();
    const int clientWidth = MulDiv(300, cx, 4);

    FPrompt = new QLabel(APrompt, this);
    // Keeps a prompt with angle brackets from being taken for rich text.
    FPrompt->setTextFormat(Qt::PlainText);
    FPrompt->setWordWrap(true);
    const int left = MulDiv(8, cx, 4);
    const int top = MulDiv(8, cy, 8);
    const int maxWidth = std::max(clientWidth - 3 * left, 1);
    // Measured twice: first on a very wide rectangle for the natural width, capped at maxWidth,
    // then wrapped to that width for the height. An empty prompt has no width, hence the minimum
    // of 1.
    const int promptWidth =
        std::min(maxWidth, fm.boundingRect(QRect(0, 0, 10240, 100000), Qt::AlignLeft, APrompt).width());
    const int promptHeight =
        fm.boundingRect(QRect(0, 0, std::max(promptWidth, 1), 100000), Qt::AlignLeft | Qt::TextWordWrap, APrompt)
            .height();
    FPrompt->setGeometry(left, top, std::max(promptWidth, 1), promptHeight);

    QWidget *entry;
    if (AValueList) {
        FCombo = new QComboBox(this);
        FCombo->setEditable(true);
        // Enter would otherwise add the typed text to the list.
        FCombo->setInsertPolicy(QComboBox::NoInsert);
        FCombo->addItems(*AValueList);
        FCombo->setEditText(Value);
        FCombo->lineEdit()->selectAll();
        // Connected only after the text is set, because UpdateOk uses FOk, which is created
        // further down. The line edit below follows the same order.
        connect(FCombo, &QComboBox::editTextChanged, this, [this] { UpdateOk(); });
        entry = FCombo;
    } else {
        FEdit = new QLineEdit(Value, this);
        FEdit->selectAll();
        connect(FEdit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
        entry = FEdit;
    }
    const int entryTop = top + promptHeight + 5;
    const int entryHeight = entry->sizeHint().height();
    entry->setGeometry(left, entryTop, clientWidth - 2 * left, entryHeight);

    auto *panel = new QWidget(this);
    panel->setBackgroundRole(QPalette::Button);
    panel->setAutoFillBackground(true);
    const int panelTop = entryTop + entryHeight + 15;
    const int panelHeight = MulDiv(26, cy, 8);
    panel->setGeometry(0, panelTop, clientWidth, panelHeight);

    const int bw = MulDiv(50, cx, 4);
    const int bh = MulDiv(14, cy, 8);
    const int bt = (panelHeight - bh) / 2;
    FOk = new QPushButton(TranslateText("ОК"), panel);
    FOk->setObjectName(QStringLiteral("OkButton"));
    FOk->setDefault(true);
    // Cancel ends 10 pixels from the right edge and OK ends 10 pixels before Cancel. With a client
    // width of 525 and buttons 88 wide, OK spans 329 to 417 and Cancel 427 to 515.
    FOk->setGeometry(clientWidth - 2 * bw - 20, bt, bw, bh);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    FCancel = new QPushButton(TranslateText("Отмена"), panel);
    FCancel->setObjectName(QStringLiteral("CancelButton"));
    // Keeps Cancel from taking over the default role from OK when it gets the focus.
    FCancel->setAutoDefault(false);
    FCancel->setGeometry(clientWidth - bw - 10, bt, bw, bh);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Fixed before the move, which centres the window by its final rectangle.
    setFixedSize(clientWidth, panelTop + panelHeight);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    entry->setFocus();
    // The change signals have not fired yet, so an empty starting value has to disable OK here.
    UpdateOk();
}

QString TInputQueryForm::Text() const
{
    // The constructor creates exactly one of the two fields, and FCombo tells which.
    return FCombo ? FCombo->currentText() : FEdit->text();
}

void TInputQueryForm::UpdateOk()
{
    // Blank text cannot be accepted, by Enter either, since that presses the default button. The
    // trimming serves only this test; Text returns the spaces as typed.
    FOk->setEnabled(!Text().trimmed().isEmpty());
}

bool TTaskDialogsUI::InputBox(const QString &ACaption, const QString &APrompt, const QStringList *AValueList,
                              QString &Text)
{
    // Text is both the starting value and the result, and it is replaced only on acceptance.
    TInputQueryForm form(ACaption, APrompt, AValueList, Text, ActiveDialogParent());
    if (form.exec() != QDialog::Accepted)
        return false;
    Text = form.Text();
    return true;
}

// ---------------------------------------------------------------------------
// Colour, folder and file dialogs

bool TTaskDialogsUI::ColorDialog(uint32_t &Color)
{
    QColorDialog dialog(ActiveDialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QColor c = dialog.selectedColor();
    // Red goes into the lowest byte, then green, then blue: red 255, green 128, blue 0 gives
    // 0x0080FF. The top byte is zero and alpha is dropped.
    Color = uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
    return true;
}

bool TTaskDialogsUI::SelectDirectory(const QString &Caption, QString &Directory)
{
    QFileDialog dialog(ActiveDialogParent(), Caption, Directory);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    LocaliseFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // Qt returns forward slashes; on Windows "C:/Data" becomes "C:\Data". FileDialog below hands
    // its path on with Qt's slashes.
    Directory = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    return true;
}

QStringList DialogFilterToNameFilters(const QString &Filter, std::vector<int> *Pairs)
{
    const QStringList pieces = Filter.split(QLatin1Char('|'));
    QStringList filters;
    // Pieces come in twos, description then patterns. A trailing description without patterns is
    // dropped, and an empty Filter splits into one piece and gives no filters.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : pieces[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            // Qt takes "*.*" literally and would hide names without a dot.
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty())
            continue;
        // "Meshes|*.obj;*.stl" becomes "Meshes (*.obj *.stl)". Both values go into one arg call,
        // so a "%1" or "%2" within a description is not replaced.
        filters << QStringLiteral("%1 (%2)").arg(pieces[i], patterns.join(QLatin1Char(' ')));
        // Skipped pairs make the positions in the result differ from those in Filter, so the
        // original number, counted from 1, is kept. "A|*.a|B||C|*.c" gives two filters and the
        // numbers 1 and 3.
        if (Pairs)
            Pairs->push_back(int(i / 2) + 1);
    }
    return filters;
}

bool TTaskDialogsUI::FileDialog(const TFileDialogRequest &Request, QString &FileName)
{
    QFileDialog dialog(ActiveDialogParent(), Request.Title, Request.InitialDir);
    LocaliseFileDialog(dialog);
    const bool save = Request.DlgType == dcSave;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving may name a file that does not exist yet; opening may not.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The descriptions already name their patterns.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    // Qt's option is the negative of the request's, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !Request.OverwritePrompt);
    dialog.setNameFilters(DialogFilterToNameFilters(Request.Filter));
    if (!Request.DefaultExt.isEmpty())
        dialog.setDefaultSuffix(Request.DefaultExt);
    if (!Request.FileName.isEmpty())
        dialog.selectFile(Request.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    return true;
}

void TTaskDialogsUI::OpenExplorerOnFile(const QString &FileName)
{
    // The file manager shows the file's folder.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(FileName).absolutePath()));
}

void InstallDialogsUI()
{
    // Static, because TDialogs is given a pointer to it. Calling this again installs the same
    // object.
    static TTaskDialogsUI ui;
    TDialogs::SetUI(&ui);
}

// ---------------------------------------------------------------------------
// Form placement

void LoadFormPlacement(QWidget *Form, const TXmlNode &Node)
{
    if (!Form || !Node)
        return;
    const Qt::WindowStates states = Form->windowState();
    // The window's present state is the default below, so a node without WindowState leaves it
    // unchanged.
    const int current = states.testFlag(Qt::WindowMinimized) ? 1 : states.testFlag(Qt::WindowMaximized) ? 2 : 0;
    const int state = Node.ReadInteger("WindowState", current);
    if (state == 1)
        Form->setWindowState(Qt::WindowMinimized);
    else if (state == 2)
        Form->setWindowState(Qt::WindowMaximized);
    else
        Form->setWindowState(Qt::WindowNoState);
    // Size and position are applied only to a normal window.
    if (state == 1 || state == 2)
        return;
    const int width = Node.ReadInteger("Width", Form->width());
    const int height = Node.ReadInteger("Height", Form->height());
    // A window not yet placed has no position of its own: with none stored
    // it keeps the one the platform gives it on showing (over its parent).
    constexpr int kNone = std::numeric_limits<int>::min();
    // Zero and negative numbers can be real coordinates, so the smallest int marks a missing one.
    const int storedLeft = Node.ReadInteger("Left", kNone), storedTop = Node.ReadInteger("Top", kNone);
    // Holds only when both coordinates are missing and the window was neither shown nor moved.
    // With just one stored, the other comes from the window's current position.
    if (storedLeft == kNone && storedTop == kNone && !Form->isVisible() && !Form->testAttribute(Qt::WA_Moved)) {
        Form->resize(width, height);
        return;
    }
    int left = std::max(storedLeft == kNone ? Form->x() : storedLeft, 0);
    int top = std::max(storedTop == kNone ? Form->y() : storedTop, 0);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // Pulls a window back from beyond the right or bottom edge: 800 wide at 1500 on a desktop
        // of 1920 moves to 1120.
        const QSize desktop = screen->virtualSize();
        if (left + width > desktop.width())
            left = desktop.width() - width;
        if (top + height > desktop.height())
            top = desktop.height() - height;
    }
    Form->move(left, top);
    Form->resize(width, height);
    // The stored place is the frame's: kept once the frame is known.
    SetFramePosition(Form, QPoint(left, top));
}

void SaveFormPlacement(QWidget *Form, const TXmlNode &Node)
{
    if (!Form || !Node)
        return;
    const Qt::WindowStates states = Form->windowState();
    // Must give the same codes that LoadFormPlacement reads, with minimised tested first in both.
    const int state = states.testFlag(Qt::WindowMinimized) ? 1 : states.testFlag(Qt::WindowMaximized) ? 2 : 0;
    // Written whatever the document's default-skipping setting: the placement
    // is read back element by element.
    TXmlNode node = Node;
    const auto write = [&](QByteArrayView name, int value) {
        node.NodeFindOrCreate(name).SetValueAsString(QString::number(value));
    };
    write("WindowState", state);
    // Position includes the window frame and size does not, which matches the move and resize used
    // on loading. All four are written in every state, though loading reads them only for a normal
    // window.
    write("Left", Form->x());
    write("Top", Form->y());
    write("Width", Form->width());
    write("Height", Form->height());
}
