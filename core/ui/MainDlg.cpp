/*
 * Hosts a preview panel beside Qt's widget-based file dialog and sends each selection change to
 * whatever can draw the file. A selection enters at PreviewFile, which clears the picture, asks
 * the first provider registered for the extension and falls back to Qt's image readers. The panel
 * shows either the shared picture control or one provider's own view, and ShowPicture and ShowView
 * switch between them. Views are cached per dialog under the provider's address, so a provider
 * should stay registered while a dialog that used it lives. The button state is read from the
 * settings on every show and written back on every toggle.
 */
#include "core/ui/MainDlg.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "core/ui/PaintBoxWMF.h"
#include "core/ui/VorFileDialog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

IFilePreview::~IFilePreview() = default;

QWidget *IFilePreview::CreateView(QWidget *)
{
    return nullptr;
}

namespace {

// Filled at start-up, then only read.
std::vector<std::shared_ptr<IFilePreview>> &Providers()
{
    // Built on the first call, so a registration made during another source file's static
    // initialisation still finds a live list.
    static std::vector<std::shared_ptr<IFilePreview>> list;
    return list;
}

// The first match in registration order wins. The comparison is exact, so Ext needs its leading
// dot and lower case, as PreviewFile builds it. The list keeps ownership of the returned provider.
IFilePreview *ProviderFor(const QString &Ext)
{
    for (const auto &p : Providers())
        if (p->Extensions().contains(Ext))
            return p.get();
    return nullptr;
}

// Pictures the dialog shows by itself: scaled to fit the bitmap, centred.
bool DrawPicture(const QString &FileName, TPaintBoxWMF &Picture)
{
    QImageReader reader(FileName);
    if (!reader.canRead())
        return false;
    QImage *target = Picture.BMP();
    // The size comes from the header, before decoding, so the reader can scale while it loads. A
    // 400x200 picture on a 160x140 bitmap is read as 160x80 and drawn at (0, 30); small pictures
    // are enlarged the same way. A format that reports no size is drawn unscaled.
    const QSize full = reader.size();
    if (full.isValid())
        reader.setScaledSize(full.scaled(target->size(), Qt::KeepAspectRatio));
    const QImage image = reader.read();
    // canRead looks only at the start of the file, so damaged data may first show up here.
    if (image.isNull())
        return false;
    QPainter p(target);
    p.drawImage(QPoint((target->width() - image.width()) / 2, (target->height() - image.height()) / 2), image);
    return true;
}

bool IsPictureExt(const QString &Ext)
{
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    // A file without a suffix arrives as a lone dot and is refused; otherwise the dot is cut off,
    // since Qt lists its formats as "png", not ".png".
    return Ext.size() > 1 && formats.contains(Ext.mid(1).toLatin1());
}

} // namespace

void RegisterFilePreview(std::shared_ptr<IFilePreview> Provider)
{
    if (Provider)
        Providers().push_back(std::move(Provider));
}

void UnregisterFilePreview(const IFilePreview *Provider)
{
    // Matches by address, not by extension. Null removes nothing, because registration refuses
    // null providers.
    auto &list = Providers();
    list.erase(std::remove_if(list.begin(), list.end(), [Provider](const auto &p) { return p.get() == Provider; }),
               list.end());
}

