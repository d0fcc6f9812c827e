// Extruded outline text, a dimension and a construction line drawn in a real
// context (Mesa under Xvfb) and compared with golden pictures beside this file.
#include "render/GLApi.h"
#include "render/GLBackground.h"
#include "render/GLControl.h"
#include "render/GLTextManager.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/Renderer3D.h"

#include <QFont>
#include <QFontInfo>
#include <QImage>

#include "EventLoop.h"
#include "GoldenPicture.h"

#include <gtest/gtest.h>

namespace {

constexpr int W = 96, H = 48;

// Draws a text with its view's text manager.
class TTextObject : public TObject3D
{
    TV_3D_CLASS(TTextObject)
public:
    TGLTextManager *Manager = nullptr;
    int Draws = 0;
    // The box follows the text: the view's depth range is made of the
    // model's bounding sphere, and a turned text reaching out of a stale one
    // lost its later letters to the far plane.
    void SetText(const QString &Value)
    {
        Text = Value;
        SizeChanged();
    }
    void Draw(TRenderer *R) override
    {
        ++Draws;
        if (R->Rendering() && Manager) {
            R->SetColor(0x000080);
            Manager->TextOut(Text);
        }
    }
    // Measured without GL (glyphs are built only with the view's context
    // current, while drawing): at most 0.8 em a letter.
    bool CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const override
    {
        const TVector3d lo(0, -0.2, -1), hi(0.8 * Text.size(), 1, 0);
        for (int i = 0; i < 8; ++i) {
            // With perspective division, as meshes measure themselves in window matrices.
            const TVector3d p = VectorTransformPerspective(
                TVector3d(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z), M);
            if (i == 0) {
                Min = Max = p;
            } else {
                VectorMin(Min, p, Min);
                VectorMax(Max, p, Max);
            }
        }
        return true;
    }

private:
    QString Text;
};
TV_3D_CLASS_IMPL(TTextObject, TObject3D);

// Keeps its log lines, where failures of a paint are written.
class TLoggingControl : public TGLControl
{
public:
    QStringList Log;

protected:
    void WriteLog(const QString &Text) override
    {
        Log << Text;
        TGLControl::WriteLog(Text);
    }
};

struct Text3DView : ::testing::Test
{
    static inline std::unique_ptr<TLoggingControl> C;

    static void SetUpTestSuite()
    {
        C = std::make_unique<TLoggingControl>();
        C->resize(W, H);
        C->show();
        PumpUntil([&] { return C->RCAvailable(); }, 10000);
    }
    static void TearDownTestSuite() { C.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(C->RCAvailable());
        C->Background()->SetMode(bmFillColor);
        C->Background()->SetColor(0xFFFFFF);
        C->DS()->SetCoordinateSystemVisible(false);
    }
    void TearDown() override
    {
        C->SetDrawFromBitmap(false);
        C->Model()->Clear();
    }
    QImage Picture()
    {
        C->SetDrawFromBitmap(false);
        QImage img;
        C->DrawPictureToBitmap(img);
        return img;
    }
};

int Dark(const QImage &Img)
{
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            n += qGray(Img.pixel(x, y)) < 160;
    return n;
}

// The columns from the leftmost to the rightmost dark pixel.
int DarkSpan(const QImage &Img)
{
    int lo = Img.width(), hi = -1;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            if (qGray(Img.pixel(x, y)) < 160) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    return hi < lo ? 0 : hi - lo + 1;
}

} // namespace

TEST(Text3D, ManagerRefusesWhatItCannotDraw)
{
    TGLTextManager m;
    EXPECT_EQ(m.FontName(), QStringLiteral("Arial"));
    EXPECT_EQ(m.FontSize(), 1.0);
    EXPECT_EQ(m.FontExtrusion(), 0.1);
    try {
        m.TextOut(QStringLiteral("A"));
        FAIL();
    } catch (const EText3DError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Rendering context not available"));
    }
    EXPECT_NO_THROW(m.TextOut(QString()));
    m.SetFontName(QString(32, QLatin1Char('F')));
    EXPECT_THROW(m.CreateRC(nullptr), EText3DError);
    EXPECT_FALSE(m.Bound());
}

TEST_F(Text3DView, TheViewBindsItsManagerToAnInstalledFace)
{
    TGLTextManager *m = C->TextManager();
    ASSERT_TRUE(m->Bound());
    // "Arial" falls back on whatever face the platform has.
    EXPECT_FALSE(m->ActualFamily().isEmpty());
    try {
        m->Glyph(256);
        FAIL();
    } catch (const EText3DError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Char index out of bounds"));
    }
}

