// Bulk-data GL functions. Each raises NotImplementedError until it is written.
#include "ogl_data.h"

VALUE g_current_sel_buffer = Qnil, g_current_feed_buffer = Qnil;
VALUE g_Vertex_ptr = Qnil, g_Normal_ptr = Qnil, g_Color_ptr = Qnil, g_Index_ptr = Qnil,
      g_TexCoord_ptr = Qnil, g_EdgeFlag_ptr = Qnil;

static VALUE not_yet(const char *name) {
  rb_raise(rb_eNotImpError, "GL.%s is not available in this build", name);
  return Qnil;
}

VALUE gl_RenderMode(VALUE, VALUE) { return not_yet("RenderMode"); }
VALUE gl_ReadPixels(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("ReadPixels"); }
VALUE gl_CopyPixels(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("CopyPixels"); }
VALUE gl_GetTexImage(VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("GetTexImage"); }
VALUE gl_TexImage2D(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("TexImage2D"); }
VALUE gl_Map1d(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("Map1d"); }
VALUE gl_Map2d(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("Map2d"); }
VALUE gl_EvalCoord1d(VALUE, VALUE) { return not_yet("EvalCoord1d"); }
VALUE gl_EvalCoord2d(VALUE, VALUE, VALUE) { return not_yet("EvalCoord2d"); }
VALUE gl_MapGrid1d(VALUE, VALUE, VALUE, VALUE) { return not_yet("MapGrid1d"); }
VALUE gl_MapGrid2d(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("MapGrid2d"); }
VALUE gl_EvalPoint1(VALUE, VALUE) { return not_yet("EvalPoint1"); }
VALUE gl_EvalPoint2(VALUE, VALUE, VALUE) { return not_yet("EvalPoint2"); }
VALUE gl_EvalMesh1(VALUE, VALUE, VALUE, VALUE) { return not_yet("EvalMesh1"); }
VALUE gl_EvalMesh2(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("EvalMesh2"); }
VALUE gl_PassThrough(VALUE, VALUE) { return not_yet("PassThrough"); }
VALUE gl_FeedbackBuffer(int, VALUE *, VALUE) { return not_yet("FeedbackBuffer"); }
VALUE gl_SelectBuffer(int, VALUE *, VALUE) { return not_yet("SelectBuffer"); }
VALUE gl_InitNames(VALUE) { return not_yet("InitNames"); }
VALUE gl_LoadName(VALUE, VALUE) { return not_yet("LoadName"); }
VALUE gl_PushName(VALUE, VALUE) { return not_yet("PushName"); }
VALUE gl_PopName(VALUE) { return not_yet("PopName"); }
VALUE gl_EnableClientState(VALUE, VALUE) { return not_yet("EnableClientState"); }
VALUE gl_DisableClientState(VALUE, VALUE) { return not_yet("DisableClientState"); }
VALUE gl_VertexPointer(VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("VertexPointer"); }
VALUE gl_NormalPointer(VALUE, VALUE, VALUE, VALUE) { return not_yet("NormalPointer"); }
VALUE gl_ColorPointer(VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("ColorPointer"); }
VALUE gl_IndexPointer(VALUE, VALUE, VALUE, VALUE) { return not_yet("IndexPointer"); }
VALUE gl_TexCoordPointer(VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("TexCoordPointer"); }
VALUE gl_EdgeFlagPointer(VALUE, VALUE, VALUE) { return not_yet("EdgeFlagPointer"); }
VALUE gl_ArrayElement(VALUE, VALUE) { return not_yet("ArrayElement"); }
VALUE gl_DrawArrays(VALUE, VALUE, VALUE, VALUE) { return not_yet("DrawArrays"); }
VALUE gl_DrawElements(VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("DrawElements"); }
VALUE gl_InterleavedArrays(VALUE, VALUE, VALUE, VALUE) { return not_yet("InterleavedArrays"); }
VALUE gl_GenTextures(VALUE, VALUE) { return not_yet("GenTextures"); }
VALUE gl_DeleteTextures(VALUE, VALUE) { return not_yet("DeleteTextures"); }
VALUE gl_BindTexture(VALUE, VALUE, VALUE) { return not_yet("BindTexture"); }
VALUE gl_IsTexture(VALUE, VALUE) { return not_yet("IsTexture"); }
VALUE gl_TexSubImage2D(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("TexSubImage2D"); }
VALUE gl_CopyTexImage1D(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("CopyTexImage1D"); }
VALUE gl_CopyTexImage2D(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("CopyTexImage2D"); }
VALUE gl_CopyTexSubImage1D(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("CopyTexSubImage1D"); }
VALUE gl_CopyTexSubImage2D(VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE, VALUE) { return not_yet("CopyTexSubImage2D"); }
