// The open dialog with a preview of the selected file: Qt's own file dialog
// with a panel to the right, whose toggle button is remembered in the
// settings (OpenDialogPreview of "Main").
//
// What a file looks like is told by preview providers that later subsystems
// register at start-up (meshes, model thumbnails, sheets and fragments);
// pictures are shown by the dialog itself. Without a provider, or when one
// fails, the dialog works with an empty preview.
#pragma once

#include <QFileDialog>
#include <QHash>
#include <QStringList>

#include <memory>

class QFrame;
class QToolButton;
class TPaintBoxWMF;

class IFilePreview
{
public:
    virtual ~IFilePreview();
    // The lower-case extensions it shows (".obj").
    virtual QStringList Extensions() const = 0;
    // A view of its own for the panel (a 3D view), made once per dialog
    // (owned by Parent); null: it draws into the picture control.
    virtual QWidget *CreateView(QWidget *Parent);
    // Shows FileName in View when it made one, else draws it into Picture
    // (through Picture.BMP() or Picture.WMF()). May raise; the dialog then
    // shows nothing.
    virtual void Preview(const QString &FileName, QWidget *View, TPaintBoxWMF &Picture) = 0;
};

// Adds a provider; a later one for the same extension comes second. At
// start-up only (the list is then only read).
void RegisterFilePreview(std::shared_ptr<IFilePreview> Provider);
// Removes it again (tests).
void UnregisterFilePreview(const IFilePreview *Provider);

// Grows Dialog, shown, by what its detail list's columns (name, size, kind
// and date, each as wide as its heading, the kind as the dialog's file kinds
// and the date as a date too) lack, as far as the screen allows, still centred
// where it was placed, and widens the columns narrower than that. Once per
// dialog: a size the user gives it later stays.
void WidenFileDialogToColumns(QFileDialog &Dialog);

class TOpenMainDlg : public QFileDialog
{
    Q_OBJECT
public:
    explicit TOpenMainDlg(QWidget *Parent = nullptr);
    ~TOpenMainDlg() override;

    // Shows FileName (the selection-change handler): nothing when the button
    // is up or the file does not exist; a failing preview leaves it empty.
    void PreviewFile(const QString &FileName);

    QToolButton *PreviewButton() const { return FPreviewButton; }
    TPaintBoxWMF *Picture() const { return FPreview; }
    QFrame *PicturePanel() const { return FPicturePanel; }
    // The view currently shown in place of the picture (null: the picture).
    QWidget *ActiveView() const { return FActiveView; }

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void Toggled(bool Down);
    void ShowPicture();
    void ShowView(QWidget *View);

    QFrame *FPicturePanel = nullptr;
    QToolButton *FPreviewButton = nullptr;
    QFrame *FPaintPanel = nullptr;
    TPaintBoxWMF *FPreview = nullptr;
    QWidget *FActiveView = nullptr;
    QHash<const IFilePreview *, QWidget *> FViews;
    QString FCurrent;
    bool FWidened = false;   // grown once, on the first show, to fit the list's columns
};
