// The service commands: cut, copy and paste through the private clipboard
// (also the paste of 3D objects as a projected view), deletion of the
// selection, the selection saved as a fragment file, fragment, sheet and SVG
// files placed on the sheet, and named blocks made or chosen.
#pragma once

#include "draft2d/editor/KomOper.h"

#include <functional>

class TOblBufer;

// The file name of a fragment supplied by a host store (instead of the save
// dialog): true with a name.
using TLibOnGetFileNameEvent = std::function<bool(QString &FileName)>;
// Called after a fragment file was written.
using TLibOnSaveFragmentEvent = std::function<void(const QString &FileName)>;

class TscmClipboardCopy : public TcmCommand
{
public:
    explicit TscmClipboardCopy(IDynParameters *Params);
    void AfterCreate() override;
    void ComDrawProc(bool log) override;

    bool Povorot = true;
};

class TscmClipboardCut : public TcmCommand
{
public:
    explicit TscmClipboardCut(IDynParameters *Params);
    void AfterCreate() override;
    void ComDrawProc(bool log) override;

    bool Povorot = true;
};

class TscmDeleteSelected : public TcmCommandRunOnce
{
public:
    using TcmCommandRunOnce::TcmCommandRunOnce;
    // The context menu's deletion: only while the default command runs and
    // the selection holds elements; one undo step.
    static void Run();
};

class TscmClipboardPaste : public TcmOperPasteOnPoint
{
public:
    using TcmOperPasteOnPoint::TcmOperPasteOnPoint;
    void AfterCreate() override;
    void ComDrawProc(bool log) override;
};

class TscmFragmentSave : public TcmCommand
{
public:
    explicit TscmFragmentSave(IDynParameters *Params);
    void AfterCreate() override;
    void GetPrompt(QString &Text) override;
    void ComDrawProc(bool log) override;

    QString FFileName;
    TLibOnGetFileNameEvent GetFileName;
    TLibOnSaveFragmentEvent OnSaveFragment;
};

class TscmFragmentSaveBLF : public TcmCommandRunOnce
{
public:
    using TcmCommandRunOnce::TcmCommandRunOnce;
    void GetPrompt(QString &Text) override;
};

// Places a file already chosen (the drafting window's insertion of files).
class TscmFragmentPasteNoExec : public TcmOperPasteOnPoint
{
public:
    using TcmOperPasteOnPoint::TcmOperPasteOnPoint;
    void AfterCreate() override;
    void ComDrawProc(bool log) override;
    // A fragment file (.frw, any letter case) read into the selection buffer.
    bool OpenFRW(const QString &FileName);
    // The drawing of a sheet file (.ldw) read into the selection buffer:
    // every view but the first, every layer but layer 0.
    bool OpenLDW(const QString &FileName);

    bool FFileOpened = false;

protected:
    // Fi and M shown after a file was read, else the command finishes.
    void Opened(bool Result);
};

class TscmFragmentPaste : public TscmFragmentPasteNoExec
{
public:
    using TscmFragmentPasteNoExec::TscmFragmentPasteNoExec;
    void AfterCreate() override;
};

class TscmSheetPaste : public TscmFragmentPasteNoExec
{
public:
    using TscmFragmentPasteNoExec::TscmFragmentPasteNoExec;
    void AfterCreate() override;
};

class TscmImportSVG : public TscmFragmentPasteNoExec
{
public:
    using TscmFragmentPasteNoExec::TscmFragmentPasteNoExec;
    void AfterCreate() override;
    void ComDrawProc(bool log) override;
};

class TscmBlockAdd : public TcmCommandRunOnce
{
public:
    using TcmCommandRunOnce::TcmCommandRunOnce;
    void AfterCreate() override;
};

class TscmBlockSelectByName : public TcmCommandRunOnce
{
public:
    using TcmCommandRunOnce::TcmCommandRunOnce;
    void AfterCreate() override;
};

// Registers the classes above under their names ("TscmClipboardCopy", ...);
// called with the editor's other commands at start-up, again changes nothing.
void RegisterServiceCommands();

// The SVG import's accuracy from the user's answer: "." or "," as the
// decimal separator in any locale; 50 when the text does not convert or is
// outside 0..100.
double SvgAccuracyFromText(const QString &Text);
