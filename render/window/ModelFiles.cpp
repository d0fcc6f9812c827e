// The model window's files: new models, opening native documents and model
// XML (also inside model libraries), saving with the dialog, the autosave
// and files dropped on the view.
#include "render/window/Child3D.h"
#include "render/window/JointUpdater.h"
#include "render/window/LibraryElasticData.h"

#include "core/LocaleTexts.h"
#include "core/MessageList.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/XBS3DFileLoaders.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/FileFormatX3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/UIDGenerator.h"
#include "kernel3d/UndoRedo3D.h"
#include "kernel3d/Viewport3D.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <sstream>

namespace {

// The result keeps its dot, unlike QFileInfo's suffix used in SaveToFile: "Plate.v2.Q3D" gives
// ".q3d". Only the file name is searched, so a dot in a folder name does not count. A name without
// a dot gives an empty string.
QString LowerExt(const QString &FileName)
{
    const QString name = QFileInfo(FileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// The name shown as the caption: no folder, no extension.
QString BareName(const QString &FileName)
{
    // Only the last extension goes: "a.b.q3d" becomes "a.b".
    return QFileInfo(FileName).completeBaseName();
}

// The last three letters replaced (".qsl" → ".q3d").
QString ReplaceLast3(const QString &FileName, const QString &With)
{
    // Right only for extensions of three letters. The replacement may be longer: "a.f3d" with
    // "fr3d" gives "a.fr3d".
    return FileName.left(FileName.size() - 3) + With;
}

bool EndsWithCI(const QString &FileName, const char *Ext)
{
    return FileName.endsWith(QLatin1String(Ext), Qt::CaseInsensitive);
}

// Picture files that become textures or the background when dropped.
bool IsPictureExt(const QString &Ext)
{
    // Compared exactly, so Ext must be lower case with its dot, as LowerExt returns it.
    static const char *const kinds[] = {".bmp", ".jpeg", ".jpg", ".gif", ".png", ".avi"};
    for (const char *k : kinds)
        if (Ext == QLatin1String(k))
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------

void TCustomChild3D::NewFile(TFurnFileType FileType)
{
    // A tool that cannot survive loading is replaced before the model is emptied, so it does not
    // go on working with objects that are about to disappear.
    if (!CurAction() || !CurAction()->CanSurviveLoading())
        SetDefaultAction();
    FUndo->Clear();
    FControl3D->ClearModel();
    FControl3D->EstimateData.clear();
    const bool furniture = FileType == fftFurniture;
    FArticle->SetFurniture(furniture);
    FControl3D->FurnitureModel = furniture;
    FArticle->SetFileType(FileType);
    // Numbers the default name: with three windows a new model is called "Модель3".
    const int n = WindowCount();
    switch (FileType) {
    case fftFurniture:
        FArticle->SetDatumMode(fdmFaceFace);
        FArticle->SetName(Format(TranslateText("Фурнитура%d"), n));
        FUndo->SetStartName(TranslateText("Новая фурнитура"));
        break;
    case fftBlockFurn:
        FArticle->SetDatumMode(fdmBox);
        FArticle->SetName(Format(TranslateText("Фрагмент%d"), n));
        FUndo->SetStartName(TranslateText("Новый фрагмент"));
        break;
    default:
        // Also reached with fftNone, which LoadFrom passes while the real type is still to be
        // read.
        FArticle->SetDatumMode(fdmNone);
        FArticle->SetName(Format(TranslateText("Модель%d"), n));
        FUndo->SetStartName(TranslateText("Новая модель"));
        break;
    }
    setWindowTitle(FArticle->Name());
    ViewAll();
    FDS->UIDGen()->IncCounter(99);
    // Cleared a second time, to drop what the setup above may have recorded; the history then
    // starts with the user's own first step.
    FUndo->Clear();
    // The flags are reset near the end because the steps above may have marked the document as
    // changed.
    FContentChanged = false;
    FNeedAutoSave = false;
    FLoadedVersion = 0;
    ModelStateChanged();
}

// Turns failures into a message and false, so the caller sees no exception of these kinds.
// EHandledError is the one that returns without a message.
bool TCustomChild3D::LoadFromFile(const QString &AFileName)
{
    bool result = false;
    try {
        if (LowerExt(AFileName) == QLatin1String(".ldw")) {
            // The caption names the sheet only once its model is shown.
            result = ImportLDW(AFileName);
            if (result)
                setWindowTitle(BareName(AFileName));
        } else {
            // The caption and the file name change only after LoadFrom has returned, so a load
            // that throws leaves the old ones. An imported .ldw gets a caption but not
            // SetFileName: the model is not that drawing, and saving must not aim at it.
            LoadFrom(AFileName);
            MakeAllVisible();
            SetFileName(AFileName);
            setWindowTitle(BareName(AFileName));
            result = true;
        }
        // Only a file that was really opened enters the list of recent files.
        if (result)
            if (TVtParams *p = Settings())
                p->Main()->AddFileToList(AFileName);
    } catch (const EHandledError &) {
        return false;
    } catch (const EFilerError &e) {
        TDialogs::ErrBox(TranslateFormat("Ошибка в структуре файла %s", e.Message()));
        return false;
    } catch (const Exception &e) {
        TDialogs::ErrBox(TranslateFormat("Ошибка чтения файла %s: %s", AFileName, FileReadFailureText(AFileName, e)));
        return false;
    }
    return result;
}

// The content decides the format: a stream with the native header is read as such, anything else
// as XML, and the extension only helps to settle the file type. In both branches the document is
// read before NewFile, so an error thrown while reading it leaves the present model in place.
void TCustomChild3D::LoadFrom(const QString &FileName)
{
    std::unique_ptr<TStream> s = OpenModelFileStream(FileName);
    const QString ext = LowerExt(FileName);
    int version = 0;
    if (TXBS3DFile::CheckHeader(*s)) {
        TXBS3DFile doc(FDS);
        doc.RestoreID = true;
        try {
            doc.LoadFromStream(*s);
        } catch (const EStreamError &e) {
            // What was read before the damage still loads.
            TDialogs::ErrBox(TranslateFormat("Файл %s поврежден. %s", FileName, ErrorReasonText(e)));
        }
        // Started without a type, so that a type stored in the file can be told from a missing one
        // below.
        NewFile(fftNone);
        // Emptied before the objects load, so that the notes shown at the end come from this file
        // alone.
        FModel->MessageList().Clear();
        // These settings have to be in place before LoadFromXBS, which creates the objects from
        // the document.
        doc.IgnoreUnknownObjects = true;
        doc.ReplaceNonRootLayersOnly = true;
        doc.LayerReplacementClass = TFurnBlock::StaticClass();
        version = doc.Version();
        LoadFromXBS(doc);
        // These extensions override a type read from the file.
        if (ext == QLatin1String(".q3d") || ext == QLatin1String(".q3dt") || ext == QLatin1String(".qsl"))
            FArticle->SetFileType(fftModel);
        // With no type stored, the extension decides: ".fr3d" makes a fragment, ".f3dt" furniture,
        // and an unlisted one a model.
        if (FArticle->FileType() == fftNone) {
            if (ext == QLatin1String(".fr3d"))
                FArticle->SetFileType(fftFragment);
            else if (ext == QLatin1String(".f3d") || ext == QLatin1String(".f3dt"))
                FArticle->SetFileType(fftFurniture);
            else
                FArticle->SetFileType(fftModel);
        }
        if (!doc.UnknownObjectInfo().isEmpty())
            TDialogs::ErrBox(TranslateFormat("Ошибка чтения файла. %s", doc.UnknownObjectInfo()));
        // What the objects read in place of what the file holds, once, with
        // the file it is in.
        if (!FModel->MessageList().IsEmpty()) {
            QStringList notes;
            for (const TInfoMessage &m : FModel->MessageList())
                notes << m.Text;
            FModel->MessageList().Clear();
            TDialogs::MessageDlg(TranslateFormat("Файл %s открыт с замечаниями:", QDir::toNativeSeparators(FileName)) +
                                     QLatin1Char('\n') + notes.join(QLatin1Char('\n')),
                                 mtWarning, {mbOK});
        }
    } else {
        FileFormatX3D::TXml3D doc(FDS);
        doc.SetRestoreID(true);
        doc.LoadFromStream(*s);
        NewFile(fftModel);
        if (ext == QLatin1String(".f3d") || ext == QLatin1String(".f3dt"))
            FArticle->SetFileType(fftFurniture);
        LoadFromXml(doc);
    }
    // NewFile was called with a type that leaves FurnitureModel false; a datum mode other than
    // none turns it on, for either format.
    if (FArticle->DatumMode() != fdmNone)
        FControl3D->FurnitureModel = true;
    // Nothing below reads the file, so it is closed before the work on the model starts.
    s.reset();
    FModel->Build();
    FLoadedVersion = version;
    // A file of version 11 has its joints refitted, one of version 12 does not. XML leaves the
    // version at 0 and is skipped as well. The refit needs the built model, so it follows Build.
    if (version > 0 && version < 12) {
        if (FArticle->FileType() == fftFragment)
            FArticle->SetName(BareName(FileName));
        TJointUpdater::UpdateModelJoints(FModel, FUndo);
    }
    // Reset after the refit, which goes through the undo history: opening an older file does not
    // by itself count as a change by the user.
    FContentChanged = false;
    FNeedAutoSave = false;
    ModelStateChanged();
    if (!CurAction() || !CurAction()->CanSurviveLoading())
        SetDefaultAction();
    FDS->ViewAll(-1, false);
}

void TCustomChild3D::LoadFromXBS(TXBS3DFile &Doc)
{
    // The article comes first, because its file type decides about the rails below.
    FArticle->LoadFromXBS(Doc.ArticleNode());
    FModel->LoadFromXBS(Doc.ModelParNode());
    Doc.LoadList(Doc.ModelNode(), FModel);
    const QString undoError = LoadUndoSection(Doc, *FUndo);
    // A history that cannot be read is reported, but the model still loads.
    if (!undoError.isEmpty())
        TDialogs::ErrBox(undoError);
    if (FArticle->FileType() == fftBlockFurn || FArticle->FileType() == fftFragment)
        AdjustRailsLimits(FModel);
    const TXBSNode *est = Doc.FindNode("Estimate");
    QByteArray estimate;
    if (est && est->DataSize() > 0) {
        estimate.resize(est->DataSize());
        est->GetData(estimate.data(), int(estimate.size()));
    }
    // Assigned even when the file has no estimate, so the data of an earlier document cannot
    // remain.
    FControl3D->EstimateData = estimate;
    // A single camera means one viewport, otherwise the saved viewports are restored; SaveToXBSDoc
    // writes one or the other by the same rule. The argument false asks for the node without
    // creating it.
    if (TXBSNode *cam = Doc.CameraNode(false)) {
        TControl3D::ConfigureViewports(FDS, vcmSingle);
        FDS->Camera()->LoadFromXBS(cam);
    } else if (TXBSNode *view = Doc.ViewNode(false)) {
        FDS->LoadViewports(view);
    }
    // Done last, so that it replaces the value of a camera just read.
    for (int i = 0; i < FDS->ViewportCount(); ++i)
        FDS->Viewports(i)->Camera()->SetPerspAspect(5.0);
}

void TCustomChild3D::LoadFromXml(FileFormatX3D::TXml3D &Doc)
{
    FArticle->LoadFromXml(Doc.ArticleNode());
    Doc.LoadList(Doc.ModelNode(), FModel);
    Doc.LoadLights(FDS);
    std::ostringstream text;
    // The section is printed with its own element around it, which becomes the root that SaveToXML
    // unwraps again. The raw format adds no indents or line breaks, so repeated loading and saving
    // does not inflate the text.
    Doc.EstimateNode().Handle().print(text, "", pugi::format_raw);
    FControl3D->EstimateData = QByteArray::fromStdString(text.str());
    if (TXmlNode cam = Doc.CameraNode(false))
        FDS->Camera()->LoadFromXml(cam);
}

namespace {
TLDWImporterFactory LDWImporterFactory = nullptr;
}

void TCustomChild3D::SetLDWImporterFactory(TLDWImporterFactory Factory) noexcept
{
    LDWImporterFactory = Factory;
}

std::unique_ptr<ILDWImporter> TCustomChild3D::CreateLDWImporter() const
{
    // Without a factory the result is null, which ImportFromObl answers with a message.
    return LDWImporterFactory ? LDWImporterFactory() : nullptr;
}

bool TCustomChild3D::ImportLDW(const QString &FileName)
{
    // The sheet is read into a drafting document of its own, current only
    // while it is read and converted; the user's drafting document is
    // current again however the import ends.
    TDraftState &st = DraftState();
    // Being a destructor, the restoring also runs on the early return and on the exception below.
    // Drawing is switched off while the previous document is activated; if there was none, the
    // pointer is simply cleared.
    struct TRestoreCurrent
    {
        TDraftState &St;
        TOblOkn *Previous;
        ~TRestoreCurrent()
        {
            if (Previous == St.CurrentOblOkn)
                return;
            if (Previous) {
                TDraftValueScope<bool> off(St.DrawOff, true);
                Previous->Activate();
            } else {
                St.CurrentOblOkn = nullptr;
            }
        }
    } restore{st, st.CurrentOblOkn};
    TOblOkn sheet(QString(), 1.0);
    {
        TDraftValueScope<bool> off(st.DrawOff, true);
        sheet.Activate();
    }
    std::unique_ptr<TStream> s = OpenModelFileStream(FileName);
    // A wrong magic, an old version or a damaged record: the window's
    // format error names the file.
    if (!TRWFiles::ReadLDWFromStream(*s, &sheet))
        throw EFilerError(FileName);
    s.reset();
    // A readable sheet without a model is refused before ImportFromObl, so the window keeps what
    // it shows.
    if (!sheet.IsModel()) {
        TDialogs::ErrBox(TranslateFormat("В файле %s нет модели мебели", FileName));
        return false;
    }
    return ImportFromObl(sheet);
}

bool TCustomChild3D::ImportFromObl(TOblOkn &AOblOkn)
{
    // Asked first, so that a window without a converter keeps its model.
    std::unique_ptr<ILDWImporter> importer = CreateLDWImporter();
    if (!importer || !importer->Available()) {
        TDialogs::ErrBox(TranslateText("Импорт модели из чертежа недоступен"));
        return false;
    }
    // From here on the old model is gone; the checks that can refuse the import stand above.
    NewFile(fftModel);
    auto *limits = TObject3D::CreateOwned<TModelLimits>(FModel);
    limits->SetName(TranslateText("Габаритная рамка"));
    // Run before and after the conversion: the first call replaces the default name given by
    // NewFile, the second restores the sheet's texts should the conversion have changed them.
    const auto copyTexts = [&] {
        FArticle->SetName(AOblOkn.SaveNameIzdelie);
        FArticle->SetCode(AOblOkn.SaveKodIsdelie);
        FArticle->SetOrderName(AOblOkn.SaveNameZakaz);
    };
    copyTexts();
    limits->SetLimitSize(TVector3d(AOblOkn.GabX, AOblOkn.GabY, AOblOkn.GabZ));
    limits->SetGridSize(AOblOkn.GabS);
    limits->SetVisible(AOblOkn.EsRamka);
    limits->Build();
    importer->Convert(AOblOkn, FModel);
    FControl3D->EstimateData = importer->EstimateData();
    copyTexts();
    ViewAll();
    // Unlike after LoadFrom, the document counts as changed, since the converted model is not yet
    // stored in a file of its own.
    FContentChanged = true;
    FNeedAutoSave = true;
    ModelStateChanged();
    return true;
}

// ---------------------------------------------------------------------------

bool TCustomChild3D::SaveToFile(bool SaveAs, const QString &NewFile)
{
    QString name = NewFile.isEmpty() ? FileName() : NewFile;
    // These formats are read but not written back: "old.qsl" becomes "old.q3d" and the dialog is
    // forced, so the user confirms the new name.
    if (EndsWithCI(name, ".qsl") || EndsWithCI(name, ".shn")) {
        name = ReplaceLast3(name, QStringLiteral("q3d"));
        SaveAs = true;
    }
    const TFurnFileType type = FArticle->FileType();
    const bool fragment = type == fftBlockFurn || type == fftFragment;
    const TFileDialogType dialog = fragment ? SFR3D : type == fftFurniture ? SF3D : SQ3D;
    // A fragment is not offered under the furniture extension: "part.f3d" is proposed as
    // "part.fr3d".
    if (fragment && SaveAs && EndsWithCI(name, ".f3d"))
        name = ReplaceLast3(name, QStringLiteral("fr3d"));
    // Stays 1 when no dialog is shown, so a plain save writes the current version even for a
    // document opened from an older one.
    int filter = 1;
    const bool hadFile = !FileName().isEmpty();
    if (SaveAs || name.isEmpty()) {
        if (name.isEmpty())
            name = FArticle->Name();
        if (!SaveFileDialogEx(dialog, name, filter) || name.isEmpty())
            return false;
        const QString ext = QFileInfo(name).suffix();
        // The chosen extension sets the document's type, so saving under another one converts it:
        // "fr3d" makes a furniture block. Another extension containing "3d" leaves the type alone.
        // A name such as "plate.v2" gets the default extension added, not its "v2" replaced.
        if (ext.contains(QLatin1String("3d"))) {
            if (ext == QLatin1String("fr3d")) {
                FArticle->SetFileType(fftBlockFurn);
                FArticle->SetFurniture(false);
            } else if (ext == QLatin1String("f3d")) {
                FArticle->SetFileType(fftFurniture);
                FArticle->SetFurniture(true);
            } else if (ext == QLatin1String("q3d")) {
                FArticle->SetFileType(fftModel);
                FArticle->SetFurniture(false);
            }
        } else {
            name += DefaultFileExt();
        }
    }
    // An empty article name is filled from the file name on the first save or a save under a new
    // name; a plain save of an existing file leaves it empty.
    if (FArticle->Name().isEmpty() && (SaveAs || !hadFile))
        FArticle->SetName(BareName(name));
    // The second filter of the dialog writes version 11; 0 stands for the current version and is
    // resolved in SaveToXBSStream.
    const int version = filter == 2 ? 11 : 0;
    TVtParams *p = Settings();
    try {
        SaveToXBS(name, version, p && p->GLPar()->MakePreview, p && p->GLPar()->UndoSaveToFile, false);
    } catch (const EStreamError &e) {
        TDialogs::ErrBox(TranslateFormat("Ошибка записи в файл %s", e.Message()));
        return false;
    }
    // Reached only after a successful write, so a failed save leaves the document marked as
    // changed.
    FContentChanged = false;
    FNeedAutoSave = false;
    if (p)
        p->Main()->AddFileToList(name);
    setWindowTitle(BareName(name));
    SetFileName(name);
    // The autosave is removed only once the real file exists, and not when it is the very file
    // just written.
    if (p && p->Main()->DeleteAutoSaveFiles && !FAutoSaveFile.isEmpty() && FAutoSaveFile != name) {
        QFile::remove(FAutoSaveFile);
        FAutoSaveFile.clear();
    }
    return true;
}

void TCustomChild3D::SaveToXBS(const QString &FileName, int Version, bool MakePreview, bool SaveUndo, bool AutoSave)
{
    SaveModelFile(FileName,
                  [&](TStream &S) { SaveToXBSStream(S, Version, MakePreview, SaveUndo, AutoSave); });
}

void TCustomChild3D::SaveToXBSStream(TStream &Stream, int Version, bool MakePreview, bool SaveUndo, bool AutoSave)
{
    TXBS3DFile doc(FDS);
    // Set before SaveToXBSDoc, which looks at the version to decide about the undo section.
    doc.SetVersion(Version ? Version : kXBS3DVersion);
    SaveToXBSDoc(doc, MakePreview, SaveUndo, AutoSave);
    doc.SaveToStream(Stream);
}

// A default tool with a running child counts as busy and is restarted too. A tool that cannot be
// cancelled keeps running through the save.
void TCustomChild3D::CancelToolForSave()
{
    // An idle default tool has nothing to cancel; restarting it would only
    // cost time on a big model.
    if (TBaseAction *a = CurAction();
        a && a->CanCancel() && (a->ChildAction() || !dynamic_cast<window::TDefaultAction *>(a)))
        SetDefaultAction();
}

namespace {
TLibraryElasticRewrite GLibraryElasticRewrite = nullptr;
} // namespace

void SetLibraryElasticRewrite(TLibraryElasticRewrite Rewrite)
{
    GLibraryElasticRewrite = Rewrite;
}

TLibraryElasticRewrite LibraryElasticRewrite()
{
    return GLibraryElasticRewrite;
}

void TCustomChild3D::SaveToXBSDoc(TXBS3DFile &Doc, bool MakePreview, bool SaveUndo, bool AutoSave)
{
    // An autosave happens in the middle of the user's work and so leaves the running tool alone.
    if (!AutoSave)
        CancelToolForSave();
    Doc.WriteHeader();
    if (MakePreview)
        FControl3D->WritePreview(Doc.ThumbnailNode(), false, 0, 0);
    FArticle->SaveToXBS(Doc.ArticleNode());
    const QByteArray &estimate = EstimateData();
    if (!estimate.isEmpty())
        Doc.EstimateNode()->SetData(estimate.constData(), int(estimate.size()));
    // The temporary node does not reach the file: it is deleted again once the fastener has been
    // written to it. The fastener is freed before its node goes.
    if (!AutoSave && FArticle->FileType() == fftFurniture) {
        T3DPtr<TFastener> fast = CreateModelFastener();
        Doc.SaveObj(fast.get(), Doc.NodeNew("temp"));
        fast.reset();
        Doc.DeleteNode("temp");
    }
    // The elastic data of a library model lives in the model's "Elastic"
    // parameter section; the model tools' data rewrite it in their own form.
    if ((FArticle->FileType() == fftBlockFurn || FArticle->FileType() == fftFragment) &&
        FModel->ParamSectionNode("Elastic", false))
        if (TLibraryElasticRewrite rewrite = LibraryElasticRewrite())
            rewrite(FModel);
    // The model's data are written after the elastic rewrite, because that works on FModel itself;
    // written earlier, they would go out in their old form.
    SaveToXBSData(Doc);
    FModel->SaveToXBS(Doc.ModelParNode());
    Doc.SaveList(FModel, Doc.ModelNode());
    if (FDS->ViewportCount() == 1)
        FDS->Camera()->SaveToXBS(Doc.CameraNode(true));
    else
        FDS->SaveViewports(Doc.ViewNode(true));
    // A file of an older version gets no history, even when the settings ask for one.
    if (SaveUndo && Doc.Version() == kXBS3DVersion)
        SaveUndoSection(Doc, *FUndo);
}

void TCustomChild3D::SaveToIStream(TStream &Stream)
{
    // Passing the autosave flag keeps the running tool and leaves out the fastener step.
    SaveToXBSStream(Stream, kXBS3DVersion, false, false, true);
}

// The two unnamed arguments are ignored: neither a preview nor the history is written to XML.
void TCustomChild3D::SaveToXML(const QString &FileName, bool, bool, bool AutoSave)
{
    if (!AutoSave)
        CancelToolForSave();
    FileFormatX3D::TXml3D doc(FDS);
    doc.WriteHeader();
    FArticle->SaveToXml(doc.ArticleNode());
    const QByteArray &estimate = EstimateData();
    if (!estimate.isEmpty()) {
        // The estimate is XML text; its root's content becomes the section's,
        // so that it reads back as it was. Text that is no XML is kept as the
        // section's value rather than lost.
        pugi::xml_node target = doc.EstimateNode().Handle();
        TNativeXml parsed;
        try {
            // Parsing comes before any copying, so when it throws nothing has been copied yet and
            // the fallback can store the plain text.
            parsed.LoadFromBytes(estimate);
            const pugi::xml_node root = parsed.Root().Handle();
            for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute())
                target.append_copy(a);
            for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling())
                target.append_copy(n);
        } catch (const EReadError &) {
            doc.EstimateNode().SetValueAsString(QString::fromUtf8(estimate));
        }
    }
    if (!AutoSave && FArticle->Furniture()) {
        T3DPtr<TFastener> fast = CreateModelFastener();
        TXmlNode temp = doc.Root().NodeNew("temp");
        doc.SaveObj(fast.get(), temp);
        fast.reset();
        temp.Delete();
    }
    doc.SaveList(FModel, doc.ModelNode());
    FDS->Camera()->SaveToXml(doc.CameraNode(true));
    // The document is complete in memory by now, so an error while building it does not touch the
    // file.
    SaveModelFile(FileName, [&](TStream &S) { doc.SaveToStream(S); });
}

void TCustomChild3D::SaveToPicture(const QString &FileName)
{
    QImage bitmap;
    FControl3D->MakePreview(bitmap, false, false);
    const bool bmp = FileName.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded into memory first, so a failed encoding throws before the file is opened. A name
    // that does not end in ".bmp" gets JPEG data.
    if (!bitmap.save(&buffer, bmp ? "BMP" : "JPEG"))
        throw EWriteError(TranslateFormat("Ошибка записи в файл %s", FileName));
    SaveModelFile(FileName, [&](TStream &S) { S.WriteBuffer(bytes.constData(), bytes.size()); });
}

// ---------------------------------------------------------------------------

void TCustomChild3D::MakeAutosave()
{
    TVtParams *p = Settings();
    // Without settings there is no autosave folder.
    if (!FNeedAutoSave || !p)
        return;
    const QString folder = p->Paths()->AutoSavePath();
    const QString caption = QFileInfo(Caption()).fileName();
    // The window's UID keeps two windows with the same caption apart. With the folder "D:/auto/",
    // UID 7 and the caption "Шкаф" the name is "D:/auto/AutoSave7_Шкаф" plus the default
    // extension. The folder must end with a separator, as none is added here.
    QString name = Format(QStringLiteral("%sAutoSave%d_%s"), folder, UID(), caption);
    if (!QFileInfo(caption).suffix().contains(QLatin1String("3d")))
        name += DefaultFileExt();
    try {
        // Written in the current version, without a preview but with the history, whatever the
        // settings say.
        SaveToXBS(name, kXBS3DVersion, false, true, true);
    } catch (const Exception &e) {
        // The previous autosave stays and the next tick tries again.
        if (FMainForm)
            FMainForm->ShowStatus(TranslateFormat("Ошибка записи в файл %s", e.Message()), imkWarning);
        return;
    }
    // Only now that the new one is written may the previous one go.
    if (!FAutoSaveFile.isEmpty() && FAutoSaveFile != name)
        QFile::remove(FAutoSaveFile);
    FAutoSaveFile = name;
    // Only the autosave flag is cleared; FContentChanged stays, because the user's own file is
    // still out of date.
    FNeedAutoSave = false;
}

// The object is not used here: the file is inserted as by InsertFile.
bool TCustomChild3D::InsertFileAtObject(const QString &FileName, TObject3D *)
{
    return InsertFile(FileName);
}

void TCustomChild3D::FilesDropped(const QStringList &List, int X, int Y)
{
    // Several files are opened as documents of their own, whatever lies under the mouse; only a
    // single file can be inserted or used as a picture.
    if (List.size() != 1) {
        if (FMainForm)
            for (const QString &f : List)
                FMainForm->OpenDocument(f, 1);
        return;
    }
    const QString file = List.front();
    const QString ext = LowerExt(file);
    TVector3d pos;
    TObject3D *obj = nullptr;
    TMaterial *mt = nullptr;
    const bool hit = FDS->GetPointInfo(X, Y, pos, obj, mt);
    if (ext == QLatin1String(".q3d") || ext == QLatin1String(".ldw")) {
        if (FMainForm)
            FMainForm->OpenDocument(file, 1);
    } else if (IsPictureExt(ext)) {
        // Where the hit gives no material, the picture goes to the material of the body that was
        // hit.
        if (hit && !mt)
            if (auto *body = dynamic_cast<TSolidBody *>(obj))
                mt = body->Material();
        if (hit && mt) {
            mt->SetPath(file);
            // The material shows the picture from now on, so its plain colour is switched off.
            mt->SetColorUse(false);
        } else if (!hit) {
            // Only a drop beside all objects changes the background; a hit without a material
            // changes nothing. The background belongs to the settings, so the main window is told
            // about it.
            if (TVtParams *p = Settings()) {
                p->GLPar()->BackGrImage = file;
                p->GLPar()->BackGrType = 2;
            }
            if (FMainForm)
                FMainForm->SettingsChanged();
        }
        FControl3D->Invalidate();
    } else if (hit && obj) {
        if (!InsertFileAtObject(file, obj))
            InsertFile(file);
    } else {
        InsertFile(file);
    }
}
