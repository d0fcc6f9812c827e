/*
 * Shows a modal form for one picture and prints it on one page. Print builds the form, loads the
 * shared margins and font into it, runs it, and writes them back when it ends. Choosing a printer
 * replaces FPrinter, whose page layout and resolution then feed both the preview and the print.
 * Edits to margins or caption go through a short timer to the preview, which calls DrawPage at a
 * reduced scale; btnPrintClick calls the same DrawPage at the printer's full resolution. The
 * widgets themselves hold the state, so DrawPage reads margins and caption text straight from
 * them.
 */
#include "render/window/PrintForm.h"

#include "core/Localization.h"
#include "platform/SysUtils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

class TSystemPrinters : public IPrinterSystem
{
public:
    QStringList Printers() override { return QPrinterInfo::availablePrinterNames(); }
    QString DefaultPrinter() override { return QPrinterInfo::defaultPrinterName(); }
    std::unique_ptr<QPrinter> MakePrinter(const QString &Name) override
    {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setPrinterName(Name);
        return p;
    }
};

// Returns the static pointer by reference so that SetPrinterSystem can assign through it. Null
// means that no replacement is set and PrinterSystem falls back to TSystemPrinters.
IPrinterSystem *&CurrentPrinterSystem()
{
    static IPrinterSystem *System = nullptr;
    return System;
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int RoundPx(double V) { return int(std::nearbyint(V)); }

// The preview: the page laid out at the scale of the box it sits in.
class TPreview : public QWidget
{
public:
    explicit TPreview(TFormPrint *Form) : QWidget(Form), FForm(Form) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        QPrinter *printer = FForm->Printer();
        // SelectPrinter creates the printer at the end of the form's constructor; until then there
        // is no page to show.
        if (!printer)
            return;
        const QRect page = printer->pageLayout().fullRectPixels(printer->resolution());
        if (page.width() <= 0 || page.height() <= 0)
            return;
        // The smaller ratio makes the whole page fit, with 5 pixels free on either side. A 5000 x
        // 7000 page in a 510 x 710 widget gives k = 0.1. A widget of 10 pixels or less gives no
        // positive k, and nothing more is painted.
        const double k = std::min((width() - 10.0) / page.width(), (height() - 10.0) / page.height());
        if (k <= 0)
            return;
        QImage img(RoundPx(page.width() * k), RoundPx(page.height() * k), QImage::Format_RGB888);
        img.fill(Qt::white);
        {
            QPainter ip(&img);
            // Pixels per millimetre of the printer, reduced by k. At 600 dpi and k = 0.1 that is
            // about 2.36, so a 10 mm margin takes 24 preview pixels. The braces end this painter
            // before the image is drawn on the widget.
            FForm->DrawPage(ip, img.width(), img.height(), printer->resolution() / 25.4 * k);
        }
        p.drawImage((width() - img.width()) / 2, (height() - img.height()) / 2, img);
    }

private:
    TFormPrint *FForm;
};

QSpinBox *MarginEditor(QWidget *Parent)
{
    auto *s = new QSpinBox(Parent);
    // Whole millimetres. The range also clamps values that ApplySettings puts in.
    s->setRange(0, 99);
    s->setValue(10);
    s->setSuffix(QStringLiteral(" мм"));
    return s;
}

} // namespace

TPrintSettings &PrintSettings()
{
    static TPrintSettings Settings;
    return Settings;
}

// Ownership stays with the caller: the object is not deleted here and must outlive its use. The
// result is null if the system's printers were in use, and passing that null back restores them.
IPrinterSystem *SetPrinterSystem(IPrinterSystem *System)
{
    IPrinterSystem *old = CurrentPrinterSystem();
    CurrentPrinterSystem() = System;
    return old;
}

IPrinterSystem &PrinterSystem()
{
    static TSystemPrinters System;
    return CurrentPrinterSystem() ? *CurrentPrinterSystem() : System;
}