TOpenMainDlg::TOpenMainDlg(QWidget *Parent) : QFileDialog(Parent)
{
    // Qt's own dialog: the platform's has no room for the panel.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);

    FPicturePanel = new QFrame(this);
    FPicturePanel->setObjectName(QStringLiteral("PicturePanel"));
    FPicturePanel->setFrameShape(QFrame::Box);
    FPicturePanel->setLineWidth(1);
    auto *panelLayout = new QVBoxLayout(FPicturePanel);
    panelLayout->setContentsMargins(1, 1, 1, 1);

    auto *bar = new QWidget(FPicturePanel);
    bar->setObjectName(QStringLiteral("PanelTop"));
    bar->setFixedHeight(24);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    FPreviewButton = new QToolButton(bar);
    FPreviewButton->setObjectName(QStringLiteral("PreviewButton"));
    FPreviewButton->setCheckable(true);
    // Set before toggled is connected below; otherwise building the dialog would run Toggled and
    // overwrite the stored setting.
    FPreviewButton->setChecked(true);
    FPreviewButton->setFixedSize(23, 22);
    FPreviewButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    FPreviewButton->setToolTip(TranslateText("Просмотр"));
    barLayout->addWidget(FPreviewButton);
    barLayout->addStretch();
    panelLayout->addWidget(bar);

    FPaintPanel = new QFrame(FPicturePanel);
    FPaintPanel->setObjectName(QStringLiteral("PaintPanel"));
    FPaintPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // PreviewFile adds the providers' own views to this layout as well, next to the picture
    // control.
    auto *paintLayout = new QVBoxLayout(FPaintPanel);
    paintLayout->setContentsMargins(2, 2, 2, 2);
    FPreview = new TPaintBoxWMF(FPaintPanel);
    FPreview->setObjectName(QStringLiteral("PaintBox"));
    FPreview->setMinimumSize(153, 141);
    paintLayout->addWidget(FPreview);
    panelLayout->addWidget(FPaintPanel, 1);

    // To the right of the dialog's own controls, over all their rows.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(FPicturePanel, 0, grid->columnCount(), grid->rowCount(), 1);

    connect(this, &QFileDialog::currentChanged, this, &TOpenMainDlg::PreviewFile);
    connect(FPreviewButton, &QToolButton::toggled, this, &TOpenMainDlg::Toggled);
    // A tooltip is a window of its own and could outlast the dialog.
    connect(this, &QDialog::finished, this, [] { QToolTip::hideText(); });
}

TOpenMainDlg::~TOpenMainDlg() = default;

void WidenFileDialogToColumns(QFileDialog &Dialog)
{
    if (Dialog.property("ColumnsWidened").toBool())
        return;
    // Marked before the list is looked up, so a dialog without Qt's detail list is not searched
    // again.
    Dialog.setProperty("ColumnsWidened", true);
    const auto *tree = Dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!tree)
        return;
    QHeaderView *h = tree->header();
    // The list fills in after the show: the date column is measured on a
    // date of wide digits as well as on its heading.
    const QString date = LanguageLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(20, 58)), QLocale::ShortFormat);
    // The kind column on a folder and on a file of each kind the dialog lists.
    int kind = tree->fontMetrics().horizontalAdvance(FileKindText(QFileInfo(QDir::rootPath())));
    // The extension of every pattern, a whole name ("Furniture.config") as well
    // as a wildcard one ("*.qdl").
    static const QRegularExpression pattern(QStringLiteral("\\.([^\\s;,()*?.]+)(?=[\\s;,)]|$)"));
    // "Meshes (*.obj *.stl)" measures "x.obj" and "x.stl", names that need not exist. "*.tar.gz"
    // yields only "gz", and "*.*" yields nothing.
    for (const QString &filter : Dialog.nameFilters())
        for (const QRegularExpressionMatch &m : pattern.globalMatch(filter))
            kind = std::max(kind, tree->fontMetrics().horizontalAdvance(
                                      FileKindText(QFileInfo(QStringLiteral("x.") + m.captured(1)))));
    const int margin = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1) + 8;
    int need = 0;
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        // A stretched last section is as wide as the space left over, which would inflate the sum,
        // so only its size hint counts.
        const bool stretched = h->stretchLastSection() && c == h->count() - 1;
        int w = h->sectionSizeHint(c);
        if (!stretched)
            w = std::max(w, h->sectionSize(c));
        if (c == 2)
            w = std::max(w, kind + margin);
        if (c == 3)
            w = std::max(w, tree->fontMetrics().horizontalAdvance(date + QStringLiteral("00")) + margin);
        // The list's last column does not stretch: it takes its width here.
        if (!stretched && h->sectionSize(c) < w)
            h->resizeSection(c, w);
        need += w;
    }
    // Zero or less means the columns already fit. Those that were too narrow have been widened by
    // now either way.
    const int lack = need - tree->viewport()->width();
    if (lack <= 0)
        return;
    int w = Dialog.width() + lack;
    if (const QScreen *s = Dialog.screen())
        w = std::min(w, s->availableGeometry().width());
    // The screen limit can make w smaller than the dialog, which must not shrink. A dialog 600
    // wide at x = 100 that lacks 80 becomes 680 wide at x = 60.
    if (w > Dialog.width()) {
        Dialog.move(Dialog.x() - (w - Dialog.width()) / 2, Dialog.y());   // still centred where it was placed
        Dialog.resize(w, Dialog.height());
    }
}

