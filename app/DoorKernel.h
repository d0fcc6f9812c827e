// Small operations the door editor frames use on their controls: enabling
// groups of controls, reading a typed number with visible feedback, bringing
// a control into view through the tab pages above it, the wizard's pictures
// and the choice of a parametric fitting. Class operations only.
#pragma once

#include "editing/DoorFrameServices.h"

#include <QList>
#include <QPixmap>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QWidget;
class TParamFastener;

class TDoorKernel
{
public:
    TDoorKernel() = delete;

    // Every child of Control, at any depth, children first; Control itself stays.
    static void EnableComponents(QWidget *Control, bool Value);
    // Control itself, then its children.
    static void EnableComponentsSelf(QWidget *Control, bool Value);
    // Control and every parent up to the window.
    static void EnableControlAndParent(QWidget *Control);
    // The number typed into Edit (the user's decimal separator). A text that
    // is no number colours the box aqua, brings it into view, focuses it and
    // gives 0; a good one puts back the window colour.
    static double GetTextValue(QLineEdit *Edit);
    // The same reading that tells whether the text was a number: "," and "."
    // both serve as the decimal separator; a text that is none, or a number
    // that is not finite, is marked as above and gives false.
    static bool TryGetTextValue(QLineEdit *Edit, double &Value);
    // That reading of a text alone.
    static bool TryTextValue(const QString &Text, double &Value);
    // Makes each tab page above Ctrl (outermost first) and Ctrl itself the
    // current page of its tab control, then focuses Ctrl when it can take focus.
    static void SetFocusControl(QWidget *Ctrl);
    // The picture at Index of Images (nothing outside the list).
    static void LoadImage(QLabel *Image, const QList<QPixmap> &Images, int Index);
    // The wizard's picture ResName (type "Doors"): empty for an empty name
    // or a missing picture.
    static void LoadImageR(QLabel *Image, const QString &ResName);
    // The same picture itself (a button's glyph); null when missing.
    static QPixmap PictureR(const QString &ResName);
    // The chosen fitting as the caller's own copy, or null when nothing was
    // chosen; the choice starts at Fast's path and name.
    static std::unique_ptr<TParamFastener> SelectFast(const TParamFastener *Fast, const TParamFastFilter &Filter);
    // The entry the choice starts at: Fast's path with a trailing delimiter and its name.
    static QString FastEntry(const TParamFastener *Fast);

    // The colour of a box holding a text that is no number.
    static constexpr QRgb BadValueColor = 0xFF00FFFF;
};
