/*
 * Offers the same set of OpenGL calls in two classes. TGLContextApi passes each one to the current
 * context, while TGLRecorder needs no context: it writes calls as lines of text into Calls and
 * keeps just enough state to answer queries. In the recorder, small helpers turn arguments into
 * text and Add joins them into a line. Calls that create or delete buffers, textures and lists
 * also keep sets of the names still alive. CheckOpenGLError and ParseGLVersion interpret what
 * GetError and GetString return.
 */
#include "render/GLApi.h"

#include <GL/glu.h>

#include <algorithm>
#include <cstring>

// --- the current context ---------------------------------------------------------

void TGLContextApi::Enable(GLenum Cap) { glEnable(Cap); }
void TGLContextApi::Disable(GLenum Cap) { glDisable(Cap); }
bool TGLContextApi::IsEnabled(GLenum Cap) { return glIsEnabled(Cap) == GL_TRUE; }
void TGLContextApi::Hint(GLenum Target, GLenum Mode) { glHint(Target, Mode); }
// OpenGL returns one pending error per call and clears it, so several pending errors take several
// calls.
GLenum TGLContextApi::GetError() { return glGetError(); }
QByteArray TGLContextApi::GetString(GLenum Name)
{
    // glGetString gives null without a current context or for an unknown name. The empty array
    // returned then makes ParseGLVersion fail cleanly.
    const GLubyte *s = glGetString(Name);
    return s ? QByteArray(reinterpret_cast<const char *>(s)) : QByteArray();
}
// Data must have room for all the values Name yields: 1 for GL_MAX_LIGHTS, 4 for GL_VIEWPORT. The
// same holds for the float and double forms, where a matrix takes 16.
void TGLContextApi::GetIntegerv(GLenum Name, GLint *Data) { glGetIntegerv(Name, Data); }
void TGLContextApi::GetFloatv(GLenum Name, GLfloat *Data) { glGetFloatv(Name, Data); }
void TGLContextApi::GetDoublev(GLenum Name, GLdouble *Data) { glGetDoublev(Name, Data); }
// Waits until the earlier calls have been carried out, whereas Flush only sets them going and
// returns.
void TGLContextApi::Finish() { glFinish(); }
void TGLContextApi::Flush() { glFlush(); }
// Each push needs its pop: the attribute stack has a limited depth, and overflowing it is an
// OpenGL error.
void TGLContextApi::PushAttrib(GLbitfield Mask) { glPushAttrib(Mask); }
void TGLContextApi::PopAttrib() { glPopAttrib(); }
void TGLContextApi::PushClientAttrib(GLbitfield Mask) { glPushClientAttrib(Mask); }
void TGLContextApi::PopClientAttrib() { glPopClientAttrib(); }
void TGLContextApi::Viewport(GLint X, GLint Y, GLsizei W, GLsizei H) { glViewport(X, Y, W, H); }
void TGLContextApi::Scissor(GLint X, GLint Y, GLsizei W, GLsizei H) { glScissor(X, Y, W, H); }
void TGLContextApi::ClearColor(GLfloat R, GLfloat G, GLfloat B, GLfloat A) { glClearColor(R, G, B, A); }
void TGLContextApi::ClearDepth(GLdouble Depth) { glClearDepth(Depth); }
void TGLContextApi::ClearStencil(GLint S) { glClearStencil(S); }
// Clearing obeys the write masks and an enabled scissor test, so a DepthMask(false) left in force
// keeps the old depth values.
void TGLContextApi::Clear(GLbitfield Mask) { glClear(Mask); }
void TGLContextApi::DrawBuffer(GLenum Mode) { glDrawBuffer(Mode); }
void TGLContextApi::ReadBuffer(GLenum Mode) { glReadBuffer(Mode); }
void TGLContextApi::ColorMask(bool R, bool G, bool B, bool A)
{
    glColorMask(R ? GL_TRUE : GL_FALSE, G ? GL_TRUE : GL_FALSE, B ? GL_TRUE : GL_FALSE, A ? GL_TRUE : GL_FALSE);
}
void TGLContextApi::DepthMask(bool Flag) { glDepthMask(Flag ? GL_TRUE : GL_FALSE); }
void TGLContextApi::DepthFunc(GLenum Func) { glDepthFunc(Func); }
void TGLContextApi::DepthRange(GLdouble Near, GLdouble Far) { glDepthRange(Near, Far); }
void TGLContextApi::BlendFunc(GLenum SFactor, GLenum DFactor) { glBlendFunc(SFactor, DFactor); }
void TGLContextApi::AlphaFunc(GLenum Func, GLfloat Ref) { glAlphaFunc(Func, Ref); }
void TGLContextApi::StencilFunc(GLenum Func, GLint Ref, GLuint Mask) { glStencilFunc(Func, Ref, Mask); }
void TGLContextApi::StencilOp(GLenum Fail, GLenum ZFail, GLenum ZPass) { glStencilOp(Fail, ZFail, ZPass); }
void TGLContextApi::StencilMask(GLuint Mask) { glStencilMask(Mask); }
void TGLContextApi::CullFace(GLenum Mode) { glCullFace(Mode); }
void TGLContextApi::FrontFace(GLenum Mode) { glFrontFace(Mode); }
void TGLContextApi::PolygonMode(GLenum Face, GLenum Mode) { glPolygonMode(Face, Mode); }
void TGLContextApi::PolygonOffset(GLfloat Factor, GLfloat Units) { glPolygonOffset(Factor, Units); }
void TGLContextApi::LineWidth(GLfloat Width) { glLineWidth(Width); }
void TGLContextApi::PointSize(GLfloat Size) { glPointSize(Size); }
void TGLContextApi::LineStipple(GLint Factor, GLushort Pattern) { glLineStipple(Factor, Pattern); }
void TGLContextApi::ShadeModel(GLenum Mode) { glShadeModel(Mode); }
void TGLContextApi::MatrixMode(GLenum Mode) { glMatrixMode(Mode); }
void TGLContextApi::LoadIdentity() { glLoadIdentity(); }
// The 16 values are in column order, so a translation sits in elements 12 to 14. MultMatrixd takes
// the same layout.
void TGLContextApi::LoadMatrixd(const GLdouble *M) { glLoadMatrixd(M); }
void TGLContextApi::MultMatrixd(const GLdouble *M) { glMultMatrixd(M); }
void TGLContextApi::PushMatrix() { glPushMatrix(); }
void TGLContextApi::PopMatrix() { glPopMatrix(); }
// Multiplies the current matrix instead of replacing it, as Frustum does too, so a fresh
// projection needs LoadIdentity first.
void TGLContextApi::Ortho(GLdouble L, GLdouble R, GLdouble B, GLdouble T, GLdouble N, GLdouble F)
{
    glOrtho(L, R, B, T, N, F);
}
void TGLContextApi::Frustum(GLdouble L, GLdouble R, GLdouble B, GLdouble T, GLdouble N, GLdouble F)
{
    glFrustum(L, R, B, T, N, F);
}
void TGLContextApi::Translated(GLdouble X, GLdouble Y, GLdouble Z) { glTranslated(X, Y, Z); }
void TGLContextApi::Rotated(GLdouble Angle, GLdouble X, GLdouble Y, GLdouble Z) { glRotated(Angle, X, Y, Z); }
void TGLContextApi::Scaled(GLdouble X, GLdouble Y, GLdouble Z) { glScaled(X, Y, Z); }
// Until End, OpenGL accepts only a few calls, such as vertices, normals, colours and materials.
// GetError isn't among them, so errors have to be checked after End.
void TGLContextApi::Begin(GLenum Mode) { glBegin(Mode); }
void TGLContextApi::End() { glEnd(); }
void TGLContextApi::Vertex2f(GLfloat X, GLfloat Y) { glVertex2f(X, Y); }
void TGLContextApi::Vertex2d(GLdouble X, GLdouble Y) { glVertex2d(X, Y); }
void TGLContextApi::Vertex3f(GLfloat X, GLfloat Y, GLfloat Z) { glVertex3f(X, Y, Z); }
void TGLContextApi::Vertex3d(GLdouble X, GLdouble Y, GLdouble Z) { glVertex3d(X, Y, Z); }
void TGLContextApi::Normal3f(GLfloat X, GLfloat Y, GLfloat Z) { glNormal3f(X, Y, Z); }
void TGLContextApi::Normal3d(GLdouble X, GLdouble Y, GLdouble Z) { glNormal3d(X, Y, Z); }
void TGLContextApi::Color3f(GLfloat R, GLfloat G, GLfloat B) { glColor3f(R, G, B); }
void TGLContextApi::Color4f(GLfloat R, GLfloat G, GLfloat B, GLfloat A) { glColor4f(R, G, B, A); }
void TGLContextApi::Color4ub(GLubyte R, GLubyte G, GLubyte B, GLubyte A) { glColor4ub(R, G, B, A); }
void TGLContextApi::TexCoord2f(GLfloat S, GLfloat T) { glTexCoord2f(S, T); }
void TGLContextApi::TexCoord2d(GLdouble S, GLdouble T) { glTexCoord2d(S, T); }
void TGLContextApi::RasterPos2i(GLint X, GLint Y) { glRasterPos2i(X, Y); }
// The point goes through the current matrices. If it falls outside the view volume, the raster
// position becomes invalid and DrawPixels draws nothing.
void TGLContextApi::RasterPos3d(GLdouble X, GLdouble Y, GLdouble Z) { glRasterPos3d(X, Y, Z); }
// GL_POSITION and GL_SPOT_DIRECTION are transformed by the modelview matrix of this moment, so the
// matrix must be set before the light.
void TGLContextApi::Lightfv(GLenum Light, GLenum Name, const GLfloat *Params) { glLightfv(Light, Name, Params); }
void TGLContextApi::Lightf(GLenum Light, GLenum Name, GLfloat Param) { glLightf(Light, Name, Param); }
void TGLContextApi::LightModelfv(GLenum Name, const GLfloat *Params) { glLightModelfv(Name, Params); }
void TGLContextApi::LightModeli(GLenum Name, GLint Param) { glLightModeli(Name, Param); }
void TGLContextApi::Materialfv(GLenum Face, GLenum Name, const GLfloat *Params) { glMaterialfv(Face, Name, Params); }
void TGLContextApi::Materialf(GLenum Face, GLenum Name, GLfloat Param) { glMaterialf(Face, Name, Param); }
void TGLContextApi::ColorMaterial(GLenum Face, GLenum Mode) { glColorMaterial(Face, Mode); }
// The plane is fixed in eye space using the modelview matrix of this moment; later matrix changes
// don't move it.
void TGLContextApi::ClipPlane(GLenum Plane, const GLdouble *Equation) { glClipPlane(Plane, Equation); }
void TGLContextApi::EnableClientState(GLenum Array) { glEnableClientState(Array); }
void TGLContextApi::DisableClientState(GLenum Array) { glDisableClientState(Array); }
// With a buffer bound to GL_ARRAY_BUFFER, Pointer is a byte offset into it. Otherwise it is client
// memory, which is read at draw time and so has to stay valid until then. The normal, colour and
// texture coordinate pointers follow the same rule.
void TGLContextApi::VertexPointer(GLint Size, GLenum Type, GLsizei Stride, const void *Pointer)
{
    glVertexPointer(Size, Type, Stride, Pointer);
}
void TGLContextApi::NormalPointer(GLenum Type, GLsizei Stride, const void *Pointer)
{
    glNormalPointer(Type, Stride, Pointer);
}
void TGLContextApi::ColorPointer(GLint Size, GLenum Type, GLsizei Stride, const void *Pointer)
{
    glColorPointer(Size, Type, Stride, Pointer);
}
void TGLContextApi::TexCoordPointer(GLint Size, GLenum Type, GLsizei Stride, const void *Pointer)
{
    glTexCoordPointer(Size, Type, Stride, Pointer);
}
void TGLContextApi::DrawArrays(GLenum Mode, GLint First, GLsizei Count) { glDrawArrays(Mode, First, Count); }
// Indices is likewise a byte offset when a buffer is bound to GL_ELEMENT_ARRAY_BUFFER, and a
// client address otherwise.
void TGLContextApi::DrawElements(GLenum Mode, GLsizei Count, GLenum Type, const void *Indices)
{
    glDrawElements(Mode, Count, Type, Indices);
}
void TGLContextApi::GenBuffers(GLsizei N, GLuint *Buffers) { glGenBuffers(N, Buffers); }
void TGLContextApi::DeleteBuffers(GLsizei N, const GLuint *Buffers) { glDeleteBuffers(N, Buffers); }
void TGLContextApi::BindBuffer(GLenum Target, GLuint Buffer) { glBindBuffer(Target, Buffer); }
// Replaces the buffer's whole storage. Null Data only reserves Size bytes, to be filled by
// BufferSubData, which can't reach beyond that size.
void TGLContextApi::BufferData(GLenum Target, GLsizeiptr Size, const void *Data, GLenum Usage)
{
    glBufferData(Target, Size, Data, Usage);
}
void TGLContextApi::BufferSubData(GLenum Target, GLintptr Offset, GLsizeiptr Size, const void *Data)
{
    glBufferSubData(Target, Offset, Size, Data);
}
void TGLContextApi::GenTextures(GLsizei N, GLuint *Textures) { glGenTextures(N, Textures); }
void TGLContextApi::DeleteTextures(GLsizei N, const GLuint *Textures) { glDeleteTextures(N, Textures); }
void TGLContextApi::BindTexture(GLenum Target, GLuint Texture) { glBindTexture(Target, Texture); }
// Rows are read with the GL_UNPACK_ALIGNMENT in force, 4 unless PixelStorei changed it: a row of 3
// GL_RGB byte pixels then takes 12 bytes, not 9.
void TGLContextApi::TexImage2D(GLenum Target, GLint Level, GLint InternalFormat, GLsizei W, GLsizei H, GLint Border,
                               GLenum Format, GLenum Type, const void *Pixels)
{
    glTexImage2D(Target, Level, InternalFormat, W, H, Border, Format, Type, Pixels);
}
void TGLContextApi::TexSubImage2D(GLenum Target, GLint Level, GLint X, GLint Y, GLsizei W, GLsizei H, GLenum Format,
                                  GLenum Type, const void *Pixels)
{
    glTexSubImage2D(Target, Level, X, Y, W, H, Format, Type, Pixels);
}
void TGLContextApi::TexParameteri(GLenum Target, GLenum Name, GLint Param) { glTexParameteri(Target, Name, Param); }
void TGLContextApi::TexEnvi(GLenum Target, GLenum Name, GLint Param) { glTexEnvi(Target, Name, Param); }
void TGLContextApi::TexEnvfv(GLenum Target, GLenum Name, const GLfloat *Params) { glTexEnvfv(Target, Name, Params); }
void TGLContextApi::GetTexLevelParameteriv(GLenum Target, GLint Level, GLenum Name, GLint *Params)
{
    glGetTexLevelParameteriv(Target, Level, Name, Params);
}
// Returns 0 on success or a GLU error code, so a failure is seen in the result and not just
// through GetError.
GLint TGLContextApi::Build2DMipmaps(GLenum Target, GLint Components, GLsizei W, GLsizei H, GLenum Format, GLenum Type,
                                    const void *Data)
{
    return gluBuild2DMipmaps(Target, Components, W, H, Format, Type, Data);
}
// Derives the smaller levels from the base level of the bound texture, so the image has to be
// uploaded first.
void TGLContextApi::GenerateMipmap(GLenum Target) { glGenerateMipmap(Target); }
void TGLContextApi::PixelStorei(GLenum Name, GLint Param) { glPixelStorei(Name, Param); }
void TGLContextApi::PixelZoom(GLfloat X, GLfloat Y) { glPixelZoom(X, Y); }
// Pixels must have room for rows padded to GL_PACK_ALIGNMENT, which is set apart from the
// alignment used for uploads.
void TGLContextApi::ReadPixels(GLint X, GLint Y, GLsizei W, GLsizei H, GLenum Format, GLenum Type, void *Pixels)
{
    glReadPixels(X, Y, W, H, Format, Type, Pixels);
}
void TGLContextApi::DrawPixels(GLsizei W, GLsizei H, GLenum Format, GLenum Type, const void *Pixels)
{
    glDrawPixels(W, H, Format, Type, Pixels);
}
// Returns the first of Range consecutive names, or 0 when no such block could be had.
GLuint TGLContextApi::GenLists(GLsizei Range) { return glGenLists(Range); }
void TGLContextApi::DeleteLists(GLuint List, GLsizei Range) { glDeleteLists(List, Range); }
// The calls up to EndList go into the list; with GL_COMPILE they aren't carried out now. Lists
// can't be opened inside one another.
void TGLContextApi::NewList(GLuint List, GLenum Mode) { glNewList(List, Mode); }
void TGLContextApi::EndList() { glEndList(); }
void TGLContextApi::CallList(GLuint List) { glCallList(List); }