TEST_F(Text3DView, ExtrudedTextMatchesTheGolden)
{
    auto *t = TObject3D::CreateOwned<TTextObject>(C->Model());
    t->Manager = C->TextManager();
    // A face the dependencies install: "Arial" falls back on whatever face the
    // machine has, and another face (the URW fonts that come with other
    // packages) drew other letters.
    t->Manager->SetFontName(QStringLiteral("DejaVu Sans"));
    ASSERT_EQ(QFontInfo(QFont(QStringLiteral("DejaVu Sans"))).family(), QStringLiteral("DejaVu Sans"));
    // Long enough to reach well beyond the first letters, turned in depth.
    t->SetText(QStringLiteral("Дверь 12"));
    C->Model()->Build();
    C->DS()->SetDrawMode(dmShade);
    C->DS()->SetPerspective(false);
    C->DS()->SetAngleX(10);
    C->DS()->SetAngleY(-15);
    C->DS()->ViewAll(-1, false);
    const QImage img = Picture();
    ASSERT_EQ(img.size(), QSize(W, H));
    EXPECT_GT(t->Draws, 0);
    EXPECT_GT(Dark(img), 200) << C->Log.join('\n').toStdString();
    // Fitted with its margins, the whole text spans more than half the view;
    // the first two letters alone take about a quarter of it.
    EXPECT_GT(DarkSpan(img), W / 2);
    ExpectGolden(img, QStringLiteral("text3d.png"));
}

TEST_F(Text3DView, DimensionAndConstructionLineMatchTheGolden)
{
    auto *size = TObject3D::CreateOwned<TSize3D>(C->Model());
    size->SetSize(100);
    size->SetLength(30);
    size->SetTextSize(8);
    size->Build();
    auto *line = TObject3D::CreateOwned<TLine3D>(C->Model());
    line->SetPos2(TVector3d(100, 0, 0));
    line->Build();
    auto *aux = TObject3D::CreateOwned<TAuxLine3D>(C->Model());
    aux->SetDirection(TVector3d(1, 0, 0));
    aux->SetPosition(TVector3d(0, 15, 0));
    C->DS()->SetDrawMode(dmLines);
    C->DS()->SetAngleX(0);
    C->DS()->SetAngleY(0);
    C->DS()->SetPerspective(false);
    C->DS()->ViewAll(-1, false);
    const QImage img = Picture();
    ASSERT_EQ(img.size(), QSize(W, H));
    ExpectGolden(img, QStringLiteral("size_auxline.png"));

    // A thumbnail leaves the construction line out, and shows it again after.
    QImage thumb(W, H, QImage::Format_RGB888);
    C->SetDrawFromBitmap(false);
    C->MakePreview(thumb, false, false);
    EXPECT_TRUE(aux->Visible());
    aux->SetVisible(false);
    const QImage without = Picture();
    aux->SetVisible(true);
    EXPECT_NE(without.convertToFormat(QImage::Format_RGB32), img.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(thumb.convertToFormat(QImage::Format_RGB32), without.convertToFormat(QImage::Format_RGB32));
}

// A label of the tools (a measured distance, a typed value) is stroke text in
// the view's 2D pass, in window pixels with y downward; every letter shows.
TEST_F(Text3DView, ALabelIsDrawnWhole)
{
    struct TLabel
    {
        QString Text;
        void Draw(TViewport3D *)
        {
            TRenderer *r = C->DS()->Render();
            r->SetColor(0);
            r->DrawText(4, 30, Text, -8, 1.31);
        }
    } label{QStringLiteral("Дверь = 1250")};
    C->DS()->OnDrawView2D = TViewRenderEvent(&label, &TLabel::Draw);
    const QImage img = Picture();
    C->DS()->OnDrawView2D = nullptr;
    // Smaller than the tools' 15 pixels, to fit the small view.
    const double w = C->DS()->Render()->TextLength(label.Text, 8, 1.31);
    ASSERT_GT(w, 60);
    ASSERT_LT(w, W - 6);
    // The strokes fill the measured length but for the slant's overhang and
    // the side bearings of the first and last letters.
    EXPECT_GT(DarkSpan(img), w - 8);
    EXPECT_LE(DarkSpan(img), w + 2);
}