TFormPrint::TFormPrint(const QImage &Bitmap, QWidget *Parent) : QDialog(Parent), FBitmap(Bitmap)
{
    const QStringList printers = PrinterSystem().Printers();
    // Checked before a widget is built. In Print the exception leaves before the guard object
    // exists, so the shared settings stay untouched.
    if (printers.isEmpty())
        throw Exception(QStringLiteral("There are no available printers"));
    setWindowTitle(TranslateText("Печать"));
    setMinimumSize(640, 480);

    auto *settings = new QGroupBox(TranslateText("Параметры"), this);
    settings->setFixedWidth(300);
    auto *sl = new QVBoxLayout(settings);
    sl->addWidget(new QLabel(TranslateText("Ориентация"), settings));
    btnPortrait = new QToolButton(settings);
    btnLandscape = new QToolButton(settings);
    btnPortrait->setText(TranslateText("Книжная"));
    btnLandscape->setText(TranslateText("Альбомная"));
    for (QToolButton *b : {btnPortrait, btnLandscape})
        b->setCheckable(true);
    // A button group is exclusive by default, so checking one orientation unchecks the other.
    auto *orient = new QButtonGroup(this);
    orient->addButton(btnPortrait);
    orient->addButton(btnLandscape);
    auto *ol = new QHBoxLayout;
    ol->addWidget(btnPortrait);
    ol->addWidget(btnLandscape);
    sl->addLayout(ol);
    sl->addWidget(new QLabel(TranslateText("Принтер"), settings));
    cbPrinters = new QComboBox(settings);
    cbPrinters->addItems(printers);
    auto *btnProperties = new QPushButton(TranslateText("Свойства"), settings);
    auto *pr = new QHBoxLayout;
    pr->addWidget(cbPrinters, 1);
    pr->addWidget(btnProperties);
    sl->addLayout(pr);
    CheckBoxText = new QCheckBox(TranslateText("Подпись"), settings);
    sl->addWidget(CheckBoxText);
    auto *al = new QHBoxLayout;
    auto *aligns = new QButtonGroup(this);
    const TCaptionAlign modes[3] = {TCaptionAlign::Left, TCaptionAlign::Center, TCaptionAlign::Right};
    const char *names[3] = {"<", "=", ">"};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QToolButton(settings);
        b->setText(QString::fromLatin1(names[i]));
        b->setCheckable(true);
        b->setChecked(modes[i] == Align);
        aligns->addButton(b);
        al->addWidget(b);
        // TimerUpdate is created further down, which is fine because the handler reads it only
        // when a click arrives.
        connect(b, &QToolButton::clicked, this, [this, m = modes[i]] {
            Align = m;
            TimerUpdate->start();
        });
    }
    auto *btnFont = new QPushButton(TranslateText("Шрифт"), settings);
    al->addWidget(btnFont);
    sl->addLayout(al);
    MemoText = new QPlainTextEdit(settings);
    sl->addWidget(MemoText);

    auto *previewBox = new QGroupBox(TranslateText("Просмотр"), this);
    auto *pl = new QGridLayout(previewBox);
    semTop = MarginEditor(previewBox);
    semBottom = MarginEditor(previewBox);
    semLeft = MarginEditor(previewBox);
    semRight = MarginEditor(previewBox);
    FPreview = new TPreview(this);
    pl->addWidget(semTop, 0, 1, Qt::AlignHCenter);
    pl->addWidget(semLeft, 1, 0, Qt::AlignVCenter);
    pl->addWidget(FPreview, 1, 1);
    pl->addWidget(semRight, 1, 2, Qt::AlignVCenter);
    pl->addWidget(semBottom, 2, 1, Qt::AlignHCenter);
    pl->setColumnStretch(1, 1);
    pl->setRowStretch(1, 1);

    auto *btnPrint = new QPushButton(TranslateText("Печать"), this);
    auto *btnCancel = new QPushButton(TranslateText("Отмена"), this);
    btnPrint->setDefault(true);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnPrint);
    bottom->addWidget(btnCancel);
    auto *top = new QHBoxLayout;
    top->addWidget(settings);
    top->addSpacing(10);
    top->addWidget(previewBox, 1);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(bottom);

    TimerUpdate = new QTimer(this);
    // Each start() begins the 100 ms anew, so a burst of edits costs one repaint: changes at 0, 50
    // and 90 ms repaint at about 190 ms.
    TimerUpdate->setSingleShot(true);
    TimerUpdate->setInterval(100);
    connect(TimerUpdate, &QTimer::timeout, FPreview, qOverload<>(&QWidget::update));
    for (QSpinBox *s : {semLeft, semTop, semRight, semBottom})
        connect(s, &QSpinBox::valueChanged, TimerUpdate, qOverload<>(&QTimer::start));
    connect(MemoText, &QPlainTextEdit::textChanged, this, [this] {
        // Typing a caption switches it on. Once the box is checked, this call emits no further
        // toggled signal.
        CheckBoxText->setChecked(true);
        TimerUpdate->start();
    });
    connect(CheckBoxText, &QCheckBox::toggled, this, &TFormPrint::CheckBoxTextClick);
    connect(btnProperties, &QPushButton::clicked, this, [this] {
        if (!FPrinter)
            return;
        QPageSetupDialog dlg(FPrinter.get(), this);
        dlg.exec();
        // The dialog works on the printer itself, so the orientation is read back from it to bring
        // the buttons in line and repaint.
        SetLandscape(FPrinter->pageLayout().orientation() == QPageLayout::Landscape);
    });
    connect(cbPrinters, &QComboBox::currentIndexChanged, this, &TFormPrint::SelectPrinter);
    connect(btnPortrait, &QToolButton::clicked, this, [this] { SetLandscape(false); });
    connect(btnLandscape, &QToolButton::clicked, this, [this] { SetLandscape(true); });
    connect(btnFont, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, CaptionFont, this);
        if (ok) {
            CaptionFont = f;
            FFontChange = true;
            FPreview->update();
        }
    });
    connect(btnPrint, &QPushButton::clicked, this, &TFormPrint::btnPrintClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // indexOf gives -1 when the default printer is not in the list; the first printer is taken
    // then.
    const int current = std::max(0, int(printers.indexOf(PrinterSystem().DefaultPrinter())));
    cbPrinters->setCurrentIndex(current);
    // The explicit call is needed because addItems already made index 0 current, so
    // setCurrentIndex(0) emits no signal and FPrinter would stay null. For another index
    // SelectPrinter runs twice, and the second printer replaces the first.
    SelectPrinter(current);
    // The box starts unchecked without a toggled signal, so the initial colour has to be set here.
    CheckBoxTextClick();
}

