// The render window (size, caption, saves, closing while the render runs) and
// the picture print form (page layout, printing to a PDF printer, remembered
// margins), offscreen.
#include "render/window/PrintForm.h"
#include "render/window/RenderForm.h"

#include "NullDialogs.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPrinter>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TEST(RenderForm, SizeCaptionAndPixels)
{
    // The expected sizes are taken from the screen at hand, so the test holds for any desktop. A
    // window asked to be twice as large is cut to three quarters, in whole pixels: 1000 gives 750.
    const QRect desk = QApplication::primaryScreen()->availableGeometry();
    TRenderForm big(desk.width() * 2, desk.height() * 2);
    EXPECT_EQ(big.width(), desk.width() * 3 / 4);
    EXPECT_EQ(big.height(), desk.height() * 3 / 4);
    TRenderForm small(40, 30);
    EXPECT_LT(small.width(), desk.width() * 3 / 4);
    EXPECT_GE(small.width(), 40);

    // The caption keeps the fraction but the bar takes whole numbers, so 42.5 shows as 42. A whole
    // value is written without decimals, and a value over 100 leaves the bar at 100.
    small.Progress(42.5);
    EXPECT_EQ(small.windowTitle(), QStringLiteral("Тонирование - 42.5%"));
    EXPECT_EQ(small.ProgressBar()->value(), 42);
    small.Progress(100);
    EXPECT_EQ(small.windowTitle(), QStringLiteral("Тонирование - 100%"));
    small.Progress(250);
    EXPECT_EQ(small.ProgressBar()->value(), 100);

    // Line 0 is the bottom row; the checkerboard shows where nothing is yet.
    small.SetColor(3, 0, 0x123456);
    EXPECT_EQ(small.GetColor(3, 0), 0x123456u);
    EXPECT_EQ(small.Bitmap().pixel(3, 29), qRgb(0x56, 0x34, 0x12));
    EXPECT_EQ(small.Bitmap().pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(small.Bitmap().pixel(15, 0), qRgb(192, 192, 192));
}

TEST(RenderForm, SavesByExtension)
{
    QTemporaryDir dir;
    TRenderForm f(20, 10);
    TBoxRecorder boxes;
    struct Case
    {
        const char *Name;
        const char *Magic;   // empty: nothing written
    } cases[] = {{"a.BMP", "BM"}, {"b.jpg", "\xFF\xD8"}, {"c.jpeg", "\xFF\xD8"}, {"d.png", ""}};
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.Name));
        f.SavePicture(path);
        QFile file(path);
        // An empty Magic marks an extension that must be refused: no file may appear, and the box
        // is checked after the loop.
        if (!*c.Magic) {
            EXPECT_FALSE(file.exists()) << c.Name;
            continue;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.Name;
        EXPECT_TRUE(file.readAll().startsWith(c.Magic)) << c.Name;
    }
    // Exactly one text, so the three good saves opened no box.
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Неподдерживаемое расширение")});
    // A failed save is an error, not a silent loss.
    EXPECT_THROW(f.SavePicture(dir.filePath(QStringLiteral("missing/e.bmp"))), std::exception);
}

// A view that renders into render windows.
class TWindowView : public IRayCastView
{
public:
    TWindowView() : Bg(nullptr) { Designer.SetWindowSize(20, 20); }
    // The interface asks for a changeable designer from a const method, hence the cast.
    TDesigner3D *DS() const override { return const_cast<TDesigner3D *>(&Designer); }
    const TGLBackground *Background() const override { return &Bg; }
    bool GetTextureData(TMaterial *, int &, int &, std::vector<uint8_t> &) override { return false; }
    int ViewWidth() const override { return 20; }
    int ViewHeight() const override { return 20; }
    bool Rendering() const override { return FRendering; }
    // The end of the render arrives here and drops the scene, which is what ends the waiting loop
    // in the test below.
    void SetRendering(bool Value) override
    {
        FRendering = Value;
        if (!Value)
            Scene.reset();
    }
    void PrepareImage() override {}
    void Repaint() override {}
    void Invalidate() override {}
    void SetPixel(int, int, uint32_t) override {}
    uint32_t GetPixel(int, int) const override { return 0; }
    void FillLine(int, uint32_t) override {}
    // The view does not own the window. It keeps only a QPointer, which turns null when the window
    // is deleted, and so the test can see the moment it is freed.
    IRayCastTarget *CreateRenderWindow(int W, int H) override
    {
        Window = new TRenderForm(W, H);
        Window->show();
        return Window;
    }
    void WriteLog(const QString &) override {}

