#pragma once
// The entries of the GL layer's dispatch table (gl_dispatch.h), one
// QVK_GL_ENTRY line each: return type, GL name, parameter list, argument
// list, kept in alphabetical order. Only the list: it includes no GL header,
// so that the loader's file can expand it under its own GL declarations.
// clang-format off
#define QVK_GL_ENTRIES(QVK_GL_ENTRY) \
  QVK_GL_ENTRY(void, glActiveTexture, (GLenum texture), (texture)) \
  QVK_GL_ENTRY(void, glActiveTextureARB, (GLenum texture), (texture)) \
  QVK_GL_ENTRY(void, glAlphaFunc, (GLenum func, GLclampf ref), (func, ref)) \
  QVK_GL_ENTRY(void, glArrayElement, (GLint i), (i)) \
  QVK_GL_ENTRY(void, glAttachShader, (GLuint program, GLuint shader), (program, shader)) \
  QVK_GL_ENTRY(void, glBegin, (GLenum mode), (mode)) \
  QVK_GL_ENTRY(void, glBeginQuery, (GLenum target, GLuint id), (target, id)) \
  QVK_GL_ENTRY(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar *name), (program, index, name)) \
  QVK_GL_ENTRY(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer)) \
  QVK_GL_ENTRY(void, glBindBufferBase, (GLenum target, GLuint index, GLuint buffer), (target, index, buffer)) \
  QVK_GL_ENTRY(void, glBindFragDataLocation, (GLuint program, GLuint color, const GLchar *name), (program, color, name)) \
  QVK_GL_ENTRY(void, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer)) \
  QVK_GL_ENTRY(void, glBindImageTexture, (GLuint unit, GLuint texture, GLint level, GLboolean layered, GLint layer, GLenum access, GLenum format), (unit, texture, level, layered, layer, access, format)) \
  QVK_GL_ENTRY(void, glBindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer)) \
  QVK_GL_ENTRY(void, glBindTexture, (GLenum target, GLuint texture), (target, texture)) \
  QVK_GL_ENTRY(void, glBindVertexArray, (GLuint array), (array)) \
  QVK_GL_ENTRY(void, glBitmap, (GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove, GLfloat ymove, const GLubyte *bitmap), (width, height, xorig, yorig, xmove, ymove, bitmap)) \
  QVK_GL_ENTRY(void, glBlendColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), (red, green, blue, alpha)) \
  QVK_GL_ENTRY(void, glBlendEquation, (GLenum mode), (mode)) \
  QVK_GL_ENTRY(void, glBlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha), (modeRGB, modeAlpha)) \
  QVK_GL_ENTRY(void, glBlendEquationi, (GLuint buf, GLenum mode), (buf, mode)) \
  QVK_GL_ENTRY(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor)) \
  QVK_GL_ENTRY(void, glBlendFuncSeparate, (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha), (sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha)) \
  QVK_GL_ENTRY(void, glBlendFunci, (GLuint buf, GLenum src, GLenum dst), (buf, src, dst)) \
  QVK_GL_ENTRY(void, glBlitFramebuffer, (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter), (srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter)) \
  QVK_GL_ENTRY(void, glBufferData, (GLenum target, GLsizeiptr size, const void *data, GLenum usage), (target, size, data, usage)) \
  QVK_GL_ENTRY(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void *data), (target, offset, size, data)) \
  QVK_GL_ENTRY(void, glCallList, (GLuint list), (list)) \
  QVK_GL_ENTRY(void, glCallLists, (GLsizei n, GLenum type, const GLvoid *lists), (n, type, lists)) \
  QVK_GL_ENTRY(GLenum, glCheckFramebufferStatus, (GLenum target), (target)) \
  QVK_GL_ENTRY(void, glClear, (GLbitfield mask), (mask)) \
  QVK_GL_ENTRY(void, glClearBufferfv, (GLenum buffer, GLint drawbuffer, const GLfloat *value), (buffer, drawbuffer, value)) \
  QVK_GL_ENTRY(void, glClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), (red, green, blue, alpha)) \
  QVK_GL_ENTRY(void, glClearDepth, (GLclampd depth), (depth)) \
  QVK_GL_ENTRY(void, glClearStencil, (GLint s), (s)) \
  QVK_GL_ENTRY(void, glClientActiveTexture, (GLenum texture), (texture)) \
  QVK_GL_ENTRY(GLenum, glClientWaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout), (sync, flags, timeout)) \
  QVK_GL_ENTRY(void, glClipControl, (GLenum origin, GLenum depth), (origin, depth)) \
  QVK_GL_ENTRY(void, glClipPlane, (GLenum plane, const GLdouble *equation), (plane, equation)) \
  QVK_GL_ENTRY(void, glColor3f, (GLfloat red, GLfloat green, GLfloat blue), (red, green, blue)) \
  QVK_GL_ENTRY(void, glColor3fv, (const GLfloat *v), (v)) \
  QVK_GL_ENTRY(void, glColor3ub, (GLubyte red, GLubyte green, GLubyte blue), (red, green, blue)) \
  QVK_GL_ENTRY(void, glColor4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
  QVK_GL_ENTRY(void, glColor4fv, (const GLfloat *v), (v)) \
  QVK_GL_ENTRY(void, glColor4ub, (GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha), (red, green, blue, alpha)) \
  QVK_GL_ENTRY(void, glColor4ubv, (const GLubyte *v), (v)) \
  QVK_GL_ENTRY(void, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha)) \
  QVK_GL_ENTRY(void, glColorMaski, (GLuint index, GLboolean r, GLboolean g, GLboolean b, GLboolean a), (index, r, g, b, a)) \
  QVK_GL_ENTRY(void, glColorMaterial, (GLenum face, GLenum mode), (face, mode)) \
  QVK_GL_ENTRY(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid *ptr), (size, type, stride, ptr)) \
  QVK_GL_ENTRY(void, glCompileShader, (GLuint shader), (shader)) \
  QVK_GL_ENTRY(void, glCompileShaderIncludeARB, (GLuint shader, GLsizei count, const GLchar *const*path, const GLint *length), (shader, count, path, length)) \
  QVK_GL_ENTRY(void, glCompressedTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const GLvoid *data), (target, level, internalformat, width, height, border, imageSize, data)) \
  QVK_GL_ENTRY(void, glCompressedTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize, const GLvoid *data), (target, level, xoffset, yoffset, width, height, format, imageSize, data)) \
  QVK_GL_ENTRY(void, glCopyImageSubData, (GLuint srcName, GLenum srcTarget, GLint srcLevel, GLint srcX, GLint srcY, GLint srcZ, GLuint dstName, GLenum dstTarget, GLint dstLevel, GLint dstX, GLint dstY, GLint dstZ, GLsizei srcWidth, GLsizei srcHeight, GLsizei srcDepth), (srcName, srcTarget, srcLevel, srcX, srcY, srcZ, dstName, dstTarget, dstLevel, dstX, dstY, dstZ, srcWidth, srcHeight, srcDepth)) \
  QVK_GL_ENTRY(void, glCopyTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border), (target, level, internalformat, x, y, width, height, border)) \
  QVK_GL_ENTRY(void, glCopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height), (target, level, xoffset, yoffset, x, y, width, height)) \
  QVK_GL_ENTRY(void, glCopyTexSubImage3D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLint x, GLint y, GLsizei width, GLsizei height), (target, level, xoffset, yoffset, zoffset, x, y, width, height)) \
  QVK_GL_ENTRY(GLuint, glCreateProgram, (void), ()) \
  QVK_GL_ENTRY(GLuint, glCreateShader, (GLenum type), (type)) \
  QVK_GL_ENTRY(void, glCullFace, (GLenum mode), (mode)) \
  QVK_GL_ENTRY(void, glDebugMessageCallback, (GLDEBUGPROC callback, const void *userParam), (callback, userParam)) \
  QVK_GL_ENTRY(void, glDebugMessageCallbackARB, (GLDEBUGPROCARB callback, const void *userParam), (callback, userParam)) \
  QVK_GL_ENTRY(void, glDebugMessageControl, (GLenum source, GLenum type, GLenum severity, GLsizei count, const GLuint *ids, GLboolean enabled), (source, type, severity, count, ids, enabled)) \
  QVK_GL_ENTRY(void, glDebugMessageControlARB, (GLenum source, GLenum type, GLenum severity, GLsizei count, const GLuint *ids, GLboolean enabled), (source, type, severity, count, ids, enabled)) \
  QVK_GL_ENTRY(void, glDebugMessageInsert, (GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar *buf), (source, type, id, severity, length, buf)) \
  QVK_GL_ENTRY(void, glDebugMessageInsertARB, (GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar *buf), (source, type, id, severity, length, buf)) \
  QVK_GL_ENTRY(void, glDeleteBuffers, (GLsizei n, const GLuint *buffers), (n, buffers)) \
  QVK_GL_ENTRY(void, glDeleteFramebuffers, (GLsizei n, const GLuint *framebuffers), (n, framebuffers)) \
  QVK_GL_ENTRY(void, glDeleteLists, (GLuint list, GLsizei range), (list, range)) \
  QVK_GL_ENTRY(void, glDeleteNamedStringARB, (GLint namelen, const GLchar *name), (namelen, name)) \
  QVK_GL_ENTRY(void, glDeleteProgram, (GLuint program), (program)) \
  QVK_GL_ENTRY(void, glDeleteQueries, (GLsizei n, const GLuint *ids), (n, ids)) \
  QVK_GL_ENTRY(void, glDeleteRenderbuffers, (GLsizei n, const GLuint *renderbuffers), (n, renderbuffers)) \
  QVK_GL_ENTRY(void, glDeleteShader, (GLuint shader), (shader)) \
  QVK_GL_ENTRY(void, glDeleteSync, (GLsync sync), (sync)) \
  QVK_GL_ENTRY(void, glDeleteTextures, (GLsizei n, const GLuint *textures), (n, textures)) \
  QVK_GL_ENTRY(void, glDeleteVertexArrays, (GLsizei n, const GLuint *arrays), (n, arrays)) \
  QVK_GL_ENTRY(void, glDepthFunc, (GLenum func), (func)) \
  QVK_GL_ENTRY(void, glDepthMask, (GLboolean flag), (flag)) \
  QVK_GL_ENTRY(void, glDepthRange, (GLclampd near_val, GLclampd far_val), (near_val, far_val)) \
  QVK_GL_ENTRY(void, glDetachShader, (GLuint program, GLuint shader), (program, shader)) \
  QVK_GL_ENTRY(void, glDisable, (GLenum cap), (cap)) \
  QVK_GL_ENTRY(void, glDisableClientState, (GLenum cap), (cap)) \
  QVK_GL_ENTRY(void, glDisableVertexAttribArray, (GLuint index), (index)) \
  QVK_GL_ENTRY(void, glDisablei, (GLenum target, GLuint index), (target, index)) \
  QVK_GL_ENTRY(void, glDispatchCompute, (GLuint num_groups_x, GLuint num_groups_y, GLuint num_groups_z), (num_groups_x, num_groups_y, num_groups_z)) \
  QVK_GL_ENTRY(void, glDispatchComputeIndirect, (GLintptr indirect), (indirect)) \
  QVK_GL_ENTRY(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
  QVK_GL_ENTRY(void, glDrawArraysIndirect, (GLenum mode, const void *indirect), (mode, indirect)) \
  QVK_GL_ENTRY(void, glDrawArraysInstanced, (GLenum mode, GLint first, GLsizei count, GLsizei instancecount), (mode, first, count, instancecount)) \
  QVK_GL_ENTRY(void, glDrawBuffer, (GLenum mode), (mode)) \
  QVK_GL_ENTRY(void, glDrawBuffers, (GLsizei n, const GLenum *bufs), (n, bufs)) \
  QVK_GL_ENTRY(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const GLvoid *indices), (mode, count, type, indices)) \
  QVK_GL_ENTRY(void, glDrawElementsBaseVertex, (GLenum mode, GLsizei count, GLenum type, const void *indices, GLint basevertex), (mode, count, type, indices, basevertex)) \
  QVK_GL_ENTRY(void, glDrawElementsInstanced, (GLenum mode, GLsizei count, GLenum type, const void *indices, GLsizei instancecount), (mode, count, type, indices, instancecount)) \
  QVK_GL_ENTRY(void, glDrawPixels, (GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid *pixels), (width, height, format, type, pixels)) \
  QVK_GL_ENTRY(void, glDrawRangeElements, (GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const GLvoid *indices), (mode, start, end, count, type, indices)) \
  QVK_GL_ENTRY(void, glEnable, (GLenum cap), (cap)) \
  QVK_GL_ENTRY(void, glEnableClientState, (GLenum cap), (cap)) \
  QVK_GL_ENTRY(void, glEnableVertexAttribArray, (GLuint index), (index)) \
  QVK_GL_ENTRY(void, glEnablei, (GLenum target, GLuint index), (target, index)) \
  QVK_GL_ENTRY(void, glEnd, (void), ()) \
  QVK_GL_ENTRY(void, glEndList, (void), ()) \
  QVK_GL_ENTRY(void, glEndQuery, (GLenum target), (target)) \
  QVK_GL_ENTRY(void, glEvalMesh2, (GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2), (mode, i1, i2, j1, j2)) \
  QVK_GL_ENTRY(void, glFeedbackBuffer, (GLsizei size, GLenum type, GLfloat *buffer), (size, type, buffer)) \
  QVK_GL_ENTRY(GLsync, glFenceSync, (GLenum condition, GLbitfield flags), (condition, flags)) \
  QVK_GL_ENTRY(void, glFinish, (void), ()) \
  QVK_GL_ENTRY(void, glFlush, (void), ()) \
  QVK_GL_ENTRY(void, glFogCoordf, (GLfloat coord), (coord)) \
  QVK_GL_ENTRY(void, glFogf, (GLenum pname, GLfloat param), (pname, param)) \
  QVK_GL_ENTRY(void, glFogfv, (GLenum pname, const GLfloat *params), (pname, params)) \
  QVK_GL_ENTRY(void, glFogi, (GLenum pname, GLint param), (pname, param)) \
  QVK_GL_ENTRY(void, glFramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer), (target, attachment, renderbuffertarget, renderbuffer)) \
  QVK_GL_ENTRY(void, glFramebufferTexture, (GLenum target, GLenum attachment, GLuint texture, GLint level), (target, attachment, texture, level)) \
  QVK_GL_ENTRY(void, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), (target, attachment, textarget, texture, level)) \
  QVK_GL_ENTRY(void, glFramebufferTexture3D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level, GLint zoffset), (target, attachment, textarget, texture, level, zoffset)) \
  QVK_GL_ENTRY(void, glFramebufferTextureLayer, (GLenum target, GLenum attachment, GLuint texture, GLint level, GLint layer), (target, attachment, texture, level, layer)) \
  QVK_GL_ENTRY(void, glFrontFace, (GLenum mode), (mode)) \
  QVK_GL_ENTRY(void, glFrustum, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_val, GLdouble far_val), (left, right, bottom, top, near_val, far_val)) \
  QVK_GL_ENTRY(void, glGenBuffers, (GLsizei n, GLuint *buffers), (n, buffers)) \
  QVK_GL_ENTRY(void, glGenFramebuffers, (GLsizei n, GLuint *framebuffers), (n, framebuffers)) \
  QVK_GL_ENTRY(GLuint, glGenLists, (GLsizei range), (range)) \
  QVK_GL_ENTRY(void, glGenQueries, (GLsizei n, GLuint *ids), (n, ids)) \
  QVK_GL_ENTRY(void, glGenRenderbuffers, (GLsizei n, GLuint *renderbuffers), (n, renderbuffers)) \
  QVK_GL_ENTRY(void, glGenTextures, (GLsizei n, GLuint *textures), (n, textures)) \
  QVK_GL_ENTRY(void, glGenVertexArrays, (GLsizei n, GLuint *arrays), (n, arrays)) \
  QVK_GL_ENTRY(void, glGenerateMipmap, (GLenum target), (target)) \
  QVK_GL_ENTRY(void, glGenerateTextureMipmap, (GLuint texture), (texture)) \
  QVK_GL_ENTRY(void, glGetActiveAttrib, (GLuint program, GLuint index, GLsizei bufSize, GLsizei *length, GLint *size, GLenum *type, GLchar *name), (program, index, bufSize, length, size, type, name)) \
  QVK_GL_ENTRY(void, glGetActiveUniform, (GLuint program, GLuint index, GLsizei bufSize, GLsizei *length, GLint *size, GLenum *type, GLchar *name), (program, index, bufSize, length, size, type, name)) \
  QVK_GL_ENTRY(void, glGetAttachedShaders, (GLuint program, GLsizei maxCount, GLsizei *count, GLuint *shaders), (program, maxCount, count, shaders)) \
  QVK_GL_ENTRY(GLint, glGetAttribLocation, (GLuint program, const GLchar *name), (program, name)) \
  QVK_GL_ENTRY(void, glGetBooleanv, (GLenum pname, GLboolean *params), (pname, params)) \
  QVK_GL_ENTRY(void, glGetBufferParameteriv, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
  QVK_GL_ENTRY(void, glGetBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, void *data), (target, offset, size, data)) \
  QVK_GL_ENTRY(void, glGetCompressedTexImage, (GLenum target, GLint lod, GLvoid *img), (target, lod, img)) \
  QVK_GL_ENTRY(GLuint, glGetDebugMessageLog, (GLuint count, GLsizei bufSize, GLenum *sources, GLenum *types, GLuint *ids, GLenum *severities, GLsizei *lengths, GLchar *messageLog), (count, bufSize, sources, types, ids, severities, lengths, messageLog)) \
  QVK_GL_ENTRY(void, glGetDoublev, (GLenum pname, GLdouble *params), (pname, params)) \
  QVK_GL_ENTRY(GLenum, glGetError, (void), ()) \
  QVK_GL_ENTRY(void, glGetFloatv, (GLenum pname, GLfloat *params), (pname, params)) \
  QVK_GL_ENTRY(void, glGetFramebufferAttachmentParameteriv, (GLenum target, GLenum attachment, GLenum pname, GLint *params), (target, attachment, pname, params)) \
  QVK_GL_ENTRY(void, glGetInteger64v, (GLenum pname, GLint64 *data), (pname, data)) \
  QVK_GL_ENTRY(void, glGetIntegeri_v, (GLenum target, GLuint index, GLint *data), (target, index, data)) \
  QVK_GL_ENTRY(void, glGetIntegerv, (GLenum pname, GLint *params), (pname, params)) \
  QVK_GL_ENTRY(void, glGetInternalformativ, (GLenum target, GLenum internalformat, GLenum pname, GLsizei count, GLint *params), (target, internalformat, pname, count, params)) \
  QVK_GL_ENTRY(void, glGetLightfv, (GLenum light, GLenum pname, GLfloat *params), (light, pname, params)) \
  QVK_GL_ENTRY(void, glGetMaterialfv, (GLenum face, GLenum pname, GLfloat *params), (face, pname, params)) \
  QVK_GL_ENTRY(void, glGetNamedStringARB, (GLint namelen, const GLchar *name, GLsizei bufSize, GLint *stringlen, GLchar *string), (namelen, name, bufSize, stringlen, string)) \
  QVK_GL_ENTRY(void, glGetObjectLabel, (GLenum identifier, GLuint name, GLsizei bufSize, GLsizei *length, GLchar *label), (identifier, name, bufSize, length, label)) \
  QVK_GL_ENTRY(void, glGetPointerv, (GLenum pname, GLvoid **params), (pname, params)) \
  QVK_GL_ENTRY(void, glGetProgramBinary, (GLuint program, GLsizei bufSize, GLsizei *length, GLenum *binaryFormat, void *binary), (program, bufSize, length, binaryFormat, binary)) \
  QVK_GL_ENTRY(void, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei *length, GLchar *infoLog), (program, bufSize, length, infoLog)) \
  QVK_GL_ENTRY(GLuint, glGetProgramResourceIndex, (GLuint program, GLenum programInterface, const GLchar *name), (program, programInterface, name)) \
  QVK_GL_ENTRY(void, glGetProgramiv, (GLuint program, GLenum pname, GLint *params), (program, pname, params)) \
  QVK_GL_ENTRY(void, glGetQueryObjectui64v, (GLuint id, GLenum pname, GLuint64 *params), (id, pname, params)) \
  QVK_GL_ENTRY(void, glGetQueryObjectuiv, (GLuint id, GLenum pname, GLuint *params), (id, pname, params)) \
  QVK_GL_ENTRY(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *infoLog), (shader, bufSize, length, infoLog)) \
  QVK_GL_ENTRY(void, glGetShaderSource, (GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *source), (shader, bufSize, length, source)) \
  QVK_GL_ENTRY(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint *params), (shader, pname, params)) \
  QVK_GL_ENTRY(const GLubyte *, glGetString, (GLenum name), (name)) \
  QVK_GL_ENTRY(const GLubyte *, glGetStringi, (GLenum name, GLuint index), (name, index)) \
  QVK_GL_ENTRY(void, glGetTexEnviv, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
  QVK_GL_ENTRY(void, glGetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, GLvoid *pixels), (target, level, format, type, pixels)) \
  QVK_GL_ENTRY(void, glGetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint *params), (target, level, pname, params)) \
  QVK_GL_ENTRY(void, glGetTexParameteriv, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
  QVK_GL_ENTRY(GLuint, glGetUniformBlockIndex, (GLuint program, const GLchar *uniformBlockName), (program, uniformBlockName)) \
  QVK_GL_ENTRY(GLint, glGetUniformLocation, (GLuint program, const GLchar *name), (program, name)) \
  QVK_GL_ENTRY(void, glGetUniformfv, (GLuint program, GLint location, GLfloat *params), (program, location, params)) \
  QVK_GL_ENTRY(void, glGetUniformiv, (GLuint program, GLint location, GLint *params), (program, location, params)) \
  QVK_GL_ENTRY(void, glGetVertexAttribiv, (GLuint index, GLenum pname, GLint *params), (index, pname, params)) \
  QVK_GL_ENTRY(void, glGetnTexImage, (GLenum target, GLint level, GLenum format, GLenum type, GLsizei bufSize, void *pixels), (target, level, format, type, bufSize, pixels)) \
  QVK_GL_ENTRY(void, glHint, (GLenum target, GLenum mode), (target, mode)) \
  QVK_GL_ENTRY(void, glInitNames, (void), ()) \
  QVK_GL_ENTRY(void, glInterleavedArrays, (GLenum format, GLsizei stride, const GLvoid *pointer), (format, stride, pointer)) \
  QVK_GL_ENTRY(GLboolean, glIsBuffer, (GLuint buffer), (buffer)) \
  QVK_GL_ENTRY(GLboolean, glIsEnabled, (GLenum cap), (cap)) \
  QVK_GL_ENTRY(GLboolean, glIsEnabledi, (GLenum target, GLuint index), (target, index)) \
  QVK_GL_ENTRY(GLboolean, glIsFramebuffer, (GLuint framebuffer), (framebuffer)) \
  QVK_GL_ENTRY(GLboolean, glIsList, (GLuint list), (list)) \
  QVK_GL_ENTRY(GLboolean, glIsNamedStringARB, (GLint namelen, const GLchar *name), (namelen, name)) \
  QVK_GL_ENTRY(GLboolean, glIsProgram, (GLuint program), (program)) \
  QVK_GL_ENTRY(GLboolean, glIsRenderbuffer, (GLuint renderbuffer), (renderbuffer)) \
  QVK_GL_ENTRY(GLboolean, glIsShader, (GLuint shader), (shader)) \
  QVK_GL_ENTRY(GLboolean, glIsTexture, (GLuint texture), (texture)) \
  QVK_GL_ENTRY(GLboolean, glIsVertexArray, (GLuint array), (array)) \
  QVK_GL_ENTRY(void, glLightModelf, (GLenum pname, GLfloat param), (pname, param)) \
  QVK_GL_ENTRY(void, glLightModelfv, (GLenum pname, const GLfloat *params), (pname, params)) \
  QVK_GL_ENTRY(void, glLightModeli, (GLenum pname, GLint param), (pname, param)) \
  QVK_GL_ENTRY(void, glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param)) \
  QVK_GL_ENTRY(void, glLightfv, (GLenum light, GLenum pname, const GLfloat *params), (light, pname, params)) \
  QVK_GL_ENTRY(void, glLineStipple, (GLint factor, GLushort pattern), (factor, pattern)) \
  QVK_GL_ENTRY(void, glLineWidth, (GLfloat width), (width)) \
  QVK_GL_ENTRY(void, glLinkProgram, (GLuint program), (program)) \
  QVK_GL_ENTRY(void, glListBase, (GLuint base), (base)) \
  QVK_GL_ENTRY(void, glLoadIdentity, (void), ()) \
  QVK_GL_ENTRY(void, glLoadMatrixd, (const GLdouble *m), (m)) \
  QVK_GL_ENTRY(void, glLoadMatrixf, (const GLfloat *m), (m)) \
  QVK_GL_ENTRY(void, glLoadName, (GLuint name), (name)) \
  QVK_GL_ENTRY(void, glLogicOp, (GLenum opcode), (opcode)) \
  QVK_GL_ENTRY(void, glMap2f, (GLenum target, GLfloat u1, GLfloat u2, GLint ustride, GLint uorder, GLfloat v1, GLfloat v2, GLint vstride, GLint vorder, const GLfloat *points), (target, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points)) \
  QVK_GL_ENTRY(void *, glMapBuffer, (GLenum target, GLenum access), (target, access)) \
  QVK_GL_ENTRY(void *, glMapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access), (target, offset, length, access)) \
  QVK_GL_ENTRY(void, glMapGrid2f, (GLint un, GLfloat u1, GLfloat u2, GLint vn, GLfloat v1, GLfloat v2), (un, u1, u2, vn, v1, v2)) \
  QVK_GL_ENTRY(void *, glMapNamedBuffer, (GLuint buffer, GLenum access), (buffer, access)) \
  QVK_GL_ENTRY(void *, glMapNamedBufferRange, (GLuint buffer, GLintptr offset, GLsizeiptr length, GLbitfield access), (buffer, offset, length, access)) \
  QVK_GL_ENTRY(void, glMaterialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param)) \
  QVK_GL_ENTRY(void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat *params), (face, pname, params)) \
  QVK_GL_ENTRY(void, glMatrixMode, (GLenum mode), (mode)) \
  QVK_GL_ENTRY(void, glMemoryBarrier, (GLbitfield barriers), (barriers)) \
  QVK_GL_ENTRY(void, glMultMatrixd, (const GLdouble *m), (m)) \
  QVK_GL_ENTRY(void, glMultMatrixf, (const GLfloat *m), (m)) \
  QVK_GL_ENTRY(void, glMultiDrawArrays, (GLenum mode, const GLint *first, const GLsizei *count, GLsizei drawcount), (mode, first, count, drawcount)) \
  QVK_GL_ENTRY(void, glMultiDrawElements, (GLenum mode, const GLsizei *count, GLenum type, const void *const*indices, GLsizei drawcount), (mode, count, type, indices, drawcount)) \
  QVK_GL_ENTRY(void, glMultiTexCoord2f, (GLenum target, GLfloat s, GLfloat t), (target, s, t)) \
  QVK_GL_ENTRY(void, glMultiTexCoord2fv, (GLenum target, const GLfloat *v), (target, v)) \
  QVK_GL_ENTRY(void, glMultiTexCoord3fv, (GLenum target, const GLfloat *v), (target, v)) \
  QVK_GL_ENTRY(void, glMultiTexCoord4fv, (GLenum target, const GLfloat *v), (target, v)) \
  QVK_GL_ENTRY(void, glNamedBufferData, (GLuint buffer, GLsizeiptr size, const void *data, GLenum usage), (buffer, size, data, usage)) \
  QVK_GL_ENTRY(void, glNamedStringARB, (GLenum type, GLint namelen, const GLchar *name, GLint stringlen, const GLchar *string), (type, namelen, name, stringlen, string)) \
  QVK_GL_ENTRY(void, glNewList, (GLuint list, GLenum mode), (list, mode)) \
  QVK_GL_ENTRY(void, glNormal3f, (GLfloat nx, GLfloat ny, GLfloat nz), (nx, ny, nz)) \
  QVK_GL_ENTRY(void, glNormal3fv, (const GLfloat *v), (v)) \
  QVK_GL_ENTRY(void, glNormalPointer, (GLenum type, GLsizei stride, const GLvoid *ptr), (type, stride, ptr)) \
  QVK_GL_ENTRY(void, glObjectLabel, (GLenum identifier, GLuint name, GLsizei length, const GLchar *label), (identifier, name, length, label)) \
  QVK_GL_ENTRY(void, glOrtho, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_val, GLdouble far_val), (left, right, bottom, top, near_val, far_val)) \
  QVK_GL_ENTRY(void, glPixelStoref, (GLenum pname, GLfloat param), (pname, param)) \
  QVK_GL_ENTRY(void, glPixelStorei, (GLenum pname, GLint param), (pname, param)) \
  QVK_GL_ENTRY(void, glPixelTransferf, (GLenum pname, GLfloat param), (pname, param)) \
  QVK_GL_ENTRY(void, glPixelZoom, (GLfloat xfactor, GLfloat yfactor), (xfactor, yfactor)) \
  QVK_GL_ENTRY(void, glPointParameterf, (GLenum pname, GLfloat param), (pname, param)) \
  QVK_GL_ENTRY(void, glPointParameterfv, (GLenum pname, const GLfloat *params), (pname, params)) \
  QVK_GL_ENTRY(void, glPointSize, (GLfloat size), (size)) \
  QVK_GL_ENTRY(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode)) \
  QVK_GL_ENTRY(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units)) \
  QVK_GL_ENTRY(void, glPolygonStipple, (const GLubyte *mask), (mask)) \
  QVK_GL_ENTRY(void, glPopAttrib, (void), ()) \
  QVK_GL_ENTRY(void, glPopDebugGroup, (void), ()) \
  QVK_GL_ENTRY(void, glPopMatrix, (void), ()) \
  QVK_GL_ENTRY(void, glPopName, (void), ()) \
  QVK_GL_ENTRY(void, glPrimitiveRestartIndex, (GLuint index), (index)) \
  QVK_GL_ENTRY(void, glProgramBinary, (GLuint program, GLenum binaryFormat, const void *binary, GLsizei length), (program, binaryFormat, binary, length)) \
  QVK_GL_ENTRY(void, glProgramParameteri, (GLuint program, GLenum pname, GLint value), (program, pname, value)) \
  QVK_GL_ENTRY(void, glProgramUniform1f, (GLuint program, GLint location, GLfloat v0), (program, location, v0)) \
  QVK_GL_ENTRY(void, glProgramUniform1fv, (GLuint program, GLint location, GLsizei count, const GLfloat *value), (program, location, count, value)) \
  QVK_GL_ENTRY(void, glProgramUniform1i, (GLuint program, GLint location, GLint v0), (program, location, v0)) \
  QVK_GL_ENTRY(void, glProgramUniform1iv, (GLuint program, GLint location, GLsizei count, const GLint *value), (program, location, count, value)) \
  QVK_GL_ENTRY(void, glProgramUniform2fv, (GLuint program, GLint location, GLsizei count, const GLfloat *value), (program, location, count, value)) \
  QVK_GL_ENTRY(void, glProgramUniform3fv, (GLuint program, GLint location, GLsizei count, const GLfloat *value), (program, location, count, value)) \
  QVK_GL_ENTRY(void, glProgramUniform4fv, (GLuint program, GLint location, GLsizei count, const GLfloat *value), (program, location, count, value)) \
  QVK_GL_ENTRY(void, glProgramUniformMatrix4fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat *value), (program, location, count, transpose, value)) \
  QVK_GL_ENTRY(void, glProvokingVertex, (GLenum mode), (mode)) \
  QVK_GL_ENTRY(void, glPushAttrib, (GLbitfield mask), (mask)) \
  QVK_GL_ENTRY(void, glPushDebugGroup, (GLenum source, GLuint id, GLsizei length, const GLchar *message), (source, id, length, message)) \
  QVK_GL_ENTRY(void, glPushMatrix, (void), ()) \
  QVK_GL_ENTRY(void, glPushName, (GLuint name), (name)) \
  QVK_GL_ENTRY(void, glQueryCounter, (GLuint id, GLenum target), (id, target)) \
  QVK_GL_ENTRY(void, glRasterPos2f, (GLfloat x, GLfloat y), (x, y)) \
  QVK_GL_ENTRY(void, glReadBuffer, (GLenum mode), (mode)) \
  QVK_GL_ENTRY(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid *pixels), (x, y, width, height, format, type, pixels)) \
  QVK_GL_ENTRY(void, glReadnPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLsizei bufSize, void *data), (x, y, width, height, format, type, bufSize, data)) \
  QVK_GL_ENTRY(GLint, glRenderMode, (GLenum mode), (mode)) \
  QVK_GL_ENTRY(void, glRenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), (target, internalformat, width, height)) \
  QVK_GL_ENTRY(void, glRenderbufferStorageMultisample, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height), (target, samples, internalformat, width, height)) \
  QVK_GL_ENTRY(void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z)) \
  QVK_GL_ENTRY(void, glSampleCoverage, (GLclampf value, GLboolean invert), (value, invert)) \
  QVK_GL_ENTRY(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z)) \
  QVK_GL_ENTRY(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
  QVK_GL_ENTRY(void, glSecondaryColor3f, (GLfloat red, GLfloat green, GLfloat blue), (red, green, blue)) \
  QVK_GL_ENTRY(void, glSelectBuffer, (GLsizei size, GLuint *buffer), (size, buffer)) \
  QVK_GL_ENTRY(void, glShadeModel, (GLenum mode), (mode)) \
  QVK_GL_ENTRY(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar *const*string, const GLint *length), (shader, count, string, length)) \
  QVK_GL_ENTRY(void, glShaderStorageBlockBinding, (GLuint program, GLuint storageBlockIndex, GLuint storageBlockBinding), (program, storageBlockIndex, storageBlockBinding)) \
  QVK_GL_ENTRY(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask)) \
  QVK_GL_ENTRY(void, glStencilMask, (GLuint mask), (mask)) \
  QVK_GL_ENTRY(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass)) \
  QVK_GL_ENTRY(void, glTexBuffer, (GLenum target, GLenum internalformat, GLuint buffer), (target, internalformat, buffer)) \
  QVK_GL_ENTRY(void, glTexCoord2f, (GLfloat s, GLfloat t), (s, t)) \
  QVK_GL_ENTRY(void, glTexCoord2fv, (const GLfloat *v), (v)) \
  QVK_GL_ENTRY(void, glTexCoord3f, (GLfloat s, GLfloat t, GLfloat r), (s, t, r)) \
  QVK_GL_ENTRY(void, glTexCoord3fv, (const GLfloat *v), (v)) \
  QVK_GL_ENTRY(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid *ptr), (size, type, stride, ptr)) \
  QVK_GL_ENTRY(void, glTexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
  QVK_GL_ENTRY(void, glTexEnvfv, (GLenum target, GLenum pname, const GLfloat *params), (target, pname, params)) \
  QVK_GL_ENTRY(void, glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
  QVK_GL_ENTRY(void, glTexGenf, (GLenum coord, GLenum pname, GLfloat param), (coord, pname, param)) \
  QVK_GL_ENTRY(void, glTexGenfv, (GLenum coord, GLenum pname, const GLfloat *params), (coord, pname, params)) \
  QVK_GL_ENTRY(void, glTexGeni, (GLenum coord, GLenum pname, GLint param), (coord, pname, param)) \
  QVK_GL_ENTRY(void, glTexImage1D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLint border, GLenum format, GLenum type, const GLvoid *pixels), (target, level, internalFormat, width, border, format, type, pixels)) \
  QVK_GL_ENTRY(void, glTexImage2D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const GLvoid *pixels), (target, level, internalFormat, width, height, border, format, type, pixels)) \
  QVK_GL_ENTRY(void, glTexImage2DMultisample, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height, GLboolean fixedsamplelocations), (target, samples, internalformat, width, height, fixedsamplelocations)) \
  QVK_GL_ENTRY(void, glTexImage3D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLsizei depth, GLint border, GLenum format, GLenum type, const GLvoid *pixels), (target, level, internalFormat, width, height, depth, border, format, type, pixels)) \
  QVK_GL_ENTRY(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
  QVK_GL_ENTRY(void, glTexParameterfv, (GLenum target, GLenum pname, const GLfloat *params), (target, pname, params)) \
  QVK_GL_ENTRY(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
  QVK_GL_ENTRY(void, glTexParameteriv, (GLenum target, GLenum pname, const GLint *params), (target, pname, params)) \
  QVK_GL_ENTRY(void, glTexStorage2D, (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height), (target, levels, internalformat, width, height)) \
  QVK_GL_ENTRY(void, glTexStorage3D, (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth), (target, levels, internalformat, width, height, depth)) \
  QVK_GL_ENTRY(void, glTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid *pixels), (target, level, xoffset, yoffset, width, height, format, type, pixels)) \
  QVK_GL_ENTRY(void, glTexSubImage3D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type, const GLvoid *pixels), (target, level, xoffset, yoffset, zoffset, width, height, depth, format, type, pixels)) \
  QVK_GL_ENTRY(void, glTextureParameteri, (GLuint texture, GLenum pname, GLint param), (texture, pname, param)) \
  QVK_GL_ENTRY(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z)) \
  QVK_GL_ENTRY(void, glUniform1f, (GLint location, GLfloat v0), (location, v0)) \
  QVK_GL_ENTRY(void, glUniform1fv, (GLint location, GLsizei count, const GLfloat *value), (location, count, value)) \
  QVK_GL_ENTRY(void, glUniform1i, (GLint location, GLint v0), (location, v0)) \
  QVK_GL_ENTRY(void, glUniform1iv, (GLint location, GLsizei count, const GLint *value), (location, count, value)) \
  QVK_GL_ENTRY(void, glUniform1ui, (GLint location, GLuint v0), (location, v0)) \
  QVK_GL_ENTRY(void, glUniform1uiv, (GLint location, GLsizei count, const GLuint *value), (location, count, value)) \
  QVK_GL_ENTRY(void, glUniform2f, (GLint location, GLfloat v0, GLfloat v1), (location, v0, v1)) \
  QVK_GL_ENTRY(void, glUniform2fv, (GLint location, GLsizei count, const GLfloat *value), (location, count, value)) \
  QVK_GL_ENTRY(void, glUniform2i, (GLint location, GLint v0, GLint v1), (location, v0, v1)) \
  QVK_GL_ENTRY(void, glUniform2iv, (GLint location, GLsizei count, const GLint *value), (location, count, value)) \
  QVK_GL_ENTRY(void, glUniform3f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2), (location, v0, v1, v2)) \
  QVK_GL_ENTRY(void, glUniform3fv, (GLint location, GLsizei count, const GLfloat *value), (location, count, value)) \
  QVK_GL_ENTRY(void, glUniform3i, (GLint location, GLint v0, GLint v1, GLint v2), (location, v0, v1, v2)) \
  QVK_GL_ENTRY(void, glUniform3iv, (GLint location, GLsizei count, const GLint *value), (location, count, value)) \
  QVK_GL_ENTRY(void, glUniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3), (location, v0, v1, v2, v3)) \
  QVK_GL_ENTRY(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat *value), (location, count, value)) \
  QVK_GL_ENTRY(void, glUniform4i, (GLint location, GLint v0, GLint v1, GLint v2, GLint v3), (location, v0, v1, v2, v3)) \
  QVK_GL_ENTRY(void, glUniform4iv, (GLint location, GLsizei count, const GLint *value), (location, count, value)) \
  QVK_GL_ENTRY(void, glUniformBlockBinding, (GLuint program, GLuint uniformBlockIndex, GLuint uniformBlockBinding), (program, uniformBlockIndex, uniformBlockBinding)) \
  QVK_GL_ENTRY(void, glUniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat *value), (location, count, transpose, value)) \
  QVK_GL_ENTRY(void, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat *value), (location, count, transpose, value)) \
  QVK_GL_ENTRY(GLboolean, glUnmapBuffer, (GLenum target), (target)) \
  QVK_GL_ENTRY(GLboolean, glUnmapNamedBuffer, (GLuint buffer), (buffer)) \
  QVK_GL_ENTRY(void, glUseProgram, (GLuint program), (program)) \
  QVK_GL_ENTRY(void, glValidateProgram, (GLuint program), (program)) \
  QVK_GL_ENTRY(void, glVertex2f, (GLfloat x, GLfloat y), (x, y)) \
  QVK_GL_ENTRY(void, glVertex2fv, (const GLfloat *v), (v)) \
  QVK_GL_ENTRY(void, glVertex2i, (GLint x, GLint y), (x, y)) \
  QVK_GL_ENTRY(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z)) \
  QVK_GL_ENTRY(void, glVertex3fv, (const GLfloat *v), (v)) \
  QVK_GL_ENTRY(void, glVertex4f, (GLfloat x, GLfloat y, GLfloat z, GLfloat w), (x, y, z, w)) \
  QVK_GL_ENTRY(void, glVertexAttrib1f, (GLuint index, GLfloat x), (index, x)) \
  QVK_GL_ENTRY(void, glVertexAttrib4fv, (GLuint index, const GLfloat *v), (index, v)) \
  QVK_GL_ENTRY(void, glVertexAttribDivisor, (GLuint index, GLuint divisor), (index, divisor)) \
  QVK_GL_ENTRY(void, glVertexAttribIPointer, (GLuint index, GLint size, GLenum type, GLsizei stride, const void *pointer), (index, size, type, stride, pointer)) \
  QVK_GL_ENTRY(void, glVertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void *pointer), (index, size, type, normalized, stride, pointer)) \
  QVK_GL_ENTRY(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid *ptr), (size, type, stride, ptr)) \
  QVK_GL_ENTRY(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
  QVK_GL_ENTRY(void, glWaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout), (sync, flags, timeout)) \
  QVK_GL_ENTRY(void, glWindowPos2i, (GLint x, GLint y), (x, y))

// clang-format on
