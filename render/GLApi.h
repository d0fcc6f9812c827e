// The OpenGL calls of the 3D views, as a table: the views, the renderer and
// the caches draw through a TGLApi, so that the real context can be swapped
// for a recorder and the sequence of state changes tested call by call.
// Fixed-function GL 1.x plus the 2.x buffer objects (compatibility profile).
#pragma once

// The real table calls the buffer-object entry points by name.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/SysUtils.h"

#include <QStringList>

#include <cstdint>
#include <set>
#include <vector>

// Each call once: CALL(result, name, (parameters)).
#define TV_GL_CALLS(CALL) \
    /* state */ \
    CALL(void, Enable, (GLenum Cap)) \
    CALL(void, Disable, (GLenum Cap)) \
    CALL(bool, IsEnabled, (GLenum Cap)) \
    CALL(void, Hint, (GLenum Target, GLenum Mode)) \
    CALL(GLenum, GetError, ()) \
    /* Empty when the context has no such string. */ \
    CALL(QByteArray, GetString, (GLenum Name)) \
    CALL(void, GetIntegerv, (GLenum Name, GLint *Data)) \
    CALL(void, GetFloatv, (GLenum Name, GLfloat *Data)) \
    CALL(void, GetDoublev, (GLenum Name, GLdouble *Data)) \
    CALL(void, Finish, ()) \
    CALL(void, Flush, ()) \
    CALL(void, PushAttrib, (GLbitfield Mask)) \
    CALL(void, PopAttrib, ()) \
    CALL(void, PushClientAttrib, (GLbitfield Mask)) \
    CALL(void, PopClientAttrib, ()) \
    /* frame buffer and rasterisation */ \
    CALL(void, Viewport, (GLint X, GLint Y, GLsizei W, GLsizei H)) \
    CALL(void, Scissor, (GLint X, GLint Y, GLsizei W, GLsizei H)) \
    CALL(void, ClearColor, (GLfloat R, GLfloat G, GLfloat B, GLfloat A)) \
    CALL(void, ClearDepth, (GLdouble Depth)) \
    CALL(void, ClearStencil, (GLint S)) \
    CALL(void, Clear, (GLbitfield Mask)) \
    CALL(void, DrawBuffer, (GLenum Mode)) \
    CALL(void, ReadBuffer, (GLenum Mode)) \
    CALL(void, ColorMask, (bool R, bool G, bool B, bool A)) \
    CALL(void, DepthMask, (bool Flag)) \
    CALL(void, DepthFunc, (GLenum Func)) \
    CALL(void, DepthRange, (GLdouble Near, GLdouble Far)) \
    CALL(void, BlendFunc, (GLenum SFactor, GLenum DFactor)) \
    CALL(void, AlphaFunc, (GLenum Func, GLfloat Ref)) \
    CALL(void, StencilFunc, (GLenum Func, GLint Ref, GLuint Mask)) \
    CALL(void, StencilOp, (GLenum Fail, GLenum ZFail, GLenum ZPass)) \
    CALL(void, StencilMask, (GLuint Mask)) \
    CALL(void, CullFace, (GLenum Mode)) \
    CALL(void, FrontFace, (GLenum Mode)) \
    CALL(void, PolygonMode, (GLenum Face, GLenum Mode)) \
    CALL(void, PolygonOffset, (GLfloat Factor, GLfloat Units)) \
    CALL(void, LineWidth, (GLfloat Width)) \
    CALL(void, PointSize, (GLfloat Size)) \
    CALL(void, LineStipple, (GLint Factor, GLushort Pattern)) \
    CALL(void, ShadeModel, (GLenum Mode)) \
    /* matrices */ \
    CALL(void, MatrixMode, (GLenum Mode)) \
    CALL(void, LoadIdentity, ()) \
    CALL(void, LoadMatrixd, (const GLdouble *M)) \
    CALL(void, MultMatrixd, (const GLdouble *M)) \
    CALL(void, PushMatrix, ()) \
    CALL(void, PopMatrix, ()) \
    CALL(void, Ortho, (GLdouble L, GLdouble R, GLdouble B, GLdouble T, GLdouble N, GLdouble F)) \
    CALL(void, Frustum, (GLdouble L, GLdouble R, GLdouble B, GLdouble T, GLdouble N, GLdouble F)) \
    CALL(void, Translated, (GLdouble X, GLdouble Y, GLdouble Z)) \
    CALL(void, Rotated, (GLdouble Angle, GLdouble X, GLdouble Y, GLdouble Z)) \
    CALL(void, Scaled, (GLdouble X, GLdouble Y, GLdouble Z)) \
    /* immediate mode */ \
    CALL(void, Begin, (GLenum Mode)) \
    CALL(void, End, ()) \
    CALL(void, Vertex2f, (GLfloat X, GLfloat Y)) \
    CALL(void, Vertex2d, (GLdouble X, GLdouble Y)) \
    CALL(void, Vertex3f, (GLfloat X, GLfloat Y, GLfloat Z)) \
    CALL(void, Vertex3d, (GLdouble X, GLdouble Y, GLdouble Z)) \
    CALL(void, Normal3f, (GLfloat X, GLfloat Y, GLfloat Z)) \
    CALL(void, Normal3d, (GLdouble X, GLdouble Y, GLdouble Z)) \
    CALL(void, Color3f, (GLfloat R, GLfloat G, GLfloat B)) \
    CALL(void, Color4f, (GLfloat R, GLfloat G, GLfloat B, GLfloat A)) \
    CALL(void, Color4ub, (GLubyte R, GLubyte G, GLubyte B, GLubyte A)) \
    CALL(void, TexCoord2f, (GLfloat S, GLfloat T)) \
    CALL(void, TexCoord2d, (GLdouble S, GLdouble T)) \
    CALL(void, RasterPos2i, (GLint X, GLint Y)) \
    CALL(void, RasterPos3d, (GLdouble X, GLdouble Y, GLdouble Z)) \
    /* lighting, materials, clipping */ \
    CALL(void, Lightfv, (GLenum Light, GLenum Name, const GLfloat *Params)) \
    CALL(void, Lightf, (GLenum Light, GLenum Name, GLfloat Param)) \
    CALL(void, LightModelfv, (GLenum Name, const GLfloat *Params)) \
    CALL(void, LightModeli, (GLenum Name, GLint Param)) \
    CALL(void, Materialfv, (GLenum Face, GLenum Name, const GLfloat *Params)) \
    CALL(void, Materialf, (GLenum Face, GLenum Name, GLfloat Param)) \
    CALL(void, ColorMaterial, (GLenum Face, GLenum Mode)) \
    CALL(void, ClipPlane, (GLenum Plane, const GLdouble *Equation)) \
    /* vertex arrays and buffer objects */ \
    CALL(void, EnableClientState, (GLenum Array)) \
    CALL(void, DisableClientState, (GLenum Array)) \
    /* Pointer is an offset into the bound GL_ARRAY_BUFFER when one is bound. */ \
    CALL(void, VertexPointer, (GLint Size, GLenum Type, GLsizei Stride, const void *Pointer)) \
    CALL(void, NormalPointer, (GLenum Type, GLsizei Stride, const void *Pointer)) \
    CALL(void, ColorPointer, (GLint Size, GLenum Type, GLsizei Stride, const void *Pointer)) \
    CALL(void, TexCoordPointer, (GLint Size, GLenum Type, GLsizei Stride, const void *Pointer)) \
    CALL(void, DrawArrays, (GLenum Mode, GLint First, GLsizei Count)) \
    CALL(void, DrawElements, (GLenum Mode, GLsizei Count, GLenum Type, const void *Indices)) \
    CALL(void, GenBuffers, (GLsizei N, GLuint *Buffers)) \
    CALL(void, DeleteBuffers, (GLsizei N, const GLuint *Buffers)) \
    CALL(void, BindBuffer, (GLenum Target, GLuint Buffer)) \
    CALL(void, BufferData, (GLenum Target, GLsizeiptr Size, const void *Data, GLenum Usage)) \
    CALL(void, BufferSubData, (GLenum Target, GLintptr Offset, GLsizeiptr Size, const void *Data)) \
    /* textures and pixels */ \
    CALL(void, GenTextures, (GLsizei N, GLuint *Textures)) \
    CALL(void, DeleteTextures, (GLsizei N, const GLuint *Textures)) \
    CALL(void, BindTexture, (GLenum Target, GLuint Texture)) \
    CALL(void, TexImage2D, (GLenum Target, GLint Level, GLint InternalFormat, GLsizei W, GLsizei H, GLint Border, GLenum Format, GLenum Type, const void *Pixels)) \
    CALL(void, TexSubImage2D, (GLenum Target, GLint Level, GLint X, GLint Y, GLsizei W, GLsizei H, GLenum Format, GLenum Type, const void *Pixels)) \
    CALL(void, TexParameteri, (GLenum Target, GLenum Name, GLint Param)) \
    CALL(void, TexEnvi, (GLenum Target, GLenum Name, GLint Param)) \
    CALL(void, TexEnvfv, (GLenum Target, GLenum Name, const GLfloat *Params)) \
    CALL(void, GetTexLevelParameteriv, (GLenum Target, GLint Level, GLenum Name, GLint *Params)) \
    /* GLU's mipmap chain from one picture (scaled to powers of two); 0 or a GLU error. */ \
    CALL(GLint, Build2DMipmaps, (GLenum Target, GLint Components, GLsizei W, GLsizei H, GLenum Format, GLenum Type, const void *Data)) \
    /* GL 3.0 / GL_EXT_framebuffer_object: the chain below level 0 of the bound texture. */ \
    CALL(void, GenerateMipmap, (GLenum Target)) \
    CALL(void, PixelStorei, (GLenum Name, GLint Param)) \
    CALL(void, PixelZoom, (GLfloat X, GLfloat Y)) \
    CALL(void, ReadPixels, (GLint X, GLint Y, GLsizei W, GLsizei H, GLenum Format, GLenum Type, void *Pixels)) \
    CALL(void, DrawPixels, (GLsizei W, GLsizei H, GLenum Format, GLenum Type, const void *Pixels)) \
    /* display lists */ \
    CALL(GLuint, GenLists, (GLsizei Range)) \
    CALL(void, DeleteLists, (GLuint List, GLsizei Range)) \
    CALL(void, NewList, (GLuint List, GLenum Mode)) \
    CALL(void, EndList, ()) \
    CALL(void, CallList, (GLuint List))

