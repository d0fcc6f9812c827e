/*
 * Checks how resource streams are looked up as files, with the resource type as the folder and the
 * resource name as the file in it. One test swaps in a recording dialog handler to count the
 * messages for a missing resource set; the other builds a small tree in a temporary folder and
 * reads from it.
 */
#include "core/VortaResource.h"

#include "TempSettings.h"

#include "core/MessageDialogs.h"
#include "platform/Classes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class TRecordingUI : public IDialogsUI
{
public:
    // Collects each message text, so the test can check both wording and number.
    QStringList Messages;
    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked) override
    {
        Messages << Box.Text;
        Result = mrOk;
        Checked = false;
        return true;
    }
    bool InputBox(const QString &, const QString &, const QStringList *, QString &) override { return false; }
    bool ColorDialog(uint32_t &) override { return false; }
    bool SelectDirectory(const QString &, QString &) override { return false; }
    bool FileDialog(const TFileDialogRequest &, QString &) override { return false; }
    void OpenExplorerOnFile(const QString &) override {}
};

} // namespace

TEST(VortaResource, MissingResourcesAreReportedOnceAndGiveNothing)
{
    // A program with no resources beside it and no shared data folder above
    // it (the test program's own folder lies below the build's).
    TTempSettings settings;
    TRecordingUI ui;
    // The handler is global, so the previous one is kept and put back before ui is destroyed.
    IDialogsUI *previous = TDialogs::SetUI(&ui);
    EXPECT_EQ(TVortaResource::GetStream(QString(), QStringLiteral("BMP")), nullptr);
    // A second failed request, for another name, must add no second message.
    EXPECT_EQ(TVortaResource::GetStream(QStringLiteral("LOGO"), QStringLiteral("BMP")), nullptr);
    TDialogs::SetUI(previous);
    EXPECT_EQ(ui.Messages, QStringList{QStringLiteral("Библиотека VortaResource.dll не найдена")});
}

TEST(VortaResource, StreamsComeFromTheTypesFolder)
{
    QTemporaryDir root;
    QDir().mkpath(root.filePath("BMP"));
    QFile f(root.filePath("BMP/LOGO"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("picture");
    f.close();
    // The file really exists, so the null results for ".." and "../secret" below show that such
    // paths are refused, not merely that nothing was found.
    QFile outside(root.filePath("secret"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();

    auto s = TVortaResource::GetStream(root.path(), QStringLiteral("LOGO"), QStringLiteral("BMP"));
    ASSERT_NE(s, nullptr);
    QByteArray bytes(int(s->Size()), '\0');
    s->ReadBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, QByteArray("picture"));
    EXPECT_EQ(s->Write("x", 1), 0);   // read-only
    EXPECT_EQ(TVortaResource::GetStream(root.path(), QStringLiteral("NONE"), QStringLiteral("BMP")), nullptr);
    // An empty name would otherwise lead to the type's folder itself.
    EXPECT_EQ(TVortaResource::GetStream(root.path(), QString(), QStringLiteral("BMP")), nullptr);
    EXPECT_EQ(TVortaResource::GetStream(root.path(), QStringLiteral("secret"), QStringLiteral("..")), nullptr);
    EXPECT_EQ(TVortaResource::GetStream(root.path(), QStringLiteral("../secret"), QStringLiteral("BMP")), nullptr);
}