// Takes one pending error and raises it as EOpenGLError; further ones stay queued for the next
// check. With none pending it returns quietly.
void CheckOpenGLError(TGLApi &GL)
{
    const GLenum e = GL.GetError();
    if (e == GL_NO_ERROR)
        return;
    // GLU has no text for some codes and returns null; the number is then given in decimal, such
    // as "OpenGL error 1280" for 0x0500.
    const GLubyte *text = gluErrorString(e);
    throw EOpenGLError(text ? QString::fromLatin1(reinterpret_cast<const char *>(text))
                            : QStringLiteral("OpenGL error %1").arg(e));
}

// Reads "major.minor" at the very start of the text and ignores what follows the minor number:
// "4.6.0" gives 4 and 6. Text that begins with a letter fails.
bool ParseGLVersion(const QByteArray &Text, int &Major, int &Minor) noexcept
{
    // Reads digits from position i, moves i past them and tells whether there was at least one.
    const auto number = [&Text](qsizetype &i, int &Value) {
        const qsizetype start = i;
        Value = 0;
        // Six digits at most keep the value within int. A longer major number then fails, because
        // the next character isn't a dot.
        while (i < Text.size() && i - start < 6 && Text[i] >= '0' && Text[i] <= '9')
            Value = Value * 10 + (Text[i++] - '0');
        return i > start;
    };
    qsizetype i = 0;
    int major = 0, minor = 0;
    // The order matters: the length is checked before Text[i] is read, and i++ steps over the dot
    // so that the minor number is read from behind it. "4" and "4." both fail.
    if (!number(i, major) || i >= Text.size() || Text[i++] != '.' || !number(i, minor))
        return false;
    // Assigned only after everything parsed, so a failed call leaves the caller's values
    // untouched.
    Major = major;
    Minor = minor;
    return true;
}

