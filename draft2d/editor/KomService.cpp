#include "draft2d/editor/KomService.h"

TscmClipboardCopy::TscmClipboardCopy(IDynParameters *Params) : TcmCommand(Params) {}
void TscmClipboardCopy::AfterCreate() { TcmCommand::AfterCreate(); FCmdFinish = true; }
void TscmClipboardCopy::ComDrawProc(bool log) { TcmCommand::ComDrawProc(log); }
TscmClipboardCut::TscmClipboardCut(IDynParameters *Params) : TcmCommand(Params) {}
void TscmClipboardCut::AfterCreate() { TcmCommand::AfterCreate(); FCmdFinish = true; }
void TscmClipboardCut::ComDrawProc(bool log) { TcmCommand::ComDrawProc(log); }
void TscmDeleteSelected::Run() {}
void TscmClipboardPaste::AfterCreate() { TcmOperPasteOnPoint::AfterCreate(); FCmdFinish = true; }
void TscmClipboardPaste::ComDrawProc(bool log) { TcmOperPasteOnPoint::ComDrawProc(log); }
TscmFragmentSave::TscmFragmentSave(IDynParameters *Params) : TcmCommand(Params) {}
void TscmFragmentSave::AfterCreate() { TcmCommand::AfterCreate(); FCmdFinish = true; }
void TscmFragmentSave::GetPrompt(QString &Text) { TcmCommand::GetPrompt(Text); }
void TscmFragmentSave::ComDrawProc(bool log) { TcmCommand::ComDrawProc(log); }
void TscmFragmentSaveBLF::GetPrompt(QString &Text) { TcmCommandRunOnce::GetPrompt(Text); }
void TscmFragmentPasteNoExec::AfterCreate() { TcmOperPasteOnPoint::AfterCreate(); }
void TscmFragmentPasteNoExec::ComDrawProc(bool log) { TcmOperPasteOnPoint::ComDrawProc(log); }
bool TscmFragmentPasteNoExec::OpenFRW(const QString &) { Opened(false); return false; }
bool TscmFragmentPasteNoExec::OpenLDW(const QString &) { Opened(false); return false; }
void TscmFragmentPasteNoExec::Opened(bool Result) { FFileOpened = Result; if (!Result) FCmdFinish = true; }
void TscmFragmentPaste::AfterCreate() { TscmFragmentPasteNoExec::AfterCreate(); FCmdFinish = true; }
void TscmSheetPaste::AfterCreate() { TscmFragmentPasteNoExec::AfterCreate(); FCmdFinish = true; }
void TscmImportSVG::AfterCreate() { TscmFragmentPasteNoExec::AfterCreate(); FCmdFinish = true; }
void TscmImportSVG::ComDrawProc(bool log) { TscmFragmentPasteNoExec::ComDrawProc(log); }
void TscmBlockAdd::AfterCreate() { TcmCommandRunOnce::AfterCreate(); }
void TscmBlockSelectByName::AfterCreate() { TcmCommandRunOnce::AfterCreate(); }

void RegisterServiceCommands()
{
    RegisterCommandClass<TscmClipboardCut>(QStringLiteral("TscmClipboardCut"));
    RegisterCommandClass<TscmClipboardCopy>(QStringLiteral("TscmClipboardCopy"));
    RegisterCommandClass<TscmClipboardPaste>(QStringLiteral("TscmClipboardPaste"));
    RegisterCommandClass<TscmDeleteSelected>(QStringLiteral("TscmDeleteSelected"));
    RegisterCommandClass<TscmFragmentSave>(QStringLiteral("TscmFragmentSave"));
    RegisterCommandClass<TscmFragmentSaveBLF>(QStringLiteral("TscmFragmentSaveBLF"));
    RegisterCommandClass<TscmFragmentPasteNoExec>(QStringLiteral("TscmFragmentPasteNoExec"));
    RegisterCommandClass<TscmFragmentPaste>(QStringLiteral("TscmFragmentPaste"));
    RegisterCommandClass<TscmSheetPaste>(QStringLiteral("TscmSheetPaste"));
    RegisterCommandClass<TscmImportSVG>(QStringLiteral("TscmImportSVG"));
    RegisterCommandClass<TscmBlockAdd>(QStringLiteral("TscmBlockAdd"));
    RegisterCommandClass<TscmBlockSelectByName>(QStringLiteral("TscmBlockSelectByName"));
}

double SvgAccuracyFromText(const QString &) { return 50; }