    // Scene is declared after the designer and the background, so it is destroyed before them.
    TDesigner3D Designer;
    TGLBackground Bg;
    std::unique_ptr<TRayCastScene> Scene;
    QPointer<TRenderForm> Window;
    bool FRendering = false;
};

TEST(RenderForm, ClosedWhileRenderingIsFreedAfterTheRender)
{
    for (const bool closeEarly : {true, false}) {
        TWindowView v;
        v.Bg.SetMode(bmFillColor);
        v.Bg.SetColor(0x0000FF);
        v.Scene = std::make_unique<TRayCastScene>(&v);
        v.Scene->RenderWidth = 30;
        v.Scene->RenderHeight = 12;
        v.Scene->PrepareRender();
        ASSERT_TRUE(v.Window);
        EXPECT_TRUE(v.Window->Rendering());
        if (closeEarly) {
            // Closing only hides the window here. It must go on existing, because the scene still
            // has it as its target and Trace() has yet to run.
            v.Window->close();
            EXPECT_FALSE(v.Window->isVisible());
        }
        v.Scene->Trace();
        // The end of the render is delivered through the event loop, so events have to be
        // processed for SetRendering(false) to come.
        while (v.Scene)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() does not carry out deferred deletions by itself, so they are sent
        // explicitly before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (closeEarly) {
            EXPECT_TRUE(v.Window.isNull());
            continue;
        }
        // Left open with the finished picture until the user closes it.
        ASSERT_FALSE(v.Window.isNull());
        EXPECT_FALSE(v.Window->Rendering());
        EXPECT_EQ(v.Window->GetColor(29, 11), 0x0000FFu);
        EXPECT_EQ(v.Window->windowTitle(), QStringLiteral("Тонирование - 100%"));
        v.Window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(v.Window.isNull());
    }
}

// --- printing ----------------------------------------------------------------------------------

class TPdfPrinters : public IPrinterSystem
{
public:
    explicit TPdfPrinters(QStringList Names, QString File) : FNames(std::move(Names)), FFile(std::move(File))
    {
        // Installed for as long as this object lives and undone by the destructor, so a form has
        // to be created within that time.
        FOld = SetPrinterSystem(this);
    }
    ~TPdfPrinters() override { SetPrinterSystem(FOld); }
    QStringList Printers() override { return FNames; }
    // An empty list gives an empty name.
    QString DefaultPrinter() override { return FNames.value(0); }
    // Whatever printer is asked for, the pages go to the one PDF file, on A4.
    std::unique_ptr<QPrinter> MakePrinter(const QString &) override
    {
        auto p = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(FFile);
        p->setPageSize(QPageSize(QPageSize::A4));
        return p;
    }

private:
    QStringList FNames;
    QString FFile;
    IPrinterSystem *FOld;
};

// Twice as wide as high, and of one colour that PageLayout looks for to tell the picture from the
// caption.
QImage Picture()
{
    QImage img(40, 20, QImage::Format_RGB888);
    img.fill(QColor(200, 0, 0));
    return img;
}

// The rows and columns of Page that are not white.
QRect Inked(const QImage &Page)
{
    // Starts as a null rectangle and grows with each pixel that is not white, so a blank page
    // gives back a null one.
    QRect r;
    for (int y = 0; y < Page.height(); ++y)
        for (int x = 0; x < Page.width(); ++x)
            if (Page.pixel(x, y) != qRgb(255, 255, 255))
                r |= QRect(x, y, 1, 1);
    return r;
}

