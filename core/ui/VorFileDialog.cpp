#include "core/ui/VorFileDialog.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/ui/MainDlg.h"
#include "core/ui/MessageDialogs.h"

#include <QColorDialog>
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QPointer>

#include <memory>

namespace {

// Sets the dialog's filters from "description|patterns|..." and selects the
// pair Index (from 1); Pairs receives the pair of each of Qt's filters.
void ApplyFilter(QFileDialog &Dialog, const QString &Filter, int Index, std::vector<int> &Pairs)
{
    Pairs.clear();
    // The descriptions already name their patterns.
    Dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = DialogFilterToNameFilters(Filter, &Pairs);
    Dialog.setNameFilters(filters);
    const auto it = std::find(Pairs.begin(), Pairs.end(), Index);
    if (it != Pairs.end())
        Dialog.selectNameFilter(filters[it - Pairs.begin()]);
}

int SelectedPair(const QFileDialog &Dialog, const std::vector<int> &Pairs)
{
    // With the details hidden the dialog may give the filter as shown: the
    // description without the patterns added to it.
    const QString selected = Dialog.selectedNameFilter();
    const QStringList filters = Dialog.nameFilters();
    for (qsizetype i = 0; i < filters.size() && size_t(i) < Pairs.size(); ++i)
        if (filters[i] == selected || filters[i].left(filters[i].lastIndexOf(QLatin1String(" ("))) == selected)
            return Pairs[size_t(i)];
    return 1;
}

// The file list of a dialog as the program's language shows it. Qt gives
// the kind of a file in its own words ("Folder", "qdl File"), which its
// catalogues do not translate, and the dates and sizes in the system's
// locale rather than the program's.
class TLocalFileListModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &Index, int Role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files || Role != Qt::DisplayRole || Index.column() == 0)
            return QIdentityProxyModel::data(Index, Role);
        const QModelIndex source = mapToSource(Index);
        const QFileInfo info = files->fileInfo(source);
        switch (Index.column()) {
        case 1:
            return info.isDir() ? QString() : FileSizeText(info.size());
        case 2:
            return FileKindText(info);
        case 3:
            return LanguageLocale().toString(info.lastModified(), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(Index, Role);
        }
    }
};

// On the dialog's first show: the list's columns show whole.
class TColumnsWidener : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QFileDialog *>(Watched); dialog && dialog == parent()) {
                WidenFileDialogToColumns(*dialog);
                deleteLater();
            }
        return false;
    }
};

} // namespace

QString FileKindText(const QFileInfo &Info)
{
    if (Info.isDir())
        return TranslateText("Папка");
    const QString ext = Info.suffix();
    return ext.isEmpty() ? TranslateText("Файл") : TranslateFormat("Файл %s", ext);
}

QString FileSizeText(qint64 Bytes)
{
    // Units in the language's words: Qt's own are "KiB", "MiB" in any language.
    static const char *const units[] = {"байт", "КБ", "МБ", "ГБ", "ТБ"};
    const QLocale locale = LanguageLocale();
    double value = double(Bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    const QString number = unit == 0 ? locale.toString(Bytes) : locale.toString(value, 'f', value < 10 ? 2 : value < 100 ? 1 : 0);
    return number + QLatin1Char(' ') + TranslateText(units[unit]);
}

void LocaliseFileDialog(QFileDialog &Dialog)
{
    // Qt's own file dialog only: a native one shows the system's list.
    Dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    Dialog.setProxyModel(new TLocalFileListModel(&Dialog));
    Dialog.installEventFilter(new TColumnsWidener(&Dialog));
}

TExtSaveDialog::TExtSaveDialog(QWidget *Parent) : QFileDialog(Parent)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    connect(this, &QFileDialog::filterSelected, this, &TExtSaveDialog::FilterChanged);
}

void TExtSaveDialog::SetDialogFilter(const QString &Filter, int FilterIndex)
{
    FFilter = Filter;
    ApplyFilter(*this, Filter, FilterIndex, FPairOfFilter);
    FilterChanged();
}

int TExtSaveDialog::DialogFilterIndex() const
{
    return SelectedPair(*this, FPairOfFilter);
}

void TExtSaveDialog::FilterChanged()
{
    setDefaultSuffix(DefaultExtOfFilter(FFilter, DialogFilterIndex()));
}

bool TQtFileDialogRunner::Execute(const TFileDialogSetup &Setup, QStringList &Files, int &FilterIndex)
{
    QWidget *parent = ActiveDialogParent();
    std::unique_ptr<QFileDialog> dialog;
    std::vector<int> pairs;
    if (Setup.Kind == fdkSave) {
        auto save = std::make_unique<TExtSaveDialog>(parent);
        save->SetDialogFilter(Setup.Filter, Setup.FilterIndex);
        save->setOption(QFileDialog::DontConfirmOverwrite, !Setup.OverwritePrompt);
        dialog = std::move(save);
    } else {
        if (Setup.Kind == fdkOpen)
            dialog = std::make_unique<QFileDialog>(parent);
        else
            dialog = std::make_unique<TOpenMainDlg>(parent);
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(Setup.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        ApplyFilter(*dialog, Setup.Filter, Setup.FilterIndex, pairs);
    }
    LocaliseFileDialog(*dialog);
    dialog->setWindowTitle(Setup.Title);
    if (!Setup.InitialDir.isEmpty())
        dialog->setDirectory(Setup.InitialDir);
    if (!Setup.FileName.isEmpty())
        dialog->selectFile(Setup.FileName);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    Files = dialog->selectedFiles();
    if (auto *save = qobject_cast<TExtSaveDialog *>(dialog.get()))
        FilterIndex = save->DialogFilterIndex();
    else
        FilterIndex = SelectedPair(*dialog, pairs);
    return true;
}

void InstallFileDialogs()
{
    static TQtFileDialogRunner runner;
    SetFileDialogRunner(&runner);
}

bool SelectColor(uint32_t &Color)
{
    // Kept for the run, so the user's custom colours stay at hand.
    static QPointer<QColorDialog> dialog;
    if (!dialog)
        dialog = new QColorDialog;
    dialog->setCurrentColor(QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF)));
    if (dialog->exec() != QDialog::Accepted)
        return false;
    const QColor c = dialog->selectedColor();
    Color = uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
    return true;
}