// --- the recorder ------------------------------------------------------------------

namespace {
// Pairs an enumerant with its spelling. The N macro fills both from one token, because the #
// operator takes its argument unexpanded: N(GL_FOG) gives the value of GL_FOG and the text
// "GL_FOG".
struct TEnumName
{
    GLenum Value;
    const char *Name;
};

// Enumerants from 0x0100 up are unique in the fixed-function API; the small
// values (primitives, GL_ZERO/GL_ONE, masks) are written where they are used.
const TEnumName EnumNames[] = {
#define N(e) {e, #e}
    N(GL_ACCUM), N(GL_NEVER), N(GL_LESS), N(GL_EQUAL), N(GL_LEQUAL), N(GL_GREATER), N(GL_NOTEQUAL), N(GL_GEQUAL),
    N(GL_ALWAYS), N(GL_SRC_COLOR), N(GL_ONE_MINUS_SRC_COLOR), N(GL_SRC_ALPHA), N(GL_ONE_MINUS_SRC_ALPHA),
    N(GL_DST_ALPHA), N(GL_ONE_MINUS_DST_ALPHA), N(GL_DST_COLOR), N(GL_ONE_MINUS_DST_COLOR), N(GL_FRONT_LEFT),
    N(GL_BACK_LEFT), N(GL_FRONT), N(GL_BACK), N(GL_FRONT_AND_BACK), N(GL_INVALID_ENUM), N(GL_INVALID_VALUE),
    N(GL_INVALID_OPERATION), N(GL_STACK_OVERFLOW), N(GL_STACK_UNDERFLOW), N(GL_OUT_OF_MEMORY), N(GL_CW), N(GL_CCW),
    N(GL_POINT_SMOOTH), N(GL_LINE_SMOOTH), N(GL_LINE_STIPPLE), N(GL_POLYGON_MODE), N(GL_POLYGON_SMOOTH),
    N(GL_CULL_FACE), N(GL_LIGHTING), N(GL_LIGHT_MODEL_LOCAL_VIEWER), N(GL_LIGHT_MODEL_TWO_SIDE),
    N(GL_LIGHT_MODEL_AMBIENT), N(GL_SHADE_MODEL), N(GL_COLOR_MATERIAL), N(GL_FOG), N(GL_DEPTH_TEST),
    N(GL_DEPTH_WRITEMASK), N(GL_STENCIL_TEST), N(GL_NORMALIZE), N(GL_VIEWPORT), N(GL_MATRIX_MODE),
    N(GL_MODELVIEW_MATRIX), N(GL_PROJECTION_MATRIX), N(GL_ALPHA_TEST), N(GL_DITHER), N(GL_BLEND),
    N(GL_SCISSOR_BOX), N(GL_SCISSOR_TEST), N(GL_CURRENT_COLOR), N(GL_LINE_WIDTH), N(GL_POINT_SIZE),
    N(GL_PERSPECTIVE_CORRECTION_HINT), N(GL_POINT_SMOOTH_HINT), N(GL_LINE_SMOOTH_HINT), N(GL_POLYGON_SMOOTH_HINT),
    N(GL_UNPACK_ALIGNMENT), N(GL_UNPACK_ROW_LENGTH), N(GL_PACK_ALIGNMENT), N(GL_PACK_ROW_LENGTH),
    N(GL_MAX_LIGHTS), N(GL_MAX_TEXTURE_SIZE), N(GL_MAX_VIEWPORT_DIMS), N(GL_TEXTURE_2D), N(GL_DONT_CARE),
    N(GL_FASTEST), N(GL_NICEST), N(GL_AMBIENT), N(GL_DIFFUSE), N(GL_SPECULAR), N(GL_POSITION),
    N(GL_SPOT_DIRECTION), N(GL_SPOT_EXPONENT), N(GL_SPOT_CUTOFF), N(GL_CONSTANT_ATTENUATION),
    N(GL_LINEAR_ATTENUATION), N(GL_QUADRATIC_ATTENUATION), N(GL_COMPILE), N(GL_COMPILE_AND_EXECUTE), N(GL_BYTE),
    N(GL_UNSIGNED_BYTE), N(GL_SHORT), N(GL_UNSIGNED_SHORT), N(GL_INT), N(GL_UNSIGNED_INT), N(GL_FLOAT),
    N(GL_DOUBLE), N(GL_EMISSION), N(GL_SHININESS), N(GL_AMBIENT_AND_DIFFUSE), N(GL_MODELVIEW), N(GL_PROJECTION),
    N(GL_TEXTURE), N(GL_COLOR), N(GL_DEPTH), N(GL_STENCIL), N(GL_DEPTH_COMPONENT), N(GL_RED), N(GL_ALPHA),
    N(GL_RGB), N(GL_RGBA), N(GL_LUMINANCE), N(GL_LUMINANCE_ALPHA), N(GL_BGR), N(GL_BGRA), N(GL_POINT),
    N(GL_LINE), N(GL_FILL), N(GL_FLAT), N(GL_SMOOTH), N(GL_KEEP), N(GL_REPLACE), N(GL_INCR), N(GL_DECR),
    N(GL_VENDOR), N(GL_RENDERER), N(GL_VERSION), N(GL_EXTENSIONS), N(GL_MODULATE), N(GL_DECAL),
    N(GL_TEXTURE_ENV_MODE), N(GL_TEXTURE_ENV_COLOR), N(GL_TEXTURE_ENV), N(GL_NEAREST), N(GL_LINEAR),
    N(GL_NEAREST_MIPMAP_NEAREST), N(GL_LINEAR_MIPMAP_NEAREST), N(GL_NEAREST_MIPMAP_LINEAR),
    N(GL_LINEAR_MIPMAP_LINEAR), N(GL_TEXTURE_MAG_FILTER), N(GL_TEXTURE_MIN_FILTER), N(GL_TEXTURE_WRAP_S),
    N(GL_TEXTURE_WRAP_T), N(GL_TEXTURE_WIDTH), N(GL_TEXTURE_HEIGHT), N(GL_CLAMP), N(GL_REPEAT), N(GL_CLAMP_TO_EDGE), N(GL_GENERATE_MIPMAP),
    N(GL_GENERATE_MIPMAP_HINT), N(GL_POLYGON_OFFSET_UNITS), N(GL_POLYGON_OFFSET_POINT), N(GL_POLYGON_OFFSET_LINE),
    N(GL_POLYGON_OFFSET_FILL), N(GL_POLYGON_OFFSET_FACTOR), N(GL_RGB8), N(GL_RGBA8), N(GL_VERTEX_ARRAY),
    N(GL_NORMAL_ARRAY), N(GL_COLOR_ARRAY), N(GL_TEXTURE_COORD_ARRAY), N(GL_CLIP_PLANE0), N(GL_CLIP_PLANE1),
    N(GL_CLIP_PLANE2), N(GL_CLIP_PLANE3), N(GL_CLIP_PLANE4), N(GL_CLIP_PLANE5), N(GL_LIGHT0), N(GL_LIGHT1),
    N(GL_LIGHT2), N(GL_LIGHT3), N(GL_LIGHT4), N(GL_LIGHT5), N(GL_LIGHT6), N(GL_LIGHT7), N(GL_MULTISAMPLE),
    N(GL_SAMPLE_ALPHA_TO_COVERAGE), N(GL_LIGHT_MODEL_COLOR_CONTROL), N(GL_SINGLE_COLOR),
    N(GL_SEPARATE_SPECULAR_COLOR), N(GL_RESCALE_NORMAL), N(GL_TEXTURE_RECTANGLE), N(GL_ARRAY_BUFFER),
    N(GL_ELEMENT_ARRAY_BUFFER), N(GL_STREAM_DRAW), N(GL_STATIC_DRAW), N(GL_DYNAMIC_DRAW),
    N(GL_MULTISAMPLE_FILTER_HINT_NV),
#undef N
};

// Indexed by the primitive's value, GL_POINTS = 0 to GL_POLYGON = 9, so the order must not change.
const char *const PrimitiveNames[] = {"GL_POINTS",    "GL_LINES",        "GL_LINE_LOOP", "GL_LINE_STRIP", "GL_TRIANGLES",
                                      "GL_TRIANGLE_STRIP", "GL_TRIANGLE_FAN", "GL_QUADS", "GL_QUAD_STRIP", "GL_POLYGON"};

// Primitives have values too small for EnumNames, so 4 is looked up here as GL_TRIANGLES. A Mode
// beyond the table is left to EnumName.
QString Primitive(GLenum Mode)
{
    return Mode < std::size(PrimitiveNames) ? QString::fromLatin1(PrimitiveNames[Mode]) : TGLRecorder::EnumName(Mode);
}

// 0 and 1 mean GL_ZERO and GL_ONE only in some arguments; elsewhere the same values are GL_POINTS
// and GL_LINES. The caller picks this helper where the factor meaning applies.
QString Factor(GLenum F)
{
    return F == GL_ZERO ? QStringLiteral("GL_ZERO") : F == GL_ONE ? QStringLiteral("GL_ONE") : TGLRecorder::EnumName(F);
}

// Writes the clear bits by name and the remaining bits as one hex number: colour plus bit 0 gives
// "GL_COLOR_BUFFER_BIT|0x1". The names come in table order, however the caller combined them.
QString Mask(GLbitfield M)
{
    static const TEnumName Bits[] = {{GL_COLOR_BUFFER_BIT, "GL_COLOR_BUFFER_BIT"},
                                     {GL_DEPTH_BUFFER_BIT, "GL_DEPTH_BUFFER_BIT"},
                                     {GL_STENCIL_BUFFER_BIT, "GL_STENCIL_BUFFER_BIT"}};
    // Tested before the single bits, which would otherwise split it into three names and a hex
    // remainder.
    if (M == GL_ALL_ATTRIB_BITS)
        return QStringLiteral("GL_ALL_ATTRIB_BITS");
    QStringList parts;
    for (const TEnumName &b : Bits)
        if (M & b.Value) {
            parts << QString::fromLatin1(b.Name);
            M &= ~b.Value;
        }
    // The second condition covers a mask of 0, which is written as "0x0" instead of an empty text.
    if (M || parts.isEmpty())
        parts << QStringLiteral("0x%1").arg(M, 0, 16);
    return parts.join(QLatin1Char('|'));
}

QString E(GLenum V) { return TGLRecorder::EnumName(V); }
// QString::number writes up to six significant digits, so 0.1f appears as 0.1 without its float
// noise, and 1234567 as 1.23457e+06. Expected lines have to be written the same way.
QString Num(double V) { return QString::number(V); }
QString Bool(bool V) { return V ? QStringLiteral("true") : QStringLiteral("false"); }

// Reads exactly N values from P, so N must not exceed what the caller's array holds.
template <class T>
QStringList Nums(const T *P, int N)
{
    QStringList r;
    for (int i = 0; i < N; ++i)
        r << Num(P[i]);
    return r;
}

// How many values a vector parameter of lights, materials and texture
// environments holds.
int ParamCount(GLenum Name)
{
    switch (Name) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_POSITION:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
    case GL_LIGHT_MODEL_AMBIENT:
    case GL_TEXTURE_ENV_COLOR:
        return 4;
    case GL_SPOT_DIRECTION:
    case GL_COLOR_INDEXES:
        return 3;
    default:
        return 1;
    }
}

