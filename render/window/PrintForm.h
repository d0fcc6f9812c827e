// Printing one picture on one page: printer, orientation, margins in
// millimetres and an optional caption of several lines, with a scaled preview
// drawn by the same page layout as the print.
#pragma once

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QStringList>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPainter;
class QPlainTextEdit;
class QPrinter;
class QSpinBox;
class QTimer;
class QToolButton;
class QWidget;

// Margins (mm) and caption font, remembered for the rest of the program run.
class TPrintSettings
{
public:
    QFont Font{QStringLiteral("Arial"), 7};
    int MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;
};
TPrintSettings &PrintSettings();

// The printers of the system, behind a small interface for the tests.
class IPrinterSystem
{
public:
    virtual ~IPrinterSystem() = default;
    virtual QStringList Printers() = 0;
    virtual QString DefaultPrinter() = 0;
    // A printer of that name.
    virtual std::unique_ptr<QPrinter> MakePrinter(const QString &Name) = 0;
};
// The one in use (the system's unless a test put another in); returns the previous.
IPrinterSystem *SetPrinterSystem(IPrinterSystem *System);
IPrinterSystem &PrinterSystem();

enum class TCaptionAlign { Left, Center, Right };

class TFormPrint : public QDialog
{
public:
    // Raises "There are no available printers" when the system has none.
    explicit TFormPrint(const QImage &Bitmap, QWidget *Parent = nullptr);
    ~TFormPrint() override;

    // The form for Bitmap, modal; the margins and font go back to the
    // settings however it was closed.
    static void Print(const QImage &Bitmap);
    void ApplySettings(const TPrintSettings &Settings);
    void GetSettings(TPrintSettings &Settings) const;

    // Lays the page out: Width x Height device pixels, Scale pixels per mm.
    void DrawPage(QPainter &Canvas, int Width, int Height, double Scale, bool Printing = false);
    static void PrintBitmap(QPainter &Canvas, int X, int Y, int Width, int Height, const QImage &Bitmap);
    // Prints the page on the chosen printer (the form's OK).
    void btnPrintClick();

    QPrinter *Printer() const noexcept { return FPrinter.get(); }
    QSpinBox *semLeft, *semTop, *semRight, *semBottom;
    QCheckBox *CheckBoxText;
    QPlainTextEdit *MemoText;
    QToolButton *btnPortrait, *btnLandscape;
    QComboBox *cbPrinters;
    TCaptionAlign Align = TCaptionAlign::Center;
    bool FFontChange = false;
    QFont CaptionFont;

private:
    void SelectPrinter(int Index);
    void CheckBoxTextClick();
    void SetLandscape(bool Landscape);
    QImage FBitmap;
    std::unique_ptr<QPrinter> FPrinter;
    QWidget *FPreview;
    QTimer *TimerUpdate;
};
