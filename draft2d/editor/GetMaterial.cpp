#include "draft2d/editor/GetMaterial.h"

TValueListFile DecodeValueList(const QByteArray &)
{
    return {};
}

QByteArray EncodeValueList(const QStringList &, TValueListEncoding)
{
    return {};
}

TValueListFile ReadValueList(const QString &)
{
    return {};
}

void WriteValueList(const QString &, const QStringList &, TValueListEncoding) {}

QString ValueListFolder()
{
    return {};
}

void SplitValueListEntry(const QString &, QString &S1, QString &S2, QString &S3)
{
    S1.clear();
    S2.clear();
    S3.clear();
}

TFormGetMaterial::TFormGetMaterial(QWidget *Owner) : TForm(Owner) {}
TFormGetMaterial::~TFormGetMaterial() = default;
QString TFormGetMaterial::ListFileName() const { return {}; }
void TFormGetMaterial::LoadList() {}
bool TFormGetMaterial::SaveList() { return false; }
void TFormGetMaterial::DoOpen() {}
void TFormGetMaterial::DoSave() {}
void TFormGetMaterial::DoEdit() {}
void TFormGetMaterial::DoDelete() {}
void TFormGetMaterial::DoInsert() {}
void TFormGetMaterial::DoSort() {}
void TFormGetMaterial::DoUp() {}
void TFormGetMaterial::DoDown() {}
void TFormGetMaterial::EndEdit() {}
bool TFormGetMaterial::Editing() const { return false; }
void TFormGetMaterial::accept() { TForm::accept(); }
bool TFormGetMaterial::eventFilter(QObject *W, QEvent *E) { return TForm::eventFilter(W, E); }
void TFormGetMaterial::showEvent(QShowEvent *E) { TForm::showEvent(E); }
void TFormGetMaterial::resizeEvent(QResizeEvent *E) { TForm::resizeEvent(E); }
void TFormGetMaterial::SetToolsEnabled(bool) {}
void TFormGetMaterial::PlaceEditBox() {}

void EditListDialog(QString &Title, QString &Ext, QString &Filter, bool &Flag)
{
    Title.clear();
    Ext.clear();
    Filter.clear();
    Flag = false;
}
