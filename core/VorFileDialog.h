// Every open and save dialog of the program is asked for by a dialog type: a
// table gives its folder entry (the settings' folder table), its caption and
// its filter. The routines start the dialog in the entry's folder, or in the
// folder the user last chose for that entry during this run, and remember the
// chosen folder.
//
// The windows come from an IFileDialogRunner that the windowed program
// installs (core/ui/VorFileDialog.h); the routines themselves are QtCore, so
// that their decisions are tested with a scripted runner. Main thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class TVtParamsPath;

// Values beginning with O name open dialogs, with S or s save dialogs.
enum TFileDialogType : uint8_t {
    LPRK, OALL, OPackageFile, OPictureIE, OPictureTexture, ODBF, ODXF, OSVG,
    OFRW, OQ3DLDW, OLDW, OSDB, OQ3D, OQSL, OQYF, OFR3DFRW,
    OBBB, OBOX, ODoors, ODoor, OQYN, OTXT, OFFRW_Picture, ORaskr,
    OBir, OBr, OPackage, OZPack, OExcel, OExcelCSV, OXLS, OCFG,
    OPNC, OPRK, OPRKZ, OPRKInst, OEXE, OBXF, O3DFormat, OAllMPL,
    OBCAD, OK3, OFurnNew, OFurnOld, OSIM, OFurnDB, OCustom, SALL,
    S3SM, SBBB, SBOX, SDoors, SDoor, SQYN, SPictureIE, SPictureTexture,
    SCMT, SDBF, SDXF, SXLS, SFRW, SLDR, SOBL, SPRK,
    SPRKZ, SSDB, SSHR, SSHW, SSHPR, SSHPW, SSNSH, SSYSH,
    SSKSH, SSOSH, SSISH, SSASH, SSUSH, SSPSH, SSYAN, STXT,
    SWMF, SSVG, SZKZ, SLDW, SQ3D, SF3D, SFR3D, SRaskr,
    SBir, SPackage, SZPack, SExcel, SCFG, SRasrkExprort, STwinCam, SSCMH800,
    SOfficeToMachine, SQYNDr, SFurnDB, Snil, sMW208, STPAxmlst,
};
// The drawing run's choice of its drawings library is the row of the
// document libraries.
inline constexpr TFileDialogType SBLNDr = SQYNDr;

// One row of the table, its texts in the current language.
struct TCustomDialogProperty
{
    TFileDialogType DialogType;
    TVtParamsPath *Path;   // the entry of the program's settings (VtParams)
    // Pairs of description and patterns separated by "|".
    QString Filter;
    QString Caption;
};

// The row of the type. LPRK, OPackage, OCustom and Snil have none: Exception
// "Не найден тип диалога" (translated).
TCustomDialogProperty FindDialogProperty(TFileDialogType DialogType);

// The default extension that goes with the filter pair FilterIndex (from 1):
// its first pattern without "*." ("*.q3d;*.f3d" gives "q3d"); empty when the
// pair does not exist or the pattern still holds a wildcard.
QString DefaultExtOfFilter(const QString &Filter, int FilterIndex);

// ---------------------------------------------------------------------------
// The windows.

enum TFileDialogKind : uint8_t {
    fdkSave,          // save dialog; the default extension follows the filter
    fdkOpen,          // plain open dialog
    fdkOpenPreview,   // open dialog with a preview panel
    fdkOpenPicture,   // open dialog for pictures
};

struct TFileDialogSetup
{
    TFileDialogKind Kind = fdkOpen;
    QString Title;
    QString InitialDir;
    QString FileName;     // proposed; a folder part overrides InitialDir
    QString Filter;       // "description|patterns|..."
    int FilterIndex = 1;  // the selected pair, from 1
    bool OverwritePrompt = false;
    bool MultiSelect = false;
};

class IFileDialogRunner
{
public:
    virtual ~IFileDialogRunner();
    // Runs the dialog; on confirmation Files holds the chosen files (full
    // names) and FilterIndex the selected pair.
    virtual bool Execute(const TFileDialogSetup &Setup, QStringList &Files, int &FilterIndex) = 0;
};

// The installed windows (null: none, and every dialog is cancelled). Returns
// the previous runner; the caller keeps ownership.
IFileDialogRunner *SetFileDialogRunner(IFileDialogRunner *Runner);
// Runs Setup through the installed windows; false when cancelled or none.
bool RunFileDialog(const TFileDialogSetup &Setup, QStringList &Files, int &FilterIndex);

// ---------------------------------------------------------------------------
// The routines. FileName in: the proposal; out: the chosen file, empty when
// cancelled.

// Save dialog with overwrite prompt, starting with the pair FilterIndex, which
// returns the chosen pair. The proposed name is offered without its folder and
// with characters not allowed in file names made "_".
bool SaveFileDialogEx(TFileDialogType DialogType, QString &FileName, int &FilterIndex);
bool SaveFileDialog(TFileDialogType DialogType, QString &FileName, int FilterIndex);
// The save dialog without overwrite prompt, on the first pair: a file to be
// written later.
bool ChooseSaveFileDialog(TFileDialogType DialogType, QString &FileName);
// The open dialog the entry asks for (preview, picture or plain). With several
// files chosen, FileName holds each followed by CR LF.
bool OpenFileDialog(TFileDialogType DialogType, QString &FileName, bool MultiSelect);
bool RunOpenDialog(TFileDialogKind Kind, TFileDialogType DialogType, QString &FileName, bool MultiSelect);