class TGLApi
{
public:
    virtual ~TGLApi() = default;
#define TV_GL_PURE(R, N, P) virtual R N P = 0;
    TV_GL_CALLS(TV_GL_PURE)
#undef TV_GL_PURE
};

#define TV_GL_OVERRIDE(R, N, P) R N P override;

// A GL call failed; the message is GLU's text of the error.
TV_DECLARE_EXCEPTION(EOpenGLError, Exception);

// Raises EOpenGLError when the context holds an error from earlier calls.
void CheckOpenGLError(TGLApi &GL);

// The numbers that open a GL_VERSION text ("2.1 Mesa 23.2" gives 2 and 1);
// false when the text does not start with "major.minor".
bool ParseGLVersion(const QByteArray &Text, int &Major, int &Minor) noexcept;

// Calls OpenGL in whatever context is current on the calling thread.
class TGLContextApi : public TGLApi
{
public:
    TV_GL_CALLS(TV_GL_OVERRIDE)
};

// Takes every call and draws nothing: queries answer zero, outputs are left
// as they were. The renderer runs a pass through it to learn what the pass
// would draw before drawing it.
class TGLNullApi : public TGLApi
{
public:
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define TV_GL_NULL(R, N, P) R N P override { return R(); }
    TV_GL_CALLS(TV_GL_NULL)
#undef TV_GL_NULL
#pragma GCC diagnostic pop
};

