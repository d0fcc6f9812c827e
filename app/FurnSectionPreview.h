// The section part shared by the rail and end-profile frames: the choice
// between a section from numbers and one from a fragment file, the buttons
// that open a fragment and save it back, and the live drawing of the
// fragment with its base point marked by a red disc.
#pragma once

#include <QString>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QFrame;
class QRadioButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TMemoryStream;
class TPaintBoxWMF;

// Clears Box, draws the fragment bytes of Stream into it (nothing for an
// empty stream or bytes that do not read: no message) and fits it. The
// drafting module's current document is the same afterwards.
void DrawSectionPreview(TMemoryStream &Stream, TPaintBoxWMF &Box);

struct TFurnSectionControls
{
    // "Параметрический" goes into ParamPlace (beside the numbers), the rest
    // into FragmentPlace; the two radios are one exclusive group.
    TFurnSectionControls(QWidget *Owner, QVBoxLayout *ParamPlace, QVBoxLayout *FragmentPlace);

    bool FragmentChosen() const;
    void SetFragmentChosen(bool Fragment);

    // The open dialog for fragments; Load takes the file into the fitting.
    // A file that gives no usable section is named to the user and changes
    // nothing (radios included). True when a section was taken.
    bool OpenFragment(QWidget *Owner, const std::function<bool(const QString &)> &Load);
    // The save dialog for fragments; Save writes the fitting's bytes.
    static void SaveFragment(const std::function<bool(const QString &)> &Save);

    QRadioButton *rbParam = nullptr;
    QRadioButton *rbFragment = nullptr;
    QButtonGroup *Group = nullptr;
    QToolButton *BtnSelect = nullptr;
    QToolButton *SpeedButtonSave = nullptr;
    QFrame *PanelFragment = nullptr;
    TPaintBoxWMF *Preview = nullptr;
};
