// The model window's load path: the bytes are a model file opened by a 3D
// document window (native document, model XML, damaged files, versions
// before 12 with their joint refit). What loads saves and loads again.
#include "Child3DHarness.h"
#include "FuzzSupport.h"

#include "furniture/FurnPanel.h"
#include "kernel3d/Model3D.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_modelwindow";
    static char *argv[] = {name, nullptr};
    static const bool platform = (qputenv("QT_QPA_PLATFORM", "offscreen"), true);
    static QApplication app(argc, argv);
    static const bool classes = (RegisterFurnitureClasses(), true);
    (void)platform;
    (void)classes;
    static TChild3DFixture fix;
    static QTemporaryDir dir;

    uint8_t mode = 0;
    if (!FuzzTakeMode(data, size, mode))
        return 0;
    // Bits 0-1: the extension, which decides the kind of the article.
    static const char *const exts[] = {".q3d", ".f3d", ".fr3d", ".qsl"};
    const QString in = dir.filePath(QStringLiteral("in") + QLatin1String(exts[mode & 3]));
    FuzzWriteFile(in, data, size);
    TCustomChild3D &w = *fix.Window;
    if (!w.LoadFromFile(in))
        return 0;
    (void)w.ModelState();
    // Bit 2: what loaded saves and loads again.
    if (mode & 4) {
        const QString out = dir.filePath(QStringLiteral("out.q3d"));
        const int count = w.Model()->Count();
        FuzzCheck(w.SaveToFile(false, out));
        FuzzCheck(w.LoadFromFile(out));
        FuzzCheck(w.Model()->Count() == count);
    }
    return 0;
}