// Writes every call as one line ("Enable(GL_LIGHTING)", "Color(1,0,0,1)")
// and keeps the little state that callers read back: enabled capabilities,
// viewport, colour, line width, names of buffers, textures and lists, errors
// to report. No context is needed; reads of pixels give zeros.
class TGLRecorder : public TGLApi
{
public:
    QStringList Calls;
    // What GetString answers for GL_VENDOR, GL_RENDERER, GL_VERSION, GL_EXTENSIONS.
    QByteArray Vendor = "Recorder", Renderer = "Recorder", Version = "2.1", Extensions;
    GLint MaxLights = 8, MaxTextureSize = 4096;
    // Errors GetError reports, first to last, then GL_NO_ERROR.
    std::vector<GLenum> PendingErrors;

    std::set<GLenum> Enabled, ClientStates;
    std::set<GLuint> LiveBuffers, LiveTextures, LiveLists;
    GLint ViewportRect[4] = {0, 0, 0, 0};
    GLfloat CurrentColor[4] = {1, 1, 1, 1};
    GLfloat CurrentLineWidth = 1, CurrentPointSize = 1;
    int MatrixDepth = 0, AttribDepth = 0, BeginDepth = 0;

    // The bytes of the last picture given to TexImage2D, TexSubImage2D or
    // Build2DMipmaps (empty for a null pointer).
    QByteArray LastTexPixels;

    // Lines that start with Prefix.
    int Count(const QString &Prefix) const;
    // Index of the first line from From on equal to Call, or -1.
    int IndexOf(const QString &Call, int From = 0) const { return Calls.indexOf(Call, From); }
    void ClearCalls() { Calls.clear(); }

    // The name of a GL enumerant as the recorder writes it ("GL_LIGHTING"),
    // hexadecimal when it has none here.
    static QString EnumName(GLenum Value);

    TV_GL_CALLS(TV_GL_OVERRIDE)

private:
    void Add(const char *Name, const QStringList &Args = {});
    void KeepTexPixels(GLsizei W, GLsizei H, GLenum Format, GLenum Type, const void *Pixels);
    GLuint FNextName = 1;
    GLuint FBoundArrayBuffer = 0;
    GLint FPackAlignment = 4, FUnpackAlignment = 4;
};