void TOpenMainDlg::showEvent(QShowEvent *Event)
{
    QFileDialog::showEvent(Event);
    if (!FWidened) {
        // The panel takes its width from the dialog's own controls: on the
        // first show the dialog grows by what the list's columns lack.
        FWidened = true;
        WidenFileDialogToColumns(*this);
    }
    if (VtParams) {
        // Without the blocker, loading the setting would run Toggled, which draws a preview and
        // writes the setting back.
        const QSignalBlocker block(FPreviewButton);
        FPreviewButton->setChecked(VtParams->Main()->OpenDialogPreview);
    }
}

void TOpenMainDlg::Toggled(bool Down)
{
    if (Down) {
        // PreviewFile records the selection even while the button is up, so pressing it shows the
        // file selected last.
        PreviewFile(FCurrent);
    } else {
        FPreview->ClearImage();
        ShowPicture();
        FPreview->update();
    }
    if (VtParams)
        VtParams->Main()->OpenDialogPreview = Down;
}

void TOpenMainDlg::ShowPicture()
{
    if (FActiveView)
        FActiveView->hide();
    // Only the pointer is dropped. The view stays in FViews, hidden, for the next file of its
    // provider.
    FActiveView = nullptr;
    FPreview->show();
}

// View must not be null. A view that is already active is not hidden first, so moving between
// files of one provider does not make it blink.
void TOpenMainDlg::ShowView(QWidget *View)
{
    FPreview->hide();
    if (FActiveView && FActiveView != View)
        FActiveView->hide();
    FActiveView = View;
    View->show();
}

void TOpenMainDlg::PreviewFile(const QString &FileName)
{
    // Stored before the checks below, because Toggled needs it when the button is pressed later.
    FCurrent = FileName;
    FPreview->ClearImage();
    FPreview->update();
    if (!FPreviewButton->isChecked() || !QFileInfo(FileName).isFile())
        return;
    // Only the last suffix counts: "Part.v2.OBJ" gives ".obj", and a name without a suffix gives a
    // lone dot.
    const QString ext = QLatin1Char('.') + QFileInfo(FileName).suffix().toLower();
    try {
        if (IFilePreview *provider = ProviderFor(ext)) {
            QWidget *view = FViews.value(provider);
            // A stored null means the provider was asked and has no view; a missing key means it
            // was not asked yet. Testing both keeps CreateView to one call per dialog. If it
            // raises, nothing is stored and the next selection asks again.
            if (!view && !FViews.contains(provider)) {
                view = provider->CreateView(FPaintPanel);
                if (view)
                    FPaintPanel->layout()->addWidget(view);
                FViews.insert(provider, view);
            }
            if (view) {
                ShowView(view);
                provider->Preview(FileName, view, *FPreview);
                // The picture control is hidden here, so the ShowAll below is skipped.
                return;
            }
            ShowPicture();
            provider->Preview(FileName, nullptr, *FPreview);
        } else {
            ShowPicture();
            if (IsPictureExt(ext))
                DrawPicture(FileName, *FPreview);
        }
        FPreview->ShowAll();
    } catch (...) {
        // A file that can't be previewed leaves the preview empty; the
        // dialog goes on.
        FPreview->ClearImage();
        ShowPicture();
        FPreview->update();
    }
}
