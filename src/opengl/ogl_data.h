// GL functions that move bulk data (pixel transfers, textures, feedback, selection,
// client-side arrays, evaluators), registered by InitializeGL in the module's order.
#pragma once

#include "rbogl.h"

// Values kept alive (and pinned) for OpenGL, registered with the collector by InitializeGL.
extern VALUE g_current_sel_buffer, g_current_feed_buffer;
extern VALUE g_Vertex_ptr, g_Normal_ptr, g_Color_ptr, g_Index_ptr, g_TexCoord_ptr, g_EdgeFlag_ptr;

// Re-reads OpenGL's client-array state. GL.ArrayElement, which runs between Begin and End where
// no state can be queried, checks its reads against the state last read; code that changes
// client arrays outside this file calls this afterwards (after glPopClientAttrib), or
// gl_client_cap_changed after glEnable / glDisable, which re-reads only for array caps (OpenGL
// drivers such as Mesa accept glEnable(GL_VERTEX_ARRAY)).
void gl_client_arrays_changed();
void gl_client_cap_changed(GLenum cap);
// A display list may switch array capabilities (glEnable compiled into it): glCallList is
// followed by gl_display_list_ran, which marks the known state stale without asking OpenGL
// (between Begin and End asking is an error the script would see). glBegin is preceded and
// glEnd followed by gl_primitive_bounds, which reads the state again where it is stale; until
// then ArrayElement refuses to read arrays.
void gl_display_list_ran();
void gl_primitive_bounds();

// The render mode GL.RenderMode last left OpenGL in.
GLenum gl_render_mode();
VALUE gl_RenderMode(VALUE, VALUE);
VALUE gl_ReadPixels(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE);
VALUE gl_CopyPixels(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE);
VALUE gl_GetTexImage(VALUE, VALUE, VALUE, VALUE, VALUE);
VALUE gl_TexImage2D(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE);
VALUE gl_Map1d(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE);
VALUE gl_Map2d(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE);
VALUE gl_EvalCoord1d(VALUE, VALUE);
VALUE gl_EvalCoord2d(VALUE, VALUE, VALUE);
VALUE gl_MapGrid1d(VALUE, VALUE, VALUE, VALUE);
VALUE gl_MapGrid2d(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE);
VALUE gl_EvalPoint1(VALUE, VALUE);
VALUE gl_EvalPoint2(VALUE, VALUE, VALUE);
VALUE gl_EvalMesh1(VALUE, VALUE, VALUE, VALUE);
VALUE gl_EvalMesh2(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE);
VALUE gl_PassThrough(VALUE, VALUE);
VALUE gl_FeedbackBuffer(int, VALUE *, VALUE);
VALUE gl_SelectBuffer(int, VALUE *, VALUE);
VALUE gl_InitNames(VALUE);
VALUE gl_LoadName(VALUE, VALUE);
VALUE gl_PushName(VALUE, VALUE);
VALUE gl_PopName(VALUE);
VALUE gl_EnableClientState(VALUE, VALUE);
VALUE gl_DisableClientState(VALUE, VALUE);
VALUE gl_VertexPointer(VALUE, VALUE, VALUE, VALUE, VALUE);
VALUE gl_NormalPointer(VALUE, VALUE, VALUE, VALUE);
VALUE gl_ColorPointer(VALUE, VALUE, VALUE, VALUE, VALUE);
VALUE gl_IndexPointer(VALUE, VALUE, VALUE, VALUE);
VALUE gl_TexCoordPointer(VALUE, VALUE, VALUE, VALUE, VALUE);
VALUE gl_EdgeFlagPointer(VALUE, VALUE, VALUE);
VALUE gl_ArrayElement(VALUE, VALUE);
VALUE gl_DrawArrays(VALUE, VALUE, VALUE, VALUE);
VALUE gl_DrawElements(VALUE, VALUE, VALUE, VALUE, VALUE);
VALUE gl_InterleavedArrays(VALUE, VALUE, VALUE, VALUE);
VALUE gl_GenTextures(VALUE, VALUE);
VALUE gl_DeleteTextures(VALUE, VALUE);
VALUE gl_BindTexture(VALUE, VALUE, VALUE);
VALUE gl_IsTexture(VALUE, VALUE);
VALUE gl_TexSubImage2D(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE);
VALUE gl_CopyTexImage1D(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE);
VALUE gl_CopyTexImage2D(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE);
VALUE gl_CopyTexSubImage1D(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE);
VALUE gl_CopyTexSubImage2D(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE);
