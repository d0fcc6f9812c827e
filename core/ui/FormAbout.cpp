/*
 * Builds the About dialog in code and finds the program's version and file date. The constructor
 * creates the widgets and then calls FormCreate, which fills them from MakerInfo and the logo
 * resource. The version and date lines are composed separately in SetInfoLines, so that
 * GTTranslate can rebuild them after a language change. The web and mail labels act as links
 * through an event filter on the form, which handles their hover look and opens their text as an
 * address.
 */
#include "core/ui/FormAbout.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

// Must be filled before a window is created: FormCreate copies the texts once, and later changes
// don't reach an open window.
TFormAbout::TMakerInfo TFormAbout::MakerInfo;

TFormAbout::TFormAbout(QWidget *AOwner)
    : TForm(AOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    // The window follows the layout's size hint and can't be resized by the user; it adapts by
    // itself when translated labels change length.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    ImageLogo = new QLabel(this);
    ImageLogo->setObjectName(QStringLiteral("ImageLogo"));
    ImageLogo->setScaledContents(true);
    layout->addWidget(ImageLogo);

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *frameLayout = new QHBoxLayout(frame);
    LabelVer = new QLabel(frame);
    LabelVer->setObjectName(QStringLiteral("LabelVer"));
    LabelDate = new QLabel(frame);
    LabelDate->setObjectName(QStringLiteral("LabelDate"));
    LabelDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    frameLayout->addWidget(LabelVer);
    frameLayout->addWidget(LabelDate);
    layout->addWidget(frame);

    LabelRights = new QLabel(this);
    LabelRights->setObjectName(QStringLiteral("LabelRights"));
    layout->addWidget(LabelRights);
    LabelLegal = new QLabel(this);
    LabelLegal->setObjectName(QStringLiteral("LabelLegal"));
    LabelLegal->setWordWrap(true);
    QFont small = f;
    small.setPixelSize(11);
    LabelLegal->setFont(small);
    layout->addWidget(LabelLegal);

    // QLabel has no clicked signal, so the form filters the label's events. Any that arrive before
    // LabelWeb or LabelMail is assigned match neither in eventFilter and pass through.
    auto makeLink = [this](const QString &name) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        return l;
    };
    LabelWeb = makeLink(QStringLiteral("LabelWeb"));
    LabelMail = makeLink(QStringLiteral("LabelMail"));
    layout->addWidget(LabelWeb);
    layout->addWidget(LabelMail);

    BitBtnOk = new QPushButton(QStringLiteral("ОК"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::reject);   // like Escape: the Cancel result
    layout->addWidget(BitBtnOk, 0, Qt::AlignRight);

    // Has to be last, since it uses the widgets made above.
    FormCreate();
}

void TFormAbout::FormCreate()
{
    QPixmap logo(QString::fromLatin1(LogoResource));
    if (!logo.isNull()) {
        ImageLogo->setPixmap(logo);
        ImageLogo->setFixedSize(logo.size());
    } else {
        ImageLogo->hide();
    }
    LabelRights->setText(MakerInfo.Rights);
    LabelLegal->setText(MakerInfo.Legal);
    LabelWeb->setText(MakerInfo.Web);
    LabelMail->setText(MakerInfo.Email);
    SetLinkHot(LabelWeb, false);
    SetLinkHot(LabelMail, false);
    // Needed although GTTranslate does the same: TForm skips translation while no language is set,
    // and the two lines would stay empty.
    SetInfoLines();
    setMinimumWidth(424);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Only the captions go through TranslateText; the version and date are added afterwards, as the
// joined line is no fixed text to look up.
void TFormAbout::SetInfoLines()
{
    QString version;
    QString date;
    Get_InfoSystem(version, date);
    LabelVer->setText(TranslateText("Версия файла") + QStringLiteral("  ") + version);
    LabelDate->setText(TranslateText("Дата") + QStringLiteral("  ") + date);
}

// TForm calls this after translating the widget tree, at the first polish and at each language
// switch, so the lines composed here replace what the walk left in the two labels.
void TFormAbout::GTTranslate()
{
    SetInfoLines();
}

void TFormAbout::ShowForm()
{
    TFormAbout form;
    form.exec();
}

void TFormAbout::Get_InfoSystem(QString &Version, QString &Date)
{
    // The version the program was built with; a program without one gives
    // an empty version and still its date.
    Version = QCoreApplication::applicationVersion();
    // Cleared first, so that a program file that can't be found gives an empty date and not the
    // caller's old text.
    Date.clear();
    const QFileInfo file(QCoreApplication::applicationFilePath());
    // In the program's language, not in the system's locale (which may well
    // be C).
    if (file.exists())
        Date = LanguageLocale().toString(file.lastModified().date(), QLocale::ShortFormat);
}

// Starts from the label's current font, which keeps the bold set by makeLink; only underline and
// text colour change.
void TFormAbout::SetLinkHot(QLabel *Label, bool Hot)
{
    QFont f = Label->font();
    f.setUnderline(Hot);
    Label->setFont(f);
    QPalette pal = Label->palette();
    pal.setColor(QPalette::WindowText, Hot ? QColor(Qt::blue) : QColor(Qt::black));
    Label->setPalette(pal);
}

void TFormAbout::LinkClick(QLabel *Label)
{
    // The shown text is itself the address, so an empty maker's text makes a link that does
    // nothing.
    const QString address = Label->text().trimmed();
    if (address.isEmpty())
        return;
    // A mail address needs the scheme put in front; for the web address fromUserInput adds one
    // where the text has none.
    if (Label == LabelMail)
        QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + address));
    else
        QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

bool TFormAbout::eventFilter(QObject *Watched, QEvent *e)
{
    auto *label = qobject_cast<QLabel *>(Watched);
    if (label && (label == LabelWeb || label == LabelMail)) {
        switch (e->type()) {
        case QEvent::Enter:
            SetLinkHot(label, true);
            break;
        case QEvent::Leave:
            SetLinkHot(label, false);
            break;
        case QEvent::MouseButtonRelease:
            LinkClick(label);
            // The release is consumed here, while Enter and Leave go on to the base class and the
            // label.
            return true;
        default:
            break;
        }
    }
    return TForm::eventFilter(Watched, e);
}
