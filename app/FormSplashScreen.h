// The splash window shown while the main window is being created.
#pragma once

#include "core/ui/Forms.h"

class QLabel;

class TFormSplash : public TForm
{
    Q_OBJECT
public:
    // The picture stored in the program's resources.
    static inline const char *const LogoResource = ":/IMAGELOGO";

    explicit TFormSplash(QWidget *AOwner = nullptr);

    // Shows the window and paints it at once: the event loop does not run
    // until the main window exists.
    void ShowAndPaint();

    QLabel *ImageLogo = nullptr;

private:
    void FormCreate();
};

// The command line asks for no splash window: one argument is "/nologo", in
// any letter case (the bare word or "-nologo" are no switch).
bool NoLogoSwitch(const QStringList &Arguments);