// With a buffer bound, the pointer is really an offset and is worth recording: offset 24 in buffer
// 3 gives "buffer 3+24". A client address is reduced to a word, which keeps the record free of
// memory addresses.
QString Pointer(const void *P, GLuint Buffer)
{
    if (Buffer)
        return QStringLiteral("buffer %1+%2").arg(Buffer).arg(reinterpret_cast<quintptr>(P));
    return P ? QStringLiteral("client") : QStringLiteral("null");
}

// The number of bytes an image occupies in client memory. It sizes both the copy of uploaded
// pixels and the block that ReadPixels clears, so too large a result would touch memory beyond the
// image.
std::size_t PixelBytes(GLsizei W, GLsizei H, GLenum Format, GLenum Type, GLint Alignment)
{
    // Also keeps H - 1 below from wrapping around when H is 0.
    if (W <= 0 || H <= 0)
        return 0;
    // Four components stand for GL_RGBA and GL_BGRA, and for any format not listed below.
    std::size_t comps = 4;
    switch (Format) {
    case GL_RGB:
    case GL_BGR:
        comps = 3;
        break;
    case GL_LUMINANCE_ALPHA:
        comps = 2;
        break;
    case GL_RED:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
    case GL_STENCIL_INDEX:
        comps = 1;
        break;
    default:
        break;
    }
    std::size_t size = 1;
    if (Type == GL_FLOAT || Type == GL_INT || Type == GL_UNSIGNED_INT)
        size = 4;
    else if (Type == GL_SHORT || Type == GL_UNSIGNED_SHORT)
        size = 2;
    // An alignment below 1 counts as 1, which avoids dividing by zero in the next step.
    const std::size_t align = Alignment > 0 ? std::size_t(Alignment) : 1;
    // Rounds a row up to the alignment: 3 GL_RGB byte pixels are 9 bytes, and (9 + 3) / 4 * 4
    // gives 12.
    const std::size_t row = (std::size_t(W) * comps * size + align - 1) / align * align;
    // The last row goes without padding, since a caller's buffer may end right after its last
    // pixel. Two rows of the example above take 12 + 9 = 21 bytes.
    return row * std::size_t(H - 1) + std::size_t(W) * comps * size;
}
} // namespace

