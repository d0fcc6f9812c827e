// The About window, and the program's file version and date for the modules
// that print them.
#pragma once

#include "core/ui/Forms.h"

#include <QString>

class QLabel;
class QPushButton;

class TFormAbout : public TForm
{
    Q_OBJECT
public:
    // The maker's texts the window shows, supplied with the product.
    struct TMakerInfo
    {
        QString Rights;   // the rights notice
        QString Legal;    // the legal notice
        QString Web;      // web address
        QString Email;    // e-mail address
    };
    static TMakerInfo MakerInfo;
    // The logo picture (a PNG in the program's resources).
    static inline const char *LogoResource = ":/IMAGELOGO_2.png";

    explicit TFormAbout(QWidget *AOwner = nullptr);

    // Creates the window, shows it modally and frees it.
    static void ShowForm();
    // The program's version (empty when the program carries none) and the
    // date of its file in the user's short date format.
    static void Get_InfoSystem(QString &Version, QString &Date);

    void GTTranslate() override;

    QLabel *ImageLogo = nullptr;
    QLabel *LabelVer = nullptr;
    QLabel *LabelDate = nullptr;
    QLabel *LabelRights = nullptr;
    QLabel *LabelLegal = nullptr;
    QLabel *LabelWeb = nullptr;
    QLabel *LabelMail = nullptr;
    QPushButton *BitBtnOk = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *e) override;

private:
    void FormCreate();
    void SetInfoLines();
    void SetLinkHot(QLabel *Label, bool Hot);
    void LinkClick(QLabel *Label);
};