// Changes only the background colour. The memo stays editable, since typing in it is what checks
// the box.
void TFormPrint::CheckBoxTextClick()
{
    // A caption that will not print looks disabled.
    QPalette p = MemoText->palette();
    p.setColor(QPalette::Base, palette().color(CheckBoxText->isChecked() ? QPalette::Base : QPalette::Button));
    MemoText->setPalette(p);
    FPreview->update();
}

// Defined here because the header only declares QPrinter, and unique_ptr needs the complete type
// to delete it.
TFormPrint::~TFormPrint() = default;

// The new printer brings its own page layout, so the buttons follow its orientation, and page
// setup made on the previous printer object goes away with it. A negative index means that nothing
// is selected.
void TFormPrint::SelectPrinter(int Index)
{
    if (Index < 0)
        return;
    FPrinter = PrinterSystem().MakePrinter(cbPrinters->itemText(Index));
    const bool landscape = FPrinter->pageLayout().orientation() == QPageLayout::Landscape;
    btnLandscape->setChecked(landscape);
    btnPortrait->setChecked(!landscape);
    FPreview->update();
}

void TFormPrint::SetLandscape(bool Landscape)
{
    if (FPrinter)
        FPrinter->setPageOrientation(Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    btnLandscape->setChecked(Landscape);
    btnPortrait->setChecked(!Landscape);
    FPreview->update();
}

void TFormPrint::ApplySettings(const TPrintSettings &Settings)
{
    // setValue signals a change where the value differs, which starts the preview timer.
    semLeft->setValue(Settings.MarginLeft);
    semRight->setValue(Settings.MarginRight);
    semTop->setValue(Settings.MarginTop);
    semBottom->setValue(Settings.MarginBottom);
    CaptionFont = Settings.Font;
}

void TFormPrint::GetSettings(TPrintSettings &Settings) const
{
    Settings.MarginLeft = semLeft->value();
    Settings.MarginRight = semRight->value();
    Settings.MarginTop = semTop->value();
    Settings.MarginBottom = semBottom->value();
    Settings.Font = CaptionFont;
}

void TFormPrint::PrintBitmap(QPainter &Canvas, int X, int Y, int Width, int Height, const QImage &Bitmap)
{
    Canvas.drawImage(QRect(X, Y, Width, Height), Bitmap);
}

void TFormPrint::DrawPage(QPainter &Canvas, int Width, int Height, double Scale, bool Printing)
{
    const int left = RoundPx(semLeft->value() * Scale), top = RoundPx(semTop->value() * Scale);
    const int right = Width - RoundPx(semRight->value() * Scale);
    int bottom = Height - RoundPx(semBottom->value() * Scale);
    // Margins that cross, or a null picture, leave the canvas untouched. The null check also keeps
    // the divisions by the picture's size below from dividing by zero.
    if (right < left || bottom < top || FBitmap.isNull())
        return;
    const QStringList lines = MemoText->toPlainText().split(QLatin1Char('\n'));
    const bool caption = CheckBoxText->isChecked() && !MemoText->toPlainText().isEmpty();
    int captionHeight = 0, fontHeight = 0, limit = bottom;
    if (caption) {
        QFont f = FFontChange ? CaptionFont : QFont(QStringLiteral("Arial"));
        // The size is a multiple of Scale, like the margins, so the caption keeps its proportion
        // to the page in preview and print. The default 7 at Scale 4 gives 28 pixels.
        const double size = FFontChange ? std::abs(Scale * CaptionFont.pointSizeF()) : Scale * 7;
        fontHeight = RoundPx(size) + 1;
        // Reserves one font height plus a pixel beyond the lines themselves. With bottom 1000 and
        // a 28 pixel font, limit becomes 971.
        bottom -= fontHeight;
        fontHeight = std::max(1, fontHeight - 1);
        f.setPixelSize(fontHeight);
        Canvas.setFont(f);
        limit = bottom;
        const QFontMetrics fm(Canvas.font());
        for (const QString &l : lines)
            bottom -= fm.boundingRect(l + QLatin1Char(' ')).height();
        // The caption takes at most half of the room between the margins.
        bottom = std::max(bottom, (limit + top) / 2);
        captionHeight = limit - bottom;
    }
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    // Fits the picture without distortion: 400 x 300 in a room of 800 x 400 gives k = 1.33.
    // Rounding the half sizes to 267 and 200 keeps the 534 x 400 result symmetric about the
    // centre.
    const double k = std::min(double(right - left) / FBitmap.width(), double(bottom - top) / FBitmap.height());
    const int hw = RoundPx(FBitmap.width() * k * 0.5), hh = RoundPx(FBitmap.height() * k * 0.5);
    const QRect pic(cx - hw, cy - hh, 2 * hw, 2 * hh);
    if (Printing)
        PrintBitmap(Canvas, pic.x(), pic.y(), pic.width(), pic.height(), FBitmap);
    else
        Canvas.drawImage(pic, FBitmap);
    if (captionHeight < 1)
        return;
    const QFontMetrics fm(Canvas.font());
    int w = 0;
    for (const QString &l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    // Recomputed because bottom was moved up to make room for the caption.
    const int pageBottom = Height - RoundPx(semBottom->value() * Scale);
    // Centres the caption between the picture and the bottom margin, but at least half a font
    // height below the picture. With pageBottom 1000, picture bottom 700 and captionHeight 96, y
    // is 802, leaving 102 pixels above and below.
    int y = std::max(pic.bottom() + fontHeight / 2, (pageBottom + pic.bottom() - captionHeight) / 2);
    const int blockLeft = (left + right - w) / 2;
    Canvas.setPen(Qt::black);
    for (const QString &l : lines) {
        const int lw = fm.horizontalAdvance(l);
        // Centred by default within the widest line; the other two modes use the margins instead.
        int x = blockLeft + (w - lw) / 2;
        if (Align == TCaptionAlign::Left)
            x = left;
        else if (Align == TCaptionAlign::Right)
            x = right - lw;
        Canvas.drawText(x, y + fm.ascent(), l);
        y += fm.boundingRect(l + QLatin1Char(' ')).height();
    }
}

void TFormPrint::btnPrintClick()
{
    if (!FPrinter)
        return;
    // Set before begin, so that the page measured below already has the chosen orientation.
    FPrinter->setPageOrientation(btnPortrait->isChecked() ? QPageLayout::Portrait : QPageLayout::Landscape);
    {
        QPainter p;
        if (!p.begin(FPrinter.get()))
            throw Exception(TranslateText("Не удалось начать печать"));
        const QRect page = FPrinter->pageLayout().fullRectPixels(FPrinter->resolution());
        // The painter starts at the printable area; the layout counts from the paper's corner.
        const QRect paint = FPrinter->pageLayout().paintRectPixels(FPrinter->resolution());
        // At 600 dpi a 10 mm margin is 236 pixels from the paper's edge; if the printable area
        // starts 100 pixels in, the painter has to draw at 136. The closing brace then ends the
        // painter, and with it the print job, before the form is accepted.
        p.translate(-paint.topLeft());
        DrawPage(p, page.width(), page.height(), FPrinter->resolution() / 25.4, true);
    }
    accept();
}

void TFormPrint::Print(const QImage &Bitmap)
{
    TFormPrint form(Bitmap);
    form.ApplySettings(PrintSettings());
    // The destructor saves the settings even if exec throws. Declared after form, keep is
    // destroyed first, while the spin boxes it reads still exist.
    struct TKeep
    {
        TFormPrint &F;
        ~TKeep() { F.GetSettings(PrintSettings()); }
    } keep{form};
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
}