// Takes the first entry with this value. An unlisted value becomes at least four lowercase hex
// digits, so 1 gives "0x0001".
QString TGLRecorder::EnumName(GLenum Value)
{
    for (const TEnumName &e : EnumNames)
        if (e.Value == Value)
            return QString::fromLatin1(e.Name);
    return QStringLiteral("0x%1").arg(Value, 4, 16, QLatin1Char('0'));
}

// Matches the start of a line, so "Color" also counts ColorMask and ColorPointer lines; "Color("
// counts the colour calls alone.
int TGLRecorder::Count(const QString &Prefix) const
{
    return int(std::count_if(Calls.begin(), Calls.end(), [&](const QString &c) { return c.startsWith(Prefix); }));
}

// Builds lines such as "Viewport(0,0,640,480)", with no space after the commas; an empty argument
// list leaves "()".
void TGLRecorder::Add(const char *Name, const QStringList &Args)
{
    Calls << QString::fromLatin1(Name) + QLatin1Char('(') + Args.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Enabled is what IsEnabled answers from. Enabling twice leaves one entry in it but two lines in
// Calls, and a single Disable removes the entry.
void TGLRecorder::Enable(GLenum Cap)
{
    Enabled.insert(Cap);
    Add("Enable", {E(Cap)});
}

void TGLRecorder::Disable(GLenum Cap)
{
    Enabled.erase(Cap);
    Add("Disable", {E(Cap)});
}

// Queries like this one and the Get calls below add no line, so asking for state doesn't disturb
// the recorded sequence; GetTexLevelParameteriv is the exception.
bool TGLRecorder::IsEnabled(GLenum Cap) { return Enabled.count(Cap) != 0; }
void TGLRecorder::Hint(GLenum Target, GLenum Mode) { Add("Hint", {E(Target), E(Mode)}); }

// Serves PendingErrors in order, one per call, then GL_NO_ERROR, so a loop that reads until there
// is no error comes to an end. Filling the queue makes CheckOpenGLError raise.
GLenum TGLRecorder::GetError()
{
    if (PendingErrors.empty())
        return GL_NO_ERROR;
    const GLenum e = PendingErrors.front();
    PendingErrors.erase(PendingErrors.begin());
    return e;
}

QByteArray TGLRecorder::GetString(GLenum Name)
{
    switch (Name) {
    case GL_VENDOR:
        return Vendor;
    case GL_RENDERER:
        return Renderer;
    case GL_VERSION:
        return Version;
    case GL_EXTENSIONS:
        return Extensions;
    default:
        return {};
    }
}

// Answers from the recorder's fields: 4 values for GL_VIEWPORT, as last set by Viewport, and 1 for
// every other name, which is 0 if the name isn't handled here.
void TGLRecorder::GetIntegerv(GLenum Name, GLint *Data)
{
    switch (Name) {
    case GL_VIEWPORT:
        std::copy(std::begin(ViewportRect), std::end(ViewportRect), Data);
        break;
    case GL_MAX_LIGHTS:
        *Data = MaxLights;
        break;
    case GL_MAX_TEXTURE_SIZE:
        *Data = MaxTextureSize;
        break;
    default:
        *Data = 0;
    }
}

// Answers the values kept as floats itself and converts the rest from GetIntegerv.
void TGLRecorder::GetFloatv(GLenum Name, GLfloat *Data)
{
    switch (Name) {
    case GL_CURRENT_COLOR:
        std::copy(std::begin(CurrentColor), std::end(CurrentColor), Data);
        break;
    case GL_LINE_WIDTH:
        *Data = CurrentLineWidth;
        break;
    case GL_POINT_SIZE:
        *Data = CurrentPointSize;
        break;
    default: {
        // Four places, because GetIntegerv fills that many for GL_VIEWPORT.
        GLint v[4] = {0, 0, 0, 0};
        GetIntegerv(Name, v);
        // Copies as many values as the name has; taking 4 each time could overrun a caller's
        // single variable.
        std::copy(v, v + (Name == GL_VIEWPORT ? 4 : 1), Data);
    }
    }
}

// Goes through GetFloatv and so, for integer state, on to GetIntegerv. A new query added to either
// of those is answered here as well.
void TGLRecorder::GetDoublev(GLenum Name, GLdouble *Data)
{
    GLfloat v[4] = {0, 0, 0, 0};
    GetFloatv(Name, v);
    // GL_CURRENT_COLOR joins the viewport here because GetFloatv fills 4 values for it. Any
    // further multi-value name needs the same treatment.
    std::copy(v, v + (Name == GL_VIEWPORT || Name == GL_CURRENT_COLOR ? 4 : 1), Data);
}

void TGLRecorder::Finish() { Add("Finish"); }
void TGLRecorder::Flush() { Add("Flush"); }

// Only the depth is tracked: Enabled, the current colour and the sizes aren't saved, so after
// PopAttrib they are as the last calls left them.
void TGLRecorder::PushAttrib(GLbitfield Mask)
{
    ++AttribDepth;
    // The parameter hides the helper of the same name, hence the :: in front.
    Add("PushAttrib", {::Mask(Mask)});
}

// Back at its starting value, the depth shows that pushes and pops balance; a pop too many takes
// it below.
void TGLRecorder::PopAttrib()
{
    --AttribDepth;
    Add("PopAttrib");
}

// This mask is written in bare hex without "0x", unlike the one of PushAttrib.
void TGLRecorder::PushClientAttrib(GLbitfield Mask) { Add("PushClientAttrib", {QString::number(Mask, 16)}); }
void TGLRecorder::PopClientAttrib() { Add("PopClientAttrib"); }

// ViewportRect is kept so that GL_VIEWPORT queries return what was set here.
void TGLRecorder::Viewport(GLint X, GLint Y, GLsizei W, GLsizei H)
{
    ViewportRect[0] = X;
    ViewportRect[1] = Y;
    ViewportRect[2] = W;
    ViewportRect[3] = H;
    Add("Viewport", {Num(X), Num(Y), Num(W), Num(H)});
}

void TGLRecorder::Scissor(GLint X, GLint Y, GLsizei W, GLsizei H) { Add("Scissor", {Num(X), Num(Y), Num(W), Num(H)}); }
void TGLRecorder::ClearColor(GLfloat R, GLfloat G, GLfloat B, GLfloat A)
{
    Add("ClearColor", {Num(R), Num(G), Num(B), Num(A)});
}
void TGLRecorder::ClearDepth(GLdouble Depth) { Add("ClearDepth", {Num(Depth)}); }
void TGLRecorder::ClearStencil(GLint S) { Add("ClearStencil", {Num(S)}); }
void TGLRecorder::Clear(GLbitfield Mask) { Add("Clear", {::Mask(Mask)}); }
void TGLRecorder::DrawBuffer(GLenum Mode) { Add("DrawBuffer", {E(Mode)}); }
void TGLRecorder::ReadBuffer(GLenum Mode) { Add("ReadBuffer", {E(Mode)}); }
void TGLRecorder::ColorMask(bool R, bool G, bool B, bool A) { Add("ColorMask", {Bool(R), Bool(G), Bool(B), Bool(A)}); }
void TGLRecorder::DepthMask(bool Flag) { Add("DepthMask", {Bool(Flag)}); }
void TGLRecorder::DepthFunc(GLenum Func) { Add("DepthFunc", {E(Func)}); }
void TGLRecorder::DepthRange(GLdouble Near, GLdouble Far) { Add("DepthRange", {Num(Near), Num(Far)}); }
// Factor is needed because GL_ZERO and GL_ONE are valid here and have values that EnumName would
// give as "0x0000" and "0x0001".
void TGLRecorder::BlendFunc(GLenum SFactor, GLenum DFactor) { Add("BlendFunc", {Factor(SFactor), Factor(DFactor)}); }
void TGLRecorder::AlphaFunc(GLenum Func, GLfloat Ref) { Add("AlphaFunc", {E(Func), Num(Ref)}); }
void TGLRecorder::StencilFunc(GLenum Func, GLint Ref, GLuint Mask)
{
    // The mask is bare hex: GL_ALWAYS with reference 1 and mask 0xFF gives
    // "StencilFunc(GL_ALWAYS,1,ff)".
    Add("StencilFunc", {E(Func), Num(Ref), QString::number(Mask, 16)});
}
void TGLRecorder::StencilOp(GLenum Fail, GLenum ZFail, GLenum ZPass)
{
    // GL_ZERO is a stencil operation as well, so the blend factor helper serves here too.
    Add("StencilOp", {Factor(Fail), Factor(ZFail), Factor(ZPass)});
}
void TGLRecorder::StencilMask(GLuint Mask) { Add("StencilMask", {QString::number(Mask, 16)}); }
void TGLRecorder::CullFace(GLenum Mode) { Add("CullFace", {E(Mode)}); }
void TGLRecorder::FrontFace(GLenum Mode) { Add("FrontFace", {E(Mode)}); }
void TGLRecorder::PolygonMode(GLenum Face, GLenum Mode) { Add("PolygonMode", {E(Face), E(Mode)}); }
void TGLRecorder::PolygonOffset(GLfloat Factor, GLfloat Units) { Add("PolygonOffset", {Num(Factor), Num(Units)}); }

void TGLRecorder::LineWidth(GLfloat Width)
{
    // Kept for GL_LINE_WIDTH queries, which lets code save the width and put it back later.
    CurrentLineWidth = Width;
    Add("LineWidth", {Num(Width)});
}

void TGLRecorder::PointSize(GLfloat Size)
{
    CurrentPointSize = Size;
    Add("PointSize", {Num(Size)});
}

void TGLRecorder::LineStipple(GLint Factor, GLushort Pattern)
{
    // The pattern is padded to four digits so that its 16 bits can be read off: 0x00FF gives
    // "0x00ff".
    Add("LineStipple", {Num(Factor), QStringLiteral("0x%1").arg(Pattern, 4, 16, QLatin1Char('0'))});
}
void TGLRecorder::ShadeModel(GLenum Mode) { Add("ShadeModel", {E(Mode)}); }
void TGLRecorder::MatrixMode(GLenum Mode) { Add("MatrixMode", {E(Mode)}); }
void TGLRecorder::LoadIdentity() { Add("LoadIdentity"); }
// The matrix is written value by value in the order passed, which gives 16 arguments on the line.
void TGLRecorder::LoadMatrixd(const GLdouble *M) { Add("LoadMatrixd", Nums(M, 16)); }
void TGLRecorder::MultMatrixd(const GLdouble *M) { Add("MultMatrixd", Nums(M, 16)); }

// One depth serves all matrix modes, so the balance holds for pushes and pops taken together,
// whichever matrix was current.
void TGLRecorder::PushMatrix()
{
    ++MatrixDepth;
    Add("PushMatrix");
}

void TGLRecorder::PopMatrix()
{
    --MatrixDepth;
    Add("PopMatrix");
}

void TGLRecorder::Ortho(GLdouble L, GLdouble R, GLdouble B, GLdouble T, GLdouble N, GLdouble F)
{
    Add("Ortho", {Num(L), Num(R), Num(B), Num(T), Num(N), Num(F)});
}
void TGLRecorder::Frustum(GLdouble L, GLdouble R, GLdouble B, GLdouble T, GLdouble N, GLdouble F)
{
    Add("Frustum", {Num(L), Num(R), Num(B), Num(T), Num(N), Num(F)});
}
void TGLRecorder::Translated(GLdouble X, GLdouble Y, GLdouble Z) { Add("Translated", {Num(X), Num(Y), Num(Z)}); }
void TGLRecorder::Rotated(GLdouble Angle, GLdouble X, GLdouble Y, GLdouble Z)
{
    Add("Rotated", {Num(Angle), Num(X), Num(Y), Num(Z)});
}
void TGLRecorder::Scaled(GLdouble X, GLdouble Y, GLdouble Z) { Add("Scaled", {Num(X), Num(Y), Num(Z)}); }

// BeginDepth is above its starting value while a primitive is open. Nested or unclosed Begin calls
// show up as a depth that is too large.
void TGLRecorder::Begin(GLenum Mode)
{
    ++BeginDepth;
    Add("Begin", {Primitive(Mode)});
}

void TGLRecorder::End()
{
    --BeginDepth;
    Add("End");
}

// The 2D forms go through Vertex3d with z = 0, so Vertex2f(1, 2) is recorded as "Vertex(1,2,0)".
void TGLRecorder::Vertex2f(GLfloat X, GLfloat Y) { Vertex3d(X, Y, 0); }
void TGLRecorder::Vertex2d(GLdouble X, GLdouble Y) { Vertex3d(X, Y, 0); }
void TGLRecorder::Vertex3f(GLfloat X, GLfloat Y, GLfloat Z) { Vertex3d(X, Y, Z); }

// Every vertex call is written as Vertex(x,y,z): a test checks where a point
// went, not which width of call put it there.
void TGLRecorder::Vertex3d(GLdouble X, GLdouble Y, GLdouble Z)
{
    Add("Vertex", {Num(X), Num(Y), Num(Z)});
}

void TGLRecorder::Normal3f(GLfloat X, GLfloat Y, GLfloat Z) { Normal3d(X, Y, Z); }
void TGLRecorder::Normal3d(GLdouble X, GLdouble Y, GLdouble Z) { Add("Normal", {Num(X), Num(Y), Num(Z)}); }
// Alpha becomes 1, as in OpenGL, so the three and four component forms give the same kind of line.
void TGLRecorder::Color3f(GLfloat R, GLfloat G, GLfloat B) { Color4f(R, G, B, 1); }

void TGLRecorder::Color4f(GLfloat R, GLfloat G, GLfloat B, GLfloat A)
{
    // Kept for GL_CURRENT_COLOR queries. The other colour calls pass through here, so they update
    // it as well.
    CurrentColor[0] = R;
    CurrentColor[1] = G;
    CurrentColor[2] = B;
    CurrentColor[3] = A;
    Add("Color", {Num(R), Num(G), Num(B), Num(A)});
}

void TGLRecorder::Color4ub(GLubyte R, GLubyte G, GLubyte B, GLubyte A)
{
    // Scales 0..255 to 0..1, so 255 is recorded as 1 and 128 as 0.501961.
    Color4f(R / 255.0f, G / 255.0f, B / 255.0f, A / 255.0f);
}

void TGLRecorder::TexCoord2f(GLfloat S, GLfloat T) { TexCoord2d(S, T); }
void TGLRecorder::TexCoord2d(GLdouble S, GLdouble T) { Add("TexCoord", {Num(S), Num(T)}); }
// Like the 2D vertices, this becomes the 3D form with z = 0.
void TGLRecorder::RasterPos2i(GLint X, GLint Y) { RasterPos3d(X, Y, 0); }
void TGLRecorder::RasterPos3d(GLdouble X, GLdouble Y, GLdouble Z) { Add("RasterPos", {Num(X), Num(Y), Num(Z)}); }

// ParamCount tells how many values to read, since the pointer doesn't carry a length. Lightf
// writes the same kind of line, so GL_SPOT_CUTOFF looks alike whichever form set it.
void TGLRecorder::Lightfv(GLenum Light, GLenum Name, const GLfloat *Params)
{
    Add("Light", QStringList{E(Light), E(Name)} + Nums(Params, ParamCount(Name)));
}
void TGLRecorder::Lightf(GLenum Light, GLenum Name, GLfloat Param) { Add("Light", {E(Light), E(Name), Num(Param)}); }
void TGLRecorder::LightModelfv(GLenum Name, const GLfloat *Params)
{
    // GL_LIGHT_MODEL_AMBIENT records four values; the remaining light model names record one.
    Add("LightModel", QStringList{E(Name)} + Nums(Params, ParamCount(Name)));
}
void TGLRecorder::LightModeli(GLenum Name, GLint Param)
{
    // The colour control takes an enumerant, the other switches a number.
    Add("LightModel", {E(Name), Name == GL_LIGHT_MODEL_COLOR_CONTROL ? E(GLenum(Param)) : Num(Param)});
}
void TGLRecorder::Materialfv(GLenum Face, GLenum Name, const GLfloat *Params)
{
    Add("Material", QStringList{E(Face), E(Name)} + Nums(Params, ParamCount(Name)));
}
void TGLRecorder::Materialf(GLenum Face, GLenum Name, GLfloat Param) { Add("Material", {E(Face), E(Name), Num(Param)}); }
void TGLRecorder::ColorMaterial(GLenum Face, GLenum Mode) { Add("ColorMaterial", {E(Face), E(Mode)}); }
void TGLRecorder::ClipPlane(GLenum Plane, const GLdouble *Equation)
{
    // A plane equation has four coefficients, a fixed number that needs no ParamCount.
    Add("ClipPlane", QStringList{E(Plane)} + Nums(Equation, 4));
}

void TGLRecorder::EnableClientState(GLenum Array)
{
    // ClientStates holds the arrays switched on at the moment. It is separate from Enabled, so
    // IsEnabled doesn't report them.
    ClientStates.insert(Array);
    Add("EnableClientState", {E(Array)});
}

void TGLRecorder::DisableClientState(GLenum Array)
{
    ClientStates.erase(Array);
    Add("DisableClientState", {E(Array)});
}

// The argument is called P because a parameter named Pointer would hide the helper. The record
// depends on the buffer bound now, as in OpenGL: a BindBuffer after this call doesn't change what
// the array refers to.
void TGLRecorder::VertexPointer(GLint Size, GLenum Type, GLsizei Stride, const void *P)
{
    Add("VertexPointer", {Num(Size), E(Type), Num(Stride), Pointer(P, FBoundArrayBuffer)});
}
void TGLRecorder::NormalPointer(GLenum Type, GLsizei Stride, const void *P)
{
    Add("NormalPointer", {E(Type), Num(Stride), Pointer(P, FBoundArrayBuffer)});
}
void TGLRecorder::ColorPointer(GLint Size, GLenum Type, GLsizei Stride, const void *P)
{
    Add("ColorPointer", {Num(Size), E(Type), Num(Stride), Pointer(P, FBoundArrayBuffer)});
}
void TGLRecorder::TexCoordPointer(GLint Size, GLenum Type, GLsizei Stride, const void *P)
{
    Add("TexCoordPointer", {Num(Size), E(Type), Num(Stride), Pointer(P, FBoundArrayBuffer)});
}
void TGLRecorder::DrawArrays(GLenum Mode, GLint First, GLsizei Count)
{
    Add("DrawArrays", {Primitive(Mode), Num(First), Num(Count)});
}
// The indices are left out of the record, and the vertices they pick aren't written as Vertex
// lines.
void TGLRecorder::DrawElements(GLenum Mode, GLsizei Count, GLenum Type, const void *)
{
    Add("DrawElements", {Primitive(Mode), Num(Count), E(Type)});
}

void TGLRecorder::GenBuffers(GLsizei N, GLuint *Buffers)
{
    for (GLsizei i = 0; i < N; ++i) {
        // Buffers, textures and lists draw from the same counter, so a name handed out for one
        // kind isn't reused for another. If two buffers get n and n + 1, a texture made next gets
        // n + 2.
        Buffers[i] = FNextName++;
        LiveBuffers.insert(Buffers[i]);
    }
    // Only the number is recorded here, whereas DeleteBuffers lists the names.
    Add("GenBuffers", {Num(N)});
}

// What is left in LiveBuffers after a cleanup are buffers that were generated and not deleted.
// Deleting an unknown name is recorded but changes nothing there.
void TGLRecorder::DeleteBuffers(GLsizei N, const GLuint *Buffers)
{
    QStringList names;
    for (GLsizei i = 0; i < N; ++i) {
        LiveBuffers.erase(Buffers[i]);
        // OpenGL unbinds a buffer when it is deleted. Without this, later pointer calls would be
        // recorded as offsets into a buffer that is gone.
        if (Buffers[i] == FBoundArrayBuffer)
            FBoundArrayBuffer = 0;
        names << Num(Buffers[i]);
    }
    Add("DeleteBuffers", names);
}

void TGLRecorder::BindBuffer(GLenum Target, GLuint Buffer)
{
    // Only this target is remembered, because the vertex array pointers depend on it; a
    // GL_ELEMENT_ARRAY_BUFFER binding is just recorded.
    if (Target == GL_ARRAY_BUFFER)
        FBoundArrayBuffer = Buffer;
    Add("BindBuffer", {E(Target), Num(Buffer)});
}

void TGLRecorder::BufferData(GLenum Target, GLsizeiptr Size, const void *, GLenum Usage)
{
    // The contents aren't kept, only target, size and usage. The size is cast to double to go
    // through Num.
    Add("BufferData", {E(Target), Num(double(Size)), E(Usage)});
}
void TGLRecorder::BufferSubData(GLenum Target, GLintptr Offset, GLsizeiptr Size, const void *)
{
    Add("BufferSubData", {E(Target), Num(double(Offset)), Num(double(Size))});
}

void TGLRecorder::GenTextures(GLsizei N, GLuint *Textures)
{
    for (GLsizei i = 0; i < N; ++i) {
        // Takes the next name from the counter shared with buffers and lists.
        Textures[i] = FNextName++;
        LiveTextures.insert(Textures[i]);
    }
    Add("GenTextures", {Num(N)});
}

// Works like DeleteBuffers but has no binding to reset, since BindTexture only adds a line and
// remembers nothing.
void TGLRecorder::DeleteTextures(GLsizei N, const GLuint *Textures)
{
    QStringList names;
    for (GLsizei i = 0; i < N; ++i) {
        LiveTextures.erase(Textures[i]);
        names << Num(Textures[i]);
    }
    Add("DeleteTextures", names);
}

void TGLRecorder::BindTexture(GLenum Target, GLuint Texture) { Add("BindTexture", {E(Target), Num(Texture)}); }

// Copies the pixels, so the caller may free or reuse its memory after the upload. Just the latest
// upload is kept, and one with null pixels leaves an empty array. The size relies on the unpack
// alignment in force, so PixelStorei has to come first, as with a real upload.
void TGLRecorder::KeepTexPixels(GLsizei W, GLsizei H, GLenum Format, GLenum Type, const void *Pixels)
{
    LastTexPixels = Pixels ? QByteArray(static_cast<const char *>(Pixels),
                                        qsizetype(PixelBytes(W, H, Format, Type, FUnpackAlignment)))
                           : QByteArray();
}

// The pixels go to LastTexPixels and not into the line; a null pointer, which only reserves the
// texture, therefore gives the same line as a real image.
void TGLRecorder::TexImage2D(GLenum Target, GLint Level, GLint InternalFormat, GLsizei W, GLsizei H, GLint Border,
                             GLenum Format, GLenum Type, const void *Pixels)
{
    KeepTexPixels(W, H, Format, Type, Pixels);
    // Internal formats 1..4 are component counts, not enumerants.
    Add("TexImage2D", {E(Target), Num(Level), InternalFormat <= 4 ? Num(InternalFormat) : E(GLenum(InternalFormat)),
                       Num(W), Num(H), Num(Border), E(Format), E(Type)});
}
// Replaces LastTexPixels with the sub-image alone; it isn't merged into the image uploaded before.
void TGLRecorder::TexSubImage2D(GLenum Target, GLint Level, GLint X, GLint Y, GLsizei W, GLsizei H, GLenum Format,
                                GLenum Type, const void *Pixels)
{
    KeepTexPixels(W, H, Format, Type, Pixels);
    Add("TexSubImage2D", {E(Target), Num(Level), Num(X), Num(Y), Num(W), Num(H), E(Format), E(Type)});
}

// Answers 0 whatever is asked, even after a TexImage2D, because texture sizes aren't kept.
void TGLRecorder::GetTexLevelParameteriv(GLenum Target, GLint Level, GLenum Name, GLint *Params)
{
    *Params = 0;
    Add("GetTexLevelParameter", {E(Target), Num(Level), E(Name)});
}

GLint TGLRecorder::Build2DMipmaps(GLenum Target, GLint Components, GLsizei W, GLsizei H, GLenum Format, GLenum Type,
                                  const void *Data)
{
    KeepTexPixels(W, H, Format, Type, Data);
    Add("Build2DMipmaps", {E(Target), Num(Components), Num(W), Num(H), E(Format), E(Type)});
    // 0 is the GLU code for success, so callers carry on as if the levels had been built.
    return 0;
}

void TGLRecorder::GenerateMipmap(GLenum Target) { Add("GenerateMipmap", {E(Target)}); }

void TGLRecorder::TexParameteri(GLenum Target, GLenum Name, GLint Param)
{
    // Filters and wraps are enumerants; GL_GENERATE_MIPMAP is a switch.
    Add("TexParameter", {E(Target), E(Name), Param > 1 ? E(GLenum(Param)) : Num(Param)});
}
// Writes every value as an enumerant, which suits modes such as GL_MODULATE; a small number would
// come out as hex.
void TGLRecorder::TexEnvi(GLenum Target, GLenum Name, GLint Param)
{
    Add("TexEnv", {E(Target), E(Name), E(GLenum(Param))});
}
// GL_TEXTURE_ENV_COLOR records its four components, other names a single value.
void TGLRecorder::TexEnvfv(GLenum Target, GLenum Name, const GLfloat *Params)
{
    Add("TexEnv", QStringList{E(Target), E(Name)} + Nums(Params, ParamCount(Name)));
}

void TGLRecorder::PixelStorei(GLenum Name, GLint Param)
{
    // The two alignments feed PixelBytes: the pack value for ReadPixels, the unpack value for
    // texture uploads. Other names are recorded without effect.
    if (Name == GL_PACK_ALIGNMENT)
        FPackAlignment = Param;
    else if (Name == GL_UNPACK_ALIGNMENT)
        FUnpackAlignment = Param;
    Add("PixelStorei", {E(Name), Num(Param)});
}

void TGLRecorder::PixelZoom(GLfloat X, GLfloat Y) { Add("PixelZoom", {Num(X), Num(Y)}); }

// Gives the caller a picture of zeros, so code that goes on to use the pixels gets defined values.
void TGLRecorder::ReadPixels(GLint X, GLint Y, GLsizei W, GLsizei H, GLenum Format, GLenum Type, void *Pixels)
{
    // Cleared up to the end of the last row and no further, using the pack alignment: 3 by 2
    // GL_RGB byte pixels with alignment 4 clear 21 bytes.
    if (Pixels)
        std::memset(Pixels, 0, PixelBytes(W, H, Format, Type, FPackAlignment));
    Add("ReadPixels", {Num(X), Num(Y), Num(W), Num(H), E(Format), E(Type)});
}

void TGLRecorder::DrawPixels(GLsizei W, GLsizei H, GLenum Format, GLenum Type, const void *)
{
    Add("DrawPixels", {Num(W), Num(H), E(Format), E(Type)});
}

GLuint TGLRecorder::GenLists(GLsizei Range)
{
    // Remembered before the loop moves the counter on; with the names being consecutive, the first
    // stands for the whole block.
    const GLuint first = FNextName;
    for (GLsizei i = 0; i < Range; ++i)
        LiveLists.insert(FNextName++);
    Add("GenLists", {Num(Range)});
    // A Range of 0 or less reserves nothing and returns 0, which isn't a valid list name.
    return Range > 0 ? first : 0;
}

// Removes the block List to List + Range - 1. Names not in LiveLists are passed over, and a Range
// of 0 or less only adds the line.
void TGLRecorder::DeleteLists(GLuint List, GLsizei Range)
{
    for (GLsizei i = 0; i < Range; ++i)
        LiveLists.erase(List + GLuint(i));
    Add("DeleteLists", {Num(List), Num(Range)});
}

// Recording goes on inside a list: the calls up to EndList appear in Calls as usual, even with
// GL_COMPILE. LiveLists isn't touched, as it follows GenLists and DeleteLists.
void TGLRecorder::NewList(GLuint List, GLenum Mode) { Add("NewList", {Num(List), E(Mode)}); }
void TGLRecorder::EndList() { Add("EndList"); }
// Adds this one line; the calls the list was built from aren't repeated, so Count sees them once,
// however often the list is called.
void TGLRecorder::CallList(GLuint List) { Add("CallList", {Num(List)}); }