QImage Layout(TFormPrint &F, int W, int H, double Scale)
{
    QImage page(W, H, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    F.DrawPage(p, W, H, Scale);
    return page;
}

TEST(PrintForm, PageLayout)
{
    QTemporaryDir dir;
    // Comes before the form, whose constructor throws when there are no printers.
    TPdfPrinters printers({QStringLiteral("PDF")}, dir.filePath(QStringLiteral("p.pdf")));
    TFormPrint f(Picture());
    // 210 x 297 mm at 1 pixel per mm.
    const QRect plain = Inked(Layout(f, 210, 297, 1));
    // Margins of 10 on a page 210 wide leave 190 columns, from 10 to 199.
    EXPECT_EQ(plain.left(), 10);
    EXPECT_EQ(plain.right(), 199);
    EXPECT_EQ(plain.height(), 96);   // 20 x 4.75, halves to even

    // A caption of many lines takes at most half of the room between the margins.
    f.MemoText->setPlainText(QStringLiteral("line\n").repeated(200).chopped(1));
    EXPECT_TRUE(f.CheckBoxText->isChecked());
    const QImage withCaption = Layout(f, 210, 297, 1);
    // Collects only pixels of exactly the picture's red, so the caption's text does not count.
    QRect picture;
    for (int y = 0; y < 297; ++y)
        for (int x = 0; x < 210; ++x)
            if (withCaption.pixel(x, y) == qRgb(200, 0, 0))
                picture |= QRect(x, y, 1, 1);
    // The room between the margins is 297 - 20 = 277 high and half of it is 138, so the picture
    // must end by row 149. The next check makes sure that it was not squeezed to nothing.
    EXPECT_LE(picture.bottom(), 10 + (297 - 20) / 2 + 1);
    EXPECT_GT(picture.width(), 100);

    // Margins over the page leave it blank.
    f.semLeft->setValue(99);
    f.semRight->setValue(99);
    f.semTop->setValue(50);
    EXPECT_TRUE(Inked(Layout(f, 150, 297, 1)).isNull());
}

TEST(PrintForm, PrintsToAPdfPrinterAndLandscapeIsWider)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("p.pdf"));
    TPdfPrinters printers({QStringLiteral("PDF")}, pdf);
    TFormPrint f(Picture());
    f.btnLandscape->click();
    const QRect page = f.Printer()->pageLayout().fullRectPixels(f.Printer()->resolution());
    EXPECT_GT(page.width(), page.height());
    f.btnPrintClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
}

TEST(PrintForm, NoPrintersAndRememberedSettings)
{
    {
        // This block ends before the PDF printer is set up, so the former printer system is back
        // in place by then.
        TPdfPrinters none({}, QString());
        try {
            TFormPrint f(Picture());
            FAIL() << "a form without printers";
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), "There are no available printers");
        }
    }
    QTemporaryDir dir;
    TPdfPrinters printers({QStringLiteral("PDF")}, dir.filePath(QStringLiteral("p.pdf")));
    // Cancel keeps the margins for the next form of this run.
    QTimer::singleShot(0, [] {
        // Runs once Print() has entered the dialog's own event loop, where the form is the active
        // modal widget. It has to close the form, as Print() does not return before that.
        auto *f = dynamic_cast<TFormPrint *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->semLeft->value(), 10);
        f->semLeft->setValue(25);
        f->reject();
    });
    TFormPrint::Print(Picture());
    EXPECT_EQ(PrintSettings().MarginLeft, 25);
    EXPECT_EQ(PrintSettings().Font.family(), QStringLiteral("Arial"));
    // The settings are shared by the whole run, so they go back to their defaults; PageLayout, for
    // one, counts on margins of 10.
    PrintSettings() = TPrintSettings();
}

} // namespace
