// The recorder stands in for a context: the calls read as GL would be called
// and the state that callers read back follows what they set.
#include "render/GLApi.h"

#include <gtest/gtest.h>

TEST(GLRecorder, WritesCallsWithNamedEnumerants)
{
    TGLRecorder gl;
    gl.Enable(GL_LIGHTING);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const GLfloat pos[4] = {0, 0, 1, 0};
    gl.Lightfv(GL_LIGHT0, GL_POSITION, pos);
    gl.Begin(GL_TRIANGLES);
    gl.Vertex3f(1, 2, 3);
    gl.End();
    gl.BlendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(gl.Calls, QStringList({"Enable(GL_LIGHTING)", "BlendFunc(GL_SRC_ALPHA,GL_ONE_MINUS_SRC_ALPHA)",
                                     "Clear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)", "Light(GL_LIGHT0,GL_POSITION,0,0,1,0)",
                                     "Begin(GL_TRIANGLES)", "Vertex(1,2,3)", "End()", "BlendFunc(GL_ONE,GL_ZERO)"}));
    EXPECT_EQ(TGLRecorder::EnumName(0x9999), "0x9999");
}

TEST(GLRecorder, KeepsTheStateCallersReadBack)
{
    TGLRecorder gl;
    gl.Enable(GL_DEPTH_TEST);
    gl.Enable(GL_BLEND);
    gl.Disable(GL_BLEND);
    EXPECT_TRUE(gl.IsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(gl.IsEnabled(GL_BLEND));

    gl.Viewport(1, 2, 30, 40);
    GLint vp[4];
    gl.GetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 30);
    EXPECT_EQ(vp[3], 40);

    gl.Color4ub(255, 0, 0, 255);
    GLfloat c[4];
    gl.GetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 1);
    EXPECT_FLOAT_EQ(c[1], 0);

    GLuint b[2];
    gl.GenBuffers(2, b);
    EXPECT_NE(b[0], b[1]);
    gl.BindBuffer(GL_ARRAY_BUFFER, b[0]);
    gl.VertexPointer(3, GL_FLOAT, 0, reinterpret_cast<const void *>(12));
    EXPECT_EQ(gl.Calls.back(), "VertexPointer(3,GL_FLOAT,0,buffer 1+12)");
    gl.DeleteBuffers(2, b);
    EXPECT_TRUE(gl.LiveBuffers.empty());

    gl.PendingErrors = {GL_OUT_OF_MEMORY};
    EXPECT_EQ(gl.GetError(), GLenum(GL_OUT_OF_MEMORY));
    EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

TEST(GLRecorder, ReadPixelsFillsTheWholePaddedBlock)
{
    TGLRecorder gl;
    // 3 RGB pixels = 9 bytes a row, padded to 12 by the default alignment of
    // 4; the last row is not padded.
    std::vector<uint8_t> buf(12 + 9 + 4, 0xAB);
    gl.ReadPixels(0, 0, 3, 2, GL_RGB, GL_UNSIGNED_BYTE, buf.data());
    EXPECT_EQ(std::count(buf.begin(), buf.begin() + 21, 0), 21);
    EXPECT_EQ(buf[21], 0xAB);
}
