/*
 * Drives the program's file and colour dialogs as a user would and checks what the calling code
 * gets back. A call such as OpenFileDialog returns only once its dialog closes, so each such test
 * first sets up a TModalWatcher, whose callback receives the dialog, checks it and then accepts or
 * rejects it. The fixture puts a Qt dialog runner in place for the length of a test and restores
 * the previous one afterwards. Two small preview providers feed the panel of TOpenMainDlg, one
 * through a view of its own and one through the shared picture.
 */
#include "core/ui/VorFileDialog.h"

#include "core/LocaleTexts.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "core/ui/MainDlg.h"
#include "core/ui/PaintBoxWMF.h"

#include "DialogDriver.h"
#include "TempSettings.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Creates or overwrites a small file and relies on QFile's destructor to flush and close it. A
// failed ASSERT returns from this helper only, so the calling test records the failure but runs
// on.
void Touch(const QString &FileName, const QByteArray &Bytes = "x")
{
    QFile f(FileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

class FileDialogWindowsTest : public ::testing::Test
{
protected:
    // SetFileDialogRunner hands back the runner it replaces. TearDown must put that one back,
    // because FRunner dies with the fixture and a pointer to it would dangle in the next test.
    void SetUp() override { FOld = SetFileDialogRunner(&FRunner); }
    void TearDown() override { SetFileDialogRunner(FOld); }

    // GoogleTest builds a new fixture for each test, so a setting changed in one test, such as the
    // preview button's state, starts afresh in the next.
    TTempSettings Settings;

private:
    TQtFileDialogRunner FRunner;
    IFileDialogRunner *FOld = nullptr;
};

// A 3D view of its own for ".obj" files.
class TViewPreview : public IFilePreview
{
public:
    // The files previewed, in call order. Tests compare the whole list, so a repeated preview
    // fails as surely as a missing one.
    QStringList Shown;
    QStringList Extensions() const override { return {QStringLiteral(".obj")}; }
    // The parent widget owns the label, so the provider neither keeps nor deletes it.
    QWidget *CreateView(QWidget *Parent) override { return new QLabel(Parent); }
    void Preview(const QString &FileName, QWidget *View, TPaintBoxWMF &) override
    {
        // The cast holds only while the view passed in is one that CreateView made, since nothing
        // checks the type here.
        static_cast<QLabel *>(View)->setText(FileName);
        Shown << FileName;
    }
};

// Drawings of sheets; a file named "bad.ldw" fails.
class TSheetPreview : public IFilePreview
{
public:
    QStringList Extensions() const override { return {QStringLiteral(".ldw")}; }
    void Preview(const QString &FileName, QWidget *, TPaintBoxWMF &Picture) override
    {
        // The line is drawn before the failure below, so "bad.ldw" throws with a drawing already
        // begun. The test can then tell whether the panel drops such a partial picture.
        QPainter p(Picture.WMF());
        p.drawLine(0, 0, 50, 50);
        if (FileName.endsWith(QLatin1String("bad.ldw")))
            throw std::runtime_error("damaged");
    }
};

} // namespace

TEST_F(FileDialogWindowsTest, SaveDialogDefaultExtensionFollowsTheSelectedFilter)
{
    QString name = QStringLiteral("part");
    // Filter indexes count from 1 here, while the combo box in the dialog counts from 0.
    int index = 1;
    const QString folder = Settings.Params()->Paths()->FRW.Path();
    TModalWatcher watcher(
        [&](QDialog *d) {
            auto *f = qobject_cast<TExtSaveDialog *>(d);
            // A failed ASSERT in a callback leaves the lambda, not the test around it.
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Сохранение файла"));
            EXPECT_TRUE(f->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(f->nameFilters().size(), 3);
            EXPECT_EQ(f->defaultSuffix(), QStringLiteral("fr3d"));
            EXPECT_EQ(f->directory().absolutePath() + "/", folder);
            // The user picks the models filter.
            auto *combo = f->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(combo, nullptr);
            // Setting the index from code does not emit activated or textActivated, which Qt
            // reserves for a user's choice. They are emitted by hand below so that the dialog
            // reacts as it would to a click.
            combo->setCurrentIndex(1);
            emit combo->activated(1);
            emit combo->textActivated(combo->currentText());
            EXPECT_EQ(f->defaultSuffix(), QStringLiteral("q3d"));
            // The name is given without an extension, so the ".q3d" expected below can only come
            // from the default suffix of the newly chosen filter.
            ChooseFile(f, folder + "part");
        },
        5000, "TExtSaveDialog");
    EXPECT_TRUE(SaveFileDialogEx(SFR3D, name, index));
    // Without this check, a callback that never ran would take its expectations with it unnoticed.
    EXPECT_TRUE(watcher.Fired());
    EXPECT_EQ(name, folder + "part.q3d");
    // Combo row 1, counted from 0, comes back as filter 2, counted from 1.
    EXPECT_EQ(index, 2);
}

TEST_F(FileDialogWindowsTest, OpenDialogOfAPreviewEntryHasThePanel)
{
    const QString folder = Settings.Params()->Paths()->FRW.Path();
    Touch(folder + "a.frw");
    QString name;
    TModalWatcher watcher(
        [&](QDialog *d) {
            auto *f = qobject_cast<TOpenMainDlg *>(d);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Чтение фрагмента"));
            EXPECT_TRUE(f->PicturePanel()->isVisible());
            EXPECT_EQ(f->PreviewButton()->toolTip(), QStringLiteral("Просмотр"));
            ChooseFile(f, folder + "a.frw");
        },
        5000, "TOpenMainDlg");
    EXPECT_TRUE(OpenFileDialog(OFRW, name, false));
    EXPECT_EQ(name, folder + "a.frw");

    TModalWatcher plain(
        [&](QDialog *d) {
            // The null cast shows that this entry gets a dialog without the preview panel.
            EXPECT_EQ(qobject_cast<TOpenMainDlg *>(d), nullptr);
            d->reject();
        },
        5000, "QFileDialog");
    EXPECT_FALSE(OpenFileDialog(ODBF, name, false));
    // The name still held the path of "a.frw" from the first dialog, so the empty string shows
    // that a cancelled call clears it.
    EXPECT_EQ(name, QString());
}

// The panel takes its room beside the dialog's own controls, not from them:
// shown in the detail view, the list's name, size and type columns fit.
TEST_F(FileDialogWindowsTest, OpenDialogWithThePanelShowsTheListsColumnsWhole)
{
    TOpenMainDlg dlg;
    dlg.setViewMode(QFileDialog::Detail);
    dlg.show();
    // Column and viewport widths are settled only after the window has been laid out and shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto *tree = dlg.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->isVisible());
    const QHeaderView *h = tree->header();
    ASSERT_GE(h->count(), 3);
    const int columns = h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(2);
    // The viewport leaves out the frame and any vertical scroll bar, so this compares the columns
    // with the width really free for them.
    EXPECT_LE(columns, tree->viewport()->width());
    EXPECT_TRUE(dlg.PicturePanel()->isVisible());
    dlg.reject();
}

// Every file dialog opens wide enough for the list's columns: each heading
// ("Дата изменения" last) and a date show whole. The door library's open and
// save dialogs and the materials base's plain open dialog, as the program
// runs them.
TEST_F(FileDialogWindowsTest, EveryFileDialogShowsTheListsColumnsWhole)
{
    // The kind of file the dialog lists: its kind column is as wide as "Файл <ext>".
    const char *ext = "qdl";
    // The extension is captured by reference, so assigning a new one before a later dialog changes
    // the kind text this same check measures.
    const auto check = [&ext](QDialog *d) {
        SCOPED_TRACE(ext);
        auto *f = qobject_cast<QFileDialog *>(d);
        ASSERT_NE(f, nullptr);
        // The list opens in its detail view.
        EXPECT_EQ(f->viewMode(), QFileDialog::Detail);
        QApplication::processEvents();
        auto *tree = f->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(tree->isVisible());
        const QHeaderView *h = tree->header();
        ASSERT_GE(h->count(), 4);
        // Day, month, hour and minute all have two digits, which makes the sample a long one for a
        // short date.
        const QString date =
            LanguageLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(20, 58)), QLocale::ShortFormat);
        for (int c = 0; c < h->count(); ++c) {
            const QString heading = h->model()->headerData(c, Qt::Horizontal).toString();
            SCOPED_TRACE(heading.toStdString());
            // The width needed starts from the heading's own hint. The kind and date columns raise
            // it to their sample text plus 12 pixels if that is wider.
            int need = h->sectionSizeHint(c);
            if (c == 2)
                need = std::max(need, tree->fontMetrics().horizontalAdvance(
                                          FileKindText(QFileInfo(QStringLiteral("x.") + QLatin1String(ext)))) + 12);
            if (c == 3)
                need = std::max(need, tree->fontMetrics().horizontalAdvance(date) + 12);
            // The test screen is narrow: a dialog as wide as it may scroll.
            if (f->width() < f->screen()->availableGeometry().width()) {
                // Compares the column's needed right edge with the visible width: a column
                // starting at 400 that needs 120 fits only if the viewport is at least 520 wide.
                EXPECT_LE(h->sectionViewportPosition(c) + need, tree->viewport()->width());
            }
            // The column itself is as wide: the list's last one does not stretch.
            EXPECT_GE(h->sectionSize(c), need);
        }
        // Rejecting ends the modal call, which is why the calls below are expected to return
        // false.
        d->reject();
    };
    QString name;
    {
        TModalWatcher watcher(check, 5000, "QFileDialog");
        EXPECT_FALSE(OpenFileDialog(ODoors, name, false));
        EXPECT_TRUE(watcher.Fired());
    }
    {
        TModalWatcher watcher(check, 5000, "TExtSaveDialog");
        name = QStringLiteral("doors");
        EXPECT_FALSE(SaveFileDialog(SDoors, name, 1));
        EXPECT_TRUE(watcher.Fired());
    }
    {
        ext = "xml";
        TModalWatcher watcher(check, 5000, "QFileDialog");
        TFileDialogSetup setup;
        setup.Kind = fdkOpen;
        setup.Title = QStringLiteral("База материалов");
        setup.Filter = QStringLiteral("База материалов (*.xml)|*.xml");
        QStringList files;
        int index = 1;
        EXPECT_FALSE(RunFileDialog(setup, files, index));
        EXPECT_TRUE(watcher.Fired());
    }
    {
        // A filter of one whole file name lists files of its extension too.
        ext = "config";
        TModalWatcher watcher(check, 5000, "QFileDialog");
        EXPECT_FALSE(OpenFileDialog(OFurnNew, name, false));
        EXPECT_TRUE(watcher.Fired());
    }
}

TEST_F(FileDialogWindowsTest, PreviewAsksTheProvidersAndSurvivesTheirFailures)
{
    QTemporaryDir dir;
    const QString obj = dir.filePath("m.obj"), ldw = dir.filePath("s.ldw"), bad = dir.filePath("bad.ldw"),
                  png = dir.filePath("p.png"), other = dir.filePath("x.zzz");
    // The PNG is left out because it needs real image content, which is saved below.
    for (const QString &f : {obj, ldw, bad, other})
        Touch(f);
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(png));
    auto view = std::make_shared<TViewPreview>();
    auto sheet = std::make_shared<TSheetPreview>();
    RegisterFilePreview(view);
    RegisterFilePreview(sheet);
    // Unregisters both providers on any way out, including a failed ASSERT. Locals are destroyed
    // in reverse order, so the dialog declared later goes first, then this guard runs while both
    // shared pointers are still alive.
    struct TUnregister
    {
        const IFilePreview *A, *B;
        ~TUnregister()
        {
            UnregisterFilePreview(A);
            UnregisterFilePreview(B);
        }
    } unregister{view.get(), sheet.get()};

    TOpenMainDlg dlg;
    dlg.setDirectory(dir.path());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_TRUE(dlg.PreviewButton()->isChecked());   // from the settings

    dlg.PreviewFile(obj);
    ASSERT_NE(dlg.ActiveView(), nullptr);
    EXPECT_TRUE(dlg.ActiveView()->isVisible());
    EXPECT_FALSE(dlg.Picture()->isVisible());
    EXPECT_EQ(view->Shown, QStringList{obj});

    dlg.PreviewFile(ldw);
    // TSheetPreview does not override CreateView, so the view used for the previous file must give
    // way to the shared picture.
    EXPECT_EQ(dlg.ActiveView(), nullptr);
    EXPECT_TRUE(dlg.Picture()->isVisible());
    EXPECT_FALSE(dlg.Picture()->PictureSize().isEmpty());

    dlg.PreviewFile(bad);
    // The provider's exception must not leave PreviewFile, and neither the half-made drawing nor
    // the previous sheet may stay on show.
    EXPECT_TRUE(dlg.Picture()->PictureSize().isEmpty());
    dlg.PreviewFile(png);   // pictures need no provider
    EXPECT_FALSE(dlg.Picture()->PictureSize().isEmpty());
    dlg.PreviewFile(other);
    // No provider takes ".zzz", so the picture of the PNG shown just before has to be cleared.
    EXPECT_TRUE(dlg.Picture()->PictureSize().isEmpty());

    // The button up: nothing is shown and the state is kept for the next dialog.
    dlg.PreviewFile(png);
    dlg.PreviewButton()->click();
    EXPECT_FALSE(Settings.Params()->Main()->OpenDialogPreview);
    EXPECT_TRUE(dlg.Picture()->PictureSize().isEmpty());
    // With the button up, a new file is not drawn, yet the panel still needs a current file to
    // show when the button goes down again.
    dlg.PreviewFile(ldw);
    EXPECT_TRUE(dlg.Picture()->PictureSize().isEmpty());
    dlg.PreviewButton()->click();   // down again: the current file shows
    EXPECT_TRUE(Settings.Params()->Main()->OpenDialogPreview);
    EXPECT_FALSE(dlg.Picture()->PictureSize().isEmpty());

    // Choosing a file in the dialog's list previews it.
    view->Shown.clear();
    auto *list = dlg.findChild<QListView *>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    auto *model = qobject_cast<QFileSystemModel *>(list->model());
    ASSERT_NE(model, nullptr);
    // The model lists the folder on a thread of its own: as long as it takes.
    while (!model->index(obj).isValid())
        QTest::qWait(10);
    // The selection needs a valid index, hence the wait above. The log was cleared first, so the
    // list expected below means exactly one preview from this selection.
    list->setCurrentIndex(model->index(obj));
    EXPECT_EQ(view->Shown, QStringList{obj});
    dlg.reject();
}

TEST_F(FileDialogWindowsTest, ColourDialogKeepsTheColourOnCancel)
{
    // Red sits in the lowest byte: 0x00336699 splits into red 0x99, green 0x66 and blue 0x33, the
    // order QColor is given in the callback.
    uint32_t color = 0x00336699;
    TModalWatcher cancel(
        [](QDialog *d) {
            auto *c = qobject_cast<QColorDialog *>(d);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->currentColor(), QColor(0x99, 0x66, 0x33));
            d->reject();
        },
        5000, "QColorDialog");
    EXPECT_FALSE(SelectColor(color));
    EXPECT_EQ(color, 0x00336699u);

    TModalWatcher choose(
        [](QDialog *d) {
            static_cast<QColorDialog *>(d)->setCurrentColor(QColor(1, 2, 3));
            d->accept();
        },
        5000, "QColorDialog");
    EXPECT_TRUE(SelectColor(color));
    // Red 1, green 2 and blue 3 pack as 1 + 2 * 0x100 + 3 * 0x10000 = 0x00030201.
    EXPECT_EQ(color, 0x00030201u);
}
